// Keyboard and exit keys: keys from the BIOS keyboard buffer (INT 16h), the special-key table
// and the exit-key set.
#include "keyboard.h"

#include "platform/crt/crt.h"

namespace {

constexpr uint16_t initial_prev_field_key = TV_KEY_SHIFT_TAB;
constexpr uint16_t initial_next_field_key = TV_KEY_TAB;

// INT 16h functions. The enhanced ones, because only they pass F11 and F12 on; the standard
// functions drop those keys.
constexpr uint8_t kbd_read = 0x10;
constexpr uint8_t kbd_waiting = 0x11; // ZF clear when a key is waiting

// The enhanced functions mark the grey keys of the 101-key keyboard: E0h as the character of a
// grey cursor key, E0h as the scan code of keypad Enter and keypad /. Those become the codes of
// the keys they double, as the standard functions give them, so every cursor key has a
// character of 0.
uint16_t plain_code(uint16_t code) {
    const uint8_t scan = tv_key_scan(code);
    const uint8_t ch = tv_key_char(code);
    if (ch == 0xE0 && scan != 0) return static_cast<uint16_t>(scan << 8);
    if (scan == 0xE0) {
        const uint8_t plain_scan = ch == '/' ? 0x35 : 0x1C; // keypad /, keypad Enter
        return static_cast<uint16_t>(plain_scan << 8 | ch);
    }
    return code;
}

} // namespace

std::array<uint16_t, TV_SPECIAL_KEYS> tv_special_keys{};
int16_t tv_special_result = 0;
uint16_t tv_prev_field_key = initial_prev_field_key;
uint16_t tv_next_field_key = initial_next_field_key;
uint8_t tv_form_active = 0;

void tv_reset_keyboard() {
    tv_special_keys.fill(0);
    tv_special_result = 0;
    tv_prev_field_key = initial_prev_field_key;
    tv_next_field_key = initial_next_field_key;
    tv_form_active = 0;
}

uint16_t tv_get_key() {
    for (;;) {
        crt::Regs r;
        r.ah() = kbd_waiting;
        crt::int86(0x16, r);
        if (!r.zf()) break;
    }
    crt::Regs r;
    r.ah() = kbd_read;
    crt::int86(0x16, r);
    // Ctrl+Break leaves a code of 0 in the buffer.
    return r.ax == 0 ? 0xFFFF : plain_code(r.ax);
}

int16_t tv_check_special_key(uint16_t key) {
    tv_special_result = 0;
    for (std::size_t i = 0; i < tv_special_keys.size(); ++i) {
        if (tv_special_keys[i] != 0 && tv_special_keys[i] == key) {
            tv_special_result = static_cast<int16_t>(-(static_cast<int16_t>(i) + 11));
            return tv_special_result;
        }
    }
    return 0;
}

void tv_clear_exit_keys(tv_exit_keys* keys) {
    keys->f1 = 0;
    keys->f2 = 0;
    keys->f3 = 0;
    keys->f4 = 0;
    keys->f5 = 0;
    keys->f6 = 0;
    keys->f7 = 0;
    keys->f8 = 0;
    keys->f9 = 0;
    keys->f10 = 0;
    keys->f11 = 0;
    keys->f12 = 0;
    keys->up = 0;
    keys->down = 0;
    keys->pgup = 0;
    keys->pgdn = 0;
}

int16_t tv_exit_key_result(tv_exit_keys keys, uint16_t key) {
    if (tv_key_char(key) != 0) return 0;
    const uint8_t scan = tv_key_scan(key);
    // F1 ... F10 in scan-code order, then F11 and F12.
    const std::array<bool, 12> function_flags = {
        keys.f1 != 0, keys.f2 != 0, keys.f3 != 0, keys.f4 != 0,  keys.f5 != 0,  keys.f6 != 0,
        keys.f7 != 0, keys.f8 != 0, keys.f9 != 0, keys.f10 != 0, keys.f11 != 0, keys.f12 != 0};
    int16_t fn = 0;
    if (scan >= TV_SCAN_F1 && scan <= TV_SCAN_F10) fn = static_cast<int16_t>(scan - TV_SCAN_F1 + 1);
    if (scan == TV_SCAN_F11) fn = 11;
    if (scan == TV_SCAN_F12) fn = 12;
    if (fn != 0) return function_flags[static_cast<std::size_t>(fn - 1)] ? fn : 0;
    switch (scan) {
    case TV_SCAN_PGDN: return keys.pgdn != 0 ? -4 : 0;
    case TV_SCAN_PGUP: return keys.pgup != 0 ? -3 : 0;
    case TV_SCAN_UP: return keys.up != 0 ? -1 : 0;
    case TV_SCAN_DOWN: return keys.down != 0 ? -2 : 0;
    default: return 0;
    }
}
