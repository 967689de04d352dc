// TAVO data entry fields for dates, numbers and choices, and the table of fields that the form
// driver (forms.h) runs as one screen.
//
// A field edits its value in place on the screen, in tv_field_attr while active and in
// tv_field_done_attr once left. The date, long and double fields edit a local image of the
// value and store it into the caller's variable whenever they end (ESC included: ESC does not
// bring back the starting value). Keys, in this order: F1 shows the field's help screen when it
// has one; a set function key, PgUp, PgDn, Up or Down notes its result (keyboard.h); a special
// key stores and returns at once; inside a form the previous- and next-field keys store and
// return -1 / -2; ESC stores and returns TV_ESC; then the field's editing keys; ENTER or a noted
// result stores and returns (0 for ENTER). A key a field refuses makes it beep (the bell on
// standard output); keys a field has no use for are ignored without a beep.
//
// Results: those of keyboard.h, and 0 for rejected arguments (nothing drawn, the value not
// touched, not even rounded), which includes a starting value too wide for its field.
#pragma once

#include <cstdint>

#include "keyboard.h"

// Settings [initial values].
extern int16_t tv_field_attr;      // [0x0C] the field being edited
extern int16_t tv_field_done_attr; // [0x1F] a field once left

// Field types of tv_field_def.
inline constexpr uint8_t TV_FIELD_DOUBLE = 0;
inline constexpr uint8_t TV_FIELD_LONG = 1;
inline constexpr uint8_t TV_FIELD_DATE = 2;
inline constexpr uint8_t TV_FIELD_TOGGLE = 3;
inline constexpr uint8_t TV_FIELD_TEXT = 4;
inline constexpr uint8_t TV_FIELD_STRING = 5;

// The empty date image: blanks with slashes at positions 2 and 5.
inline constexpr char TV_DATE_TEMPLATE[] = "  /  /    ";
inline constexpr int16_t TV_DATE_LENGTH = 10;

struct tv_toggle_def {
    int16_t row;
    int16_t col;
    uint8_t width;   // cells blanked under the option
    uint8_t count;   // options
    int16_t current; // the option shown; updated by the field
};

// One field of a form; members a type does not use are ignored.
struct tv_field_def {
    uint8_t type; // TV_FIELD_...
    int8_t row;
    int8_t col;
    uint8_t reserved;
    int16_t help;               // help screen, 0 = none
    double* dvalue;             // a double field's value
    int32_t* lvalue;            // a long field's value
    uint8_t digits;             // a double field's integer positions
    uint8_t decimals;           // a double field's decimals
    uint8_t width;              // long, toggle, string and text fields
    uint8_t count;              // toggle: options; text: lines
    char* str;                  // the buffer of a date, string or text field
    const char* const* options; // a toggle's option strings
    int16_t current;            // a toggle's option, kept up to date by the form
};

// The date image (11 bytes: 10 characters and a zero) copied over the template and edited:
// digits fill month, day and year, "/" jumps to the day or the year, Space clears, Backspace,
// Del, Left and Right move and blank. The date is not checked (tv_date_to_long does that).
// Needs row 0-24, column 0-79, column + 10 <= 78; a longer string is cut to 10 characters.
int16_t tv_enter_date(char* date, int16_t row, int16_t col, tv_exit_keys keys, int16_t help);
// A 32-bit value in width (1-9) positions, right-aligned, 0 shown as blanks. Characters enter
// from the right like a calculator's; "-" only into an empty field; no leading zero; Space
// clears; Backspace and Del remove the last character typed. Needs column + width <= 78.
int16_t tv_enter_long(int32_t* value, int16_t row, int16_t col, int16_t width, tv_exit_keys keys,
                      int16_t help);
// A double in digits (1-12) integer positions, a point and decimals (1-6) places; the value is
// first rounded in place to decimals places. A value that is not 0 starts in the decimal part,
// 0 in the integer part, which works as the long field does; "." moves to the decimals.
// Needs column + digits + decimals + 1 <= 78.
int16_t tv_enter_double(double* value, int16_t row, int16_t col, int16_t digits, int16_t decimals,
                        tv_exit_keys keys, int16_t help);
// One of count options over width blanked cells; Left, Right, Space and Tab (outside a form),
// and Up and Down when their flags are clear, step through them with wrap-around. 0 and nothing
// drawn when count is 0; a current outside the options starts at option 0.
int16_t tv_enter_toggle(tv_toggle_def* toggle, const char* const* options, tv_exit_keys keys,
                        int16_t help);

// digits (0-12) blanks, a point, decimals (0-6) blanks and a zero; 0 when out of range.
int16_t tv_double_template(char* out, int16_t digits, int16_t decimals);
// n copies of ch and a zero; returns the zero's address.
char* tv_fill_string(char* out, int16_t ch, int16_t n);

// ---------------------------------------------------------------------------------------------
// Shared by the library's modules.

// Runs a date, long, double or toggle field of a form by its type's function; ran is false
// (and the result 0) when the type is another or the arguments are rejected.
int16_t tv_run_entry_field(tv_field_def& f, tv_exit_keys keys, bool& ran);

// Back to the state at program start.
void tv_reset_fields();
