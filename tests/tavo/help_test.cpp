// The help facility: indexing the help file, the help window's layout, moves and closing, and
// its failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "popup_support.h"
#include "tavo/tavo.h"

using tavo_test::Cell;
using tavo_test::KeyScript;
using tavo_test::ScratchDrive;
using tavo_test::Screen;
using tavo_test::TavoMachine;
using tavo_test::text_at;
namespace key = tavo_test::key;

namespace {

constexpr uint8_t help_attr = 0x70;

const std::vector<std::string> four_line_file = {">1", "First line", "Second line", "<"};

// A screen of n text lines "Line 1" ... "Line n" as screen 1.
std::vector<std::string> screen_of(int n) {
    std::vector<std::string> lines{">1"};
    for (int i = 1; i <= n; ++i)
        lines.push_back("Line " + std::to_string(i));
    lines.emplace_back("<");
    return lines;
}

TEST(TavoHelp, SettingsStartAtTheirInitialValues) {
    TavoMachine tm;
    tm.run([] {
        EXPECT_STREQ(tv_help_file, "tavo.hlp");
        EXPECT_EQ(tv_help_row, 4);
        EXPECT_EQ(tv_help_col, 19);
        EXPECT_EQ(tv_help_width, 40);
        EXPECT_EQ(tv_help_attr, 0x70);
        EXPECT_EQ(tv_help_screen_attr, 0);
        EXPECT_EQ(tv_help_box, 2);
        EXPECT_EQ(tv_help_explode, 1);
        EXPECT_EQ(tv_help_movable, 1);
        EXPECT_EQ(tv_help_loaded, 0);
    });
}

// The four-line help file: the window, its move to the right and its closing.
TEST(TavoHelp, FourLineFileShowsMovesAndLeavesTheScreenAsItWas) {
    ScratchDrive drive;
    drive.write_lines("tavo.hlp", four_line_file);
    TavoMachine tm;
    tm.fill_pattern();
    const Screen start = tm.screen();
    KeyScript keys(tm, {key::right, key::esc});
    int16_t result = -1;
    tm.run([&] { result = tv_help(1); });
    EXPECT_EQ(result, 1);
    ASSERT_EQ(keys.typed(), 2u);
    EXPECT_FALSE(keys.ran_out());

    // Shown: a double frame (3, 17)-(6, 60), its title from column 34, the text from column 19.
    const Screen& open = keys.before(0);
    EXPECT_EQ(text_at(open, 3, 17, 17), "\xC9" + std::string(16, '\xCD'));
    EXPECT_EQ(text_at(open, 3, 34, 8), "\xB5 Help \xC6");
    EXPECT_EQ(text_at(open, 3, 42, 19), std::string(18, '\xCD') + "\xBB");
    EXPECT_EQ(text_at(open, 4, 17, 44), "\xBA First line" + std::string(31, ' ') + "\xBA");
    EXPECT_EQ(text_at(open, 5, 17, 44), "\xBA Second line" + std::string(30, ' ') + "\xBA");
    EXPECT_EQ(text_at(open, 6, 17, 44), "\xC8" + std::string(42, '\xCD') + "\xBC");
    for (int row = 3; row <= 6; ++row) {
        for (int col = 17; col <= 60; ++col) {
            ASSERT_EQ(tavo_test::cell_of(open, row, col).attr, help_attr) << row << "," << col;
        }
    }
    // Around the window the screen is untouched.
    EXPECT_EQ(tavo_test::cell_of(open, 3, 16), tavo_test::pattern_cell(3, 16));
    EXPECT_EQ(tavo_test::cell_of(open, 7, 17), tavo_test::pattern_cell(7, 17));
    EXPECT_EQ(tavo_test::cell_of(open, 2, 60), tavo_test::pattern_cell(2, 60));

    // Right moved the whole window one column, and what it uncovered is the screen beneath.
    const Screen& moved = keys.before(1);
    for (int row = 3; row <= 6; ++row) {
        EXPECT_EQ(text_at(moved, row, 18, 44), text_at(open, row, 17, 44)) << row;
        EXPECT_EQ(tavo_test::cell_of(moved, row, 17), tavo_test::pattern_cell(row, 17));
    }
    EXPECT_EQ(tv_help_col, 20);
    EXPECT_EQ(tv_help_row, 4);

    // ESC closed it: the screen byte for byte as before, the slot and the stack empty, and the
    // closing key taken from the buffer.
    EXPECT_EQ(tm.screen(), start);
    EXPECT_TRUE(crt::is_null(tv_area_slots[19]));
    EXPECT_EQ(tv_screen_top, -1);
    EXPECT_EQ(tv_screen_count, 3);
    EXPECT_FALSE(keys.key_waiting());
}

TEST(TavoHelp, TitleEndsFollowTheBoxKind) {
    struct Case {
        int16_t box;
        const char* title;
        uint8_t top_left;
    };
    const Case cases[] = {
        {1, "\xB4 Help \xC3", 0xDA},
        {2, "\xB5 Help \xC6", 0xC9},
        {3, "\xB4 Help \xC3", 0xD5},
        {4, "\xB5 Help \xC6", 0xD6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        ScratchDrive drive;
        drive.write_lines("tavo.hlp", four_line_file);
        TavoMachine tm;
        KeyScript keys(tm, {key::esc});
        tm.run([&] {
            tv_help_box = c.box;
            tv_help_explode = 0;
            EXPECT_EQ(tv_help(1), 1);
        });
        ASSERT_EQ(keys.typed(), 1u);
        EXPECT_EQ(text_at(keys.before(0), 3, 34, 8), c.title);
        EXPECT_EQ(tavo_test::cell_of(keys.before(0), 3, 17).ch, c.top_left);
    }
}

// The window opens out from its centre; the last frame is the full window with its title.
TEST(TavoHelp, ExplodingFrameGrowsBeforeTheText) {
    ScratchDrive drive;
    drive.write_lines("tavo.hlp", four_line_file);
    TavoMachine tm;
    tavo_test::FrameRecorder frames(tm);
    KeyScript keys(tm, {key::esc});
    tm.run([] { EXPECT_EQ(tv_help(1), 1); });
    ASSERT_EQ(keys.typed(), 1u);
    // The first frame drawn is the centre rectangle (4, 38)-(5, 39).
    bool saw_centre = false;
    for (const auto& f : frames.frames) {
        if (tavo_test::cell_of(f.cells, 4, 38).ch == 0xC9 &&
            tavo_test::cell_of(f.cells, 5, 39).ch == 0xBC) {
            saw_centre = true;
            EXPECT_NE(tavo_test::cell_of(f.cells, 3, 17).ch, 0xC9); // not yet full size
            break;
        }
    }
    EXPECT_TRUE(saw_centre);
    EXPECT_EQ(text_at(keys.before(0), 4, 19, 10), "First line");
}

TEST(TavoHelp, WindowPassingRow23MovesUp) {
    ScratchDrive drive;
    drive.write_lines("tavo.hlp", screen_of(5));
    TavoMachine tm;
    KeyScript keys(tm, {key::esc});
    tm.run([&] {
        tv_help_row = 20; // the bottom border would be row 25
        EXPECT_EQ(tv_help(1), 1);
        EXPECT_EQ(tv_help_row, 18);
    });
    const Screen& open = keys.before(0);
    EXPECT_EQ(tavo_test::cell_of(open, 17, 17).ch, 0xC9);
    EXPECT_EQ(tavo_test::cell_of(open, 23, 60).ch, 0xBC);
    EXPECT_EQ(text_at(open, 18, 19, 6), "Line 1");
    EXPECT_EQ(text_at(open, 22, 19, 6), "Line 5");
}

TEST(TavoHelp, ScreenTooLongFailsAndLeavesTheScreen) {
    ScratchDrive drive;
    drive.write_lines("tavo.hlp", screen_of(25));
    TavoMachine tm;
    tm.fill_pattern();
    const Screen start = tm.screen();
    KeyScript keys(tm, {});
    tm.run([] {
        EXPECT_EQ(tv_help(1), 0);
        // Moved up as far as it goes before the text was found not to fit.
        EXPECT_EQ(tv_help_row, 1);
        EXPECT_EQ(tv_screen_top, -1);
        EXPECT_TRUE(crt::is_null(tv_area_slots[19]));
    });
    EXPECT_EQ(keys.typed(), 0u);
    EXPECT_FALSE(keys.ran_out()); // no key was read
    EXPECT_EQ(tm.screen(), start);
}

TEST(TavoHelp, TwentyTwoLinesFitFromRowOne) {
    ScratchDrive drive;
    drive.write_lines("tavo.hlp", screen_of(22));
    TavoMachine tm;
    KeyScript keys(tm, {key::esc});
    tm.run([] {
        EXPECT_EQ(tv_help(1), 1);
        EXPECT_EQ(tv_help_row, 1);
    });
    ASSERT_EQ(keys.typed(), 1u);
    EXPECT_EQ(text_at(keys.before(0), 22, 19, 7), "Line 22");
    EXPECT_EQ(tavo_test::cell_of(keys.before(0), 23, 17).ch, 0xC8);
}

TEST(TavoHelp, MissingFileShowsNothingAndIsNotLookedForAgain) {
    TavoMachine tm;
    tm.fill_pattern();
    const Screen start = tm.screen();
    KeyScript keys(tm, {});
    tm.run([] {
        std::strcpy(tv_help_file, "nohelp.hlp");
        EXPECT_EQ(tv_help(1), 0);
        EXPECT_EQ(tv_help_loaded, 1);
        EXPECT_EQ(tv_screen_top, -1);
        for (const int32_t at : tv_help_index)
            ASSERT_EQ(at, 0);
    });
    EXPECT_FALSE(keys.ran_out());
    EXPECT_EQ(tm.screen(), start);
}

TEST(TavoHelp, ScreenNumberZeroOrOutOfRangeShowsNothing) {
    ScratchDrive drive;
    drive.write_lines("tavo.hlp", four_line_file);
    TavoMachine tm;
    KeyScript keys(tm, {});
    tm.run([] {
        EXPECT_EQ(tv_help(0), 0);
        EXPECT_EQ(tv_help(200), 0);
        EXPECT_EQ(tv_help(-3), 0);
    });
    EXPECT_FALSE(keys.ran_out());
}

// Markers: the number read as atoi reads it, numbers outside 0-199 ignored, the offset of the
// line after the marker kept.
TEST(TavoHelp, IndexKeepsTheOffsetOfEachScreensFirstLine) {
    ScratchDrive drive;
    // Offsets with CR LF line ends: ">1" 0, "One" 4, "<" 9, ">250" 12, "Hidden" 18,
    // ">  12 blanks first" 26, "Twelve" 46, ">+3rd" 54, "Three" 61, ">-5" 68, "Minus" 73,
    // ">199" 80, "Last" 86, ">200" 92, "Beyond" 98, ">x" 106, "Zero" 110.
    drive.write_lines("tavo.hlp",
                      {">1", "One", "<", ">250", "Hidden", ">  12 blanks first", "Twelve", ">+3rd",
                       "Three", ">-5", "Minus", ">199", "Last", ">200", "Beyond", ">x", "Zero"});
    TavoMachine tm;
    tm.run([] {
        EXPECT_EQ(tv_load_help_index(), 0); // the result of closing the file
        EXPECT_EQ(tv_help_loaded, 1);
        std::array<int32_t, TV_HELP_SCREENS> expected{};
        expected[1] = 4;
        expected[12] = 46;
        expected[3] = 61;
        expected[199] = 86;
        expected[0] = 110; // ">x" reads as 0
        for (int n = 0; n < TV_HELP_SCREENS; ++n) {
            EXPECT_EQ(tv_help_index[static_cast<std::size_t>(n)],
                      expected[static_cast<std::size_t>(n)])
                << "screen " << n;
        }
    });
}

TEST(TavoHelp, LineAfterAMarkerIsAlwaysText) {
    ScratchDrive drive;
    drive.write_lines("tavo.hlp", {">3", ">5 looks like a marker", "More", "<", ">4", "Four"});
    TavoMachine tm;
    KeyScript keys(tm, {key::esc});
    tm.run([] {
        tv_help_explode = 0;
        EXPECT_EQ(tv_help(3), 1);
        EXPECT_EQ(tv_help_index[5], 0);
        EXPECT_NE(tv_help_index[4], 0);
    });
    ASSERT_EQ(keys.typed(), 1u);
    const Screen& open = keys.before(0);
    EXPECT_EQ(text_at(open, 4, 19, 22), ">5 looks like a marker");
    EXPECT_EQ(text_at(open, 5, 19, 4), "More");
    EXPECT_EQ(tavo_test::cell_of(open, 6, 17).ch, 0xC8); // two lines: bottom border on row 6
}

// A screen ends at the next marker as well as at an end marker, and at the end of the file.
TEST(TavoHelp, ScreenEndsAtTheNextMarkerOrTheEndOfTheFile) {
    struct Case {
        int16_t screen;
        int lines;
        const char* last;
    };
    const Case cases[] = {{1, 2, "B"}, {2, 1, "C"}, {3, 3, "F"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        ScratchDrive drive;
        drive.write_lines("tavo.hlp",
                          {">1", "A", "B", ">2", "C", "<", "not shown", ">3", "D", "E", "F"});
        TavoMachine tm;
        KeyScript keys(tm, {key::esc});
        tm.run([&] {
            tv_help_explode = 0;
            EXPECT_EQ(tv_help(c.screen), 1);
        });
        ASSERT_EQ(keys.typed(), 1u);
        const Screen& open = keys.before(0);
        EXPECT_EQ(text_at(open, 3 + c.lines, 19, 1), c.last);
        EXPECT_EQ(tavo_test::cell_of(open, 4 + c.lines, 17).ch, 0xC8);
    }
}

// An undefined screen shows what stands before the first marker: here one line; in a file that
// starts with a marker, nothing (an empty window with its title).
TEST(TavoHelp, UndefinedScreenShowsTheStartOfTheFile) {
    struct Case {
        std::vector<std::string> file;
        int bottom;
        const char* first_row;
    };
    const std::vector<Case> cases = {
        {{"Before the markers", ">1", "One", "<"}, 5, "Before the markers"},
        {{">1", "One", "<"}, 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bottom);
        ScratchDrive drive;
        drive.write_lines("tavo.hlp", c.file);
        TavoMachine tm;
        KeyScript keys(tm, {key::esc});
        tm.run([] {
            tv_help_explode = 0;
            EXPECT_EQ(tv_help(7), 1);
        });
        ASSERT_EQ(keys.typed(), 1u);
        const Screen& open = keys.before(0);
        EXPECT_EQ(text_at(open, 3, 34, 8), "\xB5 Help \xC6");
        EXPECT_EQ(tavo_test::cell_of(open, c.bottom, 17).ch, 0xC8);
        if (c.first_row != nullptr) {
            EXPECT_EQ(text_at(open, 4, 19, static_cast<int>(std::strlen(c.first_row))),
                      c.first_row);
        }
    }
}

// At most 99 characters of a line are read at a time: a longer line takes two rows, and is not
// cut to the window's width (here it runs on past column 79 into the next row, which the second
// piece then blanks and writes from the text column).
TEST(TavoHelp, LongLineIsReadInPiecesOf99) {
    ScratchDrive drive;
    const std::string long_line = std::string(99, 'a') + std::string(20, 'b');
    drive.write_lines("tavo.hlp", {">1", long_line, "<"});
    TavoMachine tm;
    KeyScript keys(tm, {key::esc});
    tm.run([] {
        tv_help_explode = 0;
        tv_help_col = 2;
        EXPECT_EQ(tv_help(1), 1);
    });
    ASSERT_EQ(keys.typed(), 1u);
    const Screen& open = keys.before(0);
    EXPECT_EQ(text_at(open, 4, 2, 78), std::string(78, 'a'));
    EXPECT_EQ(text_at(open, 5, 0, 2), "aa");
    EXPECT_EQ(text_at(open, 5, 2, 40), std::string(20, 'b') + std::string(20, ' '));
    EXPECT_EQ(tavo_test::cell_of(open, 6, 0).ch, 0xC8); // two rows of text
}

TEST(TavoHelp, IndexIsReadOncePerRun) {
    ScratchDrive drive;
    drive.write_lines("tavo.hlp", four_line_file);
    TavoMachine tm;
    KeyScript keys(tm, {key::esc, key::esc});
    tm.run([&] {
        tv_help_explode = 0;
        EXPECT_EQ(tv_help(1), 1);
        // A screen added to the file later stays unknown: its number shows the file's start.
        drive.write_lines("tavo.hlp", {">1", "First line", "Second line", "<", ">2", "Two", "<"});
        EXPECT_EQ(tv_help(2), 1);
        EXPECT_EQ(tv_help_index[2], 0);
    });
    ASSERT_EQ(keys.typed(), 2u);
    EXPECT_EQ(tavo_test::cell_of(keys.before(1), 4, 17).ch, 0xC8); // empty window
}

// Each arrow key moves the window one cell while it stays on the screen; at an edge the key does
// nothing and the window stays open. Another key closes it.
TEST(TavoHelp, ArrowKeysMoveTheWindowWithinTheScreen) {
    struct Case {
        const char* name;
        int16_t row, col; // of the text; one line, width 40
        uint16_t key;     // pressed twice
        int16_t row_after, col_after;
    };
    const Case cases[] = {
        {"up", 4, 19, key::up, 2, 19},       {"up at row 0", 1, 19, key::up, 1, 19},
        {"down", 4, 19, key::down, 6, 19},   {"down to row 24", 22, 19, key::down, 23, 19},
        {"left", 4, 19, key::left, 4, 17},   {"left at column 0", 4, 2, key::left, 4, 2},
        {"right", 4, 19, key::right, 4, 21}, {"right to column 79", 4, 37, key::right, 4, 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDrive drive;
        drive.write_lines("tavo.hlp", {">1", "Only line", "<"});
        TavoMachine tm;
        KeyScript keys(tm, {c.key, c.key, key::ch('q')});
        tm.run([&] {
            tv_help_explode = 0;
            tv_help_row = c.row;
            tv_help_col = c.col;
            EXPECT_EQ(tv_help(1), 1);
        });
        EXPECT_EQ(keys.typed(), 3u);
        EXPECT_FALSE(keys.ran_out());
        EXPECT_FALSE(keys.key_waiting());
        EXPECT_EQ(tv_help_row, c.row_after);
        EXPECT_EQ(tv_help_col, c.col_after);
    }
}

TEST(TavoHelp, FixedWindowClosesOnAnyKey) {
    ScratchDrive drive;
    drive.write_lines("tavo.hlp", four_line_file);
    TavoMachine tm;
    KeyScript keys(tm, {key::right});
    tm.run([] {
        tv_help_movable = 0;
        EXPECT_EQ(tv_help(1), 1);
        EXPECT_EQ(tv_help_col, 19);
    });
    EXPECT_EQ(keys.typed(), 1u);
    EXPECT_FALSE(keys.ran_out());
    EXPECT_FALSE(keys.key_waiting());
}

TEST(TavoHelp, ScreenAttributeRecoloursTheScreenWhileHelpShows) {
    ScratchDrive drive;
    drive.write_lines("tavo.hlp", four_line_file);
    TavoMachine tm;
    tm.fill_pattern();
    const Screen start = tm.screen();
    KeyScript keys(tm, {key::left, key::esc});
    tm.run([] {
        tv_help_screen_attr = 0x08;
        EXPECT_EQ(tv_help(1), 1);
    });
    ASSERT_EQ(keys.typed(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const Screen& s = keys.before(i);
        EXPECT_EQ(tavo_test::cell_of(s, 0, 0), (Cell{tavo_test::pattern_cell(0, 0).ch, 0x08}));
        EXPECT_EQ(tavo_test::cell_of(s, 24, 79), (Cell{tavo_test::pattern_cell(24, 79).ch, 0x08}));
        EXPECT_EQ(tavo_test::cell_of(s, 4, 19 - static_cast<int>(i)).attr, help_attr);
    }
    // After the move the uncovered column is recoloured too.
    EXPECT_EQ(tavo_test::cell_of(keys.before(1), 4, 60),
              (Cell{tavo_test::pattern_cell(4, 60).ch, 0x08}));
    EXPECT_EQ(tm.screen(), start);
}

TEST(TavoHelp, FullScreenStackRefusesHelp) {
    ScratchDrive drive;
    drive.write_lines("tavo.hlp", four_line_file);
    TavoMachine tm;
    KeyScript keys(tm, {});
    tm.run([] {
        ASSERT_EQ(tv_init_screens(1), 1);
        ASSERT_EQ(tv_save_screen(TV_SCREEN_STACK), 1);
        EXPECT_EQ(tv_help(1), 0);
        EXPECT_EQ(tv_screen_top, 0); // the caller's saved screen is still there
    });
    EXPECT_FALSE(keys.ran_out());
}

} // namespace
