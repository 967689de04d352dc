// TAVO bar menu and box menu.
//
// The bar menu is a vertical list of choices in a framed box with a title on its top border; a
// cursor bar moves with the arrow keys (and Space), ENTER chooses, and so does an item's hot
// letter. The box menu is a framed message of up to three lines above a row of choices, each in
// a small box of its own: the current one double, the others single; the arrow keys, Tab and
// Space move, ENTER or a hot letter chooses.
//
// Both leave their drawing on the screen (the caller saves and restores it around a menu that
// should vanish) and the choice in the record's current field. Results are those of keyboard.h:
// 0 when a choice is made, 1-12 for a set function key (F1 only when neither the current item nor
// the menu has a help screen), -1/-2 for Up/Down with their flags set, -3/-4 PgUp/PgDn, -11 ...
// -50 special keys (tested first), TV_ESC for ESC, which leaves current as it was.
//
// The records are not validated beyond what keeps the menus inside their tables: a menu with no
// items returns 0 at once and draws nothing, and a current field outside the items starts on
// item 0. Cells outside the screen are refused one drawing call at a time by the layer below
// (the shadow of a box touching row 24 is not drawn).
#pragma once

#include <cstdint>

#include "keyboard.h"

// One choice of either menu.
struct tv_menu_item {
    const char* text; // in a bar menu, a null text makes the line a separator
    int16_t hot;      // index in text of the hot letter (low byte, signed)
    int16_t help;     // help screen of the choice, 0 = none
};

struct tv_bar_menu_def {
    const char* title; // on the top border, "" for none
    int8_t row;        // screen row of the first item
    int8_t col;        // screen column of the item texts
    int8_t current;    // the starting item on entry, the chosen item on return
    int8_t count;      // items, separators included
    int8_t box;        // box kind 1-4
    uint8_t explode;   // 1 = the box explodes open
    int16_t help;      // help screen of the menu, 0 = none
};

struct tv_box_menu_def {
    const char* title1; // the message lines; "" leaves a line out (never null)
    const char* title2;
    const char* title3;
    int8_t current;  // the current choice on entry and on return
    int8_t row;      // screen row of the choice texts
    int8_t col;      // screen column of the first choice's text
    int8_t count;    // choices
    uint8_t explode; // 1 = the outer box explodes open
    uint8_t help;    // help screen of the menu, 0 = none
};

// Settings [initial values]. The application may change them between calls.
extern int16_t tv_menu_attr;    // [0x70] boxes, titles, item texts
extern int16_t tv_bar_attr;     // [0x0C] the bar menu's cursor bar
extern int16_t tv_hot_attr;     // [0x7F] hot letters off the bar, and in box menus
extern int16_t tv_hot_bar_attr; // [0x0F] the hot letter on the cursor bar
extern int16_t tv_shadow_attr;  // [0x07] drop shadow; 0 = none
extern int16_t tv_hot_keys;     // [1] draw hot letters; in bar menus also accept them
extern int16_t tv_menu_width;   // [0] bar menu text width; 0 = the longest item text
extern int16_t tv_menu_height;  // [0] bar menu lines for the box size; 0 = count

int16_t tv_bar_menu(tv_bar_menu_def* menu, const tv_menu_item* items, tv_exit_keys keys);
int16_t tv_box_menu(tv_box_menu_def* menu, const tv_menu_item* items, tv_exit_keys keys);

// Back to the state at program start.
void tv_reset_menus();
