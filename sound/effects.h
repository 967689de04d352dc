// The frequency-to-divisor rule of the effects, computed when an entry is queued so that the
// timer interrupt only copies the divisor into channel 2.
#pragma once

#include <cstdint>

namespace quib {

inline constexpr uint32_t snd_pit_hz = 1193182; // the timer's input clock

// 0 for a silence; 65535 (about 18.2 Hz, the lowest tone) for 1 to 18 Hz; otherwise 1193182 / f
// truncated, which for 19 Hz and up fits 16 bits and is never below 18, so a tone never reads
// as a block header.
constexpr uint16_t snd_divisor(uint16_t freq_hz) {
    if (freq_hz == 0) return 0;
    if (freq_hz < 19) return 0xFFFF;
    return static_cast<uint16_t>(snd_pit_hz / freq_hz);
}

} // namespace quib
