// Number formatting, word wrap and utilities.
#include "format.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "boxes.h"
#include "keyboard.h"
#include "platform/crt/crt.h"
#include "video.h"

namespace {

constexpr std::array<double, 7> powers_of_ten = {1, 10, 100, 1000, 10000, 100000, 1000000};

// Commas a number of so many digits takes.
constexpr int16_t comma_room(int16_t digits) {
    if (digits >= 10) return 3;
    if (digits >= 7) return 2;
    if (digits >= 4) return 1;
    return 0;
}

// Copies the integer text text[0..len) (digits, perhaps a leading minus, blanks skipped) from
// its end backwards into out, its last character at out[last], with a comma before every fourth
// digit from the right. A minus that would stand left of a comma takes the comma's place.
void copy_with_commas(const char* text, int16_t len, char* out, int16_t last) {
    int16_t pos = last;
    int16_t counter = 3;
    for (int16_t k = static_cast<int16_t>(len - 1); k >= 0 && pos >= 0; --k) {
        const char ch = text[k];
        if (ch == ' ') continue;
        if (counter == 0) {
            counter = 3;
            if (ch != '-') {
                out[pos--] = ',';
                if (pos < 0) break;
            }
        }
        out[pos--] = ch;
        --counter;
    }
}

void fill(char* out, char ch, int16_t n) {
    for (int16_t i = 0; i < n; ++i)
        out[i] = ch;
    out[n] = '\0';
}

// The number the characters from[0..n) spell, read as atoi reads them.
int32_t read_number(const char* from, std::size_t n) {
    std::array<char, 12> text{};
    n = std::min(n, text.size() - 1);
    std::memcpy(text.data(), from, n);
    return static_cast<int32_t>(std::strtol(text.data(), nullptr, 10));
}

constexpr std::string_view filename_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$%-@#&.";

constexpr std::size_t wrap_text_max = 399;
constexpr int16_t message_box_left = 5;
constexpr int16_t message_box_right = 76;
constexpr int16_t message_text_col = 8;
constexpr int16_t message_box_max_row = 20;
constexpr int16_t message_screens = 3;
constexpr std::string_view message_tail = ".  Press any key...";

} // namespace

void tv_beep() {
    crt::putchar('\a');
}

int16_t tv_fixed_digits(double value, int16_t ndigit, char* digits, std::size_t size,
                        int16_t* decpt, int16_t* sign) {
    *decpt = 0;
    // The sign bit, so -0 counts as negative; a value that is not finite has no sign.
    *sign = std::isfinite(value) && std::signbit(value) ? 1 : 0;
    if (size > 0) digits[0] = '\0';
    if (!std::isfinite(value) || ndigit < 0 || ndigit > 6) return 0;
    const double magnitude = std::fabs(value);
    std::array<char, TV_FIXED_DIGITS_SIZE> text{};
    const int n = std::snprintf(text.data(), text.size(), "%.*f", ndigit, magnitude);
    if (n < 0 || static_cast<std::size_t>(n) >= text.size()) return 0;

    // The integer digits, then the fraction's, without the point.
    std::size_t out = 0;
    std::size_t i = 0;
    int16_t before_point = 0;
    while (text[i] >= '0' && text[i] <= '9') {
        ++before_point;
        ++i;
    }
    std::size_t from = 0;
    if (before_point == 1 && text[0] == '0' && magnitude != 0 && text[i] == '.') {
        // No leading zero: a value below 1 starts at its first significant digit.
        before_point = 0;
        from = i + 1;
        while (text[from] == '0') {
            --before_point;
            ++from;
        }
    }
    for (std::size_t k = from; text[k] != '\0'; ++k) {
        if (text[k] == '.') continue;
        if (out + 1 >= size) break;
        digits[out++] = text[k];
    }
    if (size > 0) digits[out] = '\0';
    *decpt = before_point;
    return 1;
}

int16_t tv_round_double(double* value, int16_t decimals) {
    if (decimals < 0 || decimals > 6) return 0;
    std::array<char, TV_FIXED_DIGITS_SIZE> digits{};
    int16_t decpt = 0;
    int16_t sign = 0;
    if (tv_fixed_digits(*value, decimals, digits.data(), digits.size(), &decpt, &sign) == 0)
        return 1;
    double rounded =
        std::strtod(digits.data(), nullptr) / powers_of_ten[static_cast<std::size_t>(decimals)];
    if (!std::isfinite(rounded)) return 1;
    if (sign != 0) rounded = -rounded;
    *value = rounded;
    return 1;
}

int16_t tv_format_long(int32_t value, char* out, int16_t width, int16_t dollar) {
    if (width < 0) width = 0;
    fill(out, ' ', width);
    std::array<char, 16> text{};
    const int len = std::snprintf(text.data(), text.size(), "%ld", static_cast<long>(value));
    const bool negative = value < 0;
    const auto digit_count = static_cast<int16_t>(len - (negative ? 1 : 0));
    const auto room =
        static_cast<int16_t>(digit_count + comma_room(digit_count) + (negative ? 1 : 0));
    if (room > width) {
        fill(out, '*', width);
        return 1;
    }
    copy_with_commas(text.data(), static_cast<int16_t>(len), out, static_cast<int16_t>(width - 1));
    if (dollar != 0 && width > 0 && out[0] == ' ') out[0] = '$';
    return 1;
}

int16_t tv_format_double(double* value, char* out, int16_t digits, int16_t decimals,
                         int16_t dollar) {
    if (digits < 0 || digits > 12 || decimals < 0 || decimals > 6) return 0;
    tv_round_double(value, decimals);
    const auto q = static_cast<int16_t>(digits + comma_room(digits));
    const auto length = static_cast<int16_t>(q + decimals + 2);
    fill(out, ' ', length);
    out[q + 1] = '.';

    // The point of "%20.6lf" stands at index 13 for every value of up to 13 integer digits.
    std::array<char, TV_FIXED_DIGITS_SIZE> scratch{};
    std::snprintf(scratch.data(), scratch.size(), "%20.6f", *value);
    int16_t i = 0;
    while (scratch[static_cast<std::size_t>(i)] == ' ' ||
           scratch[static_cast<std::size_t>(i)] == '-')
        ++i;
    const auto integer_digits = static_cast<int16_t>(13 - i);
    // Beyond that rule of thumb the integer part, its commas and its sign must also fit in
    // positions 0 ... q, or they would be written before the field.
    const bool negative = i > 0 && scratch[static_cast<std::size_t>(i - 1)] == '-';
    const auto needed =
        static_cast<int16_t>(integer_digits + comma_room(integer_digits) + (negative ? 1 : 0));
    if (q < 14 - i || scratch[13] != '.' || needed > q + 1) {
        fill(out, '*', length);
        return 1;
    }
    for (int16_t k = 0; k < decimals; ++k)
        out[q + 2 + k] = scratch[static_cast<std::size_t>(14 + k)];
    copy_with_commas(scratch.data(), 13, out, q);
    if (dollar != 0 && out[0] == ' ') out[0] = '$';
    return 1;
}

int16_t tv_word_wrap(const char* s, int16_t width, int16_t row, int16_t col, int16_t attr) {
    row = tv_coord(row);
    col = tv_coord(col);
    if (width < 2 || width > 80 || !tv_row_ok(row) || !tv_col_ok(col) || col + width > 78) return 0;
    // The text with every run of blanks collapsed into one blank.
    std::array<char, wrap_text_max + 1> text{};
    std::size_t len = 0;
    for (const char* p = s; *p != '\0' && len < wrap_text_max; ++p) {
        if (*p == ' ' && len > 0 && text[len - 1] == ' ') continue;
        text[len++] = *p;
    }
    text[len] = '\0';

    tv_goto(row, col);
    int16_t line = row;
    int16_t rows = 0;
    int16_t offset = 0;
    std::size_t at = 0;
    while (at < len) {
        // A piece: its separating blank, if any, and the characters up to the next blank.
        std::size_t end = at + 1;
        while (end < len && text[end] != ' ')
            ++end;
        const auto piece = static_cast<int16_t>(end - at);
        if (rows == 0) rows = 1;
        // The first piece too: one wider than the window leaves the first row as it was.
        if (offset + piece > width) {
            ++line;
            offset = 0;
            if (line >= TV_ROWS) return 0;
            ++rows;
        }
        std::size_t first = at;
        if (offset == 0) {
            tv_clear_area(line, col, line, static_cast<int16_t>(col + width - 1), attr);
            if (text[first] == ' ') ++first;
        }
        for (std::size_t k = first; k < end; ++k) {
            const auto c = static_cast<int16_t>(col + offset);
            if (c < TV_COLS) tv_put_char(line, c, static_cast<uint8_t>(text[k]), attr);
            ++offset;
        }
        at = end;
    }
    return rows;
}

int16_t tv_show_digits(char* s, int16_t length, int16_t row, int16_t col, int16_t attr) {
    const std::size_t n = length > 0 ? std::min<std::size_t>(static_cast<std::size_t>(length),
                                                             TV_FIXED_DIGITS_SIZE - 1)
                                     : 0;
    std::array<char, TV_FIXED_DIGITS_SIZE> shown{};
    // The digits, in order, right-aligned; zeros before them.
    std::size_t digit_count = 0;
    for (std::size_t k = 0; k < n; ++k)
        if (std::isdigit(static_cast<unsigned char>(s[k])) != 0) ++digit_count;
    std::size_t next = n - digit_count;
    for (std::size_t k = 0; k < n - digit_count; ++k)
        shown[k] = '0';
    for (std::size_t k = 0; k < n; ++k)
        if (std::isdigit(static_cast<unsigned char>(s[k])) != 0) shown[next++] = s[k];
    std::memcpy(s, shown.data(), n);
    return tv_put_string(row, col, shown.data(), attr);
}

int16_t tv_date_to_long(char* image, int32_t* result) {
    if (std::strlen(image) != 10) return 100;
    // Month at 0-1, day at 3-4: a single digit moves right, blanks become zeros.
    for (const std::size_t place : {std::size_t{0}, std::size_t{3}}) {
        if (image[place + 1] == ' ') {
            image[place + 1] = image[place];
            image[place] = ' ';
        }
        if (image[place] == ' ') image[place] = '0';
        if (image[place + 1] == ' ') image[place + 1] = '0';
    }
    int32_t year = read_number(image + 6, 4);
    const int32_t month = read_number(image, 2);
    const int32_t day = read_number(image + 3, 2);
    if (year < 100) {
        year += 1900;
        std::array<char, 8> text{};
        std::snprintf(text.data(), text.size(), "%04d", static_cast<int>(year));
        std::memcpy(image + 6, text.data(), 4);
    }
    if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
    constexpr std::array<int32_t, 13> month_days = {0,  31, 29, 31, 30, 31, 30,
                                                    31, 31, 30, 31, 30, 31};
    int32_t last_day = month_days[static_cast<std::size_t>(month)];
    if (month == 2 && year % 4 != 0) last_day = 28;
    if (day > last_day) return 0;
    *result = year * 10000 + month * 100 + day;
    return 1;
}

char* tv_long_to_date(int32_t date, char* out) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%ld", static_cast<long>(date));
    for (char& c : text)
        if (c == '\0') c = ' ';
    const std::array<std::size_t, 10> from = {4, 5, 99, 6, 7, 99, 0, 1, 2, 3};
    for (std::size_t k = 0; k < from.size(); ++k)
        out[k] = from[k] == 99 ? '/' : text[from[k]];
    out[10] = '\0';
    return out;
}

int32_t tv_today(int32_t* result) {
    crt::Regs r;
    r.ah() = 0x2A; // get date: CX year, DH month, DL day
    crt::intdos(r);
    const int32_t today = static_cast<int32_t>(r.cx) * 10000 + r.dh() * 100 + r.dl();
    if (result != nullptr) *result = today;
    return today;
}

int16_t tv_valid_filename(char* name) {
    const std::size_t len = std::strlen(name);
    if (len == 0 || len > 12) return 0;
    std::array<char, 13> clean{};
    std::size_t out = 0;
    bool dot = false;
    std::size_t after_dot = 0;
    for (std::size_t k = 0; k < len; ++k) {
        const char c = name[k];
        if (dot) ++after_dot;
        if (c == '.') {
            if (dot) return 0;
            dot = true;
        }
        if (after_dot > 3) return 0;
        if (c == ' ') continue;
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (filename_chars.find(upper) == std::string_view::npos) return 0;
        clean[out++] = upper;
    }
    clean[out] = '\0';
    std::memcpy(name, clean.data(), out + 1);
    return 1;
}

int16_t tv_file_exists(const char* dir, const char* name) {
    const std::size_t dir_len = std::strlen(dir);
    const std::size_t name_len = std::strlen(name);
    if (dir_len + name_len > static_cast<std::size_t>(TV_PATH_MAX)) return 0;
    // DOS reads the name from its own memory.
    const crt::FarPtr path = crt::farmalloc(TV_PATH_MAX + 1);
    uint8_t* bytes = crt::is_null(path) ? nullptr : crt::far_bytes(path, TV_PATH_MAX + 1);
    if (bytes == nullptr) {
        // No DOS memory to spare: opening the file tells as well.
        std::array<char, TV_PATH_MAX + 1> joined{};
        std::memcpy(joined.data(), dir, dir_len);
        std::memcpy(joined.data() + dir_len, name, name_len);
        const int handle = crt::open(joined.data(), crt::o_rdonly | crt::o_binary);
        if (handle < 0) return 0;
        crt::close(handle);
        return 1;
    }
    std::memcpy(bytes, dir, dir_len);
    std::memcpy(bytes + dir_len, name, name_len);
    bytes[dir_len + name_len] = 0;
    crt::Regs r;
    r.ax = 0x4300; // get file attributes
    r.ds = path.segment;
    r.dx = path.offset;
    crt::intdos(r);
    crt::farfree(path);
    return r.cf() ? 0 : 1;
}

int16_t tv_message(const char* text, int16_t row, int16_t col, int16_t screen_attr, int16_t attr,
                   int16_t boxed) {
    row = tv_coord(row);
    col = tv_coord(col);
    if (!tv_row_ok(row) || (boxed != 0 && row > message_box_max_row)) return 0;
    const std::size_t text_len = std::strlen(text);
    const std::size_t length = text_len + message_tail.size();
    if (length > static_cast<std::size_t>(TV_MESSAGE_MAX)) return 0;
    if (boxed == 0 && col + static_cast<int16_t>(length) > 78) return 0;
    std::array<char, TV_MESSAGE_MAX + 1> message{};
    std::memcpy(message.data(), text, text_len);
    std::memcpy(message.data() + text_len, message_tail.data(), message_tail.size());

    if (tv_screens_ready == 0) tv_init_screens(message_screens);
    if (tv_save_screen(TV_SCREEN_STACK) == 0) return 0;
    if (boxed != 0) {
        if (screen_attr != 0) tv_color_area(0, 0, TV_ROWS - 1, TV_COLS - 1, screen_attr);
        const auto bottom = static_cast<int16_t>(row + 4);
        tv_clear_area(row, message_box_left, bottom, message_box_right, attr);
        tv_box(2, row, message_box_left, bottom, message_box_right, attr, 0);
        tv_put_string(static_cast<int16_t>(row + 2), message_text_col, message.data(), attr);
        tv_goto(static_cast<int16_t>(row + 2), message_text_col);
    } else {
        tv_put_string(row, col, message.data(), attr);
        tv_goto(row, col);
    }
    tv_beep();
    tv_get_key();
    tv_restore_screen(TV_SCREEN_STACK);
    return 1;
}

void tv_fatal(const char* text, int16_t attr) {
    tv_clear_screen(attr);
    tv_goto(0, 0);
    crt::printf("Severe Error:  %s\n\a", text);
    crt::exit(1);
}
