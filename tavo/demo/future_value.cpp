// The future-value calculator: its screen, its form of five fields and the F9 table.
#include "future_value.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "tavo/boxes.h"
#include "tavo/fields.h"
#include "tavo/format.h"
#include "tavo/forms.h"
#include "tavo/keyboard.h"
#include "tavo/video.h"

namespace {

constexpr int16_t screen_attr = 0x1E;
constexpr int16_t form_attr = 0x70;
constexpr int16_t table_attr = 0x0F;
constexpr int16_t box_single = 1;
constexpr int16_t box_double = 2;
constexpr int16_t table_slot = 0;
constexpr int16_t restore_release = 3;
constexpr int16_t field_col = 22;
constexpr int16_t table_years = 15;
constexpr int16_t result_f9 = 9;

// Compounding: the toggle's texts and the interest periods of a year.
constexpr std::array<const char*, 4> compounding_texts{"ANNUALLY ", "QUARTERLY", "MONTHLY  ",
                                                       "DAILY    "};
constexpr std::array<int16_t, 4> periods_per_year{1, 4, 12, 365};

struct Values {
    int32_t year = 1989;
    double balance = 0.0;
    double rate = 8.0; // percent a year
    int16_t compounding = 0;
    int32_t deposit = 0; // made at the end of each year
};

void put_number(int16_t row, int16_t col, long value, int16_t attr) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%ld", value);
    tv_put_string(row, col, text.data(), attr);
}

// The account at the end of each of the next 15 years, in a window over the instructions.
void future_value_table(const Values& v) {
    const int16_t periods = v.compounding >= 0 && v.compounding < 4
                                ? periods_per_year[static_cast<std::size_t>(v.compounding)]
                                : 1;
    const double r = v.rate / 100.0 / periods;
    double fv = v.balance;

    tv_save_area(table_slot, 1, 43, 23, 78);
    tv_box(box_double, 3, 47, 21, 75, table_attr, 1);
    tv_put_string(3, 54, "\xB5 Future Value \xC6", table_attr);
    for (int16_t k = 0; k < table_years; ++k) {
        const auto row = static_cast<int16_t>(4 + k);
        fv = fv * std::pow(1.0 + r, periods) + v.deposit;
        put_number(row, 51, static_cast<long>(v.year) + k, table_attr);
        tv_put_string(row, 56, "-", table_attr);
        // Formatting rounds fv itself to cents, so each year starts from the rounded value.
        std::array<char, 16> text{};
        tv_format_double(&fv, text.data(), 7, 2, 0);
        tv_put_string(row, 58, text.data(), table_attr);
    }
    tv_put_string(20, 53, "Press any key...", table_attr);
    tv_goto(20, 69);
    tv_get_key();
    tv_restore_area(table_slot, restore_release, 1, 43, 23, 78);
}

} // namespace

void future_value_screen() {
    tv_clear_screen(screen_attr);
    tv_box(box_double, 1, 3, 15, 35, form_attr, 1);
    tv_box(box_single, 1, 43, 23, 78, screen_attr, 0);

    struct Text {
        int16_t row;
        const char* text;
    };
    constexpr std::array<Text, 6> instructions{{
        {2, "This program calculates the future value of an account."},
        {5, "Please enter the current account balance, desired interest rate, compounding, and "
            "amount of deposit made at the end of each year."},
        {11, "Use the TAB, REVERSE TAB, UP ARROW, & DOWN ARROW keys to toggle between fields."},
        {15, "Press <F9> to calculate the future value for up to 15 years."},
        {19, "Press <F1> to receive context sensitive help for any field."},
        {22, "Press <ESC> to exit."},
    }};
    for (const Text& t : instructions)
        tv_word_wrap(t.text, 32, t.row, 45, screen_attr);

    tv_put_string(2, 12, "TAVO Demo Program", form_attr);
    tv_put_string(3, 7, "Future Value of an Account", form_attr);
    tv_put_string(5, 5, "Current Year:", form_attr);
    tv_put_string(7, 5, "Account Balance:", form_attr);
    tv_put_string(9, 5, "Interest Rate:        %", form_attr);
    tv_put_string(11, 5, "Compounding:", form_attr);
    tv_put_string(13, 5, "Annual Deposit:", form_attr);
}

void future_value_form() {
    Values v;
    std::array<tv_field_def, 5> fields{};
    auto& year = fields[0];
    year.type = TV_FIELD_LONG;
    year.row = 5;
    year.lvalue = &v.year;
    year.width = 4;
    year.help = 2;
    auto& balance = fields[1];
    balance.type = TV_FIELD_DOUBLE;
    balance.row = 7;
    balance.dvalue = &v.balance;
    balance.digits = 6;
    balance.decimals = 2;
    balance.help = 3;
    auto& rate = fields[2];
    rate.type = TV_FIELD_DOUBLE;
    rate.row = 9;
    rate.dvalue = &v.rate;
    rate.digits = 2;
    rate.decimals = 2;
    rate.help = 4;
    auto& compounding = fields[3];
    compounding.type = TV_FIELD_TOGGLE;
    compounding.row = 11;
    compounding.width = 9;
    compounding.count = static_cast<uint8_t>(compounding_texts.size());
    compounding.options = compounding_texts.data();
    compounding.current = v.compounding;
    compounding.help = 5;
    auto& deposit = fields[4];
    deposit.type = TV_FIELD_LONG;
    deposit.row = 13;
    deposit.lvalue = &v.deposit;
    deposit.width = 6;
    deposit.help = 6;
    for (tv_field_def& f : fields)
        f.col = field_col;
    int16_t current = 0;

    tv_exit_keys keys{};
    tv_clear_exit_keys(&keys);
    keys.f9 = 1;

    // The initial values as left fields; zero values show as empty fields.
    put_number(5, field_col, static_cast<long>(v.year), tv_field_done_attr);
    std::array<char, 16> rate_text{};
    std::snprintf(rate_text.data(), rate_text.size(), "%5.2lf", v.rate);
    tv_put_string(9, field_col, rate_text.data(), tv_field_done_attr);
    tv_put_string(11, field_col, compounding_texts[0], tv_field_done_attr);
    tv_clear_area(13, 22, 13, 27, tv_field_done_attr);
    tv_clear_area(7, 22, 7, 30, tv_field_done_attr);

    for (;;) {
        const int16_t result =
            tv_form(fields.data(), static_cast<int16_t>(fields.size()), &current, keys);
        if (result == TV_ESC) return;
        if (result == result_f9) {
            v.compounding = compounding.current;
            future_value_table(v);
        }
    }
}
