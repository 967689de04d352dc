/*
 * Keeps machine time in PIT clocks and counts the ticks and the one alarm that fall due. Without
 * real_, time is a plain counter that charges and waits move forward. With it, time is read from
 * the host, and a ticker thread sleeps until the next event, publishes the tick count and bumps
 * attention_, which checkpoints compare and waits sleep on. Both modes count ticks from an epoch,
 * the moment the current period was loaded. In real mode that schedule is shared by two threads,
 * under the ticker's mutex.
 */
#include "clock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <mutex>
#include <thread>

#include "pit.h"

namespace pc {

namespace {

constexpr uint64_t ns_per_s = 1000000000;

uint64_t host_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * ns_per_s + static_cast<uint64_t>(ts.tv_nsec);
}

// Host nanoseconds to PIT clocks and back, split at whole seconds so nothing overflows.
uint64_t ns_to_clocks(uint64_t ns) {
    // 1.5 s gives 1193182 + 596591 = 1789773 clocks; the fraction is rounded down.
    return ns / ns_per_s * pit_hz + ns % ns_per_s * pit_hz / ns_per_s;
}
uint64_t clocks_to_ns_ceil(uint64_t clocks) {
    // Rounded up, so a sleep never ends just before its clock. One clock is about 838.1 ns: 839 ns
    // converts back to 1 clock, but 838 ns to 0, and the sleeper would wake to find nothing due.
    return clocks / pit_hz * ns_per_s + (clocks % pit_hz * ns_per_s + pit_hz - 1) / pit_hz;
}

timespec to_timespec(uint64_t ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / ns_per_s);
    ts.tv_nsec = static_cast<long>(ns % ns_per_s);
    return ts;
}

// The kernel works on a bare 32-bit word, so the cast in futex_word needs an atomic with the same
// size and no lock inside.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free);

uint32_t* futex_word(std::atomic<uint32_t>& a) {
    return reinterpret_cast<uint32_t*>(&a);
}

// The kernel sleeps only if word still equals expected, so a bump just before the call makes it
// return at once. The timeout is relative, null for none. The result is dropped: callers must look
// at the time and attention again after any return.
void futex_wait(std::atomic<uint32_t>& word, uint32_t expected, const timespec* timeout) {
    syscall(SYS_futex, futex_word(word), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}

void futex_wake(std::atomic<uint32_t>& word) {
    syscall(SYS_futex, futex_word(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace

// The real-time tick source. The thread sleeps on a timerfd armed at the absolute host time of
// the next tick (or the alarm, if sooner), computed from the tick's number in the current count.
struct Clock::RealTicker {
    explicit RealTicker(Clock& c) : clock(c), start_ns(host_ns()) {
        tfd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
        std::lock_guard lock(mu);
        arm_locked(0);
        thread = std::thread([this] { run(); });
    }

    ~RealTicker() {
        {
            std::lock_guard lock(mu);
            stop = true;
            // Expires the timer at once so that the sleeping thread sees stop. The lock is
            // released before the join, since run() needs it to finish, and the descriptor is
            // closed only once no thread reads it.
            arm_at_ns(host_ns());
        }
        thread.join();
        if (tfd >= 0) close(tfd);
    }

    uint64_t now() const { return ns_to_clocks(host_ns() - start_ns); }

    // Callers hold mu. With epoch 1000, epoch_ticks 5 and period 100, clock 1250 has 7 ticks due
    // and the next falls at 1300. The first case keeps the unsigned subtraction from wrapping.
    uint64_t due_at_locked(uint64_t n) const {
        return n < epoch ? epoch_ticks : epoch_ticks + (n - epoch) / period;
    }
    uint64_t next_tick_locked(uint64_t n) const {
        return epoch + (due_at_locked(n) - epoch_ticks + 1) * period;
    }

    void arm_at_ns(uint64_t abs_ns) {
        deadline_ns = abs_ns;
        if (tfd < 0) return;
        itimerspec deadline{};
        // An all-zero time would disarm the timer, hence at least 1 ns. An absolute time already
        // past expires at once.
        deadline.it_value = to_timespec(std::max<uint64_t>(abs_ns, 1));
        timerfd_settime(tfd, TFD_TIMER_ABSTIME, &deadline, nullptr);
    }

    void arm_locked(uint64_t n) {
        uint64_t next = next_tick_locked(n);
        // A fired alarm that the CPU has not taken yet is left out; its past time would make the
        // timer expire again and again and the thread spin.
        if (alarm && !alarm_fired) next = std::min(next, *alarm);
        arm_at_ns(start_ns + clocks_to_ns_ceil(next));
    }

    void sleep_until_deadline() {
        if (tfd >= 0) {
            uint64_t expirations = 0;
            const ssize_t got = read(tfd, &expirations, sizeof expirations);
            (void)got; // EINTR or a re-arm: the loop looks at the time again either way
            return;
        }
        // Without a timerfd: sleep in steps of at most a millisecond, so re-arming is noticed.
        uint64_t until = 0;
        {
            std::lock_guard lock(mu);
            until = std::min(deadline_ns, host_ns() + 1000000);
        }
        const timespec ts = to_timespec(until);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    }

    void run() {
        for (;;) {
            sleep_until_deadline();
            bool changed = false;
            {
                std::lock_guard lock(mu);
                if (stop) return;
                const uint64_t n = now();
                const uint64_t d = due_at_locked(n);
                // The published count only grows; the thread and restart_ticks both write it under
                // mu.
                if (d > due.load(std::memory_order_relaxed)) {
                    due.store(d, std::memory_order_release);
                    changed = true;
                }
                if (alarm && !alarm_fired && n >= *alarm) {
                    alarm_fired = true;
                    changed = true;
                }
                arm_locked(n);
            }
            if (changed) {
                // The bump comes before the look at idle, while wait() sets idle before it looks
                // at attention_. With both sides sequentially consistent, at least one sees the
                // other, so a wake-up is not lost between them. Swapping either pair would break
                // this.
                clock.bump();
                if (idle.load(std::memory_order_seq_cst)) futex_wake(clock.attention_);
            }
        }
    }

    Clock& clock;
    const uint64_t start_ns;
    int tfd = -1;
    std::mutex mu;
    uint32_t period = 65536;
    uint64_t epoch = 0;
    uint64_t epoch_ticks = 0;
    std::optional<uint64_t> alarm;
    bool alarm_fired = false;
    bool stop = false;
    // Kept for the sleep without a timerfd, which has no armed timer to consult.
    uint64_t deadline_ns = 0;
    uint64_t time_call_end_ns = 0; // CPU thread only, as the next one
    uint64_t time_call_return_ns = 0;
    std::atomic<uint64_t> due{0};
    std::atomic<uint32_t> idle{0};
    std::thread thread;
};

Clock::Clock(ClockMode mode) : mode_(mode) {
    start_unix_seconds = static_cast<int64_t>(std::time(nullptr));
    if (mode_ == ClockMode::real_time) real_ = std::make_unique<RealTicker>(*this);
}

Clock::~Clock() = default;

bool Clock::real_ok() const {
    return real_ && real_->tfd >= 0;
}

uint64_t Clock::now() const {
    return real_ ? real_->now() : now_;
}

void Clock::charge(uint64_t pit_clocks) {
    if (real_ || pit_clocks == 0) return;
    // Taken before the time moves, since afterwards it would name a later tick. From 65000 with
    // period 65536, a charge of 1000 passes the tick at 65536; asked after the move, the answer
    // would be 131072.
    const uint64_t next = next_tick_at();
    now_ += pit_clocks;
    if (now_ >= next || (alarm_ && now_ >= *alarm_)) bump();
}

void Clock::charge_us(uint64_t us) {
    if (real_) return;
    // 400 us is 477.2728 clocks: three calls from a zero fraction charge 477 each, and the fourth
    // charges 478 as the carried parts pass one whole clock.
    charge_fraction_ += us * pit_hz;
    const uint64_t whole = charge_fraction_ / 1000000;
    charge_fraction_ %= 1000000;
    charge(whole);
}

void Clock::restart_ticks(uint32_t period_clocks) {
    // A period of 0 would divide by zero in the tick count.
    period_clocks = std::max<uint32_t>(period_clocks, 1);
    if (real_) {
        RealTicker& r = *real_;
        std::lock_guard lock(r.mu);
        const uint64_t n = r.now();
        // Ticks of the old period are settled before it is replaced. The maximum keeps the total
        // from going back below what the thread has published.
        const uint64_t d = std::max(r.due_at_locked(n), r.due.load(std::memory_order_relaxed));
        r.due.store(d, std::memory_order_release);
        r.epoch_ticks = d;
        r.epoch = n;
        r.period = period_clocks;
        period_ = period_clocks;
        r.arm_locked(n);
        return;
    }
    // Must come first: ticks_due() still needs the old epoch and period.
    epoch_ticks_ = ticks_due();
    epoch_ = now_;
    period_ = period_clocks;
}

void Clock::take_time_call() {
    if (!real_) {
        charge_us(time_call_us);
        return;
    }
    // A call that comes straight after the previous one continues its row: it ends 400 us after
    // that one's end, and a call the host woke late catches up. A call after the program did
    // something else for a while starts a new row.
    constexpr uint64_t call_ns = time_call_us * 1000;
    constexpr uint64_t row_gap_ns = 1000000;
    RealTicker& r = *real_;
    const uint64_t now = host_ns();
    uint64_t end = r.time_call_end_ns + call_ns;
    // If the last call ended at 10.0 ms and returned at 10.1, a call at 10.2 ends at 10.4, while
    // one at 12.0 starts a new row and ends at 12.4.
    if (now > r.time_call_return_ns + row_gap_ns) end = now + call_ns;
    r.time_call_end_ns = end;
    const timespec until = to_timespec(end);
    // The deadline is absolute, so a retry after a signal does not lengthen the sleep, and an end
    // already past returns at once.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    r.time_call_return_ns = host_ns();
}

uint64_t Clock::time_call_reading() const {
    if (!real_) return now_;
    const uint64_t end = real_->time_call_end_ns;
    // Before the first call the end is 0, earlier than start_ns, and the subtraction would wrap.
    return end > real_->start_ns ? ns_to_clocks(end - real_->start_ns) : 0;
}

uint64_t Clock::ticks_due() {
    if (real_) return real_->due.load(std::memory_order_acquire);
    return epoch_ticks_ + (now_ - epoch_) / period_;
}

uint64_t Clock::next_tick_at() const {
    if (real_) {
        std::lock_guard lock(real_->mu);
        return real_->next_tick_locked(real_->now());
    }
    return epoch_ + ((now_ - epoch_) / period_ + 1) * period_;
}

void Clock::set_alarm(uint64_t at) {
    if (real_) {
        std::lock_guard lock(real_->mu);
        real_->alarm = at;
        real_->alarm_fired = false;
        real_->arm_locked(real_->now());
        return;
    }
    alarm_ = at;
    // An alarm set in the past must be noticed at the next checkpoint; in real mode the timer
    // expires at once and the thread does the bump.
    if (now_ >= at) bump();
}

void Clock::cancel_alarm() {
    if (real_) {
        std::lock_guard lock(real_->mu);
        real_->alarm.reset();
        real_->alarm_fired = false;
        // The timer stays armed for the old time; the thread then wakes, finds nothing new and
        // arms the next tick.
        return;
    }
    alarm_.reset();
}

std::optional<uint64_t> Clock::alarm() const {
    if (real_) {
        std::lock_guard lock(real_->mu);
        return real_->alarm;
    }
    return alarm_;
}

bool Clock::take_alarm() {
    if (real_) {
        std::lock_guard lock(real_->mu);
        // The time is tested as well as the flag, because the CPU may get here before the thread
        // has marked the alarm as fired.
        if (!real_->alarm || (!real_->alarm_fired && real_->now() < *real_->alarm)) return false;
        real_->alarm.reset();
        real_->alarm_fired = false;
        return true;
    }
    if (!alarm_ || now_ < *alarm_) return false;
    alarm_.reset();
    return true;
}

uint64_t Clock::virtual_next_event(uint64_t deadline) const {
    uint64_t target = std::min(next_tick_at(), deadline);
    // An overdue alarm counts as due now: at 70000 with an alarm at 60000 the clock stays at
    // 70000.
    if (alarm_) target = std::min(target, std::max(*alarm_, now_));
    return std::max(target, now_);
}

void Clock::wait(uint32_t seen, uint64_t deadline) {
    if (!real_) {
        now_ = virtual_next_event(deadline);
        // Bumped even if the time did not move, so that the next checkpoint looks for what fell
        // due.
        bump();
        return;
    }
    RealTicker& r = *real_;
    // Announced before attention_ is compared; the ticker skips the futex call while idle is 0.
    r.idle.store(1, std::memory_order_seq_cst);
    if (attention_.load(std::memory_order_seq_cst) == seen) {
        if (deadline == no_deadline) {
            futex_wait(attention_, seen, nullptr);
        } else {
            const uint64_t n = r.now();
            if (n < deadline) {
                const timespec rel = to_timespec(clocks_to_ns_ceil(deadline - n));
                futex_wait(attention_, seen, &rel);
            }
        }
    }
    // Relaxed is enough: a ticker that still reads 1 makes one needless wake call.
    r.idle.store(0, std::memory_order_relaxed);
}

void Clock::wake() {
    // The bump comes first, so a waiter about to sleep finds the word changed. The ending-signal
    // handler calls this, so it must stay free of locks and allocation.
    bump();
    futex_wake(attention_);
}

} // namespace pc
