// The keyboard interrupt: recognises hot keys and the application's key hook, takes such a key
// away from the BIOS, and passes every other scan code on.
#include "kernel.h"

namespace resident {

namespace {

constexpr uint16_t kbd_data_port = 0x60;
constexpr uint16_t kbd_control_port = 0x61;
constexpr uint8_t kbd_acknowledge = 0x80;
constexpr uint16_t pic_command_port = 0x20;
constexpr uint8_t eoi_nonspecific = 0x20;
constexpr int key_taken = 6;

// Bit 7 of port 61h pulsed high tells the keyboard the code was read; the non-specific EOI ends
// IRQ 1. The BIOS never sees the code.
void take_key_away() {
    const uint8_t control = crt::inportb(kbd_control_port);
    crt::outportb(kbd_control_port, static_cast<uint8_t>(control | kbd_acknowledge));
    crt::outportb(kbd_control_port, control);
    crt::outportb(pic_command_port, eoi_nonspecific);
}

// Whether the key is taken away; the hook and the state decide before the hot key test.
bool take(TsData& t, uint8_t scan) {
    if (t.keypressed != nullptr) {
        const int shift = static_cast<int8_t>(crt::peekb(0x0040, 0x0017));
        if (t.keypressed(scan, shift) == key_taken) return true;
    }
    switch (t._TS_tsr_state) {
    case 0:
    case 1: break;
    case 2:
        t._TS_tic_count = t._TS_bg_limit;
        break; // a timer pop-up gives way at the next safe tick
    default: return false;
    }
    if (t._TS_hotkey_flag != 0) return false;
    return _TS_test_hotkey(scan) != 0;
}

} // namespace

void _TS_key_int(Regs& r) {
    DataScope ds(DataScope::handler);
    TsData& t = ts();
    ++t._TS_unsafe_flag;
    const uint8_t scan = crt::inportb(kbd_data_port);
    if (take(t, scan))
        take_key_away();
    else
        (void)crt::chain_interrupt(t._TS_old_key_int, r);
    --t._TS_unsafe_flag;
}

} // namespace resident
