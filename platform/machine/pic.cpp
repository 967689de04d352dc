#include "pic.h"

namespace pc {

void Pic::reset() {
    *this = Pic{};
}

int Pic::next_line() const {
    const uint8_t candidates = static_cast<uint8_t>(requested() & ~imr_);
    for (int line = 0; line < 8; ++line) {
        const unsigned bit = 1u << line;
        if (isr_ & bit) return -1; // a line in service holds back itself and every line below it
        if (candidates & bit) return line;
    }
    return -1;
}

uint8_t Pic::acknowledge(uint8_t line) {
    line &= 7;
    if (line == irq_timer && pending_ticks_ > 0)
        --pending_ticks_;
    else
        lower(line);
    isr_ = static_cast<uint8_t>(isr_ | (1u << line));
    ++delivered_[line];
    return static_cast<uint8_t>(pic_vector_base + line);
}

uint8_t Pic::in(uint16_t port) const {
    if (port == 0x21) return imr_;
    return read_isr_ ? isr_ : requested();
}

void Pic::out(uint16_t port, uint8_t value) {
    last_eoi_ = -1;
    if (port == 0x21) {
        imr_ = value;
        return;
    }
    if ((value & 0x18) == 0x08) { // OCW3: choose what port 20h reads
        if (value & 0x02) read_isr_ = value & 0x01;
        return;
    }
    if ((value & 0x18) != 0) return; // ICW1 and the rest: ignored
    const unsigned command = value & 0xE0;
    if (command == eoi_nonspecific) {
        for (int line = 0; line < 8; ++line) {
            if (isr_ & (1u << line)) {
                isr_ = static_cast<uint8_t>(isr_ & ~(1u << line));
                last_eoi_ = line;
                break;
            }
        }
    } else if (command == eoi_specific) {
        const int line = value & 7;
        if (isr_ & (1u << line)) last_eoi_ = line;
        isr_ = static_cast<uint8_t>(isr_ & ~(1u << line));
    }
}

} // namespace pc
