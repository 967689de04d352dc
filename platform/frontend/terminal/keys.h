// The terminal's key decoder: bytes from a terminal in, PC keys out (scan code set 1 make codes
// with the modifiers held). Pure and byte-fed: it knows the forms of xterm, VTE, tmux, rxvt and
// the Linux console, xterm's modifyOtherKeys (CSI 27;m;c~), CSI u (fixterms and the kitty keyboard
// protocol), Alt sent as an ESC prefix, and application cursor and keypad modes.
//
// A lone ESC is ambiguous until more bytes come or time passes: the decoder holds it and gives Esc
// once `esc_timeout_ms` have passed with nothing after it (poll()). Time is always an argument.
//
// Errors: none. Bytes that form no key (unknown sequences, terminal replies, stray UTF-8) are
// dropped whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc::term {

inline constexpr uint8_t mod_shift = 1;
inline constexpr uint8_t mod_ctrl = 2;
inline constexpr uint8_t mod_alt = 4;

inline constexpr uint64_t esc_timeout_ms = 25;

// One key as a PC keyboard would type it.
struct Key {
    uint8_t scan = 0;      // set 1 make code; 0 with `cp437` set: a character typed as Alt+keypad
    bool extended = false; // sent after an E0 prefix (grey cursor keys, keypad Enter and /)
    uint8_t mods = 0;      // mod_shift | mod_ctrl | mod_alt held around the key
    uint8_t cp437 = 0;     // for scan 0: the code page 437 character (80h-FFh and the glyphs)

    friend bool operator==(const Key&, const Key&) = default;
};

// Frequently used make codes.
namespace scan {
inline constexpr uint8_t esc = 0x01;
inline constexpr uint8_t backspace = 0x0E;
inline constexpr uint8_t tab = 0x0F;
inline constexpr uint8_t enter = 0x1C;
inline constexpr uint8_t ctrl = 0x1D;
inline constexpr uint8_t lshift = 0x2A;
inline constexpr uint8_t backslash = 0x2B;
inline constexpr uint8_t alt = 0x38;
inline constexpr uint8_t space = 0x39;
inline constexpr uint8_t f1 = 0x3B; // F1-F10 are 3Bh-44h
inline constexpr uint8_t f11 = 0x57;
inline constexpr uint8_t f12 = 0x58;
inline constexpr uint8_t home = 0x47;
inline constexpr uint8_t up = 0x48;
inline constexpr uint8_t pgup = 0x49;
inline constexpr uint8_t kp_minus = 0x4A;
inline constexpr uint8_t left = 0x4B;
inline constexpr uint8_t right = 0x4D;
inline constexpr uint8_t kp_plus = 0x4E;
inline constexpr uint8_t end = 0x4F;
inline constexpr uint8_t down = 0x50;
inline constexpr uint8_t pgdn = 0x51;
inline constexpr uint8_t ins = 0x52;
inline constexpr uint8_t del = 0x53;
inline constexpr uint8_t kp_star = 0x37;
inline constexpr uint8_t slash = 0x35; // with E0: keypad /
} // namespace scan

// The key that types printable ASCII character c on a US keyboard (Shift in mods where needed),
// or nothing for characters outside 20h-7Eh.
std::optional<Key> ascii_key(char32_t c);

// Ctrl+\ : the key that ends the run from the terminal.
inline constexpr Key quit_key{scan::backslash, false, mod_ctrl, 0};

// The scan codes a PC keyboard sends for one key: the modifiers' make codes, the key's make and
// break (E0-prefixed where extended), the modifiers' break codes in reverse order. A scan-0 key
// is typed as Alt held while its decimal code is typed on the keypad.
struct ScanCodes {
    std::array<uint8_t, 24> codes{};
    std::size_t size = 0;
    void push(uint8_t c) { codes[size++] = c; }
    const uint8_t* begin() const { return codes.data(); }
    const uint8_t* end() const { return codes.data() + size; }
};
ScanCodes scan_codes(const Key& key);

class KeyDecoder {
  public:
    // Feeds bytes read at host time now_ms; returns the keys they complete, in order.
    std::vector<Key> feed(std::string_view bytes, uint64_t now_ms);
    // Gives what the timeout settles: a lone ESC as Esc, an unfinished sequence as Alt+its byte.
    std::vector<Key> poll(uint64_t now_ms);
    // When poll() should next be called (host ms), if bytes are held.
    std::optional<uint64_t> deadline() const;
    bool holding() const { return !pending_.empty(); }

  private:
    void decode(std::vector<Key>& out, bool settle);
    std::string pending_;
    uint64_t pending_since_ms_ = 0;
};

} // namespace pc::term
