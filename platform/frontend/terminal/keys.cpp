#include "keys.h"

#include "platform/frontend/cp437.h"

namespace pc::term {
namespace {

using kbd::char_key;

constexpr Key ext(uint8_t s, uint8_t mods = 0) {
    return kbd::extended_key(s, mods);
}
constexpr Key plain(uint8_t s, uint8_t mods = 0) {
    return kbd::plain_key(s, mods);
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
uint8_t xterm_mods(unsigned param) {
    if (param < 2) return 0;
    const unsigned v = param - 1;
    uint8_t m = 0;
    if (v & 1) m |= mod_shift;
    if (v & (2 | 8)) m |= mod_alt;
    if (v & 4) m |= mod_ctrl;
    return m;
}

Key with_mods(Key k, uint8_t mods) {
    k.mods = static_cast<uint8_t>(k.mods | mods);
    return k;
}

// What a terminal sends for Backspace (BS or DEL), Tab, Enter and Ctrl chords.
std::optional<Key> control_key(uint8_t b) {
    switch (b) {
    case 0x08:
    case 0x7F: return plain(scan::backspace);
    case 0x09: return plain(scan::tab);
    case 0x0D: return plain(scan::enter);
    default: return kbd::ctrl_char_key(b);
    }
}

// A code page 437 character beyond ASCII, typed as Alt+keypad.
std::optional<Key> cp437_key(char32_t c) {
    for (unsigned i = 0x80; i < 0x100; ++i)
        if (cp437_unicode[i] == c) return Key{0, false, 0, static_cast<uint8_t>(i)};
    return std::nullopt;
}

// A Unicode code point or a kitty functional key number, as CSI u and modifyOtherKeys send them.
std::optional<Key> codepoint_key(unsigned code) {
    switch (code) {
    case 8:
    case 127: return plain(scan::backspace);
    case 9: return plain(scan::tab);
    case 13: return plain(scan::enter);
    case 27: return plain(scan::esc);
    case 57409: return char_key('.');         // KP_DECIMAL
    case 57410: return ext(scan::slash);      // KP_DIVIDE
    case 57411: return plain(scan::kp_star);  // KP_MULTIPLY
    case 57412: return plain(scan::kp_minus); // KP_SUBTRACT
    case 57413: return plain(scan::kp_plus);  // KP_ADD
    case 57414: return ext(scan::enter);      // KP_ENTER
    case 57415: return char_key('=');         // KP_EQUAL
    case 57417: return plain(scan::left);     // KP_LEFT
    case 57418: return plain(scan::right);    // KP_RIGHT
    case 57419: return plain(scan::up);       // KP_UP
    case 57420: return plain(scan::down);     // KP_DOWN
    case 57421: return plain(scan::pgup);     // KP_PAGE_UP
    case 57422: return plain(scan::pgdn);     // KP_PAGE_DOWN
    case 57423: return plain(scan::home);     // KP_HOME
    case 57424: return plain(scan::end);      // KP_END
    case 57425: return plain(scan::ins);      // KP_INSERT
    case 57426: return plain(scan::del);      // KP_DELETE
    default: break;
    }
    if (code >= 57399 && code <= 57408) return char_key(static_cast<char32_t>('0' + code - 57399));
    if (code >= 0x20 && code < 0x7F) return char_key(static_cast<char32_t>(code));
    if (code >= 0x80 && code < 0x110000) return cp437_key(static_cast<char32_t>(code));
    return std::nullopt;
}

std::optional<Key> function_key(int n) { // F1-F12
    if (n >= 1 && n <= 10) return plain(static_cast<uint8_t>(scan::f1 + n - 1));
    if (n == 11) return plain(scan::f11);
    if (n == 12) return plain(scan::f12);
    return std::nullopt;
}

// The key of "CSI n ~" (VT220, xterm, rxvt, Linux console forms).
std::optional<Key> tilde_key(unsigned n) {
    switch (n) {
    case 1:
    case 7: return ext(scan::home);
    case 2: return ext(scan::ins);
    case 3: return ext(scan::del);
    case 4:
    case 8: return ext(scan::end);
    case 5: return ext(scan::pgup);
    case 6: return ext(scan::pgdn);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return function_key(static_cast<int>(n) - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return function_key(static_cast<int>(n) - 11);
    case 23: return function_key(11);
    case 24: return function_key(12);
    // The Linux console sends Shift+F3 ... Shift+F10 as F13-F20.
    case 25: return with_mods(*function_key(3), mod_shift);
    case 26: return with_mods(*function_key(4), mod_shift);
    case 28: return with_mods(*function_key(5), mod_shift);
    case 29: return with_mods(*function_key(6), mod_shift);
    case 31: return with_mods(*function_key(7), mod_shift);
    case 32: return with_mods(*function_key(8), mod_shift);
    case 33: return with_mods(*function_key(9), mod_shift);
    case 34: return with_mods(*function_key(10), mod_shift);
    default: return std::nullopt;
    }
}

// The keys a final letter names in CSI and SS3 forms.
std::optional<Key> letter_key(char f) {
    switch (f) {
    case 'A': return ext(scan::up);
    case 'B': return ext(scan::down);
    case 'C': return ext(scan::right);
    case 'D': return ext(scan::left);
    case 'H': return ext(scan::home);
    case 'F': return ext(scan::end);
    case 'P': return function_key(1);
    case 'Q': return function_key(2);
    case 'R': return function_key(3);
    case 'S': return function_key(4);
    default: return std::nullopt;
    }
}

struct Parsed {
    std::size_t used = 0; // 0: incomplete
    std::optional<Key> key;
};

constexpr std::size_t max_sequence = 64;

struct Params {
    std::array<unsigned, 4> v{};
    std::size_t count = 0;
    bool private_marker = false;
    unsigned get(std::size_t i, unsigned fallback) const {
        return (i < count && v[i] != 0) ? v[i] : fallback;
    }
};

// Parameters of a control sequence: numbers separated by ';', sub-parameters after ':' ignored.
Params parse_params(std::string_view p) {
    Params out;
    if (!p.empty() && (p[0] == '<' || p[0] == '=' || p[0] == '>' || p[0] == '?'))
        out.private_marker = true;
    bool sub = false;
    out.count = p.empty() ? 0 : 1;
    for (char c : p) {
        if (c == ';') {
            sub = false;
            if (out.count < out.v.size()) ++out.count;
            continue;
        }
        if (c == ':') {
            sub = true;
            continue;
        }
        if (c < '0' || c > '9' || sub || out.count > out.v.size()) continue;
        unsigned& d = out.v[out.count - 1];
        if (d < 10000000) d = d * 10 + static_cast<unsigned>(c - '0');
    }
    return out;
}

Parsed parse_csi(std::string_view s) { // s starts after "ESC ["
    // Linux console F1-F5: ESC [ [ A ... ESC [ [ E.
    if (!s.empty() && s[0] == '[') {
        if (s.size() < 2) return {};
        if (s[1] >= 'A' && s[1] <= 'E') return {4, function_key(s[1] - 'A' + 1)};
        return {4, std::nullopt};
    }
    std::size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 &&
           static_cast<unsigned char>(s[i]) <= 0x3F)
        ++i;
    if (i == s.size()) return {}; // incomplete
    const auto f = static_cast<unsigned char>(s[i]);
    const std::size_t used = i + 3;
    if (f < 0x40 || f > 0x7E) return {used - 1, std::nullopt}; // malformed: drop up to here
    const Params p = parse_params(s.substr(0, i));
    if (p.private_marker) return {used, std::nullopt}; // a terminal's reply
    const char fc = static_cast<char>(f);
    switch (fc) {
    case '~':
    case '$':
    case '^':
    case '@': {
        uint8_t mods = xterm_mods(p.get(1, 1));
        if (fc == '$') mods |= mod_shift;
        if (fc == '^') mods |= mod_ctrl;
        if (fc == '@') mods |= mod_ctrl | mod_shift;
        if (p.get(0, 0) == 27 && fc == '~') { // modifyOtherKeys: CSI 27 ; mods ; code ~
            const auto k = codepoint_key(p.get(2, 0));
            return {used, k ? std::optional<Key>(with_mods(*k, mods)) : std::nullopt};
        }
        const auto k = tilde_key(p.get(0, 0));
        return {used, k ? std::optional<Key>(with_mods(*k, mods)) : std::nullopt};
    }
    case 'u': {
        const auto k = codepoint_key(p.get(0, 0));
        return {used,
                k ? std::optional<Key>(with_mods(*k, xterm_mods(p.get(1, 1)))) : std::nullopt};
    }
    case 'Z': return {used, with_mods(plain(scan::tab), mod_shift | xterm_mods(p.get(1, 1)))};
    case 'a': return {used, ext(scan::up, mod_shift)}; // rxvt Shift+cursor
    case 'b': return {used, ext(scan::down, mod_shift)};
    case 'c': return {used, ext(scan::right, mod_shift)};
    case 'd': return {used, ext(scan::left, mod_shift)};
    default: break;
    }
    const auto k = letter_key(fc);
    return {used, k ? std::optional<Key>(with_mods(*k, xterm_mods(p.get(1, 1)))) : std::nullopt};
}

Parsed parse_ss3(std::string_view s) { // s starts after "ESC O"
    std::size_t i = 0;
    unsigned mods_param = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        mods_param = mods_param * 10 + static_cast<unsigned>(s[i] - '0');
        ++i;
        if (i > 3) return {i + 2, std::nullopt};
    }
    if (i == s.size()) return {};
    const char f = s[i];
    const std::size_t used = i + 3;
    const uint8_t mods = xterm_mods(mods_param);
    std::optional<Key> k;
    switch (f) {
    case 'M': k = ext(scan::enter); break; // keypad Enter in application keypad mode
    case 'j': k = plain(scan::kp_star); break;
    case 'k': k = plain(scan::kp_plus); break;
    case 'l': k = char_key(','); break;
    case 'm': k = plain(scan::kp_minus); break;
    case 'n': k = char_key('.'); break;
    case 'o': k = ext(scan::slash); break;
    case 'X': k = char_key('='); break;
    case 'a': k = ext(scan::up, mod_ctrl); break; // rxvt Ctrl+cursor
    case 'b': k = ext(scan::down, mod_ctrl); break;
    case 'c': k = ext(scan::right, mod_ctrl); break;
    case 'd': k = ext(scan::left, mod_ctrl); break;
    default:
        if (f >= 'p' && f <= 'y')
            k = char_key(static_cast<char32_t>('0' + (f - 'p')));
        else
            k = letter_key(f);
    }
    return {used, k ? std::optional<Key>(with_mods(*k, mods)) : std::nullopt};
}

Parsed parse_utf8(std::string_view s, bool settle) {
    const auto b = static_cast<unsigned char>(s[0]);
    std::size_t len = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
        len = 2;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4;
        c = b & 0x07;
    } else {
        return {1, std::nullopt}; // a stray continuation byte
    }
    for (std::size_t i = 1; i < len; ++i) {
        if (i >= s.size()) return settle ? Parsed{i, std::nullopt} : Parsed{};
        const auto cb = static_cast<unsigned char>(s[i]);
        if ((cb & 0xC0) != 0x80) return {i, std::nullopt};
        c = (c << 6) | (cb & 0x3F);
    }
    return {len, cp437_key(c)};
}

Parsed parse_one(std::string_view s, bool settle) {
    const auto b = static_cast<unsigned char>(s[0]);
    if (b == 0x1B) {
        if (s.size() == 1) return settle ? Parsed{1, plain(scan::esc)} : Parsed{};
        const char c = s[1];
        if (c == '[' || c == 'O') {
            Parsed p = (c == '[') ? parse_csi(s.substr(2)) : parse_ss3(s.substr(2));
            if (p.used == 0 && s.size() > max_sequence) return {s.size(), std::nullopt};
            if (p.used == 0 && settle) return {2, with_mods(*char_key(c), mod_alt)};
            return p;
        }
        // Alt sent as an ESC prefix: ESC then the key's own bytes.
        Parsed p = parse_one(s.substr(1), settle);
        if (p.used == 0) return {};
        p.used += 1;
        if (p.key && p.key->scan != 0) p.key->mods |= mod_alt;
        return p;
    }
    if (b < 0x20 || b == 0x7F) return {1, control_key(b)};
    if (b < 0x80) return {1, char_key(b)};
    return parse_utf8(s, settle);
}

} // namespace

void KeyDecoder::decode(std::vector<Key>& out, bool settle) {
    std::size_t pos = 0;
    while (pos < pending_.size()) {
        Parsed p = parse_one(std::string_view(pending_).substr(pos), false);
        if (p.used == 0) {
            if (!settle) break;
            p = parse_one(std::string_view(pending_).substr(pos), true);
        }
        if (p.key) out.push_back(*p.key);
        pos += p.used;
    }
    pending_.erase(0, pos);
}

std::vector<Key> KeyDecoder::feed(std::string_view bytes, uint64_t now_ms) {
    std::vector<Key> out;
    // Bytes held past the timeout were a key of their own, not the start of these.
    if (!pending_.empty() && now_ms - pending_since_ms_ >= esc_timeout_ms) decode(out, true);
    pending_.append(bytes);
    pending_since_ms_ = now_ms;
    decode(out, false);
    return out;
}

std::vector<Key> KeyDecoder::poll(uint64_t now_ms) {
    std::vector<Key> out;
    if (!pending_.empty() && now_ms - pending_since_ms_ >= esc_timeout_ms) decode(out, true);
    return out;
}

std::optional<uint64_t> KeyDecoder::deadline() const {
    if (pending_.empty()) return std::nullopt;
    return pending_since_ms_ + esc_timeout_ms;
}

} // namespace pc::term
