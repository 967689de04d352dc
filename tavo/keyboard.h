// TAVO keyboard and exit keys: the key codes, the exit-key set the interactive functions take,
// the application's table of special keys, the two keys that move between form fields and the
// result codes shared by every interactive function.
//
// A key code is the 16-bit value of the keyboard BIOS: scan code in the high byte, character in
// the low byte. Keys without a character (low byte 0) are told apart by the scan code, keys with
// one by the character, except the field keys, which are compared as whole codes.
//
// Result codes of the interactive functions: 0 done (ENTER, a choice, a field left forward),
// 1-12 F1-F12 of a set flag, -1/-2 Up/Down of a set flag (in a form also the previous/next field
// key), -3/-4 PgUp/PgDn of a set flag, -11 ... -50 special key 0 ... 39, TV_ESC for ESC.
// Nothing here fails.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int16_t TV_ESC = -100;
inline constexpr int16_t TV_SPECIAL_KEYS = 40;

// Characters (low byte) and scan codes (high byte) the interactive functions recognise.
inline constexpr uint8_t TV_CHAR_ENTER = 13;
inline constexpr uint8_t TV_CHAR_ESC = 27;
inline constexpr uint8_t TV_CHAR_BACKSPACE = 8;
inline constexpr uint8_t TV_CHAR_TAB = 9;
inline constexpr uint8_t TV_CHAR_SPACE = 32;
inline constexpr uint8_t TV_SCAN_F1 = 0x3B; // F1 ... F10 are 3Bh ... 44h
inline constexpr uint8_t TV_SCAN_F10 = 0x44;
inline constexpr uint8_t TV_SCAN_F11 = 0x85;
inline constexpr uint8_t TV_SCAN_F12 = 0x86;
inline constexpr uint8_t TV_SCAN_HOME = 0x47;
inline constexpr uint8_t TV_SCAN_UP = 0x48;
inline constexpr uint8_t TV_SCAN_PGUP = 0x49;
inline constexpr uint8_t TV_SCAN_LEFT = 0x4B;
inline constexpr uint8_t TV_SCAN_RIGHT = 0x4D;
inline constexpr uint8_t TV_SCAN_END = 0x4F;
inline constexpr uint8_t TV_SCAN_DOWN = 0x50;
inline constexpr uint8_t TV_SCAN_PGDN = 0x51;
inline constexpr uint8_t TV_SCAN_INS = 0x52;
inline constexpr uint8_t TV_SCAN_DEL = 0x53;
inline constexpr uint16_t TV_KEY_TAB = 0x0F09;
inline constexpr uint16_t TV_KEY_SHIFT_TAB = 0x0F00;

constexpr uint8_t tv_key_char(uint16_t key) {
    return static_cast<uint8_t>(key & 0xFF);
}
constexpr uint8_t tv_key_scan(uint16_t key) {
    return static_cast<uint8_t>(key >> 8);
}

// The exit-key set: one flag per key, bit 0 (f1) to bit 15 (down), passed by value. A set flag
// makes an interactive function return as soon as that key is pressed.
struct tv_exit_keys {
    uint16_t f1 : 1;
    uint16_t f2 : 1;
    uint16_t f3 : 1;
    uint16_t f4 : 1;
    uint16_t f5 : 1;
    uint16_t f6 : 1;
    uint16_t f7 : 1;
    uint16_t f8 : 1;
    uint16_t f9 : 1;
    uint16_t f10 : 1;
    uint16_t f11 : 1;
    uint16_t f12 : 1;
    uint16_t pgdn : 1;
    uint16_t pgup : 1;
    uint16_t up : 1;
    uint16_t down : 1;
};
static_assert(sizeof(tv_exit_keys) == 2, "the exit-key set is one 16-bit word");

// The application's special keys: whole key codes, 0 for a free entry. The library only reads
// the table.
extern std::array<uint16_t, TV_SPECIAL_KEYS> tv_special_keys;
// The result of the last special-key test: -11 ... -50, or 0.
extern int16_t tv_special_result;
// The keys that leave a form field backwards [Shift+Tab] and forwards [Tab].
extern uint16_t tv_prev_field_key;
extern uint16_t tv_next_field_key;
// Set by the form driver around each field it runs; only then do the field keys end a field.
extern uint8_t tv_form_active;

// Waits for a key through the keyboard BIOS and returns its code; a code of 0 (Ctrl+Break)
// comes back as FFFFh. Echoes nothing. F11 and F12 arrive (85h00h, 86h00h); the grey keys of the
// 101-key keyboard give the codes of the keys they double (grey Up 4800h, keypad Enter 1C0Dh).
uint16_t tv_get_key();
// 0, or -(11 + index) of the first non-zero entry of tv_special_keys equal to key (also left
// in tv_special_result).
int16_t tv_check_special_key(uint16_t key);
// Clears every flag of the set.
void tv_clear_exit_keys(tv_exit_keys* keys);

// For the interactive functions: the result of an extended key (low byte 0) whose flag is set
// in keys: 1-12 for F1-F12, -4/-3 PgDn/PgUp, -1/-2 Up/Down; 0 when the key has no flag or its
// flag is clear. F1's help screen and the moving keys are the caller's to handle first.
int16_t tv_exit_key_result(tv_exit_keys keys, uint16_t key);

// Back to the state at program start.
void tv_reset_keyboard();
