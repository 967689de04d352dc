// Data entry fields for dates, longs, doubles and toggles.
#include "fields.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "format.h"
#include "help.h"
#include "video.h"

int16_t tv_field_attr = 0x0C;
int16_t tv_field_done_attr = 0x1F;

void tv_reset_fields() {
    tv_field_attr = 0x0C;
    tv_field_done_attr = 0x1F;
}

namespace {

// The widest image: 12 integer positions, the point and 6 decimals, and a zero.
constexpr std::size_t image_size = 20;
constexpr int16_t last_field_col = 78;

bool is_digit(uint8_t ch) {
    return ch >= '0' && ch <= '9';
}
bool is_del(uint16_t key) {
    return tv_key_char(key) == 0 && tv_key_scan(key) == TV_SCAN_DEL;
}
bool position_ok(int16_t row, int16_t col) {
    return tv_row_ok(row) && tv_col_ok(col);
}

// Calculator-style entry on the n positions of image: characters come in at the right.
struct RightEntry {
    char* image;
    int16_t n;

    bool last_blank() const { return image[n - 1] == ' '; }
    bool lone_minus() const { return image[n - 1] == '-' && (n == 1 || image[n - 2] == ' '); }
    void shift_in(char ch) {
        std::memmove(image, image + 1, static_cast<std::size_t>(n - 1));
        image[n - 1] = ch;
    }
    void shift_out() {
        std::memmove(image + 1, image, static_cast<std::size_t>(n - 1));
        image[0] = ' ';
    }
    void clear() { std::memset(image, ' ', static_cast<std::size_t>(n)); }
    // A digit or "-" typed; beeps on a refusal.
    void type(uint8_t ch) {
        if (is_digit(ch)) {
            if (image[0] != ' ') {
                tv_beep(); // full
            } else if (ch != '0' || !(last_blank() || lone_minus())) {
                shift_in(static_cast<char>(ch));
            }
        } else if (ch == '-') {
            if (last_blank()) {
                shift_in('-');
            } else {
                tv_beep();
            }
        }
    }
};

// The frame the date, long and double fields share. Field has image() (the zero-terminated
// image), cursor() (offset of the cursor from the field's column), edit(key) and store().
template <class Field>
int16_t run_field(Field& field, int16_t row, int16_t col, tv_exit_keys keys, int16_t help) {
    const auto finish = [&](int16_t result) {
        field.store();
        tv_put_string(row, col, field.image(), tv_field_done_attr);
        return result;
    };
    for (;;) {
        tv_put_string(row, col, field.image(), tv_field_attr);
        tv_goto(row, static_cast<int16_t>(col + field.cursor()));
        const uint16_t key = tv_get_key();
        int16_t noted = 0;
        if (tv_key_char(key) == 0) {
            if (tv_key_scan(key) == TV_SCAN_F1 && help != 0) {
                tv_help(help);
            } else {
                noted = tv_exit_key_result(keys, key);
            }
        }
        if (const int16_t special = tv_check_special_key(key); special != 0) return finish(special);
        if (tv_form_active != 0) {
            if (key == tv_prev_field_key) return finish(-1);
            if (key == tv_next_field_key) return finish(-2);
        }
        if (tv_key_char(key) == TV_CHAR_ESC) return finish(TV_ESC);
        if (noted != 0) return finish(noted);
        if (tv_key_char(key) == TV_CHAR_ENTER) return finish(0);
        field.edit(key);
    }
}

class DateField {
  public:
    DateField(char* date) : date_(date) {
        std::memcpy(image_.data(), TV_DATE_TEMPLATE, sizeof TV_DATE_TEMPLATE);
        for (std::size_t k = 0; k < TV_DATE_LENGTH && date[k] != '\0'; ++k)
            image_[k] = date[k];
    }
    const char* image() const { return image_.data(); }
    int16_t cursor() const { return p_; }
    void store() const { std::memcpy(date_, image_.data(), TV_DATE_LENGTH + 1); }

    void edit(uint16_t key) {
        const uint8_t ch = tv_key_char(key);
        const uint8_t scan = tv_key_scan(key);
        if (ch == ' ') {
            p_ = 0;
            std::memcpy(image_.data(), TV_DATE_TEMPLATE, sizeof TV_DATE_TEMPLATE);
        } else if (is_digit(ch)) {
            if (p_ > 9) {
                tv_beep();
            } else {
                image_[static_cast<std::size_t>(p_++)] = static_cast<char>(ch);
            }
        } else if (ch == '/') {
            if (p_ <= 1) {
                p_ = 3;
            } else if (p_ == 3 || p_ == 4) {
                p_ = 6;
            } else {
                tv_beep();
            }
        } else if (ch == TV_CHAR_BACKSPACE) {
            if (p_ == 0) {
                tv_beep();
            } else {
                p_ = static_cast<int16_t>(p_ == 3 || p_ == 6 ? p_ - 2 : p_ - 1);
                image_[static_cast<std::size_t>(p_)] = ' ';
            }
        } else if (ch == 0 && scan == TV_SCAN_DEL) {
            if (p_ < TV_DATE_LENGTH) image_[static_cast<std::size_t>(p_)] = ' ';
        } else if (ch == 0 && scan == TV_SCAN_RIGHT) {
            ++p_;
        } else if (ch == 0 && scan == TV_SCAN_LEFT) {
            p_ = static_cast<int16_t>(p_ == 3 || p_ == 6 ? p_ - 2 : p_ - 1);
        }
        // The cursor never rests on a slash.
        if (p_ == 2) p_ = 3;
        if (p_ == 5) p_ = 6;
        if (p_ < 0) p_ = 0;
        if (p_ > 10) p_ = 9;
    }

  private:
    char* date_;
    std::array<char, TV_DATE_LENGTH + 1> image_{};
    int16_t p_ = 0;
};

class LongField {
  public:
    LongField(int32_t* value, int16_t width) : value_(value), width_(width) {}
    // false when the value's digits do not fit the field.
    bool build() {
        std::memset(image_.data(), ' ', static_cast<std::size_t>(width_));
        image_[static_cast<std::size_t>(width_)] = '\0';
        if (*value_ == 0) return true;
        std::array<char, 16> text{};
        const int len = std::snprintf(text.data(), text.size(), "%ld", static_cast<long>(*value_));
        if (len > width_) return false;
        std::memcpy(image_.data() + width_ - len, text.data(), static_cast<std::size_t>(len));
        return true;
    }
    const char* image() const { return image_.data(); }
    int16_t cursor() const { return static_cast<int16_t>(width_ - 1); }
    void store() const { *value_ = static_cast<int32_t>(std::strtol(image_.data(), nullptr, 10)); }

    void edit(uint16_t key) {
        RightEntry entry{image_.data(), width_};
        const uint8_t ch = tv_key_char(key);
        if (ch == ' ') {
            entry.clear();
        } else if (ch == TV_CHAR_BACKSPACE || is_del(key)) {
            entry.shift_out();
        } else if (ch != 0) {
            entry.type(ch);
        }
    }

  private:
    int32_t* value_;
    int16_t width_;
    std::array<char, image_size> image_{};
};

class DoubleField {
  public:
    DoubleField(double* value, int16_t digits, int16_t decimals)
        : value_(value), digits_(digits), decimals_(decimals) {}

    // Rounds the value in place and builds the image; false, with the value untouched, when its
    // integer digits and sign do not fit the field.
    bool build() {
        std::array<char, TV_FIXED_DIGITS_SIZE> fixed{};
        int16_t decpt = 0;
        int16_t sign = 0;
        tv_fixed_digits(*value_, decimals_, fixed.data(), fixed.size(), &decpt, &sign);
        const int16_t integer_digits = decpt > 0 ? decpt : 0;
        if (integer_digits + sign > digits_) return false;
        tv_round_double(value_, decimals_);
        empty();
        if (*value_ == 0) return true;

        char* point = image_.data() + digits_;
        for (int16_t k = 0; k < integer_digits; ++k)
            point[k - integer_digits] = fixed[static_cast<std::size_t>(k)];
        if (sign != 0) point[-integer_digits - 1] = '-';
        // The decimals: zeros for a value below one tenth, then the digits after the point.
        const char* after = fixed.data() + integer_digits;
        for (int16_t k = 0; k < decimals_; ++k) {
            const int16_t zeros = decpt < 0 ? static_cast<int16_t>(-decpt) : 0;
            point[1 + k] = k < zeros ? '0' : *after != '\0' ? *after++ : '0';
        }
        in_decimals_ = true;
        insert_ = decimals_;
        return true;
    }
    const char* image() const { return image_.data(); }
    int16_t cursor() const {
        return in_decimals_ ? static_cast<int16_t>(digits_ + 1) : static_cast<int16_t>(digits_ - 1);
    }
    void store() const { *value_ = std::strtod(image_.data(), nullptr); }

    void edit(uint16_t key) {
        RightEntry integer{image_.data(), digits_};
        char* decimals = image_.data() + digits_ + 1;
        const uint8_t ch = tv_key_char(key);
        if (ch == ' ') {
            empty();
        } else if (ch == TV_CHAR_BACKSPACE || is_del(key)) {
            if (!in_decimals_) {
                integer.shift_out();
            } else if (insert_ == 0) {
                in_decimals_ = false;
            } else {
                decimals[--insert_] = ' ';
            }
        } else if (!in_decimals_) {
            if (ch == '.') {
                in_decimals_ = true;
                insert_ = 0;
                while (insert_ < decimals_ && decimals[insert_] != ' ')
                    ++insert_;
            } else if (ch != 0) {
                integer.type(ch);
            }
        } else if (is_digit(ch)) {
            if (insert_ >= decimals_) {
                tv_beep();
            } else {
                decimals[insert_++] = static_cast<char>(ch);
            }
        } else if (ch == '.') {
            tv_beep();
        }
    }

  private:
    void empty() {
        tv_double_template(image_.data(), digits_, decimals_);
        in_decimals_ = false;
        insert_ = 0;
    }

    double* value_;
    int16_t digits_;
    int16_t decimals_;
    std::array<char, image_size> image_{};
    bool in_decimals_ = false;
    int16_t insert_ = 0; // the next decimal position typed into
};

// Each field with a flag telling whether it ran or refused its arguments.
int16_t enter_date(char* date, int16_t row, int16_t col, tv_exit_keys keys, int16_t help,
                   bool& ran) {
    row = tv_coord(row);
    col = tv_coord(col);
    ran = date != nullptr && position_ok(row, col) && col + TV_DATE_LENGTH <= last_field_col;
    if (!ran) return 0;
    DateField field(date);
    return run_field(field, row, col, keys, help);
}

int16_t enter_long(int32_t* value, int16_t row, int16_t col, int16_t width, tv_exit_keys keys,
                   int16_t help, bool& ran) {
    row = tv_coord(row);
    col = tv_coord(col);
    ran = value != nullptr && position_ok(row, col) && width >= 1 && width <= 9 &&
          col + width <= last_field_col;
    if (!ran) return 0;
    LongField field(value, width);
    ran = field.build();
    if (!ran) return 0;
    return run_field(field, row, col, keys, help);
}

int16_t enter_double(double* value, int16_t row, int16_t col, int16_t digits, int16_t decimals,
                     tv_exit_keys keys, int16_t help, bool& ran) {
    row = tv_coord(row);
    col = tv_coord(col);
    ran = value != nullptr && position_ok(row, col) && digits >= 1 && digits <= 12 &&
          decimals >= 1 && decimals <= 6 && col + digits + decimals + 1 <= last_field_col;
    if (!ran) return 0;
    DoubleField field(value, digits, decimals);
    ran = field.build();
    if (!ran) return 0;
    return run_field(field, row, col, keys, help);
}

int16_t enter_toggle(tv_toggle_def* toggle, const char* const* options, tv_exit_keys keys,
                     int16_t help, bool& ran) {
    ran = toggle != nullptr && options != nullptr && toggle->count != 0;
    if (!ran) return 0;
    const int16_t count = toggle->count;
    if (toggle->current < 0 || toggle->current >= count) toggle->current = 0;
    const int16_t row = toggle->row;
    const int16_t col = toggle->col;
    const int16_t width = toggle->width;
    const auto finish = [&](int16_t result) {
        tv_color_cells(row, col, width, tv_field_done_attr);
        return result;
    };
    const auto step = [&](int16_t by) {
        toggle->current = static_cast<int16_t>(toggle->current + by);
        if (toggle->current < 0) toggle->current = static_cast<int16_t>(count - 1);
        if (toggle->current > count - 1) toggle->current = 0;
    };
    for (;;) {
        tv_goto(row, col);
        for (int16_t k = 0; k < width; ++k)
            tv_put_char(row, static_cast<int16_t>(col + k), ' ', tv_field_attr);
        tv_put_string(row, col, options[toggle->current], tv_field_attr);
        const uint16_t key = tv_get_key();
        if (const int16_t special = tv_check_special_key(key); special != 0) return finish(special);
        if (tv_form_active != 0) {
            if (key == tv_prev_field_key) return finish(-1);
            if (key == tv_next_field_key) return finish(-2);
        }
        const uint8_t ch = tv_key_char(key);
        if (ch == TV_CHAR_ESC) return finish(TV_ESC);
        if (ch == TV_CHAR_ENTER) return finish(0);
        if (ch == TV_CHAR_TAB || ch == TV_CHAR_SPACE) {
            step(1);
            continue;
        }
        if (ch != 0) continue;
        const uint8_t scan = tv_key_scan(key);
        if (scan == TV_SCAN_F1 && help != 0) {
            tv_help(help);
            continue;
        }
        if (const int16_t noted = tv_exit_key_result(keys, key); noted != 0) return finish(noted);
        if (scan == TV_SCAN_LEFT || scan == TV_SCAN_UP) step(-1);
        if (scan == TV_SCAN_RIGHT || scan == TV_SCAN_DOWN) step(1);
    }
}

} // namespace

int16_t tv_enter_date(char* date, int16_t row, int16_t col, tv_exit_keys keys, int16_t help) {
    bool ran = false;
    return enter_date(date, row, col, keys, help, ran);
}

int16_t tv_enter_long(int32_t* value, int16_t row, int16_t col, int16_t width, tv_exit_keys keys,
                      int16_t help) {
    bool ran = false;
    return enter_long(value, row, col, width, keys, help, ran);
}

int16_t tv_enter_double(double* value, int16_t row, int16_t col, int16_t digits, int16_t decimals,
                        tv_exit_keys keys, int16_t help) {
    bool ran = false;
    return enter_double(value, row, col, digits, decimals, keys, help, ran);
}

int16_t tv_enter_toggle(tv_toggle_def* toggle, const char* const* options, tv_exit_keys keys,
                        int16_t help) {
    bool ran = false;
    return enter_toggle(toggle, options, keys, help, ran);
}

int16_t tv_run_entry_field(tv_field_def& f, tv_exit_keys keys, bool& ran) {
    switch (f.type) {
    case TV_FIELD_DOUBLE:
        return enter_double(f.dvalue, f.row, f.col, f.digits, f.decimals, keys, f.help, ran);
    case TV_FIELD_LONG: return enter_long(f.lvalue, f.row, f.col, f.width, keys, f.help, ran);
    case TV_FIELD_DATE: return enter_date(f.str, f.row, f.col, keys, f.help, ran);
    case TV_FIELD_TOGGLE: {
        tv_toggle_def toggle{f.row, f.col, f.width, f.count, f.current};
        const int16_t result = enter_toggle(&toggle, f.options, keys, f.help, ran);
        f.current = toggle.current;
        return result;
    }
    default: ran = false; return 0;
    }
}

int16_t tv_double_template(char* out, int16_t digits, int16_t decimals) {
    if (digits < 0 || digits > 12 || decimals < 0 || decimals > 6) return 0;
    char* p = tv_fill_string(out, ' ', digits);
    *p++ = '.';
    tv_fill_string(p, ' ', decimals);
    return 1;
}

char* tv_fill_string(char* out, int16_t ch, int16_t n) {
    if (n < 0) n = 0;
    std::memset(out, tv_low_byte(ch), static_cast<std::size_t>(n));
    out[n] = '\0';
    return out + n;
}
