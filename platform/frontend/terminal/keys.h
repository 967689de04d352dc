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

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend/pc_keyboard.h"

namespace pc::term {

// The decoder gives PC keyboard keys; the front end types each as a chord (kbd::chord_codes).
using kbd::Key;
using kbd::mod_alt;
using kbd::mod_ctrl;
using kbd::mod_shift;
namespace scan = kbd::scan;

inline constexpr uint64_t esc_timeout_ms = 25;

// Ctrl+\ : the key that ends the run from the terminal.
inline constexpr Key quit_key{scan::backslash, false, mod_ctrl, 0};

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
