#include "messages.h"

#include <array>
#include <cstdarg>
#include <cstdio>

namespace kvad {
namespace {

constexpr const char* usage_text =
    "Syntax is:\n"
    "   kvad  <filename>        = source file name\n"
    "         [-b<blocksize>]   = minimum columns per block (6<8<100)\n"
    "         [-c]              = keep comments behind structure blocks\n"
    "         [-e<emptysize>]   = absolute columns per empty block (2<100)\n"
    "         [-er<emptysize>]  = minimum columns per empty block (2<4<100)\n"
    "         [-k] [-kc] [-ks]  = keep blanks / total / in comments /in strings\n"
    "         [-p<linesize>]    = columns per page (10<162<1000)\n"
    "         [-t] [-tf] [-ts]  = trace / global / functions / structures\n"
    "         [-v]              = no version message\n"
    "         [-x]              = no page control";

constexpr std::array<const char*, 7> info_texts = {
    nullptr,
    "Dravik Version 2.13 started",
    "Dravik Version 2.13 normal end",
    "Dravik Version 2.13 abnormal termination",
    usage_text,
    "Structogramm output width is %d pages",
    "Structogramm file '%s' generated",
};

constexpr std::array<const char*, 16> error_texts = {
    nullptr,
    "System error during initialisation",
    "Source file could not be opened",
    "Source-filename missing or invalid",
    "Invalid option",
    "Program error not specified",
    "'%s' error %02d",
    "Workfile cannot be created",
    "Output file cannot be created",
    "%ld : '%s' structure not completed",
    "'%s' error %02d",
    "%ld : '%s' structure not allowed here",
    "No structure statement encountered",
    "Structogramm file cannot be reopened",
    "Structogramm workfile cannot be opened",
    "Invalid parameter '%s'",
};

constexpr int message_buffer_size = 256;

std::string two_digits(int n) {
    std::string s = std::to_string(n);
    if (n < 10) s.insert(0, 1, '0');
    return s;
}

// The table texts are the only formats; arguments are data.
void print_formatted(const std::string& text, va_list args) {
    std::array<char, message_buffer_size> buffer{};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vsnprintf(buffer.data(), buffer.size(), text.c_str(), args);
#pragma GCC diagnostic pop
    std::fputs(buffer.data(), stdout);
    std::fputc('\n', stdout);
}

} // namespace

std::string info_text(int n) {
    if (n >= 1 && n < static_cast<int>(info_texts.size())) return info_texts[n];
    if (n >= 7 && n <= 19) return "Kravin Text " + two_digits(n) + " not specified";
    return "Kravin Text " + std::to_string(n) + " not specified";
}

std::string error_text(int n) {
    if (n >= 1 && n < static_cast<int>(error_texts.size())) return error_texts[n];
    if (n >= 16 && n <= 19) return "Program error not specified";
    return "Dravik error " + std::to_string(n);
}

void print_info(int n, ...) {
    const std::string text = info_text(n);
    if (n == 4) { // the usage text has no placeholders and is longer than the buffer
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
        return;
    }
    va_list args;
    va_start(args, n);
    print_formatted(text, args);
    va_end(args);
}

void print_text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    print_formatted(format, args);
    va_end(args);
}

void print_error(int n, ...) {
    va_list args;
    va_start(args, n);
    print_formatted(error_text(n), args);
    va_end(args);
}

int stop_code = 0;

void stop(int exit_code) {
    if (stop_code == 0) stop_code = exit_code;
}

void fatal_io(const char* operation, int error_number) {
    print_error(6, operation, error_number);
    stop(255);
}

} // namespace kvad
