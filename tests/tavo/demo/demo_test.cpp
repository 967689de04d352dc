// tv_demo end to end: the real executable on the headless machine, driven by key scripts; key
// screens compared as text snapshots, colours as cell snapshots.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "demo_run.h"

namespace {

using demo_test::Cells;
using demo_test::DemoDir;
using demo_test::DemoRun;
using demo_test::RunOptions;
using demo_test::TextScreen;

constexpr const char* closing_line = "Thank you for spending some time with TAVO Library.\r\n";

#define EXPECT_SCREEN(expected, actual)                                                            \
    EXPECT_TRUE((expected) == (actual)) << demo_test::describe_differences(expected, actual)

// ---------------------------------------------------------------------------------------------
// Expected screens, from the layout of each screen.

const std::vector<const char*> menu_items{"TAVO Information", "Quick Demo", "Future Value Demo",
                                          "Exit"};

TextScreen main_menu_screen() {
    TextScreen s;
    s.put(0, 24, "TAVO Library Demonstration Program");
    s.frame(2, 8, 29, 15, 51);
    s.put(8, 34, "╡ TAVO DEMO ╞");
    for (std::size_t i = 0; i < menu_items.size(); ++i)
        s.put(10 + static_cast<int>(i), 32, menu_items[i]);
    return s;
}

// The main menu's colours with the bar on item current.
std::vector<uint8_t> main_menu_attrs(int current) {
    std::vector<uint8_t> a(2000, 0x1E);
    auto set = [&a](int top, int left, int bottom, int right, uint8_t attr) {
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c)
                a[static_cast<std::size_t>(r * 80 + c)] = attr;
    };
    set(0, 0, 0, 79, 0x70);
    set(24, 0, 24, 79, 0x70);
    set(8, 29, 15, 51, 0x70);
    set(16, 30, 16, 52, 0x07); // the drop shadow
    set(9, 52, 16, 53, 0x07);
    const int hot[] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        set(10 + i, 32 + hot[i], 10 + i, 32 + hot[i], 0x7F);
    set(10 + current, 31, 10 + current, 49, 0x0C);
    set(10 + current, 32 + hot[current], 10 + current, 32 + hot[current], 0x0F);
    return a;
}

void expect_attrs(const std::vector<uint8_t>& expected, const Cells& cells) {
    int wrong = 0;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            const uint8_t want = expected[static_cast<std::size_t>(r * 80 + c)];
            if (cells.attr(r, c) != want && ++wrong <= 5)
                ADD_FAILURE() << "attribute at (" << r << ", " << c
                              << "): " << static_cast<int>(cells.attr(r, c)) << ", expected "
                              << static_cast<int>(want);
        }
    EXPECT_EQ(wrong, 0);
}

// The exit confirmation over the main menu, the choice `current` in the double box.
TextScreen confirmation_screen(int current) {
    TextScreen s = main_menu_screen();
    s.blank(4, 23, 10, 58);
    s.frame(1, 4, 23, 10, 58);
    s.put(5, 26, "Are you sure you want to exit?");
    s.frame(current == 0 ? 2 : 1, 7, 34, 9, 40);
    s.put(8, 36, "Yes");
    s.frame(current == 1 ? 2 : 1, 7, 42, 9, 47);
    s.put(8, 44, "No");
    return s;
}

// The quick demo's frame and prompt.
TextScreen quick_demo_screen() {
    TextScreen s;
    s.frame(1, 0, 0, 24, 42);
    s.put(23, 2, "Press any key or <ESC> to exit ...");
    return s;
}

// The calculator's screen with its initial values.
TextScreen calculator_screen() {
    TextScreen s;
    s.frame(2, 1, 3, 15, 35);
    s.frame(1, 1, 43, 23, 78);
    const std::vector<std::pair<int, const char*>> help{{2, "This program calculates the"},
                                                        {3, "future value of an account."},
                                                        {5, "Please enter the current account"},
                                                        {6, "balance, desired interest rate,"},
                                                        {7, "compounding, and amount of"},
                                                        {8, "deposit made at the end of each"},
                                                        {9, "year."},
                                                        {11, "Use the TAB, REVERSE TAB, UP"},
                                                        {12, "ARROW, & DOWN ARROW keys to"},
                                                        {13, "toggle between fields."},
                                                        {15, "Press <F9> to calculate the"},
                                                        {16, "future value for up to 15 years."},
                                                        {19, "Press <F1> to receive context"},
                                                        {20, "sensitive help for any field."},
                                                        {22, "Press <ESC> to exit."}};
    for (const auto& [row, text] : help)
        s.put(row, 45, text);
    s.put(2, 12, "TAVO Demo Program");
    s.put(3, 7, "Future Value of an Account");
    s.put(5, 5, "Current Year:");
    s.put(7, 5, "Account Balance:");
    s.put(9, 5, "Interest Rate:        %");
    s.put(11, 5, "Compounding:");
    s.put(13, 5, "Annual Deposit:");
    s.put(5, 22, "1989");
    s.put(9, 22, " 8.00");
    s.put(11, 22, "ANNUALLY ");
    return s;
}

std::string repeat(const char* utf8, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += utf8;
    return s;
}

// Row 4 + k of the table: the year, the dash and the 13-character value.
std::string table_row(const TextScreen& s, int k) {
    return s.text(4 + k, 51, 20);
}

std::string year_row(int year, const std::string& value) {
    return std::to_string(year) + " - " + std::string(13 - value.size(), ' ') + value;
}

// ---------------------------------------------------------------------------------------------
// Main menu and leaving

TEST(DemoMainMenu, OpensWithTitleRowsAndTheMenu) {
    DemoDir d;
    const DemoRun r = d.run("snap:menu.txt snap:menu.cells Esc y");
    EXPECT_SCREEN(main_menu_screen(), r.text("menu.txt"));
    expect_attrs(main_menu_attrs(0), r.cells("menu.cells"));
    EXPECT_EQ(r.status, 1);
}

TEST(DemoMainMenu, XOpensTheConfirmationAndNoOrEscGoesBack) {
    DemoDir d;
    const DemoRun r =
        d.run("x snap:confirm.txt n snap:after_no.txt snap:after_no.cells "
              "x snap:confirm2.txt Esc snap:after_esc.txt Esc Esc snap:after_esc2.txt "
              "Esc Enter");
    // x chose Exit: the confirmation over the menu with its bar on Exit.
    EXPECT_SCREEN(confirmation_screen(0), r.text("confirm.txt"));
    EXPECT_SCREEN(main_menu_screen(), r.text("after_no.txt"));
    expect_attrs(main_menu_attrs(3), r.cells("after_no.cells"));
    // The confirmation reopens on "No", the choice last made.
    EXPECT_SCREEN(confirmation_screen(1), r.text("confirm2.txt"));
    EXPECT_SCREEN(main_menu_screen(), r.text("after_esc.txt"));
    EXPECT_SCREEN(main_menu_screen(), r.text("after_esc2.txt"));
    // Enter on "No" is no exit either: the script runs out at the menu.
    EXPECT_EQ(r.status, 124);
    EXPECT_EQ(r.out, "");
}

TEST(DemoMainMenu, YesEndsWithTheClosingLineAndStatusOne) {
    struct Case {
        const char* keys;
    };
    const Case cases[] = {{"Esc Enter"},
                          {"Esc y"},
                          {"Esc Y"},
                          {"x Right Left Enter"},
                          {"Down Down Down Enter n x Left Enter"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        DemoDir d;
        const DemoRun r = d.run(c.keys, {true, {"PC_SNAP_AT_EXIT=end.txt"}});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, closing_line);
        TextScreen end;
        end.put(0, 0, "Thank you for spending some time with TAVO Library.");
        EXPECT_SCREEN(end, r.text("end.txt"));
    }
}

TEST(DemoMainMenu, ScreenAfterExitIsGreyOnBlack) {
    DemoDir d;
    const DemoRun r = d.run("Esc y", {true, {"PC_SNAP_AT_EXIT=end.cells"}});
    const Cells c = r.cells("end.cells");
    std::vector<uint8_t> grey(2000, 0x07);
    expect_attrs(grey, c);
}

// The monochrome text mode works the same; a graphics mode ends the program at its first output.
TEST(DemoMainMenu, RunsInMonochromeAndRefusesGraphics) {
    DemoDir d;
    const DemoRun mono = d.run("snap:menu.txt x snap:confirm.txt y", {true, {"PC_VIDEO_MODE=7"}});
    EXPECT_SCREEN(main_menu_screen(), mono.text("menu.txt"));
    EXPECT_SCREEN(confirmation_screen(0), mono.text("confirm.txt"));
    EXPECT_EQ(mono.status, 1);
    EXPECT_EQ(mono.out, closing_line);

    const DemoRun graphics = d.run("Esc y", {true, {"PC_VIDEO_MODE=0x12"}});
    EXPECT_EQ(graphics.status, 1);
    EXPECT_EQ(graphics.out, "\a\r\nVideo must be in 80 column text mode.\r\n");
}

// Every action saves the screen on a stack of five and restores it: repeated many times, the
// menu still comes back as it was and the confirmation still pops up over it.
TEST(DemoMainMenu, ActionsRestoreTheMenuEveryTime) {
    std::string keys;
    for (int i = 0; i < 6; ++i)
        keys += "t Enter q Esc f Esc Esc n ";
    keys += "snap:menu.txt snap:menu.cells x snap:confirm.txt y";
    DemoDir d;
    const DemoRun r = d.run(keys);
    EXPECT_SCREEN(main_menu_screen(), r.text("menu.txt"));
    expect_attrs(main_menu_attrs(2), r.cells("menu.cells"));
    EXPECT_SCREEN(confirmation_screen(1), r.text("confirm.txt"));
    EXPECT_EQ(r.status, 1);
}

// ---------------------------------------------------------------------------------------------
// Introduction

TEST(DemoInformation, ShowsThreeParagraphsAndWaits) {
    DemoDir d;
    const DemoRun r = d.run("t snap:info.txt snap:info.cells Enter snap:menu.txt Esc y");
    const TextScreen s = r.text("info.txt");
    EXPECT_EQ(s.text(0, 24, 34), "TAVO Library Demonstration Program");
    EXPECT_EQ(s.text(1, 0, 26), "TAVO Library Introduction ");
    EXPECT_EQ(s.text(3, 0, 78),
              "The TAVO Library is a comprehensive set of C run-time functions that allows   ");
    EXPECT_EQ(s.text(4, 0, 79).find("you to easily create programs"), 0U);
    EXPECT_EQ(s.text(7, 0, 22), "TAVO contains routines");
    EXPECT_EQ(s.text(12, 0, 27), "What makes TAVO unique is i");
    EXPECT_EQ(s.text(23, 0, 17), "Press any key... ");
    const Cells c = r.cells("info.cells");
    EXPECT_EQ(c.attr(0, 0), 0x70);
    EXPECT_EQ(c.attr(24, 79), 0x70);
    EXPECT_EQ(c.attr(3, 0), 0x1E);
    EXPECT_SCREEN(main_menu_screen(), r.text("menu.txt"));
}

// ---------------------------------------------------------------------------------------------
// Quick demo

TEST(DemoQuickDemo, EscAtTheFirstPromptRestoresTheMenu) {
    DemoDir d;
    const DemoRun r = d.run("Down snap:before.cells Enter snap:welcome.txt snap:welcome.cells Esc "
                            "snap:after.cells Esc y");
    TextScreen welcome = quick_demo_screen();
    welcome.put(1, 2, "Welcome to the TAVO Library functions.");
    welcome.put(4, 2, "This is a self operating demo. Just");
    welcome.put(5, 2, "press any key at a \"Press any key...\"");
    welcome.put(6, 2, "prompt to advance to the next screen or");
    welcome.put(7, 2, "<ESC> to exit.");
    EXPECT_SCREEN(welcome, r.text("welcome.txt"));
    const Cells w = r.cells("welcome.cells");
    EXPECT_EQ(w.attr(0, 0), 0x1E);
    EXPECT_EQ(w.attr(10, 60), 0x1E);
    EXPECT_EQ(r.cells("before.cells").bytes, r.cells("after.cells").bytes);
    EXPECT_EQ(r.status, 1);
}

// ESC at any later prompt leaves the quick demo the same way.
TEST(DemoQuickDemo, EscAtALaterPromptRestoresTheMenu) {
    const std::vector<std::pair<const char*, const char*>> cases{
        {"screen 5", "Space Space Space Space"},
        {"screen 7, after its menus", "Space Space Space Space Space Space Enter Enter"},
        {"screen 10", "Space Space Space Space Space Space Enter Enter Space Space Enter Space"},
    };
    for (const auto& [name, keys] : cases) {
        SCOPED_TRACE(name);
        DemoDir d;
        const DemoRun r = d.run(std::string("Down snap:before.cells Enter ") + keys +
                                " snap:prompt.txt Esc snap:after.cells Esc y");
        EXPECT_EQ(r.text("prompt.txt").text(23, 2, 34), "Press any key or <ESC> to exit ...");
        EXPECT_EQ(r.cells("before.cells").bytes, r.cells("after.cells").bytes);
        EXPECT_EQ(r.status, 1);
    }
}

// On the virtual clock a pause is 2.5 s and a frame of an exploding box 3 hundredths, as the
// calibrated delay makes them: the machine time from one prompt to the next shows them.
TEST(DemoQuickDemo, PausesTakeTheirTime) {
    DemoDir d;
    const DemoRun r = d.run("q Space snap:s2.state Space snap:s3.state Space Space snap:s5.state "
                            "Space snap:s6.state Esc Esc y");
    auto seconds = [&r](const std::string& name) {
        std::ifstream in(r.dir / name);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("time=", 0) == 0) return std::stod(line.substr(5)) / 1193182.0;
        ADD_FAILURE() << "no time in " << name;
        return 0.0;
    };
    // Four pauses and the exploding box's 11 frames.
    const double boxes = seconds("s3.state") - seconds("s2.state");
    EXPECT_GE(boxes, 10.33);
    EXPECT_LT(boxes, 10.39);
    // Five pauses and the toggle's words 1.5 s apart; no pause after the last word.
    const double data_entry = seconds("s6.state") - seconds("s5.state");
    EXPECT_GE(data_entry, 17.0);
    EXPECT_LT(data_entry, 17.06); // a key is typed at most one tick after the prompt asks
}

// The whole quick demo, one key at each prompt, menu and help window; back at the main menu.
TEST(DemoQuickDemo, RunsItsTenScreensInOrder) {
    DemoDir d;
    const DemoRun r = d.run(
        "q snap:s1.txt Space snap:s2.txt Space snap:s3.txt Space snap:s4.txt Space snap:s5.txt "
        "snap:s5.cells Space snap:s6.txt snap:s6.cells Space snap:bar.txt Enter snap:box.txt Enter "
        "snap:s7.txt snap:s7.cells Space snap:s8.txt snap:s8.cells Space snap:help.txt Enter "
        "snap:s9.txt Space snap:s10.txt Space snap:menu.txt Esc y");
    EXPECT_EQ(r.status, 1);

    EXPECT_EQ(r.text("s2.txt").text(1, 2, 40), "TAVO is a comprehensive set of C        ");

    // Boxes: the exploding box last, drawn over the others with its inside blank.
    const TextScreen s3 = r.text("s3.txt");
    EXPECT_EQ(s3.text(0, 50, 29), "┌─────────╔═══════╗─────────┐");
    EXPECT_EQ(s3.text(7, 50, 29), "╔═════════║       ║═════════╗");
    EXPECT_EQ(s3.text(14, 50, 29), "╒═════════║       ║═════════╕");
    EXPECT_EQ(s3.text(20, 60, 9), "╚═══════╝");
    EXPECT_NE(s3.text(11, 2, 40).find("exploding ..."), std::string::npos);

    // Lines: single, double and with ends.
    const TextScreen s4 = r.text("s4.txt");
    EXPECT_EQ(s4.text(2, 47, 8), "│ ║ ╦   ");
    EXPECT_EQ(s4.text(2, 55, 24), repeat("─", 24));
    EXPECT_EQ(s4.text(6, 55, 1), "├");
    EXPECT_EQ(s4.text(6, 78, 1), "┤");
    EXPECT_EQ(s4.text(10, 47, 5), "│ ║ ╩");
    EXPECT_EQ(s4.text(4, 55, 3), "═══");

    // Screen areas: after save, clear and restore the pattern is whole again; only the colours
    // of (5, 60)-(15, 69) changed.
    const TextScreen s5 = r.text("s5.txt");
    const Cells c5 = r.cells("s5.cells");
    for (int row = 2; row <= 22; ++row) {
        EXPECT_EQ(s5.text(row, 55, 23), repeat("▓", 23)) << "row " << row;
        for (int col = 55; col <= 77; ++col) {
            const bool recoloured = row >= 5 && row <= 15 && col >= 60 && col <= 69;
            EXPECT_EQ(c5.attr(row, col), recoloured ? 0x07 : 0x1E) << row << ", " << col;
        }
    }

    // Data entry: the samples in the background colour, the toggle's last word still red.
    const TextScreen s6 = r.text("s6.txt");
    const Cells c6 = r.cells("s6.cells");
    EXPECT_EQ(s6.text(5, 50, 27), "  12345.123456      9876.54");
    EXPECT_EQ(s6.text(12, 50, 26), "run on November 30, 1989. ");
    EXPECT_EQ(s6.text(14, 50, 10), "11/30/1989");
    EXPECT_EQ(s6.text(16, 50, 9), "DAILY    ");
    EXPECT_EQ(c6.attr(5, 52), 0x1E);
    EXPECT_EQ(c6.attr(14, 50), 0x1E);
    EXPECT_EQ(c6.attr(16, 50), 0x0C);

    // Menus: the bar menu, then the box menu, both left on the screen in the background colour.
    const TextScreen bar = r.text("bar.txt");
    EXPECT_EQ(bar.text(3, 52, 19), "╔══╡ MAIN MENU ╞══╗");
    EXPECT_EQ(bar.text(7, 52, 19), "╠═════════════════╣");
    EXPECT_EQ(bar.text(10, 55, 4), "Exit");
    const TextScreen box = r.text("box.txt");
    EXPECT_EQ(box.text(16, 51, 21), "The file has changed.");
    EXPECT_EQ(box.text(17, 50, 23), "Do you want to save it?");
    EXPECT_EQ(box.text(20, 51, 3), "Yes");
    EXPECT_EQ(box.text(20, 59, 2), "No");
    EXPECT_EQ(box.text(20, 66, 6), "Cancel");
    const Cells c7 = r.cells("s7.cells");
    for (const auto& [row, col] :
         std::vector<std::pair<int, int>>{{3, 52}, {10, 55}, {20, 51}, {23, 77}})
        EXPECT_EQ(c7.attr(row, col), 0x1E) << row << ", " << col;

    // Word wrap in a window 20 wide, in red.
    TextScreen s8 = quick_demo_screen();
    s8.put(1, 2, "You can word wrap a string.");
    const char* wrapped[] = {"This is an example",  "of how the word wrap", "function will",
                             "display a string in", "a window only 20",     "characters wide."};
    for (int i = 0; i < 6; ++i)
        s8.put(1 + i, 55, wrapped[i]);
    EXPECT_SCREEN(s8, r.text("s8.txt"));
    EXPECT_EQ(r.cells("s8.cells").attr(1, 55), 0x0C);

    // Help screen 1 of the help file in its window, then gone.
    const TextScreen help = r.text("help.txt");
    const std::vector<std::string> lines = demo_test::help_screen_lines(1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(help.text(3, 34, 8), "╡ Help ╞");
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(help.text(4 + static_cast<int>(i), 19, static_cast<int>(lines[i].size())),
                  lines[i]);
    EXPECT_EQ(r.text("s9.txt").text(4, 19, 20), std::string(20, ' '));

    const TextScreen s10 = r.text("s10.txt");
    EXPECT_EQ(s10.text(1, 2, 8), "Plus ...");
    EXPECT_EQ(s10.text(17, 2, 21), "And much, much, more.");

    EXPECT_SCREEN(main_menu_screen(), r.text("menu.txt"));
}

// ---------------------------------------------------------------------------------------------
// Future value calculator

TEST(DemoCalculator, ShowsItsScreenWithTheInitialValues) {
    DemoDir d;
    const DemoRun r = d.run("f snap:calc.txt snap:calc.cells Esc snap:menu.txt Esc y");
    EXPECT_SCREEN(calculator_screen(), r.text("calc.txt"));
    const Cells c = r.cells("calc.cells");
    EXPECT_EQ(c.attr(5, 22), 0x0C); // the year being edited
    EXPECT_EQ(c.attr(9, 22), 0x1F); // the others shown as left fields
    EXPECT_EQ(c.attr(13, 22), 0x1F);
    EXPECT_EQ(c.attr(7, 5), 0x70);
    EXPECT_EQ(c.attr(2, 45), 0x1E);
    EXPECT_SCREEN(main_menu_screen(), r.text("menu.txt"));
}

struct TableCase {
    const char* name;
    const char* keys; // from the year field to the key that shows the table
    int year;
    std::vector<std::string> values; // the first rows of the table
};

TEST(DemoCalculator, F9ShowsTheTableOfFifteenYears) {
    const std::vector<TableCase> cases{
        {"annually with a deposit",
         "Enter \"1000\" Enter Enter Enter \"100\" F9",
         1989,
         {"1,180.00", "1,374.40", "1,584.35", "1,811.10"}},
        {"quarterly", "Enter \"1000\" Enter Enter Right F9", 1989, {"1,082.43", "1,171.66"}},
        {"monthly", "Enter \"1000\" Enter Enter Right Right F9", 1989, {"1,083.00"}},
        {"daily", "Enter \"1000\" Enter Enter Left F9", 1989, {"1,083.28"}},
        {"all empty", "F9", 1989, std::vector<std::string>(15, "0.00")},
        {"year typed, not entered", "Space \"2000\" F9", 2000, {"0.00"}},
        {"balance typed, not entered", "Tab \"1000.5\" F9", 1989, {"1,080.54"}},
        {"rate retyped", "Enter \"1000\" Enter Space \"10\" F9", 1989, {"1,100.00", "1,210.00"}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        DemoDir d;
        const DemoRun r =
            d.run(std::string("f snap:before.cells ") + c.keys +
                  " snap:table.txt snap:table.cells Space snap:after.cells Esc Esc y");
        EXPECT_EQ(r.status, 1);
        const TextScreen t = r.text("table.txt");
        EXPECT_EQ(t.text(3, 47, 29), "╔══════╡ Future Value ╞═════╗");
        EXPECT_EQ(t.text(21, 47, 29), "╚═══════════════════════════╝");
        EXPECT_EQ(t.text(20, 53, 16), "Press any key...");
        for (std::size_t k = 0; k < c.values.size(); ++k)
            EXPECT_EQ(table_row(t, static_cast<int>(k)),
                      year_row(c.year + static_cast<int>(k), c.values[k]))
                << "year " << k;
        for (int k = 0; k < 15; ++k)
            EXPECT_EQ(t.text(4 + k, 51, 4), std::to_string(c.year + k));
        EXPECT_EQ(r.cells("table.cells").attr(4, 60), 0x0F);
        // The instructions come back as they were; only the fields' colours may differ.
        const Cells before = r.cells("before.cells"), after = r.cells("after.cells");
        for (int row = 1; row <= 23; ++row)
            for (int col = 43; col <= 78; ++col)
                ASSERT_EQ(before.ch(row, col), after.ch(row, col)) << row << ", " << col;
    }
}

TEST(DemoCalculator, ValuesTooLargeShowThirteenAsterisks) {
    DemoDir d;
    const DemoRun r =
        d.run("f Enter \"999999.99\" Enter Space \"99.99\" F9 snap:table.txt Space Esc Esc y");
    const TextScreen t = r.text("table.txt");
    EXPECT_EQ(table_row(t, 0), year_row(1989, "1,999,899.98"));
    EXPECT_EQ(table_row(t, 5), year_row(1994, "63,980,801.76"));
    for (int k = 6; k < 15; ++k)
        EXPECT_EQ(table_row(t, k), year_row(1989 + k, std::string(13, '*'))) << "year " << k;
    EXPECT_EQ(r.status, 1);
}

TEST(DemoCalculator, EscReturnsToTheMenuAsItWas) {
    DemoDir d;
    const DemoRun r = d.run("Down Down snap:before.cells Enter Tab \"5\" Tab Esc "
                            "snap:after.cells Esc y");
    EXPECT_EQ(r.cells("before.cells").bytes, r.cells("after.cells").bytes);
    EXPECT_EQ(r.status, 1);
}

TEST(DemoCalculator, F1OnTheRateFieldShowsHelpScreenFour) {
    DemoDir d;
    const DemoRun r = d.run("f Enter Enter snap:rate.cells F1 snap:help.txt Esc snap:back.cells "
                            "Esc Esc y");
    const std::vector<std::string> lines = demo_test::help_screen_lines(4);
    ASSERT_FALSE(lines.empty());
    const int bottom = 4 + static_cast<int>(lines.size());
    TextScreen window = calculator_screen();
    window.blank(3, 17, bottom, 60);
    window.frame(2, 3, 17, bottom, 60);
    window.put(3, 34, "╡ Help ╞");
    for (std::size_t i = 0; i < lines.size(); ++i)
        window.put(4 + static_cast<int>(i), 19, lines[i]);
    EXPECT_SCREEN(window, r.text("help.txt"));
    EXPECT_EQ(r.cells("rate.cells").bytes, r.cells("back.cells").bytes);
}

TEST(DemoCalculator, EveryFieldHasItsHelpScreen) {
    const char* keys[] = {"", "Tab", "Tab Tab", "Tab Tab Tab", "Tab Tab Tab Tab"};
    for (int field = 0; field < 5; ++field) {
        SCOPED_TRACE(field);
        DemoDir d;
        const DemoRun r =
            d.run(std::string("f ") + keys[field] + " F1 snap:help.txt Esc Esc Esc y");
        const std::vector<std::string> lines = demo_test::help_screen_lines(2 + field);
        ASSERT_FALSE(lines.empty());
        const TextScreen t = r.text("help.txt");
        EXPECT_EQ(t.text(3, 34, 8), "╡ Help ╞");
        EXPECT_EQ(t.text(4, 19, static_cast<int>(lines[0].size())), lines[0]);
        EXPECT_EQ(r.status, 1);
    }
}

// Without the help file, F1 shows nothing and the quick demo's help screen passes by.
TEST(DemoCalculator, WithoutTheHelpFileF1ShowsNothing) {
    DemoDir d;
    const RunOptions no_help{false, {}};
    const DemoRun r = d.run("f Enter Enter snap:rate.cells F1 snap:after.cells Esc Esc y", no_help);
    EXPECT_EQ(r.cells("rate.cells").bytes, r.cells("after.cells").bytes);
    EXPECT_EQ(r.status, 1);
    const DemoRun q = d.run("q Space Space Space Space Space Space Enter Enter Space Space "
                            "snap:s9.txt Esc Esc y",
                            no_help);
    EXPECT_EQ(q.text("s9.txt").text(1, 2, 40), "You can set up context sensitive help   ");
    EXPECT_EQ(q.status, 1);
}

} // namespace
