// TAVO number formatting, word wrap and utilities: long and double values in fixed-width fields
// with thousands commas and an optional dollar sign, decimal rounding, a string word-wrapped in
// a window, date conversions, file-name checks, a "press any key" message and the fatal exit.
//
// Formatted fields are right-aligned and blank-padded on the left; a value that does not fit
// fills its field with "*". The dollar sign goes into the field's first position when that is
// blank, at the left edge rather than beside the number. Commas: one for 4-6 digits, two for
// 7-9, three for 10 or more; the minus sign always touches the first digit.
//
// Dates: the field image "mm/dd/yyyy" (10 characters) and the number yyyymmdd in 32 bits
// (30 November 1989 is 19891130). Every year divisible by 4 is a leap year, 1900 included.
//
// Results: 1 done, 0 rejected arguments (nothing drawn or changed), except where an operation
// says otherwise. tv_fatal does not return: the screen blank in its attribute, "Severe Error:  "
// and the text on standard output, exit status 1.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest message text tv_message takes, its ".  Press any key..." included.
inline constexpr int16_t TV_MESSAGE_MAX = 70;
// The longest directory prefix and name tv_file_exists joins.
inline constexpr int16_t TV_PATH_MAX = 67;
// Room for the digits of any double in fixed point with up to 6 decimals, and a zero.
inline constexpr std::size_t TV_FIXED_DIGITS_SIZE = 330;

// value into width characters with commas; "$" in the first position when dollar is set and it
// is blank. A width below 0 counts as 0. Always 1.
int16_t tv_format_long(int32_t value, char* out, int16_t width, int16_t dollar);
// *value rounded in place to decimals, then formatted into digits integer positions (0-12) with
// room for their commas, one more position for the sign, the point and decimals (0-6) places:
// digits + commas + decimals + 2 characters. 0 for digits or decimals out of range.
int16_t tv_format_double(double* value, char* out, int16_t digits, int16_t decimals,
                         int16_t dollar);
// *value rounded in place to decimals (0-6) places through tv_fixed_digits. A value that is
// not finite, or too large to be read back, stays as it was; a negative value keeps its sign
// even when it rounds to zero (-0). 0 for decimals out of range.
int16_t tv_round_double(double* value, int16_t decimals);

// The fixed-point conversion of the C library's fcvt: the decimal digits of |value| rounded to
// ndigit (0-6) places after the point, with the position of the point and the sign reported
// separately. digits receives every digit from the first significant one: for a value below 1
// with decimals the integer part's 0 is left out, and so are the zeros after the point that
// precede the first significant digit, each lowering *decpt by one; *decpt is the number of
// digits before the point (0 or negative for such a value); *sign is the sign bit (1 for a
// negative value and for -0; 0 for a value that is not finite). The
// rounding is that of the exact binary value to the nearest decimal, ties to even, as the C
// library's printf rounds. 0 when value is not finite (digits empty), else 1. A value that rounds
// to 0 gives no digits.
int16_t tv_fixed_digits(double value, int16_t ndigit, char* digits, std::size_t size,
                        int16_t* decpt, int16_t* sign);

// s word-wrapped in a window of width (2-80) columns from (row, col), runs of blanks collapsed:
// each line is blanked over the window's width before its first word. Returns the rows used, or
// 0 when rejected (col + width above 78) or when the text would run below row 24. A word wider
// than the window starts a new line, even as the first word (the first row then stays as it
// was and counts as used), and runs past the window's edge, up to column 79;
// text beyond 399 characters after collapsing is left out.
int16_t tv_word_wrap(const char* s, int16_t width, int16_t row, int16_t col, int16_t attr);
// The first length characters of s, in place: every non-digit becomes a blank, the blanks go to
// the front with the digits kept in order, and then become "0". The result is written at
// (row, col); returns tv_put_string's result.
int16_t tv_show_digits(char* s, int16_t length, int16_t row, int16_t col, int16_t attr);

// The image is normalised in place (a one-digit month or day right-aligned, blanks there
// becoming 0, a two-digit year becoming 19yy) and *result set to yyyymmdd. 1 valid, 0 invalid
// (year outside 1900-2099, month or day out of range), 100 when the string is not 10 long.
int16_t tv_date_to_long(char* image, int32_t* result);
// The image of yyyymmdd in out (11 bytes). A number of other than eight digits fills the places
// its digits do not reach with blanks. Returns out.
char* tv_long_to_date(int32_t date, char* out);
// Today's date from DOS as yyyymmdd, also stored through result (when not null).
int32_t tv_today(int32_t* result);

// name (at most 12 characters) checked and cleaned in place: blanks dropped, upper-cased, one
// dot at most with at most 3 characters after it (blanks counted), only the characters
// A-Z 0-9 $ % - @ # & and the dot. 1 valid, 0 invalid; an empty name is invalid, while a name
// of blanks only is valid and becomes empty.
int16_t tv_valid_filename(char* name);
// 1 when DOS finds the file (or directory) dir + name, else 0; 0 as well when the two together
// exceed 67 characters.
int16_t tv_file_exists(const char* dir, const char* name);

// text and ".  Press any key..." (70 characters at most) at (row, col), or boxed in a double
// frame over (row, 5)-(row + 4, 76) with the message on row + 2 from column 8 (row at most 20;
// col is then unused) and, when screen_attr is not 0, the rest of the screen recoloured. Beeps,
// waits for one key and restores the screen (one level of the screen-save stack; three screen
// buffers are made if none exist). 1 after the key; 0 on rejected arguments or a full stack.
// Unboxed, only col + length <= 78 is checked: a column off the screen draws nothing, and the
// message still beeps and waits.
int16_t tv_message(const char* text, int16_t row, int16_t col, int16_t screen_attr, int16_t attr,
                   int16_t boxed);
// Blanks the screen in attr, puts the cursor home, prints "Severe Error:  <text>\n\a" on
// standard output and ends the program with status 1.
[[noreturn]] void tv_fatal(const char* text, int16_t attr);

// ---------------------------------------------------------------------------------------------
// Shared by the library's modules.

// The bell: character 7 on standard output.
void tv_beep();
