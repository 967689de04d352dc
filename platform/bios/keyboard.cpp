// INT 09h, the keyboard interrupt, and INT 16h, the keyboard services: scan code set 1 to the key
// codes of an IBM enhanced BIOS with the US layout, and the 16-entry key buffer.
#include <algorithm>
#include <array>

#include "bios.h"
#include "internal.h"

namespace pc::bios {

namespace detail {

namespace {

// 0040:0017
constexpr uint8_t st_rshift = 0x01;
constexpr uint8_t st_lshift = 0x02;
constexpr uint8_t st_ctrl = 0x04;
constexpr uint8_t st_alt = 0x08;
constexpr uint8_t st_scroll = 0x10;
constexpr uint8_t st_num = 0x20;
constexpr uint8_t st_caps = 0x40;
constexpr uint8_t st_insert = 0x80;
// 0040:0018: keys held down
constexpr uint8_t held_lctrl = 0x01;
constexpr uint8_t held_lalt = 0x02;
constexpr uint8_t held_sysreq = 0x04;
constexpr uint8_t held_scroll = 0x10;
constexpr uint8_t held_num = 0x20;
constexpr uint8_t held_caps = 0x40;
constexpr uint8_t held_insert = 0x80;
// 0040:0096
constexpr uint8_t k3_e1 = 0x01;
constexpr uint8_t k3_e0 = 0x02;
constexpr uint8_t k3_rctrl = 0x04;
constexpr uint8_t k3_ralt = 0x08;

// The key codes of one key: plain, with Shift, with Ctrl, with Alt; 0 where the combination
// gives no key. Codes with F0h in the low byte exist only for the enhanced services (10h-12h give
// them with 00h there; 00h/01h skip them), as the IBM enhanced BIOS stores them.
struct KeyCodes {
    uint16_t plain = 0, shift = 0, ctrl = 0, alt = 0;
};

enum class KeyKind : uint8_t { none, plain, letter, keypad };

struct KeyEntry {
    KeyKind kind = KeyKind::none;
    KeyCodes codes{};
};

constexpr uint16_t code(uint8_t scan, uint8_t ch) {
    return static_cast<uint16_t>((scan << 8) | ch);
}

// Scan codes 01h-58h without a prefix. Shift, Ctrl, Alt and the lock keys are handled apart.
constexpr std::array<KeyEntry, 0x59> make_plain_keys() {
    std::array<KeyEntry, 0x59> t{};
    auto plain = [&t](uint8_t s, uint16_t n, uint16_t sh, uint16_t c, uint16_t a) {
        t[s] = {KeyKind::plain, {n, sh, c, a}};
    };
    plain(0x01, 0x011B, 0x011B, 0x011B, 0x01F0); // Esc
    // The digit row: Alt+1 .. Alt+= are 7800h-8300h.
    constexpr char digits[] = "1234567890-=";
    constexpr char shifted[] = "!@#$%^&*()_+";
    for (uint8_t i = 0; i < 12; ++i) {
        const auto s = static_cast<uint8_t>(0x02 + i);
        plain(s, code(s, static_cast<uint8_t>(digits[i])),
              code(s, static_cast<uint8_t>(shifted[i])), 0,
              code(static_cast<uint8_t>(0x78 + i), 0));
    }
    t[0x03].codes.ctrl = 0x0300;                 // Ctrl+2: NUL
    t[0x07].codes.ctrl = 0x071E;                 // Ctrl+6: RS
    t[0x0C].codes.ctrl = 0x0C1F;                 // Ctrl+-: US
    plain(0x0E, 0x0E08, 0x0E08, 0x0E7F, 0x0EF0); // Backspace
    plain(0x0F, 0x0F09, 0x0F00, 0x9400, 0xA500); // Tab
    constexpr struct {
        uint8_t scan;
        char ch;
    } letters[] = {{0x10, 'q'}, {0x11, 'w'}, {0x12, 'e'}, {0x13, 'r'}, {0x14, 't'}, {0x15, 'y'},
                   {0x16, 'u'}, {0x17, 'i'}, {0x18, 'o'}, {0x19, 'p'}, {0x1E, 'a'}, {0x1F, 's'},
                   {0x20, 'd'}, {0x21, 'f'}, {0x22, 'g'}, {0x23, 'h'}, {0x24, 'j'}, {0x25, 'k'},
                   {0x26, 'l'}, {0x2C, 'z'}, {0x2D, 'x'}, {0x2E, 'c'}, {0x2F, 'v'}, {0x30, 'b'},
                   {0x31, 'n'}, {0x32, 'm'}};
    for (const auto& l : letters) {
        const auto lower = static_cast<uint8_t>(l.ch);
        t[l.scan] = {KeyKind::letter,
                     {code(l.scan, lower), code(l.scan, static_cast<uint8_t>(lower - 0x20)),
                      code(l.scan, static_cast<uint8_t>(lower - 0x60)), code(l.scan, 0)}};
    }
    plain(0x1A, 0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0); // [ {
    plain(0x1B, 0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0); // ] }
    plain(0x1C, 0x1C0D, 0x1C0D, 0x1C0A, 0x1CF0); // Enter
    plain(0x27, 0x273B, 0x273A, 0, 0x27F0);      // ; :
    plain(0x28, 0x2827, 0x2822, 0, 0x28F0);      // ' "
    plain(0x29, 0x2960, 0x297E, 0, 0x29F0);      // ` ~
    plain(0x2B, 0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0); // \ |
    plain(0x33, 0x332C, 0x333C, 0, 0x33F0);      // , <
    plain(0x34, 0x342E, 0x343E, 0, 0x34F0);      // . >
    plain(0x35, 0x352F, 0x353F, 0, 0x35F0);      // / ?
    plain(0x37, 0x372A, 0x372A, 0x9600, 0x37F0); // keypad *
    plain(0x39, 0x3920, 0x3920, 0x3920, 0x3920); // Space
    // F1-F10: 3B00h-4400h, Shift 5400h-5D00h, Ctrl 5E00h-6700h, Alt 6800h-7100h.
    for (uint8_t i = 0; i < 10; ++i)
        plain(static_cast<uint8_t>(0x3B + i), code(static_cast<uint8_t>(0x3B + i), 0),
              code(static_cast<uint8_t>(0x54 + i), 0), code(static_cast<uint8_t>(0x5E + i), 0),
              code(static_cast<uint8_t>(0x68 + i), 0));
    plain(0x57, 0x8500, 0x8700, 0x8900, 0x8B00); // F11
    plain(0x58, 0x8600, 0x8800, 0x8A00, 0x8C00); // F12
    // The keypad: cursor keys, digits with Num Lock or Shift. With Alt a digit key types a
    // character code in decimal (the alt column holds the digit).
    auto keypad = [&t](uint8_t s, uint16_t n, char digit, uint16_t c, uint16_t a) {
        t[s] = {KeyKind::keypad, {n, code(s, static_cast<uint8_t>(digit)), c, a}};
    };
    keypad(0x47, 0x4700, '7', 0x7700, 7);
    keypad(0x48, 0x4800, '8', 0x8D00, 8);
    keypad(0x49, 0x4900, '9', 0x8400, 9);
    plain(0x4A, 0x4A2D, 0x4A2D, 0x8E00, 0x4AF0); // keypad -
    keypad(0x4B, 0x4B00, '4', 0x7300, 4);
    keypad(0x4C, 0x4CF0, '5', 0x8F00, 5);
    keypad(0x4D, 0x4D00, '6', 0x7400, 6);
    plain(0x4E, 0x4E2B, 0x4E2B, 0x9000, 0x4EF0); // keypad +
    keypad(0x4F, 0x4F00, '1', 0x7500, 1);
    keypad(0x50, 0x5000, '2', 0x9100, 2);
    keypad(0x51, 0x5100, '3', 0x7600, 3);
    keypad(0x52, 0x5200, '0', 0x9200, 0);
    keypad(0x53, 0x5300, '.', 0x9300, 0xFFFF); // Alt+Del types no digit
    return t;
}

constexpr std::array<KeyEntry, 0x59> plain_keys = make_plain_keys();

// The grey keys of the enhanced keyboard, E0 then the scan code: E0h in the low byte (or the
// high byte for keypad Enter and /) tells them from the keypad's.
struct GreyKey {
    uint8_t scan;
    KeyCodes codes;
};
constexpr GreyKey grey_keys[] = {
    {0x1C, {0xE00D, 0xE00D, 0xE00A, 0xA600}}, // keypad Enter
    {0x35, {0xE02F, 0xE02F, 0x9500, 0xA400}}, // keypad /
    {0x47, {0x47E0, 0x47E0, 0x77E0, 0x9700}}, // Home
    {0x48, {0x48E0, 0x48E0, 0x8DE0, 0x9800}}, // Up
    {0x49, {0x49E0, 0x49E0, 0x84E0, 0x9900}}, // PgUp
    {0x4B, {0x4BE0, 0x4BE0, 0x73E0, 0x9B00}}, // Left
    {0x4D, {0x4DE0, 0x4DE0, 0x74E0, 0x9D00}}, // Right
    {0x4F, {0x4FE0, 0x4FE0, 0x75E0, 0x9F00}}, // End
    {0x50, {0x50E0, 0x50E0, 0x91E0, 0xA000}}, // Down
    {0x51, {0x51E0, 0x51E0, 0x76E0, 0xA100}}, // PgDn
    {0x52, {0x52E0, 0x52E0, 0x92E0, 0xA200}}, // Ins
    {0x53, {0x53E0, 0x53E0, 0x93E0, 0xA300}}, // Del
};

const KeyCodes* find_grey(uint8_t scan) {
    for (const GreyKey& g : grey_keys)
        if (g.scan == scan) return &g.codes;
    return nullptr;
}

void set_bits(Machine& m, uint16_t off, uint8_t bits, bool on) {
    const uint8_t v = bda8(m, off);
    set_bda8(m, off, static_cast<uint8_t>(on ? (v | bits) : (v & ~bits)));
}

uint16_t next_slot(Machine& m, uint16_t at) {
    at = static_cast<uint16_t>(at + 2);
    return at >= bda16(m, bda::kbd_buffer_end) ? bda16(m, bda::kbd_buffer_start) : at;
}

// Stores a key code at the tail; a full buffer drops it (no beep). False when dropped.
bool store_key(Machine& m, uint16_t key) {
    const uint16_t tail = bda16(m, bda::kbd_tail);
    const uint16_t next = next_slot(m, tail);
    if (next == bda16(m, bda::kbd_head)) return false;
    m.mem.write16(FarPtr{bda::segment, tail}, key);
    set_bda16(m, bda::kbd_tail, next);
    return true;
}

bool buffer_empty(Machine& m) {
    return bda16(m, bda::kbd_head) == bda16(m, bda::kbd_tail);
}

void ctrl_break(Machine& m) {
    const uint16_t start = bda16(m, bda::kbd_buffer_start);
    set_bda16(m, bda::kbd_head, start);
    set_bda16(m, bda::kbd_tail, start);
    set_bits(m, bda::break_flag, 0x80, true);
    Regs r;
    (void)int86(0x1B, r);
    (void)store_key(m, 0x0000);
}

// A toggle key (Caps, Num, Scroll Lock, Insert): the state flips on the make code unless the key
// is already held (typematic repeats do not flip it again).
void toggle(Machine& m, uint8_t state_bit, uint8_t held_bit) {
    const uint8_t held = bda8(m, bda::shift_state2);
    if ((held & held_bit) == 0) {
        const uint8_t st = bda8(m, bda::shift_state);
        set_bda8(m, bda::shift_state, static_cast<uint8_t>(st ^ state_bit));
    }
    set_bda8(m, bda::shift_state2, static_cast<uint8_t>(held | held_bit));
}

void update_ctrl_alt(Machine& m) {
    const uint8_t held = bda8(m, bda::shift_state2);
    const uint8_t k3 = bda8(m, bda::kbd_status3);
    set_bits(m, bda::shift_state, st_ctrl, (held & held_lctrl) || (k3 & k3_rctrl));
    set_bits(m, bda::shift_state, st_alt, (held & held_lalt) || (k3 & k3_ralt));
}

// Shift, Ctrl, Alt and the lock keys, make or break. True when scan was one of them.
bool shift_key(Machine& m, uint8_t scan, bool extended, bool release) {
    const bool make = !release;
    switch (scan) {
    case 0x2A:
    case 0x36:
        // E0 2A / E0 36 are the shifts the keyboard fakes around grey keys: not real keys.
        if (!extended) set_bits(m, bda::shift_state, scan == 0x2A ? st_lshift : st_rshift, make);
        return true;
    case 0x1D:
        if (extended)
            set_bits(m, bda::kbd_status3, k3_rctrl, make);
        else
            set_bits(m, bda::shift_state2, held_lctrl, make);
        update_ctrl_alt(m);
        return true;
    case 0x38:
        if (extended)
            set_bits(m, bda::kbd_status3, k3_ralt, make);
        else
            set_bits(m, bda::shift_state2, held_lalt, make);
        update_ctrl_alt(m);
        if (release && !(bda8(m, bda::shift_state) & st_alt)) {
            // Alt released: a character code typed on the keypad goes into the buffer.
            const uint8_t typed = bda8(m, bda::alt_keypad);
            set_bda8(m, bda::alt_keypad, 0);
            if (typed != 0) (void)store_key(m, typed);
        }
        return true;
    case 0x3A:
        if (make)
            toggle(m, st_caps, held_caps);
        else
            set_bits(m, bda::shift_state2, held_caps, false);
        return true;
    case 0x45:
        if (extended) return false;
        if (make)
            toggle(m, st_num, held_num);
        else
            set_bits(m, bda::shift_state2, held_num, false);
        return true;
    case 0x46:
        // Ctrl+Scroll Lock is Break on the 84-key keyboard; the enhanced one sends E0 46.
        if (extended || (bda8(m, bda::shift_state) & st_ctrl)) return false;
        if (make)
            toggle(m, st_scroll, held_scroll);
        else
            set_bits(m, bda::shift_state2, held_scroll, false);
        return true;
    case 0x54: // SysReq (Alt+Print Screen)
        set_bits(m, bda::shift_state2, held_sysreq, make);
        return true;
    default: return false;
    }
}

void key_make(Machine& m, uint8_t scan, bool extended) {
    const uint8_t st = bda8(m, bda::shift_state);
    const bool alt = (st & st_alt) != 0;
    const bool ctrl = (st & st_ctrl) != 0;
    const bool shift = (st & (st_lshift | st_rshift)) != 0;

    if (scan == 0x46 && ctrl) {
        ctrl_break(m);
        return;
    }
    if (extended && scan == 0x37) return; // Print Screen: no print service here

    // Under Alt, any key but a keypad digit or Space starts the character code typed on the
    // keypad again.
    const bool keeps_alt_code =
        !extended && scan < plain_keys.size() &&
        ((plain_keys[scan].kind == KeyKind::keypad && plain_keys[scan].codes.alt <= 9) ||
         scan == 0x39);
    if (alt && !keeps_alt_code) set_bda8(m, bda::alt_keypad, 0);

    if (scan == 0x52) {
        // Insert flips the insert state, except where the keypad key types a digit.
        const bool digit = !extended && !ctrl && (((st & st_num) != 0) != shift);
        if (!alt && !digit) toggle(m, st_insert, held_insert);
    }

    uint16_t key = 0;
    if (extended) {
        const KeyCodes* g = find_grey(scan);
        if (g == nullptr) return;
        key = alt ? g->alt : ctrl ? g->ctrl : shift ? g->shift : g->plain;
    } else {
        if (scan >= plain_keys.size()) return;
        const KeyEntry& e = plain_keys[scan];
        switch (e.kind) {
        case KeyKind::none: return;
        case KeyKind::plain:
            key = alt ? e.codes.alt : ctrl ? e.codes.ctrl : shift ? e.codes.shift : e.codes.plain;
            break;
        case KeyKind::letter: {
            const bool upper = shift != ((st & st_caps) != 0);
            key = alt ? e.codes.alt : ctrl ? e.codes.ctrl : upper ? e.codes.shift : e.codes.plain;
            break;
        }
        case KeyKind::keypad:
            if (alt) {
                if (e.codes.alt > 9) return;
                const uint8_t typed = bda8(m, bda::alt_keypad);
                set_bda8(m, bda::alt_keypad, static_cast<uint8_t>(typed * 10 + e.codes.alt));
                return;
            }
            key = ctrl                              ? e.codes.ctrl
                  : (((st & st_num) != 0) != shift) ? e.codes.shift
                                                    : e.codes.plain;
            break;
        }
    }
    if (key != 0) (void)store_key(m, key);
}

void key_break(Machine& m, uint8_t scan) {
    if (scan == 0x52) set_bits(m, bda::shift_state2, held_insert, false);
}

} // namespace

void keyboard_interrupt(Regs&) {
    Machine& m = machine();
    const uint8_t scan = in8(0x60);
    m.emit(EventKind::bios, scan);
    // Acknowledge the code (port 61h bit 7 pulsed), as the XT's keyboard interface takes it.
    const uint8_t p61 = in8(0x61);
    out8(0x61, static_cast<uint8_t>(p61 | port61_kbd_ack));
    out8(0x61, static_cast<uint8_t>(p61 & ~port61_kbd_ack));

    uint8_t k3 = bda8(m, bda::kbd_status3);
    if (scan == 0xE0) {
        set_bda8(m, bda::kbd_status3, static_cast<uint8_t>(k3 | k3_e0));
    } else if (scan == 0xE1) {
        set_bda8(m, bda::kbd_status3, static_cast<uint8_t>(k3 | k3_e1));
    } else if (k3 & k3_e1) {
        // Pause sends E1 1D 45 E1 9D C5; the BIOS here does not pause, the codes are skipped.
        if ((scan & 0x7F) != 0x1D) set_bda8(m, bda::kbd_status3, static_cast<uint8_t>(k3 & ~k3_e1));
    } else {
        const bool extended = (k3 & k3_e0) != 0;
        set_bda8(m, bda::kbd_status3, static_cast<uint8_t>(k3 & ~k3_e0));
        const bool release = (scan & scan_break) != 0;
        const auto key = static_cast<uint8_t>(scan & 0x7F);
        if (!shift_key(m, key, extended, release)) {
            if (release)
                key_break(m, key);
            else
                key_make(m, key, extended);
        }
    }
    out8(0x20, eoi_nonspecific);
}

// ---------------------------------------------------------------------------------------------
// INT 16h

namespace {

// The 84-key keyboard's view of a stored code (functions 00h/01h); nullopt: skip it.
std::optional<uint16_t> standard_code(uint16_t key) {
    const auto hi = static_cast<uint8_t>(key >> 8);
    const auto lo = static_cast<uint8_t>(key);
    if (hi == 0xE0) return code(lo == 0x0D || lo == 0x0A ? 0x1C : 0x35, lo); // keypad Enter, /
    if (hi > 0x84) return std::nullopt;
    if (lo == 0xF0) return hi == 0 ? std::optional<uint16_t>(key) : std::nullopt;
    if (lo == 0xE0 && hi != 0) return code(hi, 0);
    return key;
}

// The enhanced view (10h/11h): the fill-in F0h becomes 00h.
uint16_t enhanced_code(uint16_t key) {
    if ((key & 0xFF) == 0xF0 && (key >> 8) != 0) return static_cast<uint16_t>(key & 0xFF00);
    return key;
}

uint16_t peek_key(Machine& m) {
    return m.mem.read16(FarPtr{bda::segment, bda16(m, bda::kbd_head)});
}

void drop_key(Machine& m) {
    set_bda16(m, bda::kbd_head, next_slot(m, bda16(m, bda::kbd_head)));
}

// The next key as the function sees it, or nullopt when none is waiting (skipped keys are taken
// out of the buffer on the way, as the BIOS discards them).
std::optional<uint16_t> next_key(Machine& m, bool enhanced) {
    while (!buffer_empty(m)) {
        const uint16_t raw = peek_key(m);
        if (enhanced) return enhanced_code(raw);
        if (const std::optional<uint16_t> k = standard_code(raw)) return k;
        drop_key(m);
    }
    return std::nullopt;
}

// Whether a line is in service at the 8259 (OCW3 to read the ISR, then back to the IRR).
bool interrupt_in_service() {
    out8(0x20, 0x0B);
    const uint8_t isr = in8(0x20);
    out8(0x20, 0x0A);
    return isr != 0;
}

void set_zf_result(Machine& m, Regs& r, bool zf) {
    r.set_zf(zf);
    Frame& f = m.cpu.frame();
    f.stacked_flags =
        static_cast<uint16_t>(zf ? (f.stacked_flags | flag_zf) : (f.stacked_flags & ~flag_zf));
}

// Waits for the next interrupt or the alarm (the end of a key script's wait), whichever comes
// first, and at most until deadline: whoever waits for a key asks again when a wait ends between
// two ticks.
void wait_for_key_event(Machine& m, uint64_t deadline = no_deadline) {
    if (const std::optional<uint64_t> alarm = m.clock.alarm())
        deadline = std::min(deadline, *alarm);
    if (deadline == no_deadline)
        m.cpu.wait_for_interrupt();
    else
        (void)m.cpu.wait_until(deadline);
}

void read_key(Machine& m, Regs& r, bool enhanced) {
    for (;;) {
        m.ask_for_key(KeyAsk::read);
        m.cpu.checkpoint();
        if (const std::optional<uint16_t> k = next_key(m, enhanced)) {
            drop_key(m);
            r.ax = *k;
            return;
        }
        wait_for_key_event(m);
    }
}

void test_key(Machine& m, Regs& r, bool enhanced) {
    m.ask_for_key(KeyAsk::test);
    m.cpu.checkpoint();
    std::optional<uint16_t> k = next_key(m, enhanced);
    if (!k && !interrupt_in_service()) {
        // Nothing waiting: let time pass so that a polling program does not spin; on the real
        // clock also no later than the time the next tick falls due, even one the program masked.
        if (m.clock.mode() == ClockMode::virtual_time)
            wait_for_key_event(m);
        else
            wait_for_key_event(m, m.clock.next_tick_at());
        k = next_key(m, enhanced);
    }
    if (k) r.ax = *k;
    set_zf_result(m, r, !k);
}

} // namespace

void keyboard_service(Regs& r) {
    Machine& m = machine();
    m.cpu.sti();
    switch (r.ah()) {
    case 0x00: read_key(m, r, false); break;
    case 0x10: read_key(m, r, true); break;
    case 0x01: test_key(m, r, false); break;
    case 0x11: test_key(m, r, true); break;
    case 0x02: r.al() = bda8(m, bda::shift_state); break;
    case 0x12: {
        const uint8_t held = bda8(m, bda::shift_state2);
        const uint8_t k3 = bda8(m, bda::kbd_status3);
        r.al() = bda8(m, bda::shift_state);
        // Bits: 0 LCtrl, 1 LAlt, 2 RCtrl, 3 RAlt, 4 Scroll, 5 Num, 6 Caps, 7 SysReq held.
        r.ah() = static_cast<uint8_t>(
            (held & (held_lctrl | held_lalt)) | (k3 & (k3_rctrl | k3_ralt)) |
            (held & (held_scroll | held_num | held_caps)) | ((held & held_sysreq) ? 0x80 : 0));
        break;
    }
    case 0x05: r.al() = store_key(m, r.cx) ? 0 : 1; break;
    default: break;
    }
}

} // namespace detail

} // namespace pc::bios
