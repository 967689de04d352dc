// The demonstration program: start-up, the main menu with its exit confirmation, the
// introduction screen and the self-running quick demo.
#include "tv_demo.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "future_value.h"
#include "platform/crt/crt.h"
#include "tavo/boxes.h"
#include "tavo/format.h"
#include "tavo/help.h"
#include "tavo/keyboard.h"
#include "tavo/menus.h"
#include "tavo/tavo.h"
#include "tavo/video.h"

namespace {

constexpr int16_t screen_attr = 0x1E; // yellow on blue: background and texts
constexpr int16_t title_attr = 0x70;  // black on grey: the title row and row 24
constexpr int16_t sample_attr = 0x0C; // light red on black: sample values
constexpr int16_t plain_attr = 0x07;  // grey on black: the screen the program leaves behind

constexpr int16_t buffer_count = 5;    // the screen-save stack: menu actions, help, message box
constexpr int16_t demo_slot = 0;       // the area slot the demonstration uses
constexpr int16_t restore_release = 3; // tv_restore_area: restore, then release the slot

constexpr int16_t pause_time = 250; // hundredths of a second
constexpr int16_t toggle_time = 150;

constexpr int16_t box_single = 1;
constexpr int16_t box_double = 2;
constexpr int16_t box_combined = 3;
constexpr int16_t line_single = 1;
constexpr int16_t line_double = 2;
constexpr int16_t line_single_ends = 3;
constexpr int16_t line_double_ends = 4;

constexpr char help_file_name[] = "tv_demo.hlp";
static_assert(sizeof help_file_name <= TV_HELP_FILE_SIZE);
constexpr const char* closing_line = "Thank you for spending some time with TAVO Library.\n";

bool is_esc(uint16_t key) {
    return tv_key_char(key) == TV_CHAR_ESC;
}

tv_exit_keys no_exit_keys() {
    tv_exit_keys keys{};
    tv_clear_exit_keys(&keys);
    return keys;
}

void demo_init() {
    tv_calibrate_delay();
    std::memcpy(tv_help_file, help_file_name, sizeof help_file_name);
    tv_init_screens(buffer_count);
}

// The blue screen with the title on row 0 and a grey row 24.
void title_screen() {
    tv_clear_screen(screen_attr);
    tv_put_string(0, 24, "TAVO Library Demonstration Program", title_attr);
    tv_color_area(0, 0, 0, 79, title_attr);
    tv_color_area(24, 0, 24, 79, title_attr);
}

// ---------------------------------------------------------------------------------------------
// Introduction

void show_information() {
    title_screen();
    tv_put_string(1, 0, "TAVO Library Introduction", screen_attr);
    tv_word_wrap("The TAVO Library is a comprehensive set of C run-time functions that allows you "
                 "to easily create programs that implement many of today's standard user "
                 "interfaces.",
                 78, 3, 0, screen_attr);
    tv_word_wrap("TAVO contains routines for bar menus, box menus, data entry, help facility, box "
                 "drawing (including exploding boxes), line drawing, and much, much, more. Most "
                 "of the TAVO functions write directly to the video memory page -- giving you "
                 "fast screens.",
                 78, 7, 0, screen_attr);
    tv_word_wrap("What makes TAVO unique is its integrated help facility functions. TAVO allows "
                 "you to create a very useful help facility with a minimum of fuss.  All of the "
                 "menu and input functions of TAVO support help screens. In addition, you can "
                 "specify help screens unique to each menu selection.",
                 78, 12, 0, screen_attr);
    tv_put_string(23, 0, "Press any key...", screen_attr);
    tv_goto(23, 16);
    tv_get_key();
}

// ---------------------------------------------------------------------------------------------
// Quick demo: explanations in the left panel, live examples in the right half of the screen.

void explain(int16_t row, const char* text) {
    tv_word_wrap(text, 40, row, 2, screen_attr);
}

void demo_pause() {
    tv_delay(pause_time);
}

void clear_panels() {
    tv_clear_area(1, 1, 23, 41, screen_attr);
    tv_clear_area(0, 43, 24, 79, screen_attr);
}

// True when the user pressed ESC to leave the quick demo.
bool demo_prompt() {
    tv_put_string(23, 2, "Press any key or <ESC> to exit ...", screen_attr);
    tv_goto(23, 36);
    return is_esc(tv_get_key());
}

void welcome_screen() {
    explain(1, "Welcome to the TAVO Library functions.");
    explain(4, "This is a self operating demo.  Just press any key at a \"Press any key...\" "
               "prompt to advance to the next screen or <ESC> to exit.");
}

void overview_screen() {
    explain(1, "TAVO is a comprehensive set of C functions designed to facilitate your program "
               "development.");
    explain(5, "You can quickly and efficiently develop programs that have many of the features "
               "that are expected from today's programs.");
}

void boxes_screen() {
    explain(1, "You can draw boxes.");
    explain(5, "   single line ...");
    tv_box(box_single, 0, 50, 5, 78, screen_attr, 0);
    demo_pause();
    explain(7, "   double line ...");
    tv_box(box_double, 7, 50, 12, 78, screen_attr, 0);
    demo_pause();
    explain(9, "   combination ...");
    tv_box(box_combined, 14, 50, 19, 78, screen_attr, 0);
    demo_pause();
    explain(11, "   exploding ...");
    tv_box(box_double, 0, 60, 20, 68, screen_attr, 1);
    demo_pause();
}

void lines_screen() {
    explain(1, "You can draw vertical and horizontal lines.");
    explain(5, "   single line ...");
    tv_hline(line_single, 2, 55, 78, screen_attr);
    tv_vline(line_single, 2, 47, 10, screen_attr);
    demo_pause();
    explain(7, "   double line ...");
    tv_hline(line_double, 4, 55, 78, screen_attr);
    tv_vline(line_double, 2, 49, 10, screen_attr);
    demo_pause();
    explain(9, "   with ends ...");
    tv_hline(line_single_ends, 6, 55, 78, screen_attr);
    tv_vline(line_double_ends, 2, 51, 10, screen_attr);
    demo_pause();
}

void areas_screen() {
    explain(1, "You can manipulate any area of the screen.");
    explain(5, "   fill ...");
    tv_fill_area(0xB2, 2, 55, 22, 77, screen_attr);
    demo_pause();
    explain(7, "   save ...");
    tv_save_area(demo_slot, 10, 60, 19, 69);
    demo_pause();
    explain(9, "   clear ...");
    tv_clear_area(10, 60, 19, 69, screen_attr);
    demo_pause();
    explain(11, "   restore ...");
    tv_restore_area(demo_slot, restore_release, 10, 60, 19, 69);
    demo_pause();
    explain(13, "   change colors ...");
    tv_color_area(5, 60, 15, 69, plain_attr);
    demo_pause();
}

// One line of the data-entry picture: its explanation with sample values, then, after a pause,
// the samples take the background colour.
struct Sample {
    int16_t row, col;
    const char* text;
};

void show_samples(int16_t row, const char* text, Sample first, Sample second) {
    explain(row, text);
    tv_put_string(first.row, first.col, first.text, sample_attr);
    if (second.text != nullptr) tv_put_string(second.row, second.col, second.text, sample_attr);
    demo_pause();
    tv_color_area(5, 50, 23, 79, screen_attr);
}

void data_entry_screen() {
    constexpr Sample none{0, 0, nullptr};
    explain(1, "You can set up programs to enter...");
    show_samples(5, "   double values of various precisions ...", {5, 50, "  12345.123456"},
                 {5, 70, "9876.54"});
    show_samples(7, "   long values of various sizes ...", {7, 50, "  12345"}, {7, 70, "987"});
    show_samples(9, "   strings ...", {9, 50, "Received cash dividend   "}, none);
    show_samples(11, "   multi-line strings with word-wrap ...",
                 {11, 50, "End of month payroll was  "}, {12, 50, "run on November 30, 1989. "});
    show_samples(14, "   dates ...", {14, 50, "11/30/1989"}, none);
    explain(16, "   toggle items ...");
    constexpr std::array<const char*, 4> toggles{"ANNUALLY ", "QUARTERLY", "MONTHLY  ",
                                                 "DAILY    "};
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        if (i != 0) tv_delay(toggle_time);
        tv_put_string(16, 50, toggles[i], sample_attr);
    }
}

void menus_screen() {
    const tv_exit_keys keys = no_exit_keys();
    explain(1, "TAVO supports two menu types.");
    explain(3, "Bar menus ...");
    explain(5, "   Use the arrow keys to position the cursor bar.  To make your selection, press "
               "the highlighted key or the <ENTER> key.");
    const std::array<tv_menu_item, 6> bar_items{{{"Data Entry", 0, 0},
                                                 {"Reports", 0, 0},
                                                 {nullptr, 0, 0},
                                                 {"Utilities", 0, 0},
                                                 {"Miscellaneous", 0, 0},
                                                 {"Exit", 1, 0}}};
    tv_bar_menu_def bar{"\xB5 MAIN MENU \xC6", 5, 55, 0, 6, box_double, 1, 0};
    tv_bar_menu(&bar, bar_items.data(), keys);
    tv_color_area(1, 45, 23, 79, screen_attr);

    explain(15, "Box menus ...");
    explain(17, "   Use the arrow keys and/or tab keys to position at the desired choice.  To "
                "make your selection, press the highlighted key or the <ENTER> key.");
    const std::array<tv_menu_item, 3> box_items{{{"Yes", 0, 0}, {"No", 0, 0}, {"Cancel", 0, 0}}};
    tv_box_menu_def box{"The file has changed.", "Do you want to save it?", "", 0, 20, 51, 3, 1, 0};
    tv_box_menu(&box, box_items.data(), keys);
    tv_color_area(1, 45, 24, 79, screen_attr);
}

void word_wrap_screen() {
    explain(1, "You can word wrap a string.");
    tv_word_wrap("This is an example of how the word wrap function will display a string in a "
                 "window only 20 characters wide.",
                 20, 1, 55, sample_attr);
}

void help_screen() {
    explain(1, "You can set up context sensitive help screens for any menu or data entry field.");
    tv_help(1);
}

void plus_screen() {
    explain(1, "Plus ...");
    explain(5, "TAVO data entry and menu functions will exit automatically whenever a function "
               "key or special key that you specify has been pressed.");
    demo_pause();
    explain(10, "TAVO video functions write directly to video memory for displaying information "
                "FAST.");
    demo_pause();
    explain(14, "TAVO formatting functions will format values with commas and dollar signs.");
    demo_pause();
    explain(17, "And much, much, more.");
    demo_pause();
}

void quick_demo() {
    constexpr std::array<void (*)(), 10> screens{
        welcome_screen,    overview_screen, boxes_screen,     lines_screen, areas_screen,
        data_entry_screen, menus_screen,    word_wrap_screen, help_screen,  plus_screen};
    tv_clear_screen(screen_attr);
    tv_box(box_single, 0, 0, 24, 42, screen_attr, 0);
    for (void (*screen)() : screens) {
        clear_panels();
        screen();
        if (demo_prompt()) return;
    }
}

void calculator() {
    future_value_screen();
    future_value_form();
}

// ---------------------------------------------------------------------------------------------
// Main menu

enum : int8_t { choice_information, choice_quick_demo, choice_calculator, choice_exit };

// Runs the exit confirmation; true when the user chose "Yes".
bool confirm_exit(tv_box_menu_def* menu, const tv_menu_item* items) {
    tv_save_screen(TV_SCREEN_STACK);
    const int16_t result = tv_box_menu(menu, items, no_exit_keys());
    tv_restore_screen(TV_SCREEN_STACK);
    return result == 0 && menu->current == 0;
}

// Runs an action of the menu over a screen saved before it and restored after it.
void run_saved(void (*action)()) {
    tv_save_screen(TV_SCREEN_STACK);
    action();
    tv_restore_screen(TV_SCREEN_STACK);
}

void main_menu() {
    // Both records live for the whole of this function, so each menu reopens on the choice
    // last made.
    static const std::array<tv_menu_item, 4> items{{{"TAVO Information", 0, 0},
                                                    {"Quick Demo", 0, 0},
                                                    {"Future Value Demo", 0, 0},
                                                    {"Exit", 1, 0}}};
    tv_bar_menu_def menu{"\xB5 TAVO DEMO \xC6", 10, 32, 0, 4, box_double, 1, 0};
    static const std::array<tv_menu_item, 2> exit_items{{{"Yes", 0, 0}, {"No", 0, 0}}};
    tv_box_menu_def exit_menu{"Are you sure you want to exit?", "", "", 0, 8, 36, 2, 1, 0};

    title_screen();
    for (;;) {
        const int16_t result = tv_bar_menu(&menu, items.data(), no_exit_keys());
        bool leave = result == TV_ESC;
        if (result == 0) {
            switch (menu.current) {
            case choice_information: run_saved(show_information); break;
            case choice_quick_demo: run_saved(quick_demo); break;
            case choice_calculator: run_saved(calculator); break;
            case choice_exit: leave = true; break;
            default: break;
            }
        }
        if (leave && confirm_exit(&exit_menu, exit_items.data())) return;
    }
}

} // namespace

int tv_demo_main(int, char**) {
    // Each run starts from the library's state at load, as a freshly loaded DOS program does:
    // a run before it in the same machine (pcshell) leaves the screen buffers it was given,
    // which DOS has freed since, and the library would write into them again.
    tv_reset();
    demo_init();
    main_menu();
    tv_clear_screen(plain_attr);
    tv_goto(0, 0);
    crt::fputs(closing_line, crt::stdout_stream());
    return 1;
}
