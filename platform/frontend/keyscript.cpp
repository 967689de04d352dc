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

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

}  // namespace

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

std::optional<std::vector<ScriptToken>> parse_key_script(std::string_view text, std::string& error) {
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
                if (c == '\\' && i < text.size() && (text[i] == '"' || text[i] == '\\')) c = text[i++];
                const auto key = kbd::char_key(static_cast<unsigned char>(c));
                if (!key) {
                    // The whole string, so that a character of several UTF-8 bytes shows whole.
                    const std::size_t end = text.find('"', i);
                    error = "key script: no key types a character in " +
                            quoted(text.substr(start, end == std::string_view::npos ? end : end + 1 - start));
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
        while (i < text.size() && !is_blank(text[i])) ++i;
        const std::string_view word = text.substr(start, i - start);
        const std::size_t colon = word.find(':');
        // A directive is "name:argument"; ':' alone or after a prefix is a key.
        const std::string_view head = colon == std::string_view::npos ? word : word.substr(0, colon);
        const std::string_view arg = colon == std::string_view::npos ? std::string_view{} : word.substr(colon + 1);
        if (colon != std::string_view::npos && colon > 0 &&
            (head == "down" || head == "up" || head == "wait" || head == "snap" || head == "disk")) {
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

}  // namespace pc
