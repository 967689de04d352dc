// The machine's clock, in 8253 input clocks (1 193 182 a second) since machine time 0, and the
// tick source of channel 0.
//
// real:    follows the host's monotonic clock. A timerfd thread, armed at absolute deadlines
//          computed from the tick number (no accumulated rounding), counts due ticks in an atomic
//          counter and wakes the CPU with a futex only while it is idle.
// virtual: moves only when the machine waits (straight to the next due tick, alarm or deadline)
//          and by the fixed charges; a virtual run is deterministic.
//
// A call of the run-time's time() takes 400 us of machine time on either clock: the virtual
// clock is charged, the real one sleeps (take_time_call), so a loop that waits on time() runs
// 2500 calls a second on both and costs the host almost nothing.
//
// Errors: the constructor never fails; when the host refuses a timerfd or a thread, real mode
// falls back to polling the host clock in wait() (real_ok() tells).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace pc {

enum class ClockMode : uint8_t { virtual_time, real_time };

inline constexpr uint64_t time_call_us =
    400; // machine time one call of the run-time's time() costs
inline constexpr uint64_t no_deadline = UINT64_MAX;

constexpr uint64_t ms_to_clocks(uint64_t ms) {
    return ms * 1193182 / 1000;
}
constexpr uint64_t us_to_clocks(uint64_t us) {
    return us * 1193182 / 1000000;
}

class Clock {
  public:
    explicit Clock(ClockMode mode);
    ~Clock();
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    ClockMode mode() const { return mode_; }
    bool real_ok() const;
    uint64_t now() const;

    // Fixed charges. They move the virtual clock; the real clock moves by itself.
    void charge(uint64_t pit_clocks);
    void charge_us(uint64_t us); // exact over many calls: fractions of a clock are carried
    // One call of time(): virtual, a charge; real, a sleep until 400 us after the previous
    // call's end, so calls in a row keep that pace whatever the host's wake-up latency (a call
    // that comes more than a millisecond after the previous one returned starts a new row).
    void take_time_call();
    // The machine time a call of time() reads: virtual, the present; real, the end of the last
    // call's 400 us, so that calls in a row read a clock that steps by exactly 400 us.
    uint64_t time_call_reading() const;

    // Channel 0: a count loaded now restarts the ticks; tick k then falls at now + k * period.
    void restart_ticks(uint32_t period_clocks);
    uint32_t tick_period() const { return period_; }
    uint64_t ticks_due(); // ticks fallen due since machine time 0, all periods together
    uint64_t next_tick_at() const;

    // One alarm, taken at the first checkpoint at or after its time.
    void set_alarm(uint64_t at);
    void cancel_alarm();
    std::optional<uint64_t> alarm() const;
    bool take_alarm(); // true once, when the alarm has run out; it is then cancelled

    // Changes whenever something may have fallen due (a tick, the alarm, a wake). A checkpoint
    // compares it with the value it last saw: one relaxed atomic load.
    uint32_t attention() const { return attention_.load(std::memory_order_relaxed); }

    // The machine waits. real: blocks until attention() differs from seen or the deadline has
    // passed; virtual: moves the clock to the earliest of the next tick, the alarm and the
    // deadline (never backwards).
    void wait(uint32_t seen, uint64_t deadline);
    // Thread-safe: ends a real-time wait early (a front end's input arrived).
    void wake();
    // Thread-safe: the next checkpoint looks (Machine::request_poll); a wait goes on.
    void nudge() { bump(); }

    // The time of day at machine time 0, in seconds since 1970 (the host's, rounded down).
    int64_t start_unix_seconds = 0;

    struct RealTicker; // the timerfd thread

  private:
    uint64_t virtual_next_event(uint64_t deadline) const;
    void bump() { attention_.fetch_add(1, std::memory_order_seq_cst); }

    ClockMode mode_;
    std::atomic<uint32_t> attention_{0};
    // Virtual time and the virtual tick source (CPU thread only).
    uint64_t now_ = 0;
    uint64_t charge_fraction_ = 0; // in millionths of a clock
    uint32_t period_ = 65536;
    uint64_t epoch_ = 0;       // when the current count was loaded
    uint64_t epoch_ticks_ = 0; // ticks due before it
    std::optional<uint64_t> alarm_;
    std::unique_ptr<RealTicker> real_;
};

} // namespace pc
