// Boxes, lines and screen areas on the machine's text screen: the frame characters, exploding
// boxes frame by frame, fills and recolouring, the whole-screen buffers and the area slots.
#include <gtest/gtest.h>

#include "tavo/tavo.h"
#include "tavo_harness.h"

using tavo_test::Cell;
using tavo_test::pattern_cell;
using tavo_test::Screen;
using tavo_test::TavoMachine;

namespace {

const char out_of_memory_message[] = "\a\r\nOut of memory.";

struct Rect {
    int top, left, bottom, right;
};

bool inside(const Rect& r, int row, int col) {
    return row >= r.top && row <= r.bottom && col >= r.left && col <= r.right;
}

// The six characters of a box kind: vertical, horizontal, then the corners TL, TR, BL, BR.
struct BoxKind {
    int16_t kind;
    std::array<uint8_t, 6> chars;
};
constexpr BoxKind box_kinds[] = {
    {1, {0xB3, 0xC4, 0xDA, 0xBF, 0xC0, 0xD9}},
    {2, {0xBA, 0xCD, 0xC9, 0xBB, 0xC8, 0xBC}},
    {3, {0xB3, 0xCD, 0xD5, 0xB8, 0xD4, 0xBE}},
    {4, {0xBA, 0xC4, 0xD6, 0xB7, 0xD3, 0xBD}},
};

// What a frame of the box kind at r puts in a cell, or nothing (ch 0) off its border.
Cell frame_cell(const std::array<uint8_t, 6>& k, const Rect& r, int row, int col, uint8_t attr) {
    const bool top = row == r.top, bottom = row == r.bottom;
    const bool left = col == r.left, right = col == r.right;
    if (!inside(r, row, col)) return {};
    // The corners are drawn last, bottom right last of all.
    if (bottom && right) return {k[5], attr};
    if (bottom && left) return {k[4], attr};
    if (top && right) return {k[3], attr};
    if (top && left) return {k[2], attr};
    if (top || bottom) return {k[1], attr};
    if (left || right) return {k[0], attr};
    return {};
}

TEST(TavoBoxes, SingleBoxDrawsTheFrameOnly) {
    TavoMachine tm;
    tm.fill_pattern();
    int16_t result = 0;
    tm.run([&] { result = tv_box(1, 0, 0, 24, 42, 0x1F, 0); });
    ASSERT_EQ(result, 1);
    EXPECT_EQ(tm.cell(0, 0), (Cell{0xDA, 0x1F}));
    EXPECT_EQ(tm.cell(0, 42), (Cell{0xBF, 0x1F}));
    EXPECT_EQ(tm.cell(24, 0), (Cell{0xC0, 0x1F}));
    EXPECT_EQ(tm.cell(24, 42), (Cell{0xD9, 0x1F}));
    for (int col = 1; col <= 41; ++col) {
        EXPECT_EQ(tm.cell(0, col), (Cell{0xC4, 0x1F})) << col;
        EXPECT_EQ(tm.cell(24, col), (Cell{0xC4, 0x1F})) << col;
    }
    for (int row = 1; row <= 23; ++row) {
        EXPECT_EQ(tm.cell(row, 0), (Cell{0xB3, 0x1F})) << row;
        EXPECT_EQ(tm.cell(row, 42), (Cell{0xB3, 0x1F})) << row;
        for (int col = 1; col <= 41; ++col)
            ASSERT_EQ(tm.cell(row, col), pattern_cell(row, col));
        for (int col = 43; col <= 79; ++col)
            ASSERT_EQ(tm.cell(row, col), pattern_cell(row, col));
    }
}

TEST(TavoBoxes, EachKindHasItsCharacters) {
    for (const BoxKind& k : box_kinds) {
        SCOPED_TRACE(k.kind);
        TavoMachine tm;
        tm.fill_pattern();
        const Rect r{3, 10, 6, 15};
        tm.run([&] { tv_box(k.kind, 3, 10, 6, 15, 0x0271, 0); });
        for (int row = 0; row < 25; ++row) {
            for (int col = 0; col < 80; ++col) {
                const Cell f = frame_cell(k.chars, r, row, col, 0x71);
                ASSERT_EQ(tm.cell(row, col), f.ch != 0 ? f : pattern_cell(row, col))
                    << row << "," << col;
            }
        }
    }
}

TEST(TavoBoxes, BadBoxesAreRejected) {
    struct BadBox {
        int16_t kind, top, left, bottom, right, explode;
    };
    const BadBox cases[] = {
        {0, 1, 1, 5, 5, 0},     {5, 1, 1, 5, 5, 0},   {1, 1, 1, 5, 5, 2},   {1, 1, 1, 5, 5, -1},
        {1, 5, 1, 5, 9, 0},     {1, 5, 1, 5, 9, 1},   {1, 1, 9, 5, 9, 0},   {1, 6, 1, 5, 9, 0},
        {1, 1, 9, 5, 8, 1},     {2, 0, 0, 25, 79, 0}, {2, 0, 0, 24, 80, 0}, {2, -1, 0, 24, 79, 0},
        {0x101, 1, 1, 5, 5, 0},
    };
    for (const BadBox& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << ": " << c.top << "," << c.left << " "
                                        << c.bottom << "," << c.right << " explode " << c.explode);
        TavoMachine tm;
        tm.fill_pattern();
        const Screen before = tm.screen();
        int16_t result = -1;
        tm.run([&] { result = tv_box(c.kind, c.top, c.left, c.bottom, c.right, 7, c.explode); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(tm.screen(), before);
    }
}

TEST(TavoBoxes, ExplodingBoxGrowsFrameByFrameWithADelayBetween) {
    TavoMachine tm;
    tm.fill_pattern();
    tavo_test::FrameRecorder recorder(tm);
    int16_t result = 0;
    tm.run([&] { result = tv_box(2, 0, 60, 20, 68, 0x4E, 1); });
    ASSERT_EQ(result, 1);

    // From the centre, one row up and down and three columns out (clamped) per step.
    std::vector<Rect> steps{{10, 64, 10, 64}, {9, 61, 11, 67}};
    for (int h = 2; h <= 10; ++h)
        steps.push_back({10 - h, 60, 10 + h, 68});
    // The recorder sees the screen before the box, then each frame once.
    ASSERT_EQ(recorder.frames.size(), steps.size() + 1);

    // Each frame: the rectangle blanked in the box attribute (unless one column wide), then the
    // double frame over it; whatever the earlier frames left outside it stays.
    std::array<std::array<Cell, 80>, 25> model{};
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col)
            model[row][col] = pattern_cell(row, col);
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Rect& r = steps[i];
        SCOPED_TRACE(testing::Message() << "frame " << i << ": " << r.top << "," << r.left << " "
                                        << r.bottom << "," << r.right);
        for (int row = 0; row < 25; ++row) {
            for (int col = 0; col < 80; ++col) {
                if (!inside(r, row, col)) continue;
                if (r.left < r.right) model[row][col] = {' ', 0x4E};
                const Cell f = frame_cell(box_kinds[1].chars, r, row, col, 0x4E);
                if (f.ch != 0) model[row][col] = f;
            }
        }
        const Screen& got = recorder.frames[i + 1].cells;
        for (int row = 0; row < 25; ++row) {
            for (int col = 0; col < 80; ++col) {
                const std::size_t at = static_cast<std::size_t>(row * 160 + col * 2);
                ASSERT_EQ((Cell{got[at], got[at + 1]}), model[row][col]) << row << "," << col;
            }
        }
    }
    EXPECT_EQ(tm.screen(), recorder.frames.back().cells);

    // Three hundredths as calibrated (13 calls of time() each by default) between frames.
    const double step = 3 * 13 * static_cast<double>(pc::time_call_us) * 1.193182;
    for (std::size_t i = 2; i < recorder.frames.size(); ++i) {
        const auto gap = static_cast<double>(recorder.frames[i].time - recorder.frames[i - 1].time);
        EXPECT_NEAR(gap, step, 2.0) << i;
    }
}

struct LineCase {
    bool horizontal;
    int16_t kind;
    uint8_t line, first_end, last_end;
};

TEST(TavoBoxes, LinesAndTheirEnds) {
    const LineCase cases[] = {
        {true, 1, 0xC4, 0xC4, 0xC4},  {true, 2, 0xCD, 0xCD, 0xCD},  {true, 3, 0xC4, 0xC3, 0xB4},
        {true, 4, 0xCD, 0xCC, 0xB9},  {false, 1, 0xB3, 0xB3, 0xB3}, {false, 2, 0xBA, 0xBA, 0xBA},
        {false, 3, 0xB3, 0xC2, 0xC1}, {false, 4, 0xBA, 0xCB, 0xCA},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.horizontal ? "hline " : "vline ") << c.kind);
        TavoMachine tm;
        tm.fill_pattern();
        int16_t result = 0;
        tm.run([&] {
            result = c.horizontal ? tv_hline(c.kind, 6, 55, 78, 0x17)
                                  : tv_vline(c.kind, 2, 51, 10, 0x17);
        });
        ASSERT_EQ(result, 1);
        for (int row = 0; row < 25; ++row) {
            for (int col = 0; col < 80; ++col) {
                const int first = c.horizontal ? 55 : 2, last = c.horizontal ? 78 : 10;
                const int along = c.horizontal ? col : row;
                const bool on = c.horizontal ? row == 6 && col >= 55 && col <= 78
                                             : col == 51 && row >= 2 && row <= 10;
                Cell want = pattern_cell(row, col);
                if (on) {
                    const uint8_t ch = along == first  ? c.first_end
                                       : along == last ? c.last_end
                                                       : c.line;
                    want = {ch, 0x17};
                }
                ASSERT_EQ(tm.cell(row, col), want) << row << "," << col;
            }
        }
    }
}

TEST(TavoBoxes, BadLinesAreRejected) {
    struct BadLine {
        bool horizontal;
        int16_t kind, at, first, last;
    };
    const BadLine cases[] = {
        {true, 0, 6, 5, 9},   {true, 5, 6, 5, 9},   {true, 1, 6, 9, 9},  {true, 1, 6, 9, 5},
        {true, 1, 25, 5, 9},  {true, 1, 6, 5, 80},  {true, 1, 6, -1, 9}, {false, 0, 6, 5, 9},
        {false, 5, 6, 5, 9},  {false, 1, 6, 9, 9},  {false, 1, 6, 9, 5}, {false, 1, 80, 5, 9},
        {false, 1, 6, 5, 25}, {false, 1, 6, -1, 9},
    };
    for (const BadLine& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.horizontal ? "hline " : "vline ") << c.kind << " at "
                                        << c.at << " " << c.first << "-" << c.last);
        TavoMachine tm;
        tm.fill_pattern();
        const Screen before = tm.screen();
        int16_t result = -1;
        tm.run([&] {
            result = c.horizontal ? tv_hline(c.kind, c.at, c.first, c.last, 7)
                                  : tv_vline(c.kind, c.first, c.at, c.last, 7);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(tm.screen(), before);
    }
}

TEST(TavoBoxes, FillClearAndRecolour) {
    TavoMachine tm;
    tm.fill_pattern();
    std::array<int16_t, 3> results{};
    tm.run([&] {
        results[0] = tv_fill_area(0xB2, 2, 55, 22, 77, 0x13);
        results[1] = tv_clear_area(4, 60, 6, 62, 0x20);
        results[2] = tv_color_area(5, 0, 15, 69, 0x0107);
    });
    EXPECT_EQ(results, (std::array<int16_t, 3>{1, 1, 1}));
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            Cell want = pattern_cell(row, col);
            if (inside({2, 55, 22, 77}, row, col)) want = {0xB2, 0x13};
            if (inside({4, 60, 6, 62}, row, col)) want = {' ', 0x20};
            if (inside({5, 0, 15, 69}, row, col)) want.attr = 0x07;
            ASSERT_EQ(tm.cell(row, col), want) << row << "," << col;
        }
    }
}

TEST(TavoBoxes, ClearScreenBlanksEveryCell) {
    TavoMachine tm;
    tm.fill_pattern();
    int16_t result = 0;
    tm.run([&] { result = tv_clear_screen(0x1E); });
    EXPECT_EQ(result, 1);
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col)
            ASSERT_EQ(tm.cell(row, col), (Cell{' ', 0x1E}));
    }
}

TEST(TavoBoxes, RectangleRules) {
    // For each rectangle: fill (and clear, save, restore) and recolour results.
    struct RectCase {
        int16_t top, left, bottom, right;
        int16_t fill, color;
    };
    const RectCase cases[] = {
        {5, 60, 15, 69, 1, 1}, {5, 60, 5, 61, 1, 1}, // one row, two columns
        {5, 60, 15, 60, 0, 0},                       // one column wide
        {5, 61, 15, 60, 0, 0},                       // left right of right
        {15, 60, 5, 69, 0, 1},                       // bottom above top: recolours nothing
        {25, 0, 24, 1, 0, 0},  {0, 0, 25, 1, 0, 0},  {-1, 0, 3, 1, 0, 0},
        {0, 80, 3, 81, 0, 0},  {0, 0, 3, 80, 0, 0},  {0, -1, 3, 1, 0, 0},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.top << "," << c.left << " " << c.bottom << "," << c.right);
        TavoMachine tm;
        tm.fill_pattern();
        const Screen before = tm.screen();
        std::array<int16_t, 4> results{};
        Screen after_fill{};
        tm.run([&] {
            results[0] = tv_fill_area('*', c.top, c.left, c.bottom, c.right, 0x70);
            results[1] = tv_clear_area(c.top, c.left, c.bottom, c.right, 0x70);
            results[2] = tv_save_area(0, c.top, c.left, c.bottom, c.right);
            after_fill = tm.screen();
            results[3] = tv_color_area(c.top, c.left, c.bottom, c.right, 0x70);
        });
        EXPECT_EQ(results, (std::array<int16_t, 4>{c.fill, c.fill, c.fill, c.color}));
        if (c.fill == 0) {
            EXPECT_EQ(after_fill, before);
        }
        if (c.color == 0 || c.top > c.bottom) {
            EXPECT_EQ(tm.screen(), after_fill);
        }
    }
}

TEST(TavoAreas, SaveClearRestoreBringsThePatternBackAndEmptiesTheSlot) {
    TavoMachine tm;
    tm.fill_pattern();
    Screen filled{};
    std::array<int16_t, 5> results{};
    bool held = false;
    bool emptied = false;
    tm.run([&] {
        tv_fill_area(0xB2, 2, 55, 22, 77, 0x1B);
        filled = tm.screen();
        results[0] = tv_save_area(0, 10, 60, 19, 69);
        held = !crt::is_null(tv_area_slots[0]);
        results[1] = tv_clear_area(10, 60, 19, 69, 0x07);
        results[2] = tv_restore_area(0, 3, 10, 60, 19, 69);
        emptied = crt::is_null(tv_area_slots[0]);
        results[3] = tv_restore_area(0, 1, 10, 60, 19, 69); // the slot is empty now
        results[4] = tv_restore_area(0, 2, 10, 60, 19, 69);
    });
    EXPECT_EQ(results, (std::array<int16_t, 5>{1, 1, 1, 0, 0}));
    EXPECT_TRUE(held);
    EXPECT_TRUE(emptied);
    EXPECT_EQ(tm.screen(), filled);
}

TEST(TavoAreas, RestoreModesAndPlaces) {
    TavoMachine tm;
    tm.fill_pattern();
    std::array<int16_t, 6> results{};
    Screen after_discard{};
    Screen before_discard{};
    bool kept = false;
    tm.run([&] {
        results[0] = tv_save_area(4, 0, 0, 2, 3); // 3 rows of 4 cells
        tv_clear_screen(0x07);
        // Mode 1 draws and keeps, also at another place of the same size.
        results[1] = tv_restore_area(4, 1, 20, 70, 22, 73);
        results[2] = tv_restore_area(4, 7, 0, 0, 2, 3);
        kept = !crt::is_null(tv_area_slots[4]);
        // More cells than were saved: refused.
        results[3] = tv_restore_area(4, 1, 10, 10, 13, 13);
        before_discard = tm.screen();
        // Mode 2 releases the buffer without drawing.
        results[4] = tv_restore_area(4, 2, 10, 10, 12, 13);
        after_discard = tm.screen();
        results[5] = tv_restore_area(4, 1, 0, 0, 2, 3);
    });
    EXPECT_EQ(results, (std::array<int16_t, 6>{1, 1, 1, 0, 1, 0}));
    EXPECT_TRUE(kept);
    EXPECT_EQ(after_discard, before_discard);
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            Cell want{' ', 0x07};
            if (inside({0, 0, 2, 3}, row, col)) want = pattern_cell(row, col);
            if (inside({20, 70, 22, 73}, row, col)) want = pattern_cell(row - 20, col - 70);
            ASSERT_EQ(tm.cell(row, col), want) << row << "," << col;
        }
    }
}

TEST(TavoAreas, SlotNumbersAre0To19) {
    TavoMachine tm;
    std::array<int16_t, 6> results{};
    tm.run([&] {
        results[0] = tv_save_area(19, 0, 0, 0, 1);
        results[1] = tv_save_area(20, 0, 0, 0, 1);
        results[2] = tv_save_area(-1, 0, 0, 0, 1);
        results[3] = tv_restore_area(20, 1, 0, 0, 0, 1);
        results[4] = tv_restore_area(-1, 1, 0, 0, 0, 1);
        results[5] = tv_restore_area(19, 3, 0, 0, 0, 1);
    });
    EXPECT_EQ(results, (std::array<int16_t, 6>{1, 0, 0, 0, 0, 1}));
}

TEST(TavoScreens, StackOfFiveBuffers) {
    TavoMachine tm;
    std::vector<int16_t> results;
    int16_t top_after_saves = 0;
    tm.run([&] {
        results.push_back(tv_init_screens(5));
        for (int i = 0; i < 6; ++i) {
            tm.fill_pattern();
            tv_put_char(0, 0, static_cast<int16_t>('0' + i), 7);
            results.push_back(tv_save_screen(TV_SCREEN_STACK));
        }
        top_after_saves = tv_screen_top;
        // Popped in reverse order of the saves.
        for (int i = 4; i >= 0; --i) {
            tv_clear_screen(7);
            results.push_back(tv_restore_screen(TV_SCREEN_STACK));
            results.push_back(tm.cell(0, 0).ch == '0' + i && tm.cell(1, 1) == pattern_cell(1, 1));
        }
        results.push_back(tv_restore_screen(TV_SCREEN_STACK)); // empty
    });
    const std::vector<int16_t> expected{1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    EXPECT_EQ(results, expected);
    EXPECT_EQ(top_after_saves, 4);
}

TEST(TavoScreens, InitRules) {
    struct InitCase {
        int16_t n;
        int16_t result;
    };
    for (const InitCase c : {InitCase{0, 1}, InitCase{50, 1}, InitCase{51, 0}, InitCase{-1, 0}}) {
        SCOPED_TRACE(c.n);
        TavoMachine tm;
        int16_t result = -1;
        int16_t count = -1;
        uint8_t ready = 9;
        tm.run([&] {
            result = tv_init_screens(c.n);
            count = tv_screen_count;
            ready = tv_screens_ready;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(count, c.result == 1 ? c.n : 0);
        EXPECT_EQ(ready, c.result);
    }
}

TEST(TavoScreens, SecondInitChangesNothing) {
    TavoMachine tm;
    std::array<int16_t, 3> results{};
    std::array<crt::FarPtr, TV_MAX_SCREENS> first{};
    std::array<crt::FarPtr, TV_MAX_SCREENS> second{};
    int16_t count = 0;
    int16_t top = 0;
    tm.run([&] {
        results[0] = tv_init_screens(2);
        results[1] = tv_save_screen(TV_SCREEN_STACK);
        first = tv_screen_buffers;
        results[2] = tv_init_screens(4);
        second = tv_screen_buffers;
        count = tv_screen_count;
        top = tv_screen_top;
    });
    EXPECT_EQ(results, (std::array<int16_t, 3>{1, 1, 0}));
    EXPECT_EQ(first, second);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(top, 0);
}

TEST(TavoScreens, NumberedBuffersShareTheStacksStorage) {
    TavoMachine tm;
    std::vector<int16_t> results;
    tm.run([&] {
        results.push_back(tv_save_screen(1)); // no buffers yet
        results.push_back(tv_restore_screen(TV_SCREEN_STACK));
        results.push_back(tv_init_screens(3));
        tm.fill_pattern();
        results.push_back(tv_save_screen(TV_SCREEN_STACK)); // level 0 is buffer 1
        tv_clear_screen(0x07);
        results.push_back(tv_restore_screen(1));
        results.push_back(tm.cell(7, 7) == pattern_cell(7, 7));
        tv_clear_screen(0x70);
        results.push_back(tv_save_screen(3));
        results.push_back(tv_save_screen(4));
        results.push_back(tv_save_screen(-1));
        results.push_back(tv_restore_screen(4));
        results.push_back(tv_restore_screen(-1));
        tm.fill_pattern();
        results.push_back(tv_restore_screen(3));
        results.push_back(tm.cell(7, 7) == Cell{' ', 0x70});
        results.push_back(tv_screen_top);
    });
    const std::vector<int16_t> expected{0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0};
    EXPECT_EQ(results, expected);
}

TEST(TavoScreens, NoBuffersAtAll) {
    TavoMachine tm;
    std::array<int16_t, 4> results{};
    tm.run([&] {
        results[0] = tv_init_screens(0);
        results[1] = tv_save_screen(TV_SCREEN_STACK);
        results[2] = tv_restore_screen(TV_SCREEN_STACK);
        results[3] = tv_save_screen(1);
    });
    EXPECT_EQ(results, (std::array<int16_t, 4>{1, 0, 0, 0}));
}

TEST(TavoScreens, OutOfMemoryEndsTheProgram) {
    TavoMachine tm(3, 64);
    bool returned = false;
    EXPECT_EQ(tm.run([&] {
        tv_init_screens(50); // 200,000 bytes
        returned = true;
    }),
              1);
    EXPECT_FALSE(returned);
    EXPECT_EQ(tm.output(), out_of_memory_message);
}

TEST(TavoAreas, OutOfMemoryEndsTheProgram) {
    TavoMachine tm(3, 64);
    int saved = 0;
    EXPECT_EQ(tm.run([&] {
        // Each save takes a new buffer; the one the slot held is not released.
        for (int i = 0; i < 100; ++i) {
            tv_save_area(0, 0, 0, 24, 79);
            ++saved;
        }
    }),
              1);
    EXPECT_GT(saved, 0);
    EXPECT_LT(saved, 16);
    EXPECT_EQ(tm.output(), out_of_memory_message);
}

} // namespace
