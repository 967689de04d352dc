// Video output and timing on the machine's text screen: cell stores, the mode check, strings,
// the BIOS cursor, scrolling and the delay loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tavo/tavo.h"
#include "tavo_harness.h"

using tavo_test::Cell;
using tavo_test::pattern_cell;
using tavo_test::TavoMachine;

namespace {

const char bad_mode_message[] = "\a\r\nVideo must be in 80 column text mode.\r\n";

struct ModeCase {
    int mode;
    uint16_t segment;
};

class FirstOutput : public testing::TestWithParam<ModeCase> {};

TEST_P(FirstOutput, FindsTheScreenOfTheModeAndDraws) {
    const ModeCase c = GetParam();
    TavoMachine tm(c.mode);
    tm.fill_pattern();
    int16_t result = -1;
    crt::FarPtr video{0xFFFF, 0xFFFF};
    bool null_before = false;
    EXPECT_EQ(tm.run([&] {
        null_before = crt::is_null(tv_video);
        result = tv_put_char(0, 0, 'X', 0x1E);
        video = tv_video;
    }),
              0);
    EXPECT_TRUE(null_before);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(video.segment, c.segment);
    EXPECT_EQ(video.offset, 0);
    EXPECT_EQ(tm.cell(0, 0), (Cell{'X', 0x1E}));
    const uint16_t other = c.segment == 0xB000 ? 0xB800 : 0xB000;
    EXPECT_NE(tm.machine().mem.read8(crt::FarPtr{other, 0}), 'X');
}

INSTANTIATE_TEST_SUITE_P(Modes, FirstOutput,
                         testing::Values(ModeCase{2, 0xB800}, ModeCase{3, 0xB800},
                                         ModeCase{7, 0xB000}));

TEST(TavoVideo, ModeIsTheBiosModeAndOnlyTextModesAreAccepted) {
    for (const int mode : {0x10, 0x12}) {
        SCOPED_TRACE(mode);
        TavoMachine tm(mode);
        int16_t seen = -1;
        bool drew = false;
        EXPECT_EQ(tm.run([&] {
            seen = tv_video_mode();
            tv_put_char(0, 0, 'X', 7);
            drew = true;
        }),
                  1);
        EXPECT_EQ(seen, mode);
        EXPECT_FALSE(drew);
        EXPECT_EQ(tm.output(), bad_mode_message);
    }
}

TEST(TavoVideo, CursorShapeAlsoFindsTheScreenFirst) {
    TavoMachine tm(0x12);
    EXPECT_EQ(tm.run([] { tv_cursor(1); }), 1);
    EXPECT_EQ(tm.output(), bad_mode_message);
}

struct CellCase {
    int16_t row, col;
    int16_t result;
    int row_drawn, col_drawn; // where the cell lands when accepted
};

TEST(TavoVideo, PutCharTakesTheLowByteOfRowAndColumnAsSigned) {
    const CellCase cases[] = {
        {0, 0, 1, 0, 0},
        {24, 79, 1, 24, 79},
        {12, 40, 1, 12, 40},
        {25, 0, 0, 0, 0},
        {0, 80, 0, 0, 0},
        {-1, 0, 0, 0, 0},
        {0, -1, 0, 0, 0},
        {0x105, 0x20A, 1, 5, 10},
        {0x1FF, 3, 0, 0, 0},
        {0x0180, 3, 0, 0, 0},
        {3, 0x150, 0, 0, 0},
        {3, 0x14F, 1, 3, 79},
        {-256, -256 + 79, 1, 0, 79},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " col " << c.col);
        TavoMachine tm;
        tm.fill_pattern();
        const tavo_test::Screen before = tm.screen();
        int16_t result = -1;
        tm.run([&] { result = tv_put_char(c.row, c.col, 0x1B1, 0x34F); });
        EXPECT_EQ(result, c.result);
        tavo_test::Screen expected = before;
        if (c.result == 1) {
            const std::size_t at = static_cast<std::size_t>(c.row_drawn * 160 + c.col_drawn * 2);
            expected[at] = 0xB1;
            expected[at + 1] = 0x4F;
        }
        EXPECT_EQ(tm.screen(), expected);
    }
}

TEST(TavoVideo, StringsRunPastColumn79ToTheNextRow) {
    TavoMachine tm;
    tm.fill_pattern();
    int16_t result = 0;
    tm.run([&] { result = tv_put_string(3, 75, "0123456789", 0x1F); });
    EXPECT_EQ(result, 1);
    for (int i = 0; i < 10; ++i) {
        const int row = i < 5 ? 3 : 4;
        const int col = i < 5 ? 75 + i : i - 5;
        EXPECT_EQ(tm.cell(row, col), (Cell{static_cast<uint8_t>('0' + i), 0x1F})) << i;
    }
    EXPECT_EQ(tm.cell(3, 74), pattern_cell(3, 74));
    EXPECT_EQ(tm.cell(4, 5), pattern_cell(4, 5));
}

TEST(TavoVideo, StringsStopAtTheLastCellOfTheScreen) {
    TavoMachine tm;
    tm.fill_pattern();
    // Canaries just past the screen in video memory.
    tm.machine().mem.write16(crt::FarPtr{0xB800, 4000}, 0x5A5A);
    int16_t result = 0;
    tm.run([&] { result = tv_put_string(24, 78, "abcd", 0x07); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(tm.cell(24, 78), (Cell{'a', 7}));
    EXPECT_EQ(tm.cell(24, 79), (Cell{'b', 7}));
    EXPECT_EQ(tm.machine().mem.read16(crt::FarPtr{0xB800, 4000}), 0x5A5A);
}

TEST(TavoVideo, EmptyStringsAndRejectedStartsLeaveTheScreen) {
    TavoMachine tm;
    tm.fill_pattern();
    const tavo_test::Screen before = tm.screen();
    std::array<int16_t, 5> results{};
    tm.run([&] {
        results[0] = tv_put_string(10, 10, "", 0x07);
        results[1] = tv_put_string(25, 0, "x", 0x07);
        results[2] = tv_put_string(0, 80, "x", 0x07);
        results[3] = tv_put_string(-1, 5, "x", 0x07);
        results[4] = tv_put_string_far(0, -3, crt::FarPtr{0xB800, 0}, 0x07);
    });
    EXPECT_EQ(results, (std::array<int16_t, 5>{1, 0, 0, 0, 0}));
    EXPECT_EQ(tm.screen(), before);
}

TEST(TavoVideo, FarStringsAreReadFromMachineMemoryWithTheOffsetWrapping) {
    TavoMachine tm;
    std::array<int16_t, 2> results{};
    tm.run([&] {
        // A block of more than 64 KiB, so both ends of its first segment lie inside it.
        const crt::FarPtr block = crt::farmalloc(0x10010);
        ASSERT_FALSE(crt::is_null(block));
        const uint16_t seg = block.segment;
        const char head[] = "far text";
        for (uint16_t i = 0; i < sizeof head; ++i)
            crt::pokeb(seg, i, head[i]);
        results[0] = tv_put_string_far(2, 0, crt::FarPtr{seg, 0}, 0x2E);
        // "ABC" at the top of the segment, "D" and the terminator at its start.
        crt::pokeb(seg, 0xFFFD, 'A');
        crt::pokeb(seg, 0xFFFE, 'B');
        crt::pokeb(seg, 0xFFFF, 'C');
        crt::pokeb(seg, 0, 'D');
        crt::pokeb(seg, 1, 0);
        results[1] = tv_put_string_far(5, 0, crt::FarPtr{seg, 0xFFFD}, 0x07);
    });
    EXPECT_EQ(results, (std::array<int16_t, 2>{1, 1}));
    EXPECT_EQ(tm.row_text(2).substr(0, 9), "far text ");
    EXPECT_EQ(tm.cell(2, 3), (Cell{' ', 0x2E}));
    EXPECT_EQ(tm.row_text(5).substr(0, 5), "ABCD ");
}

TEST(TavoVideo, GotoPlacesTheBiosCursorWithoutValidating) {
    TavoMachine tm;
    std::pair<int, int> first, second;
    tm.run([&] {
        tv_goto(5, 10);
        first = tm.cursor_pos();
        tv_goto(0x117, 0x24F); // low bytes 23, 79
        second = tm.cursor_pos();
    });
    EXPECT_EQ(first, std::make_pair(5, 10));
    EXPECT_EQ(second, std::make_pair(23, 79));
}

struct ShapeCase {
    int mode;
    int16_t shape;
    int16_t result;
    int start, end; // the BIOS's shape afterwards
};

TEST(TavoVideo, CursorShapesOnColourAndMonochromeScreens) {
    const ShapeCase cases[] = {
        {3, 0, 1, 0x20, 7},
        {3, 1, 1, 6, 7},
        {3, 2, 1, 0, 7},
        {2, 2, 1, 0, 7},
        {7, 0, 1, 0x20, 13},
        {7, 1, 1, 12, 13},
        {7, 2, 1, 0, 13},
        // Rejected: the shape the BIOS booted with stays.
        {3, 3, 0, 6, 7},
        {3, -1, 0, 6, 7},
        {7, 3, 0, 12, 13},
        {3, 0x101, 0, 6, 7},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " shape " << c.shape);
        TavoMachine tm(c.mode);
        int16_t result = -1;
        tm.run([&] { result = tv_cursor(c.shape); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(tm.cursor_shape(), std::make_pair(c.start, c.end));
    }
}

struct ScrollCase {
    int16_t top, left, bottom, right, lines;
    int16_t result;
};

TEST(TavoVideo, ScrollRejectsBadWindowsAndLineCounts) {
    const ScrollCase cases[] = {
        {0, 10, 24, 10, 1, 0},    // one column wide
        {0, 11, 24, 10, 1, 0},    // left right of right
        {0, 0, 24, 79, 24, 0},    // more than 23 lines
        {0, 0, 24, 79, 0x118, 0}, // low byte 24
        {25, 0, 24, 79, 1, 0},    {0, 0, 25, 79, 1, 0},     {-1, 0, 24, 79, 1, 0},
        {0, 80, 24, 79, 1, 0},    {0, 0, 24, 80, 1, 0},     {0, -1, 24, 79, 1, 0},
        {0, 0, 24, 79, 23, 1},    {0, 0, 24, 79, 0x117, 1}, // low byte 23
        {20, 0, 10, 79, 1, 1}, // the top row is not compared with the bottom row
    };
    for (const bool up : {true, false}) {
        for (const ScrollCase& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (up ? "up " : "down ") << c.top << "," << c.left << " " << c.bottom
                         << "," << c.right << " x" << c.lines);
            TavoMachine tm;
            tm.fill_pattern();
            const tavo_test::Screen before = tm.screen();
            int16_t result = -1;
            tm.run([&] {
                result = up ? tv_scroll_up(c.top, c.left, c.bottom, c.right, c.lines, 0x70)
                            : tv_scroll_down(c.top, c.left, c.bottom, c.right, c.lines, 0x70);
            });
            EXPECT_EQ(result, c.result);
            if (c.result == 0) {
                EXPECT_EQ(tm.screen(), before);
            }
        }
    }
}

TEST(TavoVideo, ScrollOf23LinesMovesTheWindowsRows) {
    for (const bool up : {true, false}) {
        SCOPED_TRACE(up ? "up" : "down");
        TavoMachine tm;
        tm.fill_pattern();
        int16_t result = 0;
        tm.run([&] {
            result = up ? tv_scroll_up(0, 10, 24, 69, 23, 0x70)
                        : tv_scroll_down(0, 10, 24, 69, 23, 0x70);
        });
        ASSERT_EQ(result, 1);
        for (int row = 0; row < 25; ++row) {
            for (int col = 0; col < 80; ++col) {
                Cell want = pattern_cell(row, col);
                if (col >= 10 && col <= 69) {
                    const int from = up ? row + 23 : row - 23;
                    want = from >= 0 && from <= 24 ? pattern_cell(from, col) : Cell{' ', 0x70};
                }
                ASSERT_EQ(tm.cell(row, col), want) << row << "," << col;
            }
        }
    }
}

TEST(TavoVideo, ScrollOfNoLinesBlanksTheWindow) {
    TavoMachine tm;
    tm.fill_pattern();
    tm.run([] { tv_scroll_down(5, 20, 7, 30, 0, 0x1E); });
    for (int row = 4; row <= 8; ++row) {
        for (int col = 19; col <= 31; ++col) {
            const bool inside = row >= 5 && row <= 7 && col >= 20 && col <= 30;
            const Cell want = inside ? Cell{' ', 0x1E} : pattern_cell(row, col);
            EXPECT_EQ(tm.cell(row, col), want) << row << "," << col;
        }
    }
}

// Machine time of n calls of time(), in PIT input clocks.
double time_calls(int64_t n) {
    return static_cast<double>(n) * static_cast<double>(pc::time_call_us) * 1.193182;
}

TEST(TavoDelay, CalibrationCountsTheTimeCallsOfOneSecond) {
    TavoMachine tm;
    int32_t before = 0;
    int32_t after = 0;
    uint64_t started = 0;
    uint64_t ended = 0;
    tm.run([&] {
        before = tv_delay_count;
        started = tm.machine().now();
        tv_calibrate_delay();
        ended = tm.machine().now();
        after = tv_delay_count;
    });
    EXPECT_EQ(before, 13);
    // The virtual clock starts on a whole second and 2500 calls of time() fill a second: calls
    // 1-2499 see the start second, calls 2500-4999 the one after (2500 calls, the first of them
    // the one that found it), and the 5000th sees the second after that. 2500 / 100 = 25.
    EXPECT_EQ(after, 25);
    EXPECT_NEAR(static_cast<double>(ended - started), time_calls(5000), 1.0);
}

TEST(TavoDelay, CalibrationGivesTheSameCountWhereverInTheSecondItStarts) {
    for (const int lead : {1, 2, 1234, 2498, 2499}) {
        SCOPED_TRACE(lead);
        TavoMachine tm;
        int32_t after = 0;
        tm.run([&] {
            for (int i = 0; i < lead; ++i)
                crt::time();
            tv_calibrate_delay();
            after = tv_delay_count;
        });
        EXPECT_EQ(after, 25);
    }
}

TEST(TavoDelay, DelayMakesHundredthsTimesCountCalls) {
    struct DelayCase {
        int32_t count;
        int16_t hundredths;
        int64_t calls;
    };
    const DelayCase cases[] = {
        {13, 1, 13}, {25, 4, 100}, {24, 3, 72}, {13, 0, 0}, {13, -5, 0}, {1000, 300, 300000},
    };
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.hundredths);
        TavoMachine tm;
        uint64_t started = 0;
        uint64_t ended = 0;
        tm.run([&] {
            tv_delay_count = c.count;
            started = tm.machine().now();
            tv_delay(c.hundredths);
            ended = tm.machine().now();
        });
        EXPECT_NEAR(static_cast<double>(ended - started), time_calls(c.calls), 1.0);
    }
}

} // namespace
