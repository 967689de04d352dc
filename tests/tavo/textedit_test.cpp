// The text entry engine: insert-mode carries down the window, overwrite typing past the line
// end, the line primitives behind Backspace, Del and ENTER, the moving keys and the exit bytes,
// the cursor shapes, and what the window shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "entry_support.h"
#include "tavo/tavo.h"

using tavo_test::attrs_at;
using tavo_test::chars_at;
using tavo_test::keys_of;
using tavo_test::KeyScript;
using tavo_test::TavoMachine;
namespace key = tavo_test::key;

namespace {

constexpr int16_t win_row = 5;
constexpr int16_t win_col = 10;
constexpr std::pair<int, int> normal_shape{6, 7};
constexpr std::pair<int, int> block_shape{0, 7};

tv_exit_keys no_exits() {
    tv_exit_keys k{};
    tv_clear_exit_keys(&k);
    return k;
}

// A text window at (5, 10) edited through tv_enter_text with the given keys; ESC is typed once
// they run out, so the moment of the last key typed shows the state after the keys.
struct Edit {
    TavoMachine tm;
    std::unique_ptr<KeyScript> script;
    std::string text;
    int16_t result = 0;

    Edit(std::string start, int16_t width, int16_t lines, std::vector<uint16_t> keys,
         tv_exit_keys exits = no_exits(), bool in_form = false)
        : text(std::move(start)) {
        keys.push_back(key::esc);
        script = std::make_unique<KeyScript>(tm, keys);
        tm.run([&] {
            tv_form_active = in_form ? 1 : 0;
            result = tv_enter_text(text.data(), width, lines, win_row, win_col, exits, 0);
            tv_form_active = 0;
        });
    }
    // The moment the closing ESC was typed: the state after the test's keys.
    const KeyScript::Moment& after() const { return script->at(script->typed() - 1); }
    std::pair<int, int> cursor() const {
        const auto [row, col] = after().cursor;
        return {row - win_row, col - win_col};
    }
};

std::vector<uint16_t> repeat(uint16_t k, int n) {
    return std::vector<uint16_t>(static_cast<std::size_t>(n), k);
}

TEST(TavoTextEdit, InsertModeCarriesTheLastWordDownTheWindow) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        const char* line0;
        const char* line1;
        std::pair<int, int> cursor; // line, column in the window
    };
    const Case cases[] = {
        // Typing inside the carried word: the cursor goes down with it, just after the x.
        {"on the h",
         keys_of({{key::ins, key::end, key::left}, {key::ch('x')}}),
         "abcd      ",
         "efgxhi    ",
         {1, 4}},
        // Typing in a word that stays: the cursor stays too.
        {"on the c",
         keys_of({{key::ins}, repeat(key::right, 2), {key::ch('x')}}),
         "abxcd     ",
         "efghi     ",
         {0, 3}},
        // On the blank between the words: the carried word leaves the cursor behind.
        {"on the blank",
         keys_of({{key::ins}, repeat(key::right, 4), {key::ch('x')}}),
         "abcdx     ",
         "efghi     ",
         {0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Edit e("abcd efghi          ", 10, 2, c.keys);
        EXPECT_EQ(e.result, TV_ESC);
        EXPECT_EQ(e.text, std::string(c.line0) + c.line1);
        EXPECT_EQ(e.cursor(), c.cursor);
        // The window shows the buffer in the field attribute while it is edited.
        EXPECT_EQ(chars_at(e.after().screen, win_row, win_col, 10), c.line0);
        EXPECT_EQ(chars_at(e.after().screen, win_row + 1, win_col, 10), c.line1);
        EXPECT_EQ(attrs_at(e.after().screen, win_row + 1, win_col, 10),
                  std::vector<uint8_t>(10, 0x0C));
    }
}

TEST(TavoTextEdit, InsertAtTheEndOfAFullLineTakesTheWordDown) {
    // Overwrite fills the line, parking the cursor past its end; insert mode then carries on.
    Edit e("abcd efgh           ", 10, 2,
           keys_of({{key::end}, {key::ch('i')}, {key::ins}, {key::ch('j')}}));
    EXPECT_EQ(e.text, "abcd      efghij    ");
    EXPECT_EQ(e.cursor(), std::make_pair(1, 6));
}

TEST(TavoTextEdit, CarriesRunOnDownSeveralLines) {
    Edit e("abcd efghijklm nopqr          ", 10, 3, {key::ins, key::ch('x')});
    EXPECT_EQ(e.text, "xabcd     "
                      "efghi jklm"
                      " nopqr    "); // the cut fell on the blank before nopqr
    EXPECT_EQ(e.cursor(), std::make_pair(0, 1));
}

TEST(TavoTextEdit, WhatPassesTheLastLineIsLost) {
    Edit e("abcd efghijklm nopqr", 10, 2, {key::ins, key::ch('x')});
    EXPECT_EQ(e.text, "xabcd     efghi jklm");
}

TEST(TavoTextEdit, OverwriteRunPastTheLineEnd) {
    Edit e(std::string(20, ' '), 10, 2, keys_of({key::chars("abcdefghij"), {key::ch('k')}}));
    // After the ten letters the cursor stands one cell right of the window.
    EXPECT_EQ(e.script->at(10).cursor, std::make_pair(win_row + 0, win_col + 10));
    // k finds no blank on line 0: only k and a blank move down.
    EXPECT_EQ(e.text, "abcdefghijk         ");
    EXPECT_EQ(e.cursor(), std::make_pair(1, 1));
}

TEST(TavoTextEdit, OverwriteTakesTheUnfinishedWordDown) {
    Edit e(std::string(20, ' '), 10, 2, key::chars("one twoabcd"));
    EXPECT_EQ(e.text, "one       twoabcd   ");
    EXPECT_EQ(e.cursor(), std::make_pair(1, 7));
}

TEST(TavoTextEdit, TypingInTheLastCellWrapsToTheTopLeft) {
    for (const bool insert : {false, true}) {
        SCOPED_TRACE(insert ? "insert" : "overwrite");
        std::vector<uint16_t> keys{key::down, key::end, key::ch('z')};
        if (insert) keys.insert(keys.begin(), key::ins);
        Edit e(std::string(20, ' '), 10, 2, keys);
        EXPECT_EQ(e.text, std::string(19, ' ') + "z");
        EXPECT_EQ(e.cursor(), std::make_pair(0, 0));
    }
    // Past the end of the last line (reached with Down) the character is dropped.
    Edit e(std::string(20, ' '), 10, 2,
           keys_of({key::chars("abcdefghij"), {key::down, key::ch('z')}}));
    EXPECT_EQ(e.text, "abcdefghij          ");
    EXPECT_EQ(e.cursor(), std::make_pair(0, 0));
}

TEST(TavoTextEdit, BackspaceDelAndEnterMoveWordsBetweenLines) {
    struct Case {
        const char* name;
        const char* start;
        std::vector<uint16_t> keys;
        const char* text;
        std::pair<int, int> cursor;
    };
    const Case cases[] = {
        {"insert Backspace pulls words up",
         "abcdefg   hi jk     ",
         keys_of({{key::ins}, repeat(key::right, 7), {key::backspace}}),
         "abcdef hi jk        ",
         {0, 6}},
        {"overwrite Backspace does not",
         "abcdefg   hi jk     ",
         keys_of({repeat(key::right, 7), {key::backspace}}),
         "abcdef    hi jk     ",
         {0, 6}},
        {"insert Backspace at column 0 goes up",
         "abc       def       ",
         {key::ins, key::down, key::backspace},
         "abc       def       ",
         {0, 9}},
        {"overwrite Backspace at column 0 stays",
         "abc       def       ",
         {key::down, key::backspace},
         "abc       def       ",
         {1, 0}},
        {"insert Del pulls words up",
         "abcde     fg hi     ",
         {key::ins, key::del},
         "bcde fg hi          ",
         {0, 0}},
        {"overwrite Del does not",
         "abcde     fg hi     ",
         {key::del},
         "bcde      fg hi     ",
         {0, 0}},
        {"overwrite Del in the last column blanks it",
         "abcdefghij          ",
         {key::end, key::del},
         "abcdefghi           ",
         {0, 9}},
        {"insert ENTER moves the rest down",
         "abcd efghixy        ",
         keys_of({{key::ins}, repeat(key::right, 5), {key::enter}}),
         "abcd      efghi xy  ",
         {1, 0}},
        {"overwrite ENTER only moves the cursor",
         "abcd efghixy        ",
         keys_of({repeat(key::right, 5), {key::enter}}),
         "abcd efghixy        ",
         {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Edit e(c.start, 10, 2, c.keys);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.cursor(), c.cursor);
        EXPECT_EQ(chars_at(e.after().screen, win_row, win_col, 10), std::string(c.text, 10));
        EXPECT_EQ(chars_at(e.after().screen, win_row + 1, win_col, 10),
                  std::string(c.text + 10, 10));
    }
}

TEST(TavoTextEdit, MovingKeys) {
    struct Case {
        std::vector<uint16_t> keys;
        std::pair<int, int> cursor;
    };
    const Case cases[] = {
        {{key::end}, {0, 9}},
        {{key::end, key::right}, {0, 9}},
        {{key::left}, {0, 0}},
        {{key::end, key::home}, {0, 0}},
        {{key::down, key::right, key::right, key::up}, {0, 2}},
        {{key::down, key::down}, {1, 0}}, // no Down byte: the last line stays
        {{key::up}, {0, 0}},
        {{key::tab}, {0, 0}},
        {{key::enter}, {1, 0}},
    };
    for (const Case& c : cases) {
        Edit e(std::string(20, ' '), 10, 2, c.keys);
        EXPECT_EQ(e.result, TV_ESC);
        EXPECT_EQ(e.cursor(), c.cursor);
        EXPECT_EQ(e.text, std::string(20, ' '));
    }
}

TEST(TavoTextEdit, ExitKeysAndResults) {
    tv_exit_keys all = no_exits();
    all.f1 = all.f2 = all.f12 = all.pgup = all.pgdn = all.up = all.down = 1;
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        tv_exit_keys exits;
        bool in_form;
        int16_t result;
    };
    const Case cases[] = {
        {"ENTER on the last line", {key::enter, key::enter}, no_exits(), false, 0},
        {"Down on the last line", {key::down, key::down}, all, false, -2},
        {"Down without its byte", {key::down, key::down}, no_exits(), false, TV_ESC},
        {"Up on line 0", {key::up}, all, false, -1},
        {"Up below line 0 moves", {key::down, key::up}, all, false, TV_ESC},
        {"F1 without a help screen", {key::f1}, all, false, 1},
        {"F2", {key::f2}, all, false, 2},
        {"F2 without its byte", {key::f2}, no_exits(), false, TV_ESC},
        {"F12", {key::f12}, all, false, 12},
        {"PgUp", {key::pgup}, all, false, -3},
        {"PgDn", {key::pgdn}, all, false, -4},
        {"special key", {key::ctrl_c}, no_exits(), false, -13},
        {"next field", {key::tab}, no_exits(), true, -2},
        {"previous field", {key::shift_tab}, no_exits(), true, -1},
        {"Tab outside a form", {key::tab}, no_exits(), false, TV_ESC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TavoMachine tm;
        std::vector<uint16_t> keys = c.keys;
        keys.push_back(key::esc);
        KeyScript script(tm, keys);
        std::string text(20, ' ');
        int16_t result = 99;
        tm.run([&] {
            tv_special_keys[2] = key::ctrl_c;
            tv_form_active = c.in_form ? 1 : 0;
            result = tv_enter_text(text.data(), 10, 2, win_row, win_col, c.exits, 0);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(text, std::string(20, ' '));
    }
}

TEST(TavoTextEdit, InsSwitchesTheCursorAndLeavingRestoresIt) {
    Edit e("abc" + std::string(17, ' '), 10, 2, {key::ins, key::ch('x'), key::ins});
    EXPECT_EQ(e.script->at(0).shape, normal_shape); // every edit starts in overwrite mode
    EXPECT_EQ(e.script->at(1).shape, block_shape);
    EXPECT_EQ(e.script->at(3).shape, normal_shape);
    EXPECT_EQ(e.text, "xabc" + std::string(16, ' '));

    Edit left_in_insert("abc" + std::string(17, ' '), 10, 2, {key::ins});
    EXPECT_EQ(left_in_insert.after().shape, block_shape);
    EXPECT_EQ(left_in_insert.tm.cursor_shape(), normal_shape);
    // The window is recoloured in the done attribute, its text kept.
    for (int line = 0; line < 2; ++line) {
        const tavo_test::Screen s = left_in_insert.tm.screen();
        EXPECT_EQ(attrs_at(s, win_row + line, win_col, 10), std::vector<uint8_t>(10, 0x1F));
        EXPECT_EQ(chars_at(s, win_row + line, win_col, 10),
                  left_in_insert.text.substr(line * 10, 10));
    }
    EXPECT_EQ(left_in_insert.tm.cell(win_row, win_col + 10).attr, 0x07);
}

TEST(TavoTextEdit, AStringFieldNeverCarries) {
    TavoMachine tm;
    KeyScript script(tm, {key::ins, key::right, key::right, key::ch('x'), key::enter});
    std::string text = "abcd efghi";
    int16_t result = 99;
    tm.run([&] { result = tv_enter_string(text.data(), 10, 3, 0, no_exits(), 0); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(text, "abxcd efgh");
    EXPECT_EQ(tm.row_text(3).substr(0, 10), "abxcd efgh");
}

TEST(TavoTextEdit, TheEngineRefusesImpossibleWindows) {
    TavoMachine tm;
    tm.fill_pattern();
    const tavo_test::Screen start = tm.screen();
    std::string text(200, ' ');
    std::vector<int16_t> results;
    tm.run([&] {
        for (const auto& [width, lines] : {std::pair<int16_t, int16_t>{0, 1}, {81, 1}, {10, 0}}) {
            const tv_text_def def{1, 1, width, lines, {}};
            results.push_back(tv_edit_text(&def, text.data(), 0));
        }
    });
    EXPECT_EQ(results, std::vector<int16_t>(3, 0));
    EXPECT_EQ(tm.screen(), start);
}

} // namespace
