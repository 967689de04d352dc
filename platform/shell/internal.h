// What the interpreter's modules share: its state and the built-in commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/crt/crt.h"
#include "platform/crt/runtime.h"
#include "shell.h"

namespace pc::shell::detail {

// The interpreter's DOS memory: the line DOS's buffered input fills, then names handed to DOS.
inline constexpr uint16_t work_bytes = 0x280;
inline constexpr uint16_t line_at = 0x000;
inline constexpr uint16_t name_at = 0x100;       // up to 128 bytes
inline constexpr uint16_t exec_block_at = 0x180; // exec's parameter block
inline constexpr uint16_t tail_at = 0x190;       // exec's command tail: length, text, CR
inline constexpr uint8_t line_size = 128;        // 127 characters and the CR
inline constexpr std::size_t max_command = 127;

struct Shell {
    explicit Shell(Session& s) : session(s) {}
    Session& session;
    crt::Runtime runtime; // the interpreter's own run-time state, current while it runs
    FarPtr work{};
    FarPtr environment{};          // the programs' environment block
    std::vector<int> open_handles; // closed when an abort ends a command midway
    bool exit_asked = false;
    bool cleared = false; // the command left the screen blank: no blank line before the prompt
};

using Args = std::vector<std::string>;

void cmd_cls(Shell& sh, const Args& args);
void cmd_dir(Shell& sh, const Args& args);
void cmd_type(Shell& sh, const Args& args);
void cmd_copy(Shell& sh, const Args& args);
void cmd_mode(Shell& sh, const Args& args);
void cmd_pattern(Shell& sh, const Args& args);
void cmd_ctx(Shell& sh, const Args& args);

// Output on DOS's standard output (text: '\n' goes out as CR LF).
void say(const std::string& text);
// The message for a DOS error code, as the command interpreter words it.
const char* dos_message(int code);
// name, zero-terminated, at the work block's name_at for DS:DX; false when it does not fit.
bool put_name(Shell& sh, const std::string& name);
inline constexpr std::size_t max_name = exec_block_at - name_at - 1;

} // namespace pc::shell::detail
