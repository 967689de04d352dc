#include "keyscript.h"

#include <array>
#include <charconv>

namespace pc {

namespace {

constexpr uint8_t sc_lshift = 0x2A;
constexpr uint8_t sc_rshift = 0x36;
constexpr uint8_t sc_ctrl = 0x1D;
constexpr uint8_t sc_alt = 0x38;
constexpr uint8_t brk = 0x80;

// A key's make code; extended keys (the grey cursor block, keypad Enter) come after an E0 prefix.
struct KeyCode {
    uint8_t code = 0;
    bool extended = false;
};

struct NamedKey {
    std::string_view name;
    KeyCode key;
};

constexpr std::array<NamedKey, 31> named_keys{{
    {"Enter", {0x1C, false}},  {"Esc", {0x01, false}},   {"Tab", {0x0F, false}},
    {"Backspace", {0x0E, false}}, {"Space", {0x39, false}}, {"Up", {0x48, true}},
    {"Down", {0x50, true}},    {"Left", {0x4B, true}},   {"Right", {0x4D, true}},
    {"Home", {0x47, true}},    {"End", {0x4F, true}},    {"PgUp", {0x49, true}},
    {"PgDn", {0x51, true}},    {"Ins", {0x52, true}},    {"Del", {0x53, true}},
    {"F1", {0x3B, false}},     {"F2", {0x3C, false}},    {"F3", {0x3D, false}},
    {"F4", {0x3E, false}},     {"F5", {0x3F, false}},    {"F6", {0x40, false}},
    {"F7", {0x41, false}},     {"F8", {0x42, false}},    {"F9", {0x43, false}},
    {"F10", {0x44, false}},    {"F11", {0x57, false}},   {"F12", {0x58, false}},
    {"KpEnter", {0x1C, true}}, {"Ctrl", {sc_ctrl, false}}, {"Alt", {sc_alt, false}},
    {"LShift", {sc_lshift, false}},
}};

// The US layout: for each printable character, its key and whether Shift is down.
struct CharKey {
    uint8_t code = 0;
    bool shift = false;
};

constexpr std::array<CharKey, 128> make_char_keys() {
    std::array<CharKey, 128> t{};
    auto row = [&t](std::string_view plain, std::string_view shifted, uint8_t first) {
        for (std::size_t i = 0; i < plain.size(); ++i) {
            const auto code = static_cast<uint8_t>(first + i);
            t[static_cast<unsigned char>(plain[i])] = {code, false};
            t[static_cast<unsigned char>(shifted[i])] = {code, true};
        }
    };
    row("1234567890-=", "!@#$%^&*()_+", 0x02);
    row("qwertyuiop[]", "QWERTYUIOP{}", 0x10);
    row("asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E);
    row("zxcvbnm,./", "ZXCVBNM<>?", 0x2C);
    t['\\'] = {0x2B, false};
    t['|'] = {0x2B, true};
    t[' '] = {0x39, false};
    return t;
}
constexpr std::array<CharKey, 128> char_keys = make_char_keys();

std::optional<KeyCode> named_key(std::string_view name) {
    for (const NamedKey& k : named_keys)
        if (k.name == name) return k.key;
    if (name == "RShift") return KeyCode{sc_rshift, false};
    return std::nullopt;
}

void push_code(std::vector<uint8_t>& out, KeyCode k, bool release) {
    if (k.extended) out.push_back(0xE0);
    out.push_back(static_cast<uint8_t>(k.code | (release ? brk : 0)));
}

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The Pause/Break key: alone it is Pause (E1 1D 45, E1 9D C5, no separate release); with Ctrl
// held it is Break (E0 46, E0 C6).
void push_break_key(std::vector<uint8_t>& out, bool ctrl, bool make, bool release) {
    if (ctrl) {
        if (make) out.insert(out.end(), {0xE0, 0x46});
        if (release) out.insert(out.end(), {0xE0, 0xC6});
    } else {
        if (make) out.insert(out.end(), {0xE1, 0x1D, 0x45});
        if (release) out.insert(out.end(), {0xE1, 0x9D, 0xC5});
    }
}

// The key a token names after its prefixes: its code, or Break, or a character's.
struct BaseKey {
    KeyCode key;
    bool is_break = false;
    bool needs_shift = false;
};

std::optional<BaseKey> base_key(std::string_view name) {
    if (name == "Break") return BaseKey{{}, true, false};
    if (auto k = named_key(name)) return BaseKey{*k, false, false};
    if (name.size() == 1) {
        const auto c = static_cast<unsigned char>(name[0]);
        if (c > 0x20 && c < 0x7F && char_keys[c].code != 0)
            return BaseKey{{char_keys[c].code, false}, false, char_keys[c].shift};
    }
    return std::nullopt;
}

std::vector<uint8_t> type_key(const BaseKey& base, Modifiers mods) {
    mods.shift = mods.shift || base.needs_shift;
    std::vector<uint8_t> out;
    if (mods.shift) out.push_back(sc_lshift);
    if (mods.ctrl) out.push_back(sc_ctrl);
    if (mods.alt) out.push_back(sc_alt);
    if (base.is_break) {
        push_break_key(out, mods.ctrl, true, true);
    } else {
        push_code(out, base.key, false);
        push_code(out, base.key, true);
    }
    if (mods.alt) out.push_back(sc_alt | brk);
    if (mods.ctrl) out.push_back(sc_ctrl | brk);
    if (mods.shift) out.push_back(sc_lshift | brk);
    return out;
}

// down:NAME / up:NAME: one make or one break, nothing around it.
std::optional<std::vector<uint8_t>> press_or_release(std::string_view name, bool release) {
    std::vector<uint8_t> out;
    if (name == "Break") {
        push_break_key(out, false, !release, release);
        return out;
    }
    const auto base = base_key(name);
    if (!base || base->needs_shift) return std::nullopt;
    push_code(out, base->key, release);
    return out;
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
    Modifiers mods;
    std::string_view rest = token;
    // A prefix is a letter and a dash with something after it: "C--" is Ctrl and '-'.
    while (rest.size() > 2 && rest[1] == '-') {
        if (rest[0] == 'S')
            mods.shift = true;
        else if (rest[0] == 'C')
            mods.ctrl = true;
        else if (rest[0] == 'A')
            mods.alt = true;
        else
            break;
        rest.remove_prefix(2);
    }
    const auto base = base_key(rest);
    if (!base) return std::nullopt;
    return type_key(*base, mods);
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
                const auto u = static_cast<unsigned char>(c);
                if (u < 0x20 || u >= 0x7F || char_keys[u].code == 0) {
                    // The whole string, so that a character of several UTF-8 bytes shows whole.
                    const std::size_t end = text.find('"', i);
                    error = "key script: no key types a character in " +
                            quoted(text.substr(start, end == std::string_view::npos ? end : end + 1 - start));
                    return std::nullopt;
                }
                tokens.push_back(key_token(type_key({{char_keys[u].code, false}, false, char_keys[u].shift}, {})));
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
