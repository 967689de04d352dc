// Number formatting, rounding, word wrap, digits, dates, file names, the message and the fatal
// exit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "entry_support.h"
#include "popup_support.h"
#include "tavo/tavo.h"

using tavo_test::chars_at;
using tavo_test::KeyScript;
using tavo_test::ScratchDrive;
using tavo_test::Screen;
using tavo_test::TavoMachine;
namespace key = tavo_test::key;

namespace {

// An output buffer with canary bytes on both sides, to catch writes outside the field.
struct Guarded {
    std::array<char, 64> bytes{};
    Guarded() { bytes.fill('#'); }
    char* out() { return bytes.data() + 16; }
    bool canaries_intact(std::size_t field_len) const {
        for (std::size_t i = 0; i < 16; ++i)
            if (bytes[i] != '#') return false;
        for (std::size_t i = 16 + field_len + 1; i < bytes.size(); ++i)
            if (bytes[i] != '#') return false;
        return true;
    }
};

TEST(TavoFormat, LongValuesWithCommasMinusAndDollar) {
    struct Case {
        int32_t value;
        int16_t width;
        int16_t dollar;
        const char* expected;
    };
    const Case cases[] = {
        {1234567, 10, 1, "$1,234,567"},
        {1234567, 8, 0, "********"},
        {1234567, 9, 1, "1,234,567"}, // no blank left for the dollar sign
        {-123456, 10, 0, "  -123,456"},
        {-123456, 8, 0, "-123,456"}, // the minus takes the place of the comma at the edge
        {-123456, 7, 0, "*******"},
        {-12, 5, 1, "$ -12"},
        {0, 3, 0, "  0"},
        {999, 3, 0, "999"},
        {1000, 6, 1, "$1,000"},
        {-1000, 6, 0, "-1,000"},
        {-2147483647 - 1, 14, 0, "-2,147,483,648"},
        {-2147483647 - 1, 13, 1, "*************"},
        {5, 0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.width);
        Guarded g;
        EXPECT_EQ(tv_format_long(c.value, g.out(), c.width, c.dollar), 1);
        EXPECT_STREQ(g.out(), c.expected);
        EXPECT_TRUE(g.canaries_intact(std::strlen(c.expected)));
    }
}

TEST(TavoFormat, DoubleValuesRoundTheCallersVariable) {
    struct Case {
        double value;
        int16_t digits;
        int16_t decimals;
        int16_t dollar;
        const char* expected;
        double rounded;
    };
    const Case cases[] = {
        {1234.567, 7, 2, 0, "     1,234.57", 1234.57},
        {12345.6, 4, 2, 0, "*********", 12345.6},
        {9999.994, 4, 2, 1, "$9,999.99", 9999.99},
        {-1234.5, 4, 2, 0, "-1,234.50", -1234.5},
        {0.05, 3, 2, 1, "$  0.05", 0.05},
        {-0.004, 3, 2, 0, "  -0.00", -0.0}, // the sign stays with a value rounded to zero
        {42.0, 2, 0, 0, "****", 42.0},      // as many digits as positions: asterisks below four
        {12345678.0, 7, 0, 0, "12,345,678.", 12345678.0},
        // Would need a position before the field for its sign.
        {-12345678.0, 7, 0, 0, "***********", -12345678.0},
        {1234567890.0, 9, 1, 0, "**************", 1234567890.0},
        {1e15, 12, 2, 0, "*******************", 1e15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " digits " << c.digits);
        Guarded g;
        double v = c.value;
        EXPECT_EQ(tv_format_double(&v, g.out(), c.digits, c.decimals, c.dollar), 1);
        EXPECT_STREQ(g.out(), c.expected);
        EXPECT_TRUE(g.canaries_intact(std::strlen(c.expected)));
        EXPECT_EQ(v, c.rounded);
        EXPECT_EQ(std::signbit(v), std::signbit(c.rounded));
    }
    Guarded g;
    double v = 1.5;
    EXPECT_EQ(tv_format_double(&v, g.out(), 13, 2, 0), 0);
    EXPECT_EQ(tv_format_double(&v, g.out(), 2, 7, 0), 0);
    EXPECT_EQ(tv_format_double(&v, g.out(), -1, 2, 0), 0);
    EXPECT_TRUE(g.canaries_intact(0));
}

TEST(TavoFormat, RoundDoubleAndTheFixedPointDigits) {
    struct Case {
        double value;
        int16_t decimals;
        double rounded;
    };
    const Case cases[] = {
        {12345.678, 2, 12345.68},
        {1234.567, 2, 1234.57},
        {-2.345678, 4, -2.3457},
        {1.005, 2, 1.0},  // 1.005 is a little below 1.005 in binary
        {0.125, 2, 0.12}, // an exact tie goes to the even digit
        {7.5, 0, 8.0},
        {-0.001, 2, -0.0}, // the sign is restored on the zero
        {-0.0, 2, -0.0},
        {3.0, 6, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.decimals);
        double v = c.value;
        EXPECT_EQ(tv_round_double(&v, c.decimals), 1);
        EXPECT_EQ(v, c.rounded);
        EXPECT_EQ(std::signbit(v), std::signbit(c.rounded));
    }
    double v = 1.23456;
    EXPECT_EQ(tv_round_double(&v, 7), 0);
    EXPECT_EQ(tv_round_double(&v, -1), 0);
    EXPECT_EQ(v, 1.23456);

    struct DigitsCase {
        double value;
        int16_t ndigit;
        const char* digits;
        int16_t decpt;
        int16_t sign;
    };
    const DigitsCase digit_cases[] = {
        {1234.567, 2, "123457", 4, 0}, {-0.05, 2, "5", -1, 1}, {0.004, 2, "", -2, 0},
        {8.0, 2, "800", 1, 0},         {0.0, 2, "000", 1, 0},  {99.996, 2, "10000", 3, 0},
        {0.5, 0, "0", 1, 0}, // rounds to the even 0; no point, so the 0 stays
        {-0.0, 2, "000", 1, 1},        {-0.001, 2, "", -2, 1}, // the sign bit, as fcvt reports it
    };
    for (const DigitsCase& c : digit_cases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.ndigit);
        std::array<char, TV_FIXED_DIGITS_SIZE> digits{};
        int16_t decpt = 99;
        int16_t sign = 99;
        EXPECT_EQ(tv_fixed_digits(c.value, c.ndigit, digits.data(), digits.size(), &decpt, &sign),
                  1);
        EXPECT_STREQ(digits.data(), c.digits);
        EXPECT_EQ(decpt, c.decpt);
        EXPECT_EQ(sign, c.sign);
    }
}

TEST(TavoFormat, WordWrapOfTheTwentyWideExample) {
    TavoMachine tm;
    tm.fill_pattern();
    int16_t rows = 0;
    tm.run([&] {
        rows = tv_word_wrap("This is an example of how the word wrap function will display a "
                            "string in a window only 20 characters wide.",
                            20, 1, 55, 0x1E);
    });
    EXPECT_EQ(rows, 6);
    const char* lines[] = {"This is an example  ", "of how the word wrap", "function will       ",
                           "display a string in ", "a window only 20    ", "characters wide.    "};
    const Screen s = tm.screen();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(chars_at(s, 1 + i, 55, 20), lines[i]) << "row " << 1 + i;
        for (const uint8_t a : tavo_test::attrs_at(s, 1 + i, 55, 20))
            EXPECT_EQ(a, 0x1E);
    }
    // Nothing outside the window changes.
    EXPECT_EQ(tm.cell(1, 54), tavo_test::pattern_cell(1, 54));
    EXPECT_EQ(tm.cell(1, 75), tavo_test::pattern_cell(1, 75));
    EXPECT_EQ(tm.cell(7, 55), tavo_test::pattern_cell(7, 55));
    EXPECT_EQ(tm.cursor_pos(), std::make_pair(1, 55));
}

TEST(TavoFormat, WordWrapCollapsesBlanksAndRefusesBadWindows) {
    TavoMachine tm;
    tm.fill_pattern();
    const Screen start = tm.screen();
    std::vector<int16_t> refused;
    tm.run([&] {
        refused.push_back(tv_word_wrap("text", 1, 0, 0, 7));
        refused.push_back(tv_word_wrap("text", 81, 0, 0, 7));
        refused.push_back(tv_word_wrap("text", 20, 0, 59, 7)); // 79 > 78
        refused.push_back(tv_word_wrap("text", 20, 25, 0, 7));
        refused.push_back(tv_word_wrap("text", 20, -1, 0, 7));
    });
    EXPECT_EQ(refused, std::vector<int16_t>(5, 0));
    EXPECT_EQ(tm.screen(), start);

    int16_t rows = 0;
    int16_t off_bottom = -1;
    tm.run([&] {
        rows = tv_word_wrap("one     two   three", 10, 3, 0, 7);
        off_bottom = tv_word_wrap("aaaa bbbb cccc", 5, 23, 0, 7); // a third row would be 25
    });
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(tm.row_text(3).substr(0, 10), "one two   ");
    EXPECT_EQ(tm.row_text(4).substr(0, 10), "three     ");
    EXPECT_EQ(off_bottom, 0);

    // A piece wider than the window starts a new line, the text's first piece too.
    tm.fill_pattern();
    int16_t wide = 0;
    tm.run([&] { wide = tv_word_wrap("abcdefghijkl xy", 10, 3, 0, 7); });
    EXPECT_EQ(wide, 3);
    EXPECT_EQ(tm.cell(3, 0), tavo_test::pattern_cell(3, 0)) << "the first row is left as it was";
    EXPECT_EQ(tm.row_text(4).substr(0, 12), "abcdefghijkl");
    EXPECT_EQ(tm.row_text(5).substr(0, 10), "xy        ");
}

TEST(TavoFormat, ShowDigitsRightAlignsTheDigitsWithZeros) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {{"1 2", "012"}, {"a9b", "009"}, {"123", "123"}, {"   ", "000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TavoMachine tm;
        std::array<char, 8> s{};
        std::strcpy(s.data(), c.text);
        int16_t result = 0;
        tm.run([&] { result = tv_show_digits(s.data(), 3, 2, 4, 0x07); });
        EXPECT_EQ(result, 1);
        EXPECT_STREQ(s.data(), c.shown);
        EXPECT_EQ(tm.row_text(2).substr(4, 3), c.shown);
    }
}

TEST(TavoFormat, DateImagesToNumbersAndBack) {
    struct Case {
        const char* image;
        int16_t result;
        const char* normalised;
        int32_t date;
    };
    const Case cases[] = {
        {"2 /29/1900", 1, "02/29/1900", 19000229}, // every fourth year is a leap year
        {"02/30/1992", 0, "02/30/1992", 0},        {"02/29/1991", 0, "02/29/1991", 0},
        {"02/28/1991", 1, "02/28/1991", 19910228}, {"11/30/89  ", 1, "11/30/1989", 19891130},
        {"4 /31/1990", 0, "04/31/1990", 0},        {"12/31/2099", 1, "12/31/2099", 20991231},
        {"01/01/2100", 0, "01/01/2100", 0},        {" 1/ 5/1990", 1, "01/05/1990", 19900105},
        {"13/01/1990", 0, "13/01/1990", 0},        {"  /  /    ", 0, "00/00/1900", 0},
        {"1/1/1990", 100, "1/1/1990", 0},          {"01/01/19900", 100, "01/01/19900", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        std::array<char, 16> image{};
        std::strcpy(image.data(), c.image);
        int32_t date = 0;
        EXPECT_EQ(tv_date_to_long(image.data(), &date), c.result);
        EXPECT_STREQ(image.data(), c.normalised);
        EXPECT_EQ(date, c.date);
    }
    std::array<char, 11> out{};
    EXPECT_EQ(tv_long_to_date(19891130, out.data()), out.data());
    EXPECT_STREQ(out.data(), "11/30/1989");
    EXPECT_STREQ(tv_long_to_date(20000101, out.data()), "01/01/2000");
    EXPECT_STREQ(tv_long_to_date(0, out.data()), "  /  /0   ");
}

TEST(TavoFormat, TodayAsksDos) {
    TavoMachine tm;
    int32_t stored = 0;
    int32_t today = 0;
    tm.run([&] {
        crt::Regs r;
        r.ah() = 0x2B; // set the date: 29 February 1996
        r.cx = 1996;
        r.dh() = 2;
        r.dl() = 29;
        crt::intdos(r);
        ASSERT_EQ(r.al(), 0);
        today = tv_today(&stored);
    });
    EXPECT_EQ(today, 19960229);
    EXPECT_EQ(stored, 19960229);
}

TEST(TavoFormat, FileNamesCheckedAndCleaned) {
    struct Case {
        const char* name;
        int16_t result;
        const char* after;
    };
    const Case cases[] = {
        {"demo .txt", 1, "DEMO.TXT"},
        {"a.b.c", 0, "a.b.c"},
        {"name.text", 0, "name.text"},
        {"file?.txt", 0, "file?.txt"},
        {"name. tx", 1, "NAME.TX"},
        {"name.t xt", 0, "name.t xt"}, // blanks count after the dot
        {"x$%-@#&.a1", 1, "X$%-@#&.A1"},
        {"longername12", 1, "LONGERNAME12"},
        {"longername123", 0, "longername123"},
        {"", 0, ""},
        {"   ", 1, ""}, // only blanks: not empty before they are dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<char, 16> name{};
        std::strcpy(name.data(), c.name);
        EXPECT_EQ(tv_valid_filename(name.data()), c.result);
        EXPECT_STREQ(name.data(), c.after);
    }
}

TEST(TavoFormat, FileExistsThroughDos) {
    ScratchDrive drive;
    drive.write_lines("data.txt", {"x"});
    TavoMachine tm;
    std::vector<int16_t> found;
    const std::string long_dir(60, 'D');
    tm.run([&] {
        found.push_back(tv_file_exists("", "DATA.TXT"));
        found.push_back(tv_file_exists("C:\\", "data.txt"));
        found.push_back(tv_file_exists("", "NONE.TXT"));
        found.push_back(tv_file_exists("NODIR\\", "DATA.TXT"));
        found.push_back(tv_file_exists(long_dir.c_str(), "DATA.TXT")); // 68 characters
    });
    EXPECT_EQ(found, (std::vector<int16_t>{1, 1, 0, 0, 0}));
}

TEST(TavoFormat, MessageRefusesTooLongTextsBeforeDrawing) {
    TavoMachine tm;
    tm.fill_pattern();
    const Screen start = tm.screen();
    std::vector<int16_t> results;
    const std::string sixty(60, 'm');
    const std::string fifty_one(51, 'm');
    tm.run([&] {
        results.push_back(tv_message(sixty.c_str(), 10, 0, 0, 0x70, 1)); // 79 > 70
        results.push_back(tv_message("Saved", 21, 0, 0, 0x70, 1));       // boxed below row 20
        results.push_back(tv_message("Saved", 25, 0, 0, 0x70, 0));
        results.push_back(tv_message(fifty_one.c_str(), 3, 9, 0, 0x70, 0)); // 9 + 70 > 78
    });
    EXPECT_EQ(results, std::vector<int16_t>(4, 0));
    EXPECT_EQ(tm.screen(), start);
    EXPECT_EQ(tavo_test::bells_in(tm.output()), 0U);
}

TEST(TavoFormat, BoxedMessageBeepsWaitsAndRestores) {
    TavoMachine tm;
    tm.fill_pattern();
    const Screen start = tm.screen();
    KeyScript keys(tm, {key::ch('x')});
    int16_t result = 0;
    tm.run([&] { result = tv_message("File saved", 10, 0, 0x07, 0x4F, 1); });
    EXPECT_EQ(result, 1);
    ASSERT_EQ(keys.typed(), 1U);
    EXPECT_FALSE(keys.ran_out());
    const auto& shown = keys.at(0);
    EXPECT_EQ(shown.bells, 1U);
    EXPECT_EQ(chars_at(shown.screen, 12, 8, 29), "File saved.  Press any key...");
    EXPECT_EQ(tavo_test::cell_of(shown.screen, 10, 5), (tavo_test::Cell{0xC9, 0x4F}));
    EXPECT_EQ(tavo_test::cell_of(shown.screen, 14, 76), (tavo_test::Cell{0xBC, 0x4F}));
    EXPECT_EQ(tavo_test::cell_of(shown.screen, 11, 40), (tavo_test::Cell{' ', 0x4F}));
    // The rest of the screen takes the screen attribute, characters kept.
    EXPECT_EQ(tavo_test::cell_of(shown.screen, 0, 0).attr, 0x07);
    EXPECT_EQ(tavo_test::cell_of(shown.screen, 0, 0).ch, start[0]);
    EXPECT_EQ(shown.cursor, std::make_pair(12, 8));
    EXPECT_EQ(tm.screen(), start);
}

TEST(TavoFormat, UnboxedMessageAtItsPlace) {
    TavoMachine tm;
    tm.fill_pattern();
    const Screen start = tm.screen();
    KeyScript keys(tm, {key::enter});
    int16_t result = 0;
    tm.run([&] { result = tv_message("Done", 24, 2, 0x07, 0x70, 0); });
    EXPECT_EQ(result, 1);
    ASSERT_EQ(keys.typed(), 1U);
    EXPECT_EQ(chars_at(keys.at(0).screen, 24, 2, 23), "Done.  Press any key...");
    EXPECT_EQ(tavo_test::cell_of(keys.at(0).screen, 0, 0), tavo_test::cell_of(start, 0, 0));
    EXPECT_EQ(tm.screen(), start);
}

TEST(TavoFormat, UnboxedMessageOffTheScreenStillBeepsAndWaits) {
    // Unboxed, only column + length is checked: a column off the screen draws nothing.
    TavoMachine tm;
    tm.fill_pattern();
    const Screen start = tm.screen();
    KeyScript keys(tm, {key::enter});
    int16_t result = 0;
    tm.run([&] { result = tv_message("Done", 5, -3, 0x07, 0x70, 0); });
    EXPECT_EQ(result, 1);
    ASSERT_EQ(keys.typed(), 1U);
    EXPECT_EQ(keys.at(0).bells, 1U);
    EXPECT_EQ(keys.at(0).screen, start);
    EXPECT_EQ(tm.screen(), start);
}

TEST(TavoFormat, FatalBlanksPrintsAndEndsWithStatusOne) {
    TavoMachine tm;
    tm.fill_pattern();
    bool returned = false;
    const int code = tm.run([&] {
        tv_fatal("disk full", 0x17);
        returned = true;
    });
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(returned);
    EXPECT_EQ(tm.output(), "Severe Error:  disk full\r\n\a");
    // The screen is blank in the attribute below what DOS printed on row 0.
    EXPECT_EQ(tm.cell(5, 40), (tavo_test::Cell{' ', 0x17}));
    EXPECT_EQ(tm.row_text(0).substr(0, 24), "Severe Error:  disk full");
}

} // namespace
