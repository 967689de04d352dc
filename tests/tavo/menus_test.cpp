// The bar menu and the box menu: layout and drawing, moves, hot letters, the exit keys and the
// special keys, and help from inside a menu.
#include <gtest/gtest.h>

#include <bit>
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

constexpr uint8_t menu_attr = 0x70;
constexpr uint8_t bar_attr = 0x0C;
constexpr uint8_t hot_attr = 0x7F;
constexpr uint8_t hot_bar_attr = 0x0F;
constexpr uint8_t shadow_attr = 0x07;

tv_exit_keys no_exit_keys() {
    tv_exit_keys keys{};
    tv_clear_exit_keys(&keys);
    return keys;
}

// The main menu of the demonstration's layout: four items at row 10, column 32, double box.
const tv_menu_item main_items[] = {
    {"TAVO Information", 0, 0},
    {"Quick Demo", 0, 0},
    {"Future Value Demo", 0, 0},
    {"Exit", 1, 0},
};
tv_bar_menu_def main_menu() {
    return {"Main Menu", 10, 32, 0, 4, 2, 0, 0};
}

// Five lines with a separator third.
const tv_menu_item separated_items[] = {
    {"Open", 0, 0}, {"Save", 0, 0}, {nullptr, 0, 0}, {"Print", 0, 0}, {"Quit", 0, 0}};
tv_bar_menu_def separated_menu(int8_t box, int8_t current) {
    return {"", 5, 10, current, 5, box, 0, 0};
}

struct BarRun {
    int16_t result = 0;
    int8_t current = 0;
};

// Runs a bar menu on a fresh machine with the given keys.
template <class Setup>
BarRun run_bar(TavoMachine& tm, tv_bar_menu_def def, const tv_menu_item* items, tv_exit_keys keys,
               Setup setup) {
    BarRun out;
    tm.run([&] {
        setup();
        out.result = tv_bar_menu(&def, items, keys);
        out.current = def.current;
    });
    return out;
}
BarRun run_bar(TavoMachine& tm, tv_bar_menu_def def, const tv_menu_item* items,
               tv_exit_keys keys = no_exit_keys()) {
    return run_bar(tm, def, items, keys, [] {});
}

TEST(TavoMenus, SettingsStartAtTheirInitialValues) {
    TavoMachine tm;
    tm.run([] {
        EXPECT_EQ(tv_menu_attr, 0x70);
        EXPECT_EQ(tv_bar_attr, 0x0C);
        EXPECT_EQ(tv_hot_attr, 0x7F);
        EXPECT_EQ(tv_hot_bar_attr, 0x0F);
        EXPECT_EQ(tv_shadow_attr, 0x07);
        EXPECT_EQ(tv_hot_keys, 1);
        EXPECT_EQ(tv_menu_width, 0);
        EXPECT_EQ(tv_menu_height, 0);
    });
}

TEST(TavoBarMenu, LayoutOfTheFourItemMenu) {
    TavoMachine tm;
    tm.fill_pattern();
    KeyScript keys(tm, {key::esc});
    const BarRun r = run_bar(tm, main_menu(), main_items);
    EXPECT_EQ(r.result, TV_ESC);
    EXPECT_EQ(r.current, 0);
    ASSERT_EQ(keys.typed(), 1u);
    const Screen& s = keys.before(0);

    // Box (8, 29)-(15, 51), with the title centred over the 17 columns of text.
    EXPECT_EQ(text_at(s, 8, 29, 23),
              "\xC9" + std::string(6, '\xCD') + "Main Menu" + std::string(6, '\xCD') + "\xBB");
    EXPECT_EQ(text_at(s, 9, 29, 23), "\xBA" + std::string(21, ' ') + "\xBA");
    EXPECT_EQ(text_at(s, 10, 29, 23), "\xBA  TAVO Information   \xBA");
    EXPECT_EQ(text_at(s, 13, 29, 23), "\xBA  Exit" + std::string(15, ' ') + "\xBA");
    EXPECT_EQ(text_at(s, 14, 29, 23), "\xBA" + std::string(21, ' ') + "\xBA");
    EXPECT_EQ(text_at(s, 15, 29, 23), "\xC8" + std::string(21, '\xCD') + "\xBC");

    // The bar of item 0 covers (10, 31)-(10, 49), its hot letter brighter; the other lines show
    // their hot letters off the bar.
    for (int col = 31; col <= 49; ++col) {
        const uint8_t want = col == 32 ? hot_bar_attr : bar_attr;
        EXPECT_EQ(tavo_test::cell_of(s, 10, col).attr, want) << col;
    }
    EXPECT_EQ(tavo_test::cell_of(s, 10, 30).attr, menu_attr);
    EXPECT_EQ(tavo_test::cell_of(s, 10, 50).attr, menu_attr);
    EXPECT_EQ(tavo_test::cell_of(s, 11, 32), (Cell{'Q', hot_attr}));
    EXPECT_EQ(tavo_test::cell_of(s, 11, 33), (Cell{'u', menu_attr}));
    EXPECT_EQ(tavo_test::cell_of(s, 13, 33), (Cell{'x', hot_attr}));

    // The shadow: the row below from column 30 to 52, and columns 52 and 53 from row 9 to 16,
    // attributes only.
    for (int col = 30; col <= 53; ++col) {
        EXPECT_EQ(tavo_test::cell_of(s, 16, col),
                  (Cell{tavo_test::pattern_cell(16, col).ch, shadow_attr}))
            << col;
    }
    for (int row = 9; row <= 16; ++row) {
        EXPECT_EQ(tavo_test::cell_of(s, row, 52).attr, shadow_attr) << row;
        EXPECT_EQ(tavo_test::cell_of(s, row, 53).attr, shadow_attr) << row;
    }
    EXPECT_EQ(tavo_test::cell_of(s, 16, 29), tavo_test::pattern_cell(16, 29));
    EXPECT_EQ(tavo_test::cell_of(s, 8, 52), tavo_test::pattern_cell(8, 52));
    EXPECT_EQ(tavo_test::cell_of(s, 17, 53), tavo_test::pattern_cell(17, 53));
    EXPECT_EQ(tavo_test::cell_of(s, 9, 54), tavo_test::pattern_cell(9, 54));
    // The cursor waits at the start of the current item's text.
    EXPECT_EQ(tm.cursor_pos(), (std::pair<int, int>{10, 32}));
}

TEST(TavoBarMenu, HotLetterChoosesInEitherCase) {
    for (const char c : {'x', 'X'}) {
        SCOPED_TRACE(c);
        TavoMachine tm;
        KeyScript keys(tm, {key::ch(c)});
        const BarRun r = run_bar(tm, main_menu(), main_items);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.current, 3);
        EXPECT_FALSE(keys.ran_out());
        // The bar left item 0 for the chosen one.
        EXPECT_EQ(tm.cell(10, 33).attr, menu_attr);
        EXPECT_EQ(tm.cell(10, 32).attr, hot_attr);
        EXPECT_EQ(tm.cell(13, 32).attr, bar_attr);
        EXPECT_EQ(tm.cell(13, 33).attr, hot_bar_attr);
    }
}

// The first item whose hot letter matches wins; letters that match nothing are ignored.
TEST(TavoBarMenu, FirstMatchingHotLetterFromTheTop) {
    const tv_menu_item items[] = {{"alpha", 0, 0}, {"Apple", 0, 0}, {"bravo", 0, 0}};
    TavoMachine tm;
    KeyScript keys(tm, {key::ch('z'), key::ch('A')});
    tv_bar_menu_def def{"", 5, 10, 2, 3, 1, 0, 0};
    const BarRun r = run_bar(tm, def, items);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.current, 0);
    EXPECT_EQ(keys.typed(), 2u);
}

struct MoveCase {
    const char* name;
    int8_t start;
    std::vector<uint16_t> moves;
    int8_t end;
};

TEST(TavoBarMenu, MovesSkipSeparatorsAndWrap) {
    const MoveCase cases[] = {
        {"down over the separator", 1, {key::down}, 3},
        {"up over the separator", 3, {key::up}, 1},
        {"right moves down", 1, {key::right}, 3},
        {"left moves up", 3, {key::left}, 1},
        {"space moves down", 0, {key::space}, 1},
        {"down past the last item", 4, {key::down}, 0},
        {"up before the first item", 0, {key::up}, 4},
        {"a full turn down", 0, {key::down, key::down, key::down, key::down}, 0},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        TavoMachine tm;
        KeyScript keys(tm, {});
        BarRun r;
        tm.run([&] {
            for (const uint16_t k : c.moves)
                tm.push_key(k);
            tm.push_key(key::enter);
            tv_bar_menu_def def = separated_menu(2, c.start);
            r.result = tv_bar_menu(&def, separated_items, no_exit_keys());
            r.current = def.current;
        });
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.current, c.end);
        EXPECT_FALSE(keys.ran_out());
    }
}

// What the open point leaves: a wrap lands on a separator in the first or last place.
TEST(TavoBarMenu, WrapMayLandOnASeparator) {
    const tv_menu_item items[] = {{"One", 0, 0}, {"Two", 0, 0}, {nullptr, 0, 0}};
    TavoMachine tm;
    KeyScript keys(tm, {key::up, key::enter});
    tv_bar_menu_def def{"", 5, 10, 0, 3, 1, 0, 0};
    const BarRun r = run_bar(tm, def, items);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.current, 2);
}

// The separator is a line across the whole box whose ends join the sides: single for the odd box
// kinds, double for the even ones.
TEST(TavoBarMenu, SeparatorJoinsTheBoxSides) {
    struct Case {
        int8_t box;
        uint8_t left_end, line, right_end;
    };
    const Case cases[] = {
        {1, 0xC3, 0xC4, 0xB4}, {2, 0xCC, 0xCD, 0xB9}, {3, 0xC3, 0xC4, 0xB4}, {4, 0xCC, 0xCD, 0xB9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.box));
        TavoMachine tm;
        KeyScript keys(tm, {key::esc});
        run_bar(tm, separated_menu(c.box, 0), separated_items);
        // w = 5: the box spans columns 7-17; the separator is item 2 on row 7.
        const std::string want = std::string(1, static_cast<char>(c.left_end)) +
                                 std::string(9, static_cast<char>(c.line)) +
                                 std::string(1, static_cast<char>(c.right_end));
        EXPECT_EQ(tm.row_text(7).substr(7, 11), want);
        EXPECT_EQ(tm.cell(7, 7).attr, menu_attr);
    }
}

TEST(TavoBarMenu, UpFlagReturnsInsteadOfMoving) {
    tv_exit_keys keys = no_exit_keys();
    keys.up = 1;
    TavoMachine tm;
    KeyScript feed(tm, {key::up});
    const BarRun r = run_bar(tm, main_menu(), main_items, keys);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.current, 0);
    EXPECT_EQ(tm.cell(10, 40).attr, bar_attr); // the bar stayed
    EXPECT_EQ(tm.cell(13, 40).attr, menu_attr);
}

TEST(TavoBarMenu, LeftStillMovesWithTheUpFlag) {
    tv_exit_keys keys = no_exit_keys();
    keys.up = 1;
    keys.down = 1;
    TavoMachine tm;
    KeyScript feed(tm, {key::left, key::right, key::right, key::down});
    const BarRun r = run_bar(tm, main_menu(), main_items, keys);
    EXPECT_EQ(r.result, -2);
    EXPECT_EQ(r.current, 1);
}

TEST(TavoBarMenu, HotKeysOffIgnoresLettersAndDrawsNone) {
    TavoMachine tm;
    KeyScript keys(tm, {key::ch('x'), key::ch('Q'), key::esc});
    const BarRun r = run_bar(tm, main_menu(), main_items, no_exit_keys(), [] { tv_hot_keys = 0; });
    EXPECT_EQ(r.result, TV_ESC);
    EXPECT_EQ(r.current, 0);
    EXPECT_EQ(keys.typed(), 3u);
    EXPECT_EQ(tm.cell(13, 33).attr, menu_attr);
    EXPECT_EQ(tm.cell(10, 32).attr, bar_attr);
}

TEST(TavoBarMenu, EscLeavesCurrentAsItWas) {
    TavoMachine tm;
    KeyScript keys(tm, {key::esc});
    tv_bar_menu_def def = main_menu();
    def.current = 2;
    const BarRun r = run_bar(tm, def, main_items);
    EXPECT_EQ(r.result, TV_ESC);
    EXPECT_EQ(r.current, 2);
}

// The results of the exit keys, with their flags set and not set.
TEST(TavoBarMenu, ExitKeys) {
    struct Case {
        const char* name;
        uint16_t flags; // the exit-key set as its 16-bit word
        uint16_t key;
        int16_t result; // TV_ESC: the key was ignored and the ESC after it ended the menu
    };
    const Case cases[] = {
        {"F2 set", 0x0002, key::f2, 2},
        {"F2 clear", 0x0000, key::f2, TV_ESC},
        {"F12 set", 0x0800, key::f12, 12},
        {"F1 set without help", 0x0001, key::f1, 1},
        {"F1 clear without help", 0x0000, key::f1, TV_ESC},
        {"PgDn set", 0x1000, key::pgdn, -4},
        {"PgUp set", 0x2000, key::pgup, -3},
        {"PgUp clear", 0x0000, key::pgup, TV_ESC},
        {"Down set", 0x8000, key::down, -2},
        {"Enter", 0x0000, key::enter, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tv_exit_keys keys = std::bit_cast<tv_exit_keys>(c.flags);
        {
            TavoMachine tm;
            KeyScript feed(tm, {c.key, key::esc});
            EXPECT_EQ(run_bar(tm, main_menu(), main_items, keys).result, c.result);
        }
        {
            TavoMachine tm;
            KeyScript feed(tm, {c.key, key::esc});
            int16_t result = 0;
            tm.run([&] {
                const tv_menu_item items[] = {{"Yes", 0, 0}, {"No", 0, 0}};
                tv_box_menu_def def{"Sure?", "", "", 0, 8, 36, 2, 0, 0};
                result = tv_box_menu(&def, items, keys);
            });
            EXPECT_EQ(result, c.result) << "box menu";
        }
    }
}

// Special keys are tested first: F5 in the table wins over the f5 flag.
TEST(TavoMenus, SpecialKeysWinOverExitFlags) {
    struct Case {
        uint16_t key;
        int16_t result;
    };
    const Case cases[] = {{key::f5, -11}, {key::ctrl_c, -14}};
    tv_exit_keys keys = no_exit_keys();
    keys.f5 = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        const auto table = [] {
            tv_special_keys[0] = key::f5;
            tv_special_keys[3] = key::ctrl_c;
        };
        {
            TavoMachine tm;
            KeyScript feed(tm, {c.key});
            EXPECT_EQ(run_bar(tm, main_menu(), main_items, keys, table).result, c.result);
            EXPECT_EQ(tv_special_result, c.result);
        }
        {
            TavoMachine tm;
            KeyScript feed(tm, {c.key});
            int16_t result = 0;
            tm.run([&] {
                table();
                const tv_menu_item items[] = {{"Yes", 0, 0}, {"No", 0, 0}};
                tv_box_menu_def def{"Sure?", "", "", 0, 8, 36, 2, 0, 0};
                result = tv_box_menu(&def, items, keys);
            });
            EXPECT_EQ(result, c.result) << "box menu";
        }
    }
}

// F1 shows the item's help screen, else the menu's, and the menu goes on: the key that closes
// the help window is not a hot letter for the menu.
TEST(TavoBarMenu, F1ShowsHelpByItemThenByMenu) {
    struct Case {
        const char* name;
        int16_t item_help, menu_help;
        const char* shown;
    };
    const Case cases[] = {
        {"item", 2, 1, "Item help"},
        {"menu", 0, 1, "Menu help"},
    };
    tv_exit_keys keys = no_exit_keys();
    keys.f1 = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDrive drive;
        drive.write_lines("tavo.hlp", {">1", "Menu help", "<", ">2", "Item help", "<"});
        TavoMachine tm;
        KeyScript feed(tm, {key::f1, key::ch('q'), key::esc});
        const tv_menu_item items[] = {{"Quit", 0, c.item_help}, {"Stay", 0, 0}};
        tv_bar_menu_def def{"", 10, 32, 0, 2, 1, 0, c.menu_help};
        BarRun r = run_bar(tm, def, items, keys, [] { tv_help_explode = 0; });
        EXPECT_EQ(r.result, TV_ESC);
        EXPECT_EQ(r.current, 0);
        ASSERT_EQ(feed.typed(), 3u);
        EXPECT_FALSE(feed.ran_out());
        EXPECT_EQ(text_at(feed.before(1), 4, 19, 9), c.shown);
        // The menu is back as it was before F1.
        EXPECT_EQ(feed.before(2), feed.before(0));
    }
}

// With the help file missing, F1 on an item with help does nothing visible, even with f1 set.
TEST(TavoBarMenu, F1WithTheHelpFileMissingDoesNothing) {
    tv_exit_keys keys = no_exit_keys();
    keys.f1 = 1;
    TavoMachine tm;
    KeyScript feed(tm, {key::f1, key::down, key::enter});
    const tv_menu_item items[] = {{"One", 0, 5}, {"Two", 0, 0}};
    tv_bar_menu_def def{"", 10, 32, 0, 2, 1, 0, 0};
    const BarRun r = run_bar(tm, def, items, keys, [] { std::strcpy(tv_help_file, "none.hlp"); });
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.current, 1);
    EXPECT_EQ(feed.before(1), feed.before(0));
}

TEST(TavoBarMenu, MenuWidthAndHeightSettingsSizeTheBox) {
    TavoMachine tm;
    KeyScript keys(tm, {key::esc});
    run_bar(tm, main_menu(), main_items, no_exit_keys(), [] {
        tv_menu_width = 20;
        tv_menu_height = 6;
        tv_shadow_attr = 0;
    });
    // Box (8, 29)-(17, 54); the bar (10, 31)-(10, 52).
    EXPECT_EQ(tm.cell(8, 29).ch, 0xC9);
    EXPECT_EQ(tm.cell(17, 54).ch, 0xBC);
    EXPECT_EQ(tm.cell(10, 52).attr, bar_attr);
    EXPECT_EQ(tm.cell(10, 53).attr, menu_attr);
    EXPECT_EQ(tm.cell(18, 31).attr, 0x07); // no shadow: the screen's own attribute
}

// --- Box menu ---------------------------------------------------------------------------------

const tv_menu_item yes_no[] = {{"Yes", 0, 0}, {"No", 0, 0}};
tv_box_menu_def exit_question() {
    return {"Are you sure you want to exit?", "", "", 0, 8, 36, 2, 0, 0};
}

struct BoxRun {
    int16_t result = 0;
    int8_t current = 0;
};

template <class Setup>
BoxRun run_box(TavoMachine& tm, tv_box_menu_def def, const tv_menu_item* items, tv_exit_keys keys,
               Setup setup) {
    BoxRun out;
    tm.run([&] {
        setup();
        out.result = tv_box_menu(&def, items, keys);
        out.current = def.current;
    });
    return out;
}
BoxRun run_box(TavoMachine& tm, tv_box_menu_def def, const tv_menu_item* items = yes_no,
               tv_exit_keys keys = no_exit_keys()) {
    return run_box(tm, def, items, keys, [] {});
}

TEST(TavoBoxMenu, LayoutWidensForALongMessage) {
    TavoMachine tm;
    tm.fill_pattern();
    KeyScript keys(tm, {key::esc});
    const BoxRun r = run_box(tm, exit_question());
    EXPECT_EQ(r.result, TV_ESC);
    EXPECT_EQ(r.current, 0);
    ASSERT_EQ(keys.typed(), 1u);
    const Screen& s = keys.before(0);
    // Columns 32-49 widened by 9 on each side to 23-58, rows 4-10; the message on row 5 from 26.
    EXPECT_EQ(text_at(s, 4, 23, 36), "\xDA" + std::string(34, '\xC4') + "\xBF");
    EXPECT_EQ(text_at(s, 5, 23, 36), "\xB3  Are you sure you want to exit?  \xB3");
    EXPECT_EQ(text_at(s, 6, 23, 36), "\xB3" + std::string(34, ' ') + "\xB3");
    EXPECT_EQ(text_at(s, 10, 23, 36), "\xC0" + std::string(34, '\xC4') + "\xD9");
    // The choices: the current one in a double box over columns 34-40, the other single over
    // 42-47, the texts at columns 36 and 44 with their hot letters.
    EXPECT_EQ(text_at(s, 7, 34, 14), "\xC9\xCD\xCD\xCD\xCD\xCD\xBB \xDA\xC4\xC4\xC4\xC4\xBF");
    EXPECT_EQ(text_at(s, 8, 34, 14), "\xBA Yes \xBA \xB3 No \xB3");
    EXPECT_EQ(text_at(s, 9, 34, 14), "\xC8\xCD\xCD\xCD\xCD\xCD\xBC \xC0\xC4\xC4\xC4\xC4\xD9");
    EXPECT_EQ(tavo_test::cell_of(s, 8, 36), (Cell{'Y', hot_attr}));
    EXPECT_EQ(tavo_test::cell_of(s, 8, 37), (Cell{'e', menu_attr}));
    EXPECT_EQ(tavo_test::cell_of(s, 8, 44), (Cell{'N', hot_attr}));
    // The shadow below and to the right of the outer box.
    EXPECT_EQ(tavo_test::cell_of(s, 11, 24).attr, shadow_attr);
    EXPECT_EQ(tavo_test::cell_of(s, 11, 23), tavo_test::pattern_cell(11, 23));
    EXPECT_EQ(tavo_test::cell_of(s, 5, 60).attr, shadow_attr);
    EXPECT_EQ(tavo_test::cell_of(s, 4, 59), tavo_test::pattern_cell(4, 59));
    EXPECT_EQ(tm.cursor_pos(), (std::pair<int, int>{8, 36}));
}

// The box is raised a row for each message line; a line is written at top + its number, centred.
TEST(TavoBoxMenu, MessageLinesRaiseTheBox) {
    TavoMachine tm;
    KeyScript keys(tm, {key::esc});
    tv_box_menu_def def{"One", "", "Three!", 0, 12, 36, 2, 0, 0};
    run_box(tm, def);
    // Two lines: top 12 - 3 - 2 = 7; box columns 32-49 (W 18).
    EXPECT_EQ(tm.cell(7, 32).ch, 0xDA);
    EXPECT_EQ(tm.cell(14, 49).ch, 0xD9);
    EXPECT_EQ(tm.row_text(8).substr(39, 3), "One");
    EXPECT_EQ(tm.row_text(10).substr(38, 6), "Three!");
    EXPECT_EQ(tm.row_text(9).substr(33, 16), std::string(16, ' '));
}

TEST(TavoBoxMenu, MovesWrapBothWays) {
    const tv_menu_item three[] = {{"Yes", 0, 0}, {"No", 0, 0}, {"Maybe", 0, 0}};
    const MoveCase cases[] = {
        {"right", 0, {key::right}, 1},
        {"down", 0, {key::down}, 1},
        {"left wraps to the last", 0, {key::left}, 2},
        {"up wraps to the last", 0, {key::up}, 2},
        {"right wraps to the first", 2, {key::right}, 0},
        {"tab", 1, {key::tab}, 2},
        {"space", 2, {key::space}, 0},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        TavoMachine tm;
        KeyScript keys(tm, {});
        BoxRun r;
        tm.run([&] {
            for (const uint16_t k : c.moves)
                tm.push_key(k);
            tm.push_key(key::enter);
            tv_box_menu_def def{"Well?", "", "", c.start, 8, 20, 3, 0, 0};
            r.result = tv_box_menu(&def, three, no_exit_keys());
            r.current = def.current;
        });
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.current, c.end);
        EXPECT_FALSE(keys.ran_out());
        // Only the current choice wears a double box.
        const int text_cols[] = {20, 28, 35};
        for (int i = 0; i < 3; ++i) {
            const uint8_t corner = tm.cell(7, text_cols[i] - 2).ch;
            EXPECT_EQ(corner, i == c.end ? 0xC9 : 0xDA) << "choice " << i;
        }
    }
}

TEST(TavoBoxMenu, UpAndDownFlagsReturn) {
    tv_exit_keys keys = no_exit_keys();
    keys.up = 1;
    keys.down = 1;
    for (const auto& [k, want] :
         {std::pair{key::up, int16_t{-1}}, std::pair{key::down, int16_t{-2}}}) {
        TavoMachine tm;
        KeyScript feed(tm, {k});
        const BoxRun r = run_box(tm, exit_question(), yes_no, keys, [] {});
        EXPECT_EQ(r.result, want);
        EXPECT_EQ(r.current, 0);
    }
}

TEST(TavoBoxMenu, HotLetterChoosesEvenWithHotKeysOff) {
    for (const int16_t hot_keys : {int16_t{1}, int16_t{0}}) {
        SCOPED_TRACE(hot_keys);
        TavoMachine tm;
        KeyScript keys(tm, {key::ch('n')});
        const BoxRun r = run_box(tm, exit_question(), yes_no, no_exit_keys(),
                                 [hot_keys] { tv_hot_keys = hot_keys; });
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.current, 1);
        // The chosen box is double, the old one single again.
        EXPECT_EQ(tm.cell(7, 42).ch, 0xC9);
        EXPECT_EQ(tm.cell(7, 34).ch, 0xDA);
        // Hot letters are drawn only with tv_hot_keys set.
        EXPECT_EQ(tm.cell(8, 36).attr, hot_keys != 0 ? hot_attr : menu_attr);
    }
}

// Tab and Space move first and are then tried as hot letters: a choice whose hot letter is a
// blank is chosen by Space.
TEST(TavoBoxMenu, SpaceIsTriedAsAHotLetterAfterItsMove) {
    const tv_menu_item items[] = {{"Go on", 2, 0}, {"Stop", 0, 0}, {"Wait", 0, 0}};
    TavoMachine tm;
    KeyScript keys(tm, {key::space});
    tv_box_menu_def def{"Next?", "", "", 1, 8, 20, 3, 0, 0};
    const BoxRun r = run_box(tm, def, items);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.current, 0);
}

TEST(TavoBoxMenu, EscLeavesCurrentAsItWas) {
    TavoMachine tm;
    KeyScript keys(tm, {key::esc});
    tv_box_menu_def def = exit_question();
    def.current = 1;
    const BoxRun r = run_box(tm, def);
    EXPECT_EQ(r.result, TV_ESC);
    EXPECT_EQ(r.current, 1);
}

TEST(TavoBoxMenu, F1ShowsTheChoicesHelpThenTheMenus) {
    ScratchDrive drive;
    drive.write_lines("tavo.hlp", {">1", "Menu help", "<", ">2", "No help", "<"});
    TavoMachine tm;
    KeyScript feed(tm, {key::f1, key::esc, key::right, key::f1, key::esc, key::enter});
    const tv_menu_item items[] = {{"Yes", 0, 0}, {"No", 0, 2}};
    tv_box_menu_def def{"Quit?", "", "", 0, 12, 36, 2, 0, 1};
    const BoxRun r = run_box(tm, def, items, no_exit_keys(), [] { tv_help_explode = 0; });
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.current, 1);
    ASSERT_EQ(feed.typed(), 6u);
    EXPECT_EQ(text_at(feed.before(1), 4, 19, 9), "Menu help");
    EXPECT_EQ(text_at(feed.before(4), 4, 19, 7), "No help");
}

// An exploding menu opens out from its centre and ends as the still one is drawn.
TEST(TavoMenus, ExplodingBoxEndsAsTheStillOne) {
    const auto final_screen = [](uint8_t explode, bool bar, std::size_t* frames) {
        TavoMachine tm;
        tavo_test::FrameRecorder recorder(tm);
        KeyScript keys(tm, {key::esc});
        tm.run([&] {
            if (bar) {
                tv_bar_menu_def def = main_menu();
                def.explode = explode;
                tv_bar_menu(&def, main_items, no_exit_keys());
            } else {
                tv_box_menu_def def = exit_question();
                def.explode = explode;
                tv_box_menu(&def, yes_no, no_exit_keys());
            }
        });
        *frames = recorder.frames.size();
        return tm.screen();
    };
    for (const bool bar : {true, false}) {
        SCOPED_TRACE(bar ? "bar menu" : "box menu");
        std::size_t still_frames = 0;
        std::size_t exploding_frames = 0;
        const Screen still = final_screen(0, bar, &still_frames);
        const Screen exploded = final_screen(1, bar, &exploding_frames);
        EXPECT_EQ(exploded, still);
        EXPECT_GT(exploding_frames, still_frames + 3); // the steps of the growing box
    }
}

} // namespace
