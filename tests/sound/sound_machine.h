// A machine with the BIOS and DOS booted, on the virtual clock, for Quib's tests: it records the
// speaker log, counts the calls of the timer handler Quib finds in vector 08h, and samples the
// speaker tick by tick.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"

namespace quib_test {

struct EventLog : pc::MachineObserver {
    std::vector<pc::MachineEvent> events;
    void on_event(const pc::MachineEvent& e) override { events.push_back(e); }
    // The speaker log's lines of the events from index `from` on (timer and speaker only).
    std::vector<std::string> lines(std::size_t from = 0) const;
};

class SoundMachine {
  public:
    SoundMachine();
    ~SoundMachine();
    SoundMachine(const SoundMachine&) = delete;
    SoundMachine& operator=(const SoundMachine&) = delete;

    // Lets n timer interrupts come (each runs the handler in vector 08h).
    void run_ticks(uint64_t n);
    // Runs n ticks and gives, for each, the divisor sounding after it (0 when silent).
    std::vector<uint32_t> sample_ticks(uint64_t n);
    // The divisor sounding now, 0 when the speaker is off.
    uint32_t sounding() const;

    // Calls of the handler that was in vector 08h before the test hooked its counter (the BIOS
    // tick), made through the counter.
    static uint64_t previous_handler_calls();
    pc::FarPtr counter_address() const { return counter_; }
    pc::FarPtr isr_address();

    pc::Machine m;
    EventLog log;

  private:
    pc::MachineScope scope_;
    std::unique_ptr<pc::dos::Dos> dos_;
    pc::FarPtr counter_{};
};

// Repeats a pattern of samples `times` times.
std::vector<uint32_t> repeat(const std::vector<uint32_t>& pattern, int times);
std::vector<uint32_t> operator+(std::vector<uint32_t> a, const std::vector<uint32_t>& b);

} // namespace quib_test
