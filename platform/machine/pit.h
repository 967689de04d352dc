// The 8253/8254 interval timer (channels 0 and 2, control port 43h) and port 61h's speaker bits.
//
// Channel 0 drives IRQ 0 through the clock (Clock::restart_ticks); channel 2 with port 61h bits 0
// (gate) and 1 (speaker data) makes the speaker's tone, which sounds while both bits are set.
//
// Errors: none; channel 1, read-back commands and BCD counting are accepted and ignored.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

inline constexpr uint64_t pit_hz = 1193182; // input clocks per second

// A divisor as written: 0 means 65536.
constexpr uint32_t pit_divisor(uint16_t written) {
    return written == 0 ? 65536u : written;
}

struct PitChannel {
    uint8_t access = 3;     // control bits 5-4: 1 low byte, 2 high byte, 3 low then high
    uint8_t mode = 3;       // control bits 3-1
    bool high_next = false; // lo/hi access: the next byte written is the high byte
    bool read_high_next = false;
    uint8_t low_written = 0;
    uint32_t divisor = 65536; // the count in use, 1-65536
    uint64_t loaded_at = 0;   // machine time the count was last loaded
    bool latched = false;
    uint16_t latch = 0;
};

class Pit {
  public:
    void reset();

    // A write to 40h-43h. Returns the channel (0 or 2) whose count it completed, or -1.
    int out(uint16_t port, uint8_t value, uint64_t now);
    uint8_t in(uint16_t port, uint64_t now);

    const PitChannel& channel(int n) const { return channels_[static_cast<unsigned>(n % 3)]; }
    uint32_t divisor(int n) const { return channel(n).divisor; }

  private:
    uint16_t count_at(const PitChannel& ch, uint64_t now) const;
    std::array<PitChannel, 3> channels_{};
};

} // namespace pc
