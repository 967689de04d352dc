#include "pit.h"

namespace pc {

void Pit::reset() {
    *this = Pit{};
}

uint16_t Pit::count_at(const PitChannel& ch, uint64_t now) const {
    const uint64_t elapsed = now >= ch.loaded_at ? now - ch.loaded_at : 0;
    const uint64_t left = ch.divisor - elapsed % ch.divisor;
    return static_cast<uint16_t>(left); // 65536 reads as 0, as on the 8253
}

int Pit::out(uint16_t port, uint8_t value, uint64_t now) {
    if (port == 0x43) {
        const unsigned n = value >> 6;
        if (n == 3) return -1; // read-back (8254): ignored
        PitChannel& ch = channels_[n];
        const uint8_t access = static_cast<uint8_t>((value >> 4) & 3);
        if (access == 0) { // counter latch
            if (!ch.latched) {
                ch.latched = true;
                ch.latch = count_at(ch, now);
            }
            return -1;
        }
        ch.access = access;
        ch.mode = static_cast<uint8_t>((value >> 1) & 7);
        ch.high_next = false;
        ch.read_high_next = false;
        return -1;
    }
    if (port < 0x40 || port > 0x42) return -1;
    const unsigned n = port - 0x40u;
    PitChannel& ch = channels_[n];
    uint16_t written = 0;
    switch (ch.access) {
    case 1: written = value; break;
    case 2: written = static_cast<uint16_t>(value << 8); break;
    default:
        if (!ch.high_next) {
            ch.low_written = value;
            ch.high_next = true;
            return -1;
        }
        ch.high_next = false;
        written = static_cast<uint16_t>(ch.low_written | (value << 8));
        break;
    }
    ch.divisor = pit_divisor(written);
    ch.loaded_at = now;
    return n == 1 ? -1 : static_cast<int>(n);
}

uint8_t Pit::in(uint16_t port, uint64_t now) {
    if (port < 0x40 || port > 0x42) return 0xFF;
    PitChannel& ch = channels_[port - 0x40u];
    const uint16_t count = ch.latched ? ch.latch : count_at(ch, now);
    uint8_t result = 0;
    switch (ch.access) {
    case 1:
        result = static_cast<uint8_t>(count);
        ch.latched = false;
        break;
    case 2:
        result = static_cast<uint8_t>(count >> 8);
        ch.latched = false;
        break;
    default:
        result = static_cast<uint8_t>(ch.read_high_next ? count >> 8 : count);
        if (ch.read_high_next) ch.latched = false;
        ch.read_high_next = !ch.read_high_next;
        break;
    }
    return result;
}

} // namespace pc
