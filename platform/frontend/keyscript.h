// The key script: keys and directives that drive a program, parsed from plain text (PC_KEYS or
// the file PC_KEYS_FILE names). Pure: text in, tokens out; the player (script_player.h) types
// them into a machine.
//
// Tokens are separated by white space:
//   a key        Enter Esc Tab Backspace Space Up Down Left Right Home End PgUp PgDn Ins Del
//                F1..F12 KpEnter Break, or one printable character, after any of the modifier
//                prefixes S- C- A- (S-Tab, C-Left, C-A-., A-x; C-Break is Ctrl+Break)
//   "..."        each character in turn, blanks included (\" and \\ inside)
//   down:NAME    press one key and leave it down (Ctrl Alt LShift RShift, or a key name above)
//   up:NAME      release it
//   wait:N       N milliseconds of machine time before the next token
//   snap:PATH    a snapshot
//   disk:FAULT   writeprotect, notready, or ok (parsed and handed to the player's disk hook; a
//                session sets the fixed disk's fault with it)
//
// A key is typed as the PC keyboard of pc_keyboard.h types it (scan code set 1): the modifiers'
// make codes (Shift, Ctrl, Alt), the key's make and break codes, the modifiers' break codes in
// the reverse order. A character that needs Shift on the US layout (X, !, ") is typed with LShift
// as its modifier.
//
// Errors: parse_key_script returns std::nullopt and a one-line message naming the token.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum class ScriptTokenKind : uint8_t { key, wait, snap, disk };
enum class DiskFault : uint8_t { ok, writeprotect, notready };

struct ScriptToken {
    ScriptTokenKind kind = ScriptTokenKind::key;
    std::vector<uint8_t> scans;      // key: the scan codes, in the order they are typed
    uint32_t wait_ms = 0;            // wait
    std::string path;                // snap
    DiskFault fault = DiskFault::ok; // disk
};

// The tokens of text, or std::nullopt with error set ("unknown key name 'Foo'").
std::optional<std::vector<ScriptToken>> parse_key_script(std::string_view text, std::string& error);

// The scan codes of one key token (a key name or a character with its modifier prefixes), or
// std::nullopt when it names no key. For tests and for front ends that type named keys.
std::optional<std::vector<uint8_t>> key_token_scans(std::string_view token);

// "writeprotect", "notready", "ok"; std::nullopt for anything else.
std::optional<DiskFault> parse_disk_fault(std::string_view name);

} // namespace pc
