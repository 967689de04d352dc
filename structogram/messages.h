// kvad's numbered message texts. Each is printed as one line on standard output; a text with
// placeholders is formatted (printf rules, from the fixed table only) into a 256-character buffer.
#pragma once

#include <string>

namespace kvad {

// The text of info_text n or error_text n, placeholders left in; unknown numbers give the
// already-formatted fallback ("Kravin Text %d not specified" / "Dravik error %d").
std::string info_text(int n);
std::string error_text(int n);

// Formats a fixed text of the program with the arguments and prints it with a newline.
[[gnu::format(printf, 1, 2)]] void print_text(const char* format, ...);

// Formats info_text / error_text n with the arguments and prints it with a newline.
void print_info(int n, ...);
void print_error(int n, ...);

// A failure that ends the program from inside a pass is reported where it happens and then
// stops the run: every pass returns at its next step, file operations that would follow are left
// out (the files stay as far as they were written), and kvad_main returns stop_code, without
// the closing version line. stop_code is 0 while the run goes on.
extern int stop_code;
inline bool stopping() {
    return stop_code != 0;
}
void stop(int exit_code);

// error_text 6 with the operation name and the system error number, then stops with exit code
// 255.
void fatal_io(const char* operation, int error_number);

} // namespace kvad
