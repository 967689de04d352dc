// The date, long, double and toggle fields (their images, editing keys, beeps, stores and exits)
// and the form driver (its moves, wraps and results).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "entry_support.h"
#include "popup_support.h"
#include "tavo/tavo.h"

using tavo_test::attrs_at;
using tavo_test::chars_at;
using tavo_test::keys_of;
using tavo_test::KeyScript;
using tavo_test::Screen;
using tavo_test::TavoMachine;
namespace key = tavo_test::key;

namespace {

constexpr uint8_t field_attr = 0x0C;
constexpr uint8_t done_attr = 0x1F;

tv_exit_keys no_exits() {
    tv_exit_keys k{};
    tv_clear_exit_keys(&k);
    return k;
}

tv_exit_keys with_f9() {
    tv_exit_keys k = no_exits();
    k.f9 = 1;
    return k;
}

std::vector<uint16_t> with_esc(std::vector<uint16_t> keys) {
    keys.push_back(key::esc);
    return keys;
}

// ----- date field

struct DateRun {
    TavoMachine tm;
    KeyScript script;
    std::array<char, 11> date{};
    int16_t result = 99;
    DateRun(const char* start, std::vector<uint16_t> keys) : script(tm, std::move(keys)) {
        std::strcpy(date.data(), start);
        tm.run([&] { result = tv_enter_date(date.data(), 3, 20, no_exits(), 0); });
    }
    std::string shown(std::size_t i) const { return chars_at(script.at(i).screen, 3, 20, 10); }
    int cursor_col(std::size_t i) const { return script.at(i).cursor.second - 20; }
};

TEST(TavoDateField, TypedDigitByDigit) {
    DateRun run("  /  /    ", keys_of({key::chars("11301989"), {key::ch('5'), key::enter}}));
    EXPECT_EQ(run.shown(0), "  /  /    ");
    EXPECT_EQ(run.cursor_col(0), 0);
    EXPECT_EQ(run.cursor_col(2), 3); // past the slash
    EXPECT_EQ(run.shown(8), "11/30/1989");
    EXPECT_EQ(run.cursor_col(8), 10); // after the last digit
    EXPECT_EQ(attrs_at(run.script.at(8).screen, 3, 20, 10), std::vector<uint8_t>(10, field_attr));
    EXPECT_EQ(run.script.at(8).bells, 0U);
    EXPECT_EQ(run.script.at(9).bells, 1U); // the eleventh digit beeps
    EXPECT_EQ(run.shown(9), "11/30/1989");
    EXPECT_EQ(run.result, 0);
    EXPECT_STREQ(run.date.data(), "11/30/1989");
    const Screen end = run.tm.screen();
    EXPECT_EQ(chars_at(end, 3, 20, 10), "11/30/1989");
    EXPECT_EQ(attrs_at(end, 3, 20, 10), std::vector<uint8_t>(10, done_attr));
}

TEST(TavoDateField, EditingKeys) {
    struct Case {
        const char* name;
        const char* start;
        std::vector<uint16_t> keys;
        const char* shown;
        int cursor;
        std::size_t bells;
    };
    const Case cases[] = {
        {"slash after one month digit", "  /  /    ", key::chars("1/5/90"), "1 /5 /90  ", 8, 0},
        {"slash in the year beeps", "  /  /    ", key::chars("1/5/9/"), "1 /5 /9   ", 7, 1},
        {"Backspace steps over the slash", "  /  /    ",
         keys_of({key::chars("12"), {key::backspace}}), "1 /  /    ", 1, 0},
        {"Backspace at the start beeps", "11/30/1989", {key::backspace}, "11/30/1989", 0, 1},
        {"Space clears", "11/30/1989", {key::right, key::right, key::space}, "  /  /    ", 0, 0},
        {"Left steps over the slash",
         "11/30/1989",
         {key::right, key::right, key::left},
         "11/30/1989",
         1,
         0},
        {"Del blanks under the cursor",
         "11/30/1989",
         {key::right, key::right, key::del},
         "11/ 0/1989",
         3,
         0},
        {"Right past the end comes back to 9", "11/30/1989",
         keys_of({key::chars("11301989"), {key::right}}), "11/30/1989", 9, 0},
        {"other keys are ignored",
         "  /  /    ",
         {key::ch('a'), key::up, key::tab},
         "  /  /    ",
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DateRun run(c.start, with_esc(c.keys));
        const std::size_t last = c.keys.size(); // the moment of the closing ESC
        EXPECT_EQ(run.shown(last), c.shown);
        EXPECT_EQ(run.cursor_col(last), c.cursor);
        EXPECT_EQ(run.script.at(last).bells, c.bells);
        EXPECT_EQ(run.result, TV_ESC);
        EXPECT_STREQ(run.date.data(), c.shown); // ESC stores what was typed
    }
}

// ----- long field

TEST(TavoLongField, WidthFourHolding1989) {
    TavoMachine tm;
    KeyScript script(tm, {key::ch('5'), key::backspace, key::space, key::ch('0'), key::ch('-'),
                          key::ch('5'), key::enter});
    int32_t value = 1989;
    int16_t result = 99;
    tm.run([&] { result = tv_enter_long(&value, 4, 10, 4, no_exits(), 0); });
    const auto shown = [&](std::size_t i) { return chars_at(script.at(i).screen, 4, 10, 4); };
    EXPECT_EQ(shown(0), "1989");
    EXPECT_EQ(script.at(0).cursor, std::make_pair(4, 13)); // on the last position
    EXPECT_EQ(script.at(1).bells, 1U);                     // 5 into a full field
    EXPECT_EQ(shown(1), "1989");
    EXPECT_EQ(shown(2), " 198");
    EXPECT_EQ(shown(3), "    ");
    EXPECT_EQ(shown(4), "    "); // a leading 0 is refused silently
    EXPECT_EQ(script.at(4).bells, 1U);
    EXPECT_EQ(shown(5), "   -");
    EXPECT_EQ(shown(6), "  -5");
    EXPECT_EQ(script.at(6).cursor, std::make_pair(4, 13));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(attrs_at(tm.screen(), 4, 10, 4), std::vector<uint8_t>(4, done_attr));
}

TEST(TavoLongField, EntryCases) {
    struct Case {
        const char* name;
        int32_t start;
        int16_t width;
        std::vector<uint16_t> keys;
        const char* shown;
        int32_t stored;
        std::size_t bells;
    };
    const Case cases[] = {
        {"zero shows empty", 0, 5, {}, "     ", 0, 0},
        {"digits enter from the right", 0, 5, key::chars("1203"), " 1203", 1203, 0},
        {"no zero after a lone minus", 0, 5, key::chars("-07"), "   -7", -7, 0},
        {"minus refused once typing began", 0, 5, key::chars("3-"), "    3", 3, 1},
        {"Del removes the last character", 4321, 5, {key::del}, "  432", 432, 0},
        {"negative start", -42, 3, {}, "-42", -42, 0},
        {"width 9", 123456789, 9, {}, "123456789", 123456789, 0},
        {"letters are ignored", 12, 3, {key::ch('a')}, " 12", 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TavoMachine tm;
        KeyScript script(tm, with_esc(c.keys));
        int32_t value = c.start;
        int16_t result = 99;
        tm.run([&] { result = tv_enter_long(&value, 4, 10, c.width, no_exits(), 0); });
        const std::size_t last = c.keys.size();
        EXPECT_EQ(chars_at(script.at(last).screen, 4, 10, c.width), c.shown);
        EXPECT_EQ(script.at(last).bells, c.bells);
        EXPECT_EQ(result, TV_ESC);
        EXPECT_EQ(value, c.stored);
    }
}

// ----- double field

// Notes the caller's value when the field first asks for a key.
class ValueAtFirstKey : public pc::MachineObserver {
  public:
    ValueAtFirstKey(TavoMachine& tm, const double& value) : tm_(tm), value_(value) {
        tm_.machine().add_observer(this);
    }
    ~ValueAtFirstKey() override { tm_.machine().remove_observer(this); }
    void on_key_request(pc::KeyAsk) override {
        if (!seen) {
            seen = true;
            noted = value_;
        }
    }
    bool seen = false;
    double noted = 0;

  private:
    TavoMachine& tm_;
    const double& value_;
};

TEST(TavoDoubleField, EightWithTwoDecimalsAndItsBackspaces) {
    TavoMachine tm;
    KeyScript script(tm, {key::ch('1'), key::backspace, key::backspace, key::backspace,
                          key::backspace, key::enter});
    double value = 8.0;
    int16_t result = 99;
    tm.run([&] { result = tv_enter_double(&value, 6, 30, 2, 2, no_exits(), 0); });
    const auto shown = [&](std::size_t i) { return chars_at(script.at(i).screen, 6, 30, 5); };
    EXPECT_EQ(shown(0), " 8.00");
    EXPECT_EQ(script.at(0).cursor, std::make_pair(6, 33)); // decimal part: the first decimal
    EXPECT_EQ(script.at(1).bells, 1U);                     // past the last decimal
    EXPECT_EQ(shown(1), " 8.00");
    EXPECT_EQ(shown(2), " 8.0 ");
    EXPECT_EQ(shown(3), " 8.  ");
    EXPECT_EQ(shown(4), " 8.  ");
    EXPECT_EQ(script.at(4).cursor, std::make_pair(6, 31)); // integer part: the last position
    EXPECT_EQ(shown(5), "  .  ");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(value, 0.0);
}

TEST(TavoDoubleField, TheValueIsRoundedAsTheFieldStarts) {
    TavoMachine tm;
    double value = 12345.678;
    ValueAtFirstKey watch(tm, value);
    KeyScript script(tm, {key::enter});
    tm.run([&] { tv_enter_double(&value, 7, 0, 6, 2, no_exits(), 0); });
    ASSERT_TRUE(watch.seen);
    EXPECT_EQ(watch.noted, 12345.68);
    EXPECT_EQ(chars_at(script.at(0).screen, 7, 0, 9), " 12345.68");
    EXPECT_EQ(value, 12345.68);
}

TEST(TavoDoubleField, EntryCases) {
    struct Case {
        const char* name;
        double start;
        int16_t digits;
        int16_t decimals;
        std::vector<uint16_t> keys;
        const char* shown;
        double stored;
        std::size_t bells;
    };
    const Case cases[] = {
        {"integer then decimals", 0, 3, 2, key::chars("42.5"), " 42.5 ", 42.5, 0},
        {"negative", 0, 2, 2, key::chars("-3.25"), "-3.25", -3.25, 0},
        {"full integer part beeps", 0, 2, 2, key::chars("123"), "12.  ", 12, 1},
        {"second point beeps, minus ignored", 0, 2, 2, key::chars("1.-.5"), " 1.5 ", 1.5, 1},
        {"below one tenth", 0.05, 3, 2, {}, "   .05", 0.05, 0},
        {"negative below one", -0.5, 3, 3, {}, "  -.500", -0.5, 0},
        {"Space clears to the integer part", 7.25, 2, 2, {key::space, key::ch('9')}, " 9.  ", 9, 0},
        {"point goes to the first blank decimal",
         7.25,
         2,
         2,
         {key::backspace, key::backspace, key::backspace, key::ch('.'), key::ch('3')},
         " 7.3 ",
         7.3,
         0},
        {"rounds to zero: empty, integer part", 0.001, 2, 2, {key::ch('4')}, " 4.  ", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TavoMachine tm;
        KeyScript script(tm, with_esc(c.keys));
        double value = c.start;
        int16_t result = 99;
        tm.run(
            [&] { result = tv_enter_double(&value, 6, 30, c.digits, c.decimals, no_exits(), 0); });
        const std::size_t last = c.keys.size();
        EXPECT_EQ(chars_at(script.at(last).screen, 6, 30, c.digits + c.decimals + 1), c.shown);
        EXPECT_EQ(script.at(last).bells, c.bells);
        EXPECT_EQ(result, TV_ESC);
        EXPECT_EQ(value, c.stored);
    }
}

// ----- arguments the fields refuse

TEST(TavoFields, RejectedArgumentsDrawNothingAndKeepTheValue) {
    TavoMachine tm;
    tm.fill_pattern();
    const Screen start = tm.screen();
    KeyScript script(tm, {});
    std::array<char, 11> date{};
    std::strcpy(date.data(), "  /  /    ");
    int32_t wide = 12345;
    int32_t small = 7;
    double unrounded = 1.23456;
    double too_wide = 123.456;
    std::vector<int16_t> results;
    tm.run([&] {
        const tv_exit_keys k = no_exits();
        results.push_back(tv_enter_date(date.data(), 3, 69, k, 0)); // 69 + 10 > 78
        results.push_back(tv_enter_date(date.data(), 25, 0, k, 0));
        results.push_back(tv_enter_long(&small, 3, 0, 0, k, 0));
        results.push_back(tv_enter_long(&small, 3, 0, 10, k, 0));
        results.push_back(tv_enter_long(&small, 3, 75, 4, k, 0)); // 79 > 78
        results.push_back(tv_enter_long(&wide, 3, 0, 4, k, 0));   // 12345 does not fit
        results.push_back(tv_enter_double(&unrounded, 3, 0, 13, 2, k, 0));
        results.push_back(tv_enter_double(&unrounded, 3, 0, 2, 0, k, 0));
        results.push_back(tv_enter_double(&unrounded, 3, 0, 2, 7, k, 0));
        results.push_back(tv_enter_double(&unrounded, 3, 71, 5, 2, k, 0)); // 71 + 8 > 78
        results.push_back(tv_enter_double(&too_wide, 3, 0, 2, 2, k, 0));
    });
    EXPECT_EQ(results, std::vector<int16_t>(11, 0));
    EXPECT_EQ(script.typed(), 0U);
    EXPECT_FALSE(script.ran_out()); // no key was even asked for
    EXPECT_EQ(tm.screen(), start);
    EXPECT_EQ(unrounded, 1.23456);
    EXPECT_EQ(too_wide, 123.456);
    EXPECT_EQ(wide, 12345);
    EXPECT_STREQ(date.data(), "  /  /    ");
}

TEST(TavoFields, ExitKeysStoreAndReturn) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        tv_exit_keys exits;
        bool in_form;
        int16_t result;
        int32_t stored;
    };
    tv_exit_keys up_only = no_exits();
    up_only.up = 1;
    tv_exit_keys f1_set = no_exits();
    f1_set.f1 = 1;
    const Case cases[] = {
        {"F9 of the set", {key::ch('7'), key::f9}, with_f9(), false, 9, 7},
        {"F9 without its flag", {key::ch('7'), key::f9, key::enter}, no_exits(), false, 0, 7},
        {"Up of the set", {key::ch('7'), key::up}, up_only, false, -1, 7},
        {"Down is ignored", {key::ch('7'), key::down, key::enter}, up_only, false, 0, 7},
        {"F1 without a help screen", {key::ch('7'), key::f1}, f1_set, false, 1, 7},
        {"special key", {key::ch('7'), key::ctrl_c}, with_f9(), false, -14, 7},
        {"special key wins over its flag", {key::ch('7'), key::f9}, with_f9(), true, -11, 7},
        {"next field in a form", {key::ch('7'), key::tab}, no_exits(), true, -2, 7},
        {"previous field in a form", {key::ch('7'), key::shift_tab}, no_exits(), true, -1, 7},
        {"Shift+Tab outside a form",
         {key::ch('7'), key::shift_tab, key::enter},
         no_exits(),
         false,
         0,
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TavoMachine tm;
        KeyScript script(tm, c.keys);
        int32_t value = 0;
        int16_t result = 99;
        const bool special_f9 = std::string(c.name) == "special key wins over its flag";
        tm.run([&] {
            tv_special_keys[3] = key::ctrl_c;
            if (special_f9) tv_special_keys[0] = key::f9;
            tv_form_active = c.in_form ? 1 : 0;
            result = tv_enter_long(&value, 4, 10, 5, c.exits, 0);
            tv_form_active = 0;
        });
        EXPECT_FALSE(script.ran_out());
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(value, c.stored);
        EXPECT_EQ(attrs_at(tm.screen(), 4, 10, 5), std::vector<uint8_t>(5, done_attr));
    }
}

TEST(TavoFields, F1WithAHelpScreenAndNoHelpFileGoesOnEditing) {
    tavo_test::ScratchDrive drive; // an empty directory: no tavo.hlp
    TavoMachine tm;
    tv_exit_keys k = no_exits();
    k.f1 = 1;
    KeyScript script(tm, {key::f1, key::ch('7'), key::enter});
    int32_t value = 0;
    int16_t result = 99;
    tm.run([&] { result = tv_enter_long(&value, 4, 10, 5, k, 12); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(value, 7);
}

TEST(TavoFields, F1ShowsTheFieldsHelpScreenAndEditingGoesOn) {
    tavo_test::ScratchDrive drive;
    drive.write_lines("tavo.hlp", {">12", "Amount help", "<"});
    TavoMachine tm;
    tv_exit_keys k = no_exits();
    k.f1 = 1; // a help screen takes F1 before the flag
    KeyScript script(tm, {key::f1, key::esc, key::ch('7'), key::enter});
    int32_t value = 0;
    int16_t result = 99;
    tm.run([&] { result = tv_enter_long(&value, 20, 10, 5, k, 12); });
    EXPECT_EQ(chars_at(script.at(1).screen, 4, 19, 11), "Amount help");
    EXPECT_EQ(chars_at(script.at(2).screen, 4, 19, 11), std::string(11, ' ')); // closed again
    EXPECT_EQ(result, 0);
    EXPECT_EQ(value, 7);
}

// ----- toggle field

constexpr std::array<const char*, 4> periods = {"ANNUALLY ", "QUARTERLY", "MONTHLY  ", "DAILY    "};

TEST(TavoToggleField, WrapsBothWays) {
    tv_exit_keys up_down = no_exits();
    up_down.up = 1;
    up_down.down = 1;
    struct Case {
        const char* name;
        int16_t start;
        std::vector<uint16_t> keys;
        tv_exit_keys exits;
        int16_t result;
        int16_t current;
    };
    const Case cases[] = {
        {"Right from the last wraps to the first", 3, {key::right, key::enter}, no_exits(), 0, 0},
        {"Left from the first wraps to the last", 0, {key::left, key::enter}, no_exits(), 0, 3},
        {"Space and Tab step on", 1, {key::space, key::tab, key::enter}, no_exits(), 0, 3},
        {"Up and Down without flags step",
         2,
         {key::up, key::up, key::down, key::enter},
         no_exits(),
         0,
         1},
        {"Up of the set leaves", 2, {key::up}, up_down, -1, 2},
        {"Down of the set leaves", 2, {key::right, key::down}, up_down, -2, 3},
        {"ESC keeps the option shown", 1, {key::right, key::esc}, no_exits(), TV_ESC, 2},
        {"out-of-range current starts at 0", 9, {key::enter}, no_exits(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TavoMachine tm;
        tm.fill_pattern();
        KeyScript script(tm, c.keys);
        tv_toggle_def toggle{8, 40, 12, 4, c.start};
        int16_t result = 99;
        tm.run([&] { result = tv_enter_toggle(&toggle, periods.data(), c.exits, 0); });
        EXPECT_FALSE(script.ran_out());
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(toggle.current, c.current);
        const Screen s = tm.screen();
        EXPECT_EQ(chars_at(s, 8, 40, 12),
                  std::string(periods[static_cast<std::size_t>(c.current)]) + "   ");
        EXPECT_EQ(attrs_at(s, 8, 40, 12), std::vector<uint8_t>(12, done_attr));
        EXPECT_EQ(tm.cell(8, 52), tavo_test::pattern_cell(8, 52));
    }
}

TEST(TavoToggleField, ShowsTheNextOptionInTheFieldAttribute) {
    TavoMachine tm;
    KeyScript script(tm, {key::right, key::enter});
    tv_toggle_def toggle{8, 40, 12, 4, 3};
    tm.run([&] { tv_enter_toggle(&toggle, periods.data(), no_exits(), 0); });
    EXPECT_EQ(chars_at(script.at(0).screen, 8, 40, 12), "DAILY       ");
    EXPECT_EQ(chars_at(script.at(1).screen, 8, 40, 12), "ANNUALLY    ");
    EXPECT_EQ(attrs_at(script.at(1).screen, 8, 40, 12), std::vector<uint8_t>(12, field_attr));
    EXPECT_EQ(script.at(1).cursor, std::make_pair(8, 40));
}

// ----- the form

// Five fields: a long, a date, a double, a toggle and a string, on rows 2 to 6.
struct FiveFields {
    int32_t amount = 100;
    std::array<char, 11> date{};
    double rate = 7.5;
    std::array<char, 11> name{};
    std::array<tv_field_def, 5> fields{};

    FiveFields() {
        std::strcpy(date.data(), "  /  /    ");
        std::memcpy(name.data(), "          ", 10);
        fields[0] = {TV_FIELD_LONG, 2, 10, 0, 0, nullptr, &amount, 0, 0, 6, 0, nullptr, nullptr, 0};
        fields[1] = {TV_FIELD_DATE, 3,       10, 0, 0, nullptr, nullptr, 0, 0, 0, 0,
                     date.data(),   nullptr, 0};
        fields[2] = {TV_FIELD_DOUBLE, 4, 10, 0, 0, &rate, nullptr, 3, 2, 0, 0, nullptr, nullptr, 0};
        fields[3] = {TV_FIELD_TOGGLE, 5, 10, 0, 0, nullptr, nullptr, 0, 0, 9, 4, nullptr,
                     periods.data(),  1};
        fields[4] = {TV_FIELD_STRING, 6,       10, 0, 0, nullptr, nullptr, 0, 0, 10, 0,
                     name.data(),     nullptr, 0};
    }
};

// The form's field under the cursor at a moment, by its row.
int field_at(const KeyScript::Moment& m) {
    return m.cursor.first - 2;
}

TEST(TavoForm, MovesWrapAtBothEndsAndEscReturns) {
    struct Case {
        const char* name;
        int16_t start;
        std::vector<uint16_t> keys;
        std::vector<int> visited; // the field under the cursor at each key
        int16_t current;
    };
    const Case cases[] = {
        {"ENTER on the last goes to the first, Shift+Tab back",
         4,
         {key::enter, key::shift_tab, key::esc},
         {4, 0, 4},
         4},
        {"Tab and Down forward, Up back",
         3,
         {key::tab, key::tab, key::down, key::up, key::esc},
         {3, 4, 0, 1, 0},
         0},
        // Up inside a field leaves it even without the flag in the caller's set.
        {"Up from the first wraps to the last", 0, {key::up, key::esc}, {0, 4}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TavoMachine tm;
        KeyScript script(tm, c.keys);
        FiveFields form;
        int16_t current = c.start;
        int16_t result = 99;
        tm.run([&] { result = tv_form(form.fields.data(), 5, &current, no_exits()); });
        EXPECT_FALSE(script.ran_out());
        EXPECT_EQ(result, TV_ESC);
        EXPECT_EQ(current, c.current);
        std::vector<int> visited;
        for (std::size_t i = 0; i < script.typed(); ++i)
            visited.push_back(field_at(script.at(i)));
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(tv_form_active, 0);
    }
}

TEST(TavoForm, F9StoresTheFieldBeingTypedAndEndsTheForm) {
    TavoMachine tm;
    // Into the long field, on to the date, then F9 in the middle of typing it.
    KeyScript script(
        tm, keys_of({{key::space}, key::chars("250"), {key::enter}, key::chars("12"), {key::f9}}));
    FiveFields form;
    int16_t current = 0;
    int16_t result = 99;
    tm.run([&] { result = tv_form(form.fields.data(), 5, &current, with_f9()); });
    EXPECT_FALSE(script.ran_out());
    EXPECT_EQ(result, 9);
    EXPECT_EQ(current, 1); // left on the field that ended the form
    EXPECT_EQ(form.amount, 250);
    EXPECT_STREQ(form.date.data(), "12/  /    ");
    EXPECT_EQ(chars_at(tm.screen(), 3, 10, 10), "12/  /    ");
    EXPECT_EQ(attrs_at(tm.screen(), 3, 10, 10), std::vector<uint8_t>(10, done_attr));
}

TEST(TavoForm, ToggleAndStringFieldsKeepTheirValues) {
    TavoMachine tm;
    KeyScript script(tm, keys_of({{key::right, key::tab}, key::chars("Smith"), {key::esc}}));
    FiveFields form;
    int16_t current = 3;
    tm.run([&] { tv_form(form.fields.data(), 5, &current, no_exits()); });
    EXPECT_EQ(form.fields[3].current, 2); // copied back from the toggle
    EXPECT_EQ(std::string(form.name.data(), 10), "Smith     ");
    EXPECT_EQ(current, 4);
}

TEST(TavoForm, SpecialKeysAndSetKeysEndTheForm) {
    tv_exit_keys pgdn = no_exits();
    pgdn.pgdn = 1;
    struct Case {
        std::vector<uint16_t> keys;
        tv_exit_keys exits;
        int16_t result;
    };
    const Case cases[] = {
        {{key::tab, key::ctrl_c}, no_exits(), -11},
        {{key::tab, key::tab, key::pgdn}, pgdn, -4},
        {{key::tab, key::pgdn, key::esc}, no_exits(), TV_ESC}, // PgDn without its flag
    };
    for (const Case& c : cases) {
        TavoMachine tm;
        KeyScript script(tm, c.keys);
        FiveFields form;
        int16_t current = 0;
        int16_t result = 99;
        tm.run([&] {
            tv_special_keys[0] = key::ctrl_c;
            result = tv_form(form.fields.data(), 5, &current, c.exits);
        });
        EXPECT_EQ(result, c.result);
    }
}

TEST(TavoForm, FieldsThatCannotRunArePassedOverAndNeverHang) {
    TavoMachine tm;
    KeyScript script(tm, {key::enter, key::esc});
    FiveFields form;
    form.fields[1].col = 75; // a date field that does not fit
    form.fields[2].type = 9; // an unknown type
    int16_t current = 0;
    int16_t result = 99;
    tm.run([&] { result = tv_form(form.fields.data(), 5, &current, no_exits()); });
    EXPECT_EQ(result, TV_ESC);
    EXPECT_EQ(field_at(script.at(1)), 3); // ENTER on field 0 lands on the toggle

    TavoMachine empty;
    KeyScript none(empty, {});
    std::array<tv_field_def, 2> broken{};
    broken[0].type = 9;
    broken[1].type = 10;
    std::vector<int16_t> results;
    empty.run([&] {
        int16_t at = 0;
        results.push_back(tv_form(broken.data(), 2, &at, no_exits()));
        results.push_back(tv_form(broken.data(), 0, &at, no_exits()));
        at = 2;
        results.push_back(tv_form(broken.data(), 2, &at, no_exits()));
    });
    EXPECT_EQ(results, std::vector<int16_t>(3, 0));
    EXPECT_FALSE(none.ran_out());
}

TEST(TavoFields, TemplateAndFill) {
    std::array<char, 24> buf{};
    EXPECT_EQ(tv_double_template(buf.data(), 3, 2), 1);
    EXPECT_STREQ(buf.data(), "   .  ");
    EXPECT_EQ(tv_double_template(buf.data(), 0, 0), 1);
    EXPECT_STREQ(buf.data(), ".");
    EXPECT_EQ(tv_double_template(buf.data(), 13, 2), 0);
    EXPECT_EQ(tv_double_template(buf.data(), 2, 7), 0);
    EXPECT_STREQ(buf.data(), ".");
    char* end = tv_fill_string(buf.data(), 'x', 5);
    EXPECT_EQ(end, buf.data() + 5);
    EXPECT_EQ(*end, '\0');
    EXPECT_STREQ(buf.data(), "xxxxx");
    EXPECT_EQ(tv_fill_string(buf.data(), '-', 0), buf.data());
    EXPECT_STREQ(buf.data(), "");
}

TEST(TavoFields, SettingsStartAtTheirInitialValues) {
    TavoMachine tm;
    tm.run([] {
        EXPECT_EQ(tv_field_attr, 0x0C);
        EXPECT_EQ(tv_field_done_attr, 0x1F);
        tv_field_attr = 0x4E;
    });
    tm.run([] { EXPECT_EQ(tv_field_attr, 0x0C); });
}

} // namespace
