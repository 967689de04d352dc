// The PC keyboard every front end types on: the US layout in scan code set 1, the names the key
// script gives keys, and the order in which a chord's codes are sent. The key script, the
// terminal's decoder and the window's SDL table all type through it, so a hooked keyboard
// handler sees the same bytes whichever front end typed a key.
//
// A key is typed as a PC keyboard types it: the modifiers' make codes in the order Shift, Ctrl,
// Alt; the key's make and break codes (E0 first for an extended key); the modifiers' break codes
// in the reverse order. Shift is the left one (2Ah).
//
// Errors: lookups return std::nullopt for a character or name that no key types.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pc::kbd {

inline constexpr uint8_t mod_shift = 1;
inline constexpr uint8_t mod_ctrl = 2;
inline constexpr uint8_t mod_alt = 4;

inline constexpr uint8_t break_bit = 0x80; // a key's break code is its make code with bit 7 set
inline constexpr uint8_t extended_prefix = 0xE0;

// Set 1 make codes.
namespace scan {
inline constexpr uint8_t esc = 0x01;
inline constexpr uint8_t backspace = 0x0E;
inline constexpr uint8_t tab = 0x0F;
inline constexpr uint8_t enter = 0x1C;
inline constexpr uint8_t ctrl = 0x1D;
inline constexpr uint8_t lshift = 0x2A;
inline constexpr uint8_t backslash = 0x2B;
inline constexpr uint8_t slash = 0x35; // with E0: keypad /
inline constexpr uint8_t rshift = 0x36;
inline constexpr uint8_t kp_star = 0x37;
inline constexpr uint8_t alt = 0x38;
inline constexpr uint8_t space = 0x39;
inline constexpr uint8_t caps_lock = 0x3A;
inline constexpr uint8_t f1 = 0x3B; // F1-F10 are 3Bh-44h
inline constexpr uint8_t num_lock = 0x45;
inline constexpr uint8_t scroll_lock = 0x46; // with E0: Ctrl+Break
inline constexpr uint8_t home = 0x47;
inline constexpr uint8_t up = 0x48;
inline constexpr uint8_t pgup = 0x49;
inline constexpr uint8_t kp_minus = 0x4A;
inline constexpr uint8_t left = 0x4B;
inline constexpr uint8_t kp_5 = 0x4C;
inline constexpr uint8_t right = 0x4D;
inline constexpr uint8_t kp_plus = 0x4E;
inline constexpr uint8_t end = 0x4F;
inline constexpr uint8_t down = 0x50;
inline constexpr uint8_t pgdn = 0x51;
inline constexpr uint8_t ins = 0x52;
inline constexpr uint8_t del = 0x53;
inline constexpr uint8_t f11 = 0x57;
inline constexpr uint8_t f12 = 0x58;
} // namespace scan

// One key with the modifiers held around it.
struct Key {
    uint8_t scan = 0;      // set 1 make code; 0 with `cp437` set: a character typed as Alt+keypad
    bool extended = false; // sent after an E0 prefix (grey cursor keys, keypad Enter and /)
    uint8_t mods = 0;      // mod_shift | mod_ctrl | mod_alt held around the key
    uint8_t cp437 = 0;     // for scan 0: the code page 437 character (80h-FFh and the glyphs)

    friend bool operator==(const Key&, const Key&) = default;
};

constexpr Key plain_key(uint8_t s, uint8_t mods = 0) {
    return Key{s, false, mods, 0};
}
constexpr Key extended_key(uint8_t s, uint8_t mods = 0) {
    return Key{s, true, mods, 0};
}
// The Pause/Break key: alone it sends Pause (E1 1D 45, E1 9D C5); with Ctrl held it is Break and
// sends E0 46, E0 C6.
inline constexpr Key break_key = extended_key(scan::scroll_lock);

// The key that types printable ASCII character c (20h-7Eh) on the US layout, with Shift in mods
// where the character needs it.
std::optional<Key> char_key(char32_t c);
// The Ctrl chord that types control character c: 00h (Ctrl+2), 01h-1Ah (Ctrl+A-Z), 1Ch-1Fh
// (Ctrl+\ ] 6 -). Backspace, Tab, Enter and Esc are keys of their own: see named_key.
std::optional<Key> ctrl_char_key(uint8_t c);
// A key the key script names: Enter Esc Tab Backspace Space Up Down Left Right Home End PgUp PgDn
// Ins Del F1-F12 KpEnter Break Ctrl Alt LShift RShift.
std::optional<Key> named_key(std::string_view name);

// Up to 24 scan codes: what one key or chord sends.
struct ScanCodes {
    std::array<uint8_t, 24> codes{};
    std::size_t size = 0;
    void push(uint8_t c) { codes[size++] = c; }
    const uint8_t* begin() const { return codes.data(); }
    const uint8_t* end() const { return codes.data() + size; }
};

// The key alone pressed (make) or released (break), its modifiers ignored: what a front end with
// real key events sends, and the key script's down: and up:. Break is sent as Pause unless
// ctrl_held. Nothing for a key without a make code.
ScanCodes press_codes(Key key, bool release, bool ctrl_held = false);
// The whole chord, in the order above. A scan-0 key is typed as Alt held while its decimal code
// is typed on the keypad.
ScanCodes chord_codes(const Key& key);

} // namespace pc::kbd
