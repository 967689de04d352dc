/*
 * Turns characters and key names into keys, and keys into the set 1 bytes a PC keyboard sends. The
 * lookups search constant tables and yield a Key; the two code builders expand a Key into a
 * ScanCodes buffer, either one press or release, or a whole chord with its modifiers. Both
 * builders share one helper for the key itself, so prefixes and the Pause/Break special case come
 * out alike. Nothing here keeps state between calls, so whether Ctrl is down has to be passed in
 * or read from the key's modifiers.
 */
#include "pc_keyboard.h"

#include <utility>

namespace pc::kbd {
namespace {

// Bit 7 is free for this flag because the table's make codes are all below 80h. It is also the
// break bit, so it must be stripped before a code is sent.
constexpr uint8_t S = 0x80; // in the ASCII table: Shift needed

// US layout, set 1 make codes, for 20h-7Eh.
// clang-format off
constexpr std::array<uint8_t, 95> ascii_scan = {
    0x39,     0x02 | S, 0x28 | S, 0x04 | S, 0x05 | S, 0x06 | S, 0x08 | S, 0x28,     // space !"#$%&'
    0x0A | S, 0x0B | S, 0x09 | S, 0x0D | S, 0x33,     0x0C,     0x34,     0x35,     // ()*+,-./
    0x0B,     0x02,     0x03,     0x04,     0x05,     0x06,     0x07,     0x08,     // 0-7
    0x09,     0x0A,     0x27 | S, 0x27,     0x33 | S, 0x0D,     0x34 | S, 0x35 | S, // 89:;<=>?
    0x03 | S, 0x1E | S, 0x30 | S, 0x2E | S, 0x20 | S, 0x12 | S, 0x21 | S, 0x22 | S, // @A-G
    0x23 | S, 0x17 | S, 0x24 | S, 0x25 | S, 0x26 | S, 0x32 | S, 0x31 | S, 0x18 | S, // H-O
    0x19 | S, 0x10 | S, 0x13 | S, 0x1F | S, 0x14 | S, 0x16 | S, 0x2F | S, 0x11 | S, // P-W
    0x2D | S, 0x15 | S, 0x2C | S, 0x1A,     0x2B,     0x1B,     0x07 | S, 0x0C | S, // XYZ[\]^_
    0x29,     0x1E,     0x30,     0x2E,     0x20,     0x12,     0x21,     0x22,     // `a-g
    0x23,     0x17,     0x24,     0x25,     0x26,     0x32,     0x31,     0x18,     // h-o
    0x19,     0x10,     0x13,     0x1F,     0x14,     0x16,     0x2F,     0x11,     // p-w
    0x2D,     0x15,     0x2C,     0x1A | S, 0x2B | S, 0x1B | S, 0x29 | S,           // xyz{|}~
};
// clang-format on

// Keypad make codes for the digits 0-9 (Alt+keypad typing).
constexpr std::array<uint8_t, 10> keypad_digit = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                  0x4C, 0x4D, 0x47, 0x48, 0x49};

struct NamedKey {
    std::string_view name;
    Key key;
};

// The size must match the entries: a spare element would have an empty name, and a lookup of an
// empty name would find it.
constexpr std::array<NamedKey, 33> named_keys{{
    {"Enter", plain_key(scan::enter)},
    {"Esc", plain_key(scan::esc)},
    {"Tab", plain_key(scan::tab)},
    {"Backspace", plain_key(scan::backspace)},
    {"Space", plain_key(scan::space)},
    {"Up", extended_key(scan::up)},
    {"Down", extended_key(scan::down)},
    {"Left", extended_key(scan::left)},
    {"Right", extended_key(scan::right)},
    {"Home", extended_key(scan::home)},
    {"End", extended_key(scan::end)},
    {"PgUp", extended_key(scan::pgup)},
    {"PgDn", extended_key(scan::pgdn)},
    {"Ins", extended_key(scan::ins)},
    {"Del", extended_key(scan::del)},
    {"F1", plain_key(scan::f1)},
    {"F2", plain_key(scan::f1 + 1)},
    {"F3", plain_key(scan::f1 + 2)},
    {"F4", plain_key(scan::f1 + 3)},
    {"F5", plain_key(scan::f1 + 4)},
    {"F6", plain_key(scan::f1 + 5)},
    {"F7", plain_key(scan::f1 + 6)},
    {"F8", plain_key(scan::f1 + 7)},
    {"F9", plain_key(scan::f1 + 8)},
    {"F10", plain_key(scan::f1 + 9)},
    {"F11", plain_key(scan::f11)},
    {"F12", plain_key(scan::f12)},
    {"KpEnter", extended_key(scan::enter)},
    {"Break", break_key},
    {"Ctrl", plain_key(scan::ctrl)},
    {"Alt", plain_key(scan::alt)},
    {"LShift", plain_key(scan::lshift)},
    {"RShift", plain_key(scan::rshift)},
}};

void push_press(ScanCodes& out, const Key& key, bool release, bool ctrl_held) {
    // Both fields count: a plain 46h is an ordinary key and goes out as 46h, then C6h.
    if (key.extended && key.scan == break_key.scan) {
        if (ctrl_held) {
            out.push(extended_prefix);
            out.push(static_cast<uint8_t>(scan::scroll_lock | (release ? break_bit : 0)));
        } else {
            // Pause: E1, then the codes of Ctrl and Num Lock.
            out.push(0xE1);
            out.push(static_cast<uint8_t>(scan::ctrl | (release ? break_bit : 0)));
            out.push(static_cast<uint8_t>(scan::num_lock | (release ? break_bit : 0)));
        }
        return;
    }
    // A character typed by keypad has no make code of its own; chord_codes spells it out before it
    // gets here.
    if (key.scan == 0) return;
    if (key.extended) out.push(extended_prefix);
    out.push(static_cast<uint8_t>(key.scan | (release ? break_bit : 0)));
}

// Makes are sent walking this table forwards and breaks walking it backwards, so the order of the
// rows is the order of the bytes.
constexpr std::array<std::pair<uint8_t, uint8_t>, 3> modifier_order = {{
    {mod_shift, scan::lshift},
    {mod_ctrl, scan::ctrl},
    {mod_alt, scan::alt},
}};

} // namespace

std::optional<Key> char_key(char32_t c) {
    if (c < 0x20 || c > 0x7E) return std::nullopt;
    // For 'A', 41h - 20h is index 33, which holds 1Eh with the flag set (9Eh): the key is scan 1Eh
    // with mod_shift.
    const uint8_t e = ascii_scan[c - 0x20];
    return plain_key(static_cast<uint8_t>(e & ~S), (e & S) ? mod_shift : 0);
}

std::optional<Key> ctrl_char_key(uint8_t c) {
    switch (c) {
    case 0x00: return plain_key(0x03, mod_ctrl); // Ctrl+2 gives NUL, as on the PC
    case 0x1C: return plain_key(scan::backslash, mod_ctrl);
    case 0x1D: return plain_key(0x1B, mod_ctrl); // Ctrl+]
    case 0x1E: return plain_key(0x07, mod_ctrl); // Ctrl+6 (^^)
    case 0x1F: return plain_key(0x0C, mod_ctrl); // Ctrl+- (^_)
    default: break;
    }
    if (c >= 0x01 && c <= 0x1A) {
        // 03h + 60h is 'c', scan 2Eh. The sum stays within 61h-7Ah, so char_key has a value to
        // dereference, and lower case brings no Shift.
        Key k = *char_key(static_cast<char32_t>(c + 0x60));
        k.mods = mod_ctrl;
        return k;
    }
    return std::nullopt;
}

std::optional<Key> named_key(std::string_view name) {
    for (const NamedKey& k : named_keys)
        if (k.name == name) return k.key;
    return std::nullopt;
}

ScanCodes press_codes(Key key, bool release, bool ctrl_held) {
    ScanCodes out;
    push_press(out, key, release, ctrl_held);
    return out;
}

ScanCodes chord_codes(const Key& key) {
    ScanCodes out;
    // This branch returns before the modifiers are looked at, so mods has no effect on a
    // keypad-typed character.
    if (key.scan == 0) {
        if (key.cp437 == 0) return out;
        out.push(scan::alt);
        const unsigned v = key.cp437;
        const unsigned digits[3] = {v / 100, (v / 10) % 10, v % 10};
        // Starts at the first significant digit: 225 sends 38, 50 D0, 50 D0, 4C CC, B8, while 7
        // would send a single digit.
        for (unsigned i = (v >= 100 ? 0 : v >= 10 ? 1 : 2); i < 3; ++i) {
            out.push(keypad_digit[digits[i]]);
            out.push(static_cast<uint8_t>(keypad_digit[digits[i]] | break_bit));
        }
        out.push(scan::alt | break_bit);
        return out;
    }
    // Decides whether the Break key goes out as Break or Pause: with Ctrl the chord is 1D, E0 46,
    // E0 C6, 9D.
    const bool ctrl = (key.mods & mod_ctrl) != 0;
    for (const auto& [mod, code] : modifier_order)
        if (key.mods & mod) out.push(code);
    push_press(out, key, false, ctrl);
    // ScanCodes::push does not check bounds. The longest chord is ten bytes, such as Pause with
    // Shift and Alt (2 + 6 + 2), well within its 24.
    push_press(out, key, true, ctrl);
    for (auto it = modifier_order.rbegin(); it != modifier_order.rend(); ++it)
        if (key.mods & it->first) out.push(static_cast<uint8_t>(it->second | break_bit));
    return out;
}

} // namespace pc::kbd
