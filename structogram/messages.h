// kvad's numbered message texts. Each is printed as one line on standard output; a text with
// placeholders is formatted (printf rules, from the fixed table only) into a 256-character buffer.
#pragma once

#include <string>

namespace kvad {

// The text of info_text n or error_text n, placeholders left in; unknown numbers give the
// already-formatted fallback ("Kravin Text %d not specified" / "Dravik error %d").
std::string info_text(int n);
std::string error_text(int n);

// Formats info_text / error_text n with the arguments and prints it with a newline.
void print_info(int n, ...);
void print_error(int n, ...);

// error_text 6 with the operation name and the system error number, then exit code 255.
[[noreturn]] void fatal_io(const char* operation, int error_number);

}  // namespace kvad
