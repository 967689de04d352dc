#include "keyscript.h"

#include <charconv>

#include "pc_keyboard.h"

namespace pc {

namespace {

std::vector<uint8_t> bytes_of(const kbd::ScanCodes& codes) {
    return {codes.begin(), codes.end()};
}

// The key a token names after its prefixes: a named key or one printable character (with the
// Shift it needs).
std::optional<kbd::Key> base_key(std::string_view name) {
    if (auto k = kbd::named_key(name)) return k;
    if (name.size() == 1 && name[0] != ' ')
        return kbd::char_key(static_cast<unsigned char>(name[0]));
    return std::nullopt;
}

// down:NAME / up:NAME: one make or one break, nothing around it.
std::optional<std::vector<uint8_t>> press_or_release(std::string_view name, bool release) {
    const auto key = base_key(name);
    if (!key || key->mods != 0) return std::nullopt;
    return bytes_of(kbd::press_codes(*key, release));
}

ScriptToken key_token(std::vector<uint8_t> scans) {
    ScriptToken t;
    t.kind = ScriptTokenKind::key;
    t.scans = std::move(scans);
    return t;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The length of the UTF-8 sequence s begins with when it is one of a printable character (not
// a C1 control, an overlong form or a surrogate), else 0.
std::size_t printable_utf8(std::string_view s) {
    const auto byte = [&s](std::size_t i) -> unsigned char {
        return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
    };
    const unsigned char c = byte(0);
    std::size_t len = 0;
    unsigned char low = 0x80; // the second byte's range
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        if (c == 0xC2) low = 0xA0; // U+0080-U+009F are controls
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < len; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return len;
}

// A token as a message shows it: in quotes, with control characters, backslashes and bytes that
// are not printable UTF-8 escaped, and cut after 40 characters, so that no token can end the
// message early, send escape sequences to a terminal or make a line of a megabyte.
std::string quoted(std::string_view s) {
    constexpr std::size_t max_shown = 40;
    std::string out = "'";
    std::size_t i = 0;
    for (std::size_t shown = 0; i < s.size() && shown < max_shown; ++shown) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (const std::size_t len = printable_utf8(s.substr(i)); len > 0) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            constexpr char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
            ++i;
        }
    }
    if (i < s.size()) out += "...";
    return out + "'";
}

} // namespace

std::optional<DiskFault> parse_disk_fault(std::string_view name) {
    if (name == "writeprotect") return DiskFault::writeprotect;
    if (name == "notready") return DiskFault::notready;
    if (name == "ok") return DiskFault::ok;
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> key_token_scans(std::string_view token) {
    uint8_t mods = 0;
    std::string_view rest = token;
    // A prefix is a letter and a dash with something after it: "C--" is Ctrl and '-'.
    while (rest.size() > 2 && rest[1] == '-') {
        if (rest[0] == 'S')
            mods |= kbd::mod_shift;
        else if (rest[0] == 'C')
            mods |= kbd::mod_ctrl;
        else if (rest[0] == 'A')
            mods |= kbd::mod_alt;
        else
            break;
        rest.remove_prefix(2);
    }
    auto key = base_key(rest);
    if (!key) return std::nullopt;
    key->mods = static_cast<uint8_t>(key->mods | mods);
    return bytes_of(kbd::chord_codes(*key));
}

std::optional<std::vector<ScriptToken>> parse_key_script(std::string_view text,
                                                         std::string& error) {
    std::vector<ScriptToken> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_blank(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '"') {
            // A quoted string: each character is a key of its own.
            const std::size_t start = i++;
            bool closed = false;
            while (i < text.size()) {
                char c = text[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < text.size() && (text[i] == '"' || text[i] == '\\'))
                    c = text[i++];
                const auto key = kbd::char_key(static_cast<unsigned char>(c));
                if (!key) {
                    // The whole string, so that a character of several UTF-8 bytes shows whole.
                    const std::size_t end = text.find('"', i);
                    error = "key script: no key types a character in " +
                            quoted(text.substr(
                                start, end == std::string_view::npos ? end : end + 1 - start));
                    return std::nullopt;
                }
                tokens.push_back(key_token(bytes_of(kbd::chord_codes(*key))));
            }
            if (!closed) {
                error = "key script: unterminated string " + quoted(text.substr(start));
                return std::nullopt;
            }
            if (i < text.size() && !is_blank(text[i])) {
                error = "key script: text after a string: " + quoted(text.substr(start));
                return std::nullopt;
            }
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && !is_blank(text[i]))
            ++i;
        const std::string_view word = text.substr(start, i - start);
        const std::size_t colon = word.find(':');
        // A directive is "name:argument"; ':' alone or after a prefix is a key.
        const std::string_view head =
            colon == std::string_view::npos ? word : word.substr(0, colon);
        const std::string_view arg =
            colon == std::string_view::npos ? std::string_view{} : word.substr(colon + 1);
        if (colon != std::string_view::npos && colon > 0 &&
            (head == "down" || head == "up" || head == "wait" || head == "snap" ||
             head == "disk")) {
            if (head == "down" || head == "up") {
                auto scans = press_or_release(arg, head == "up");
                if (!scans) {
                    error = "key script: unknown key name in " + quoted(word);
                    return std::nullopt;
                }
                tokens.push_back(key_token(std::move(*scans)));
            } else if (head == "wait") {
                uint32_t ms = 0;
                const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), ms);
                if (arg.empty() || ec != std::errc{} || end != arg.data() + arg.size()) {
                    error = "key script: bad wait in " + quoted(word) + " (milliseconds expected)";
                    return std::nullopt;
                }
                ScriptToken t;
                t.kind = ScriptTokenKind::wait;
                t.wait_ms = ms;
                tokens.push_back(std::move(t));
            } else if (head == "snap") {
                if (arg.empty()) {
                    error = "key script: snap needs a file name: " + quoted(word);
                    return std::nullopt;
                }
                ScriptToken t;
                t.kind = ScriptTokenKind::snap;
                t.path = std::string(arg);
                tokens.push_back(std::move(t));
            } else {
                const auto fault = parse_disk_fault(arg);
                if (!fault) {
                    error = "key script: unknown disk fault in " + quoted(word) +
                            " (writeprotect, notready or ok)";
                    return std::nullopt;
                }
                ScriptToken t;
                t.kind = ScriptTokenKind::disk;
                t.fault = *fault;
                tokens.push_back(std::move(t));
            }
            continue;
        }
        auto scans = key_token_scans(word);
        if (!scans) {
            error = "key script: unknown key name " + quoted(word);
            return std::nullopt;
        }
        tokens.push_back(key_token(std::move(*scans)));
    }
    return tokens;
}

} // namespace pc
