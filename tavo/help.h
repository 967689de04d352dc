// TAVO help facility: numbered help screens read from one text file and shown in a framed window
// over the current display, movable with the arrow keys, gone without a trace on any other key.
//
// The help file is a text file read line by line in text mode, at most 99 characters of a line
// at a time (a longer line is read as several lines):
//   ">N"  a marker: help screen N (a decimal number read as atoi reads it) starts on the next
//         line, which is always a text line, whatever it begins with;
//   "<"   ends the current screen without starting another;
//   other lines are the text of the current screen, one window row each.
// Screens are numbered 1-199; a marker with a number outside 0-199 is ignored. Lines outside any
// screen are never shown, except that an undefined screen shows what stands before the first
// marker of the file (normally nothing: an empty window with its title).
//
// The file is indexed once per run, at the first help request; each request opens and closes it.
// The window uses area slot 19 and one level of the screen-save stack (three screen buffers are
// created if none exist yet).
//
// Results: tv_help returns 1 after the window was shown and closed, 0 when there is nothing to
// show (screen number 0 or outside 1-199), the file cannot be opened, the screen stack is full,
// or the text does not fit between rows 1 and 23. A failure leaves the screen unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int16_t TV_HELP_SCREENS = 200;
inline constexpr int16_t TV_HELP_SLOT = 19;          // the area slot of the help window
inline constexpr std::size_t TV_HELP_FILE_SIZE = 14; // 13 characters and the terminating zero

// Settings [initial values]. The application may change them between calls.
extern char tv_help_file[TV_HELP_FILE_SIZE]; // ["tavo.hlp"]; read at the first request only
extern int16_t tv_help_row;         // [4] row of the first text line; kept where a window was left
extern int16_t tv_help_col;         // [19] column of the text; kept likewise
extern int16_t tv_help_width;       // [40] width of the text area
extern int16_t tv_help_attr;        // [0x70] window, title and text
extern int16_t tv_help_screen_attr; // [0] when not 0, the whole screen takes it while help shows
extern int16_t tv_help_box;         // [2] box kind of the frame
extern int16_t tv_help_explode;     // [1] the frame explodes open
extern int16_t tv_help_movable;     // [1] the arrow keys move the window

// State: set by the first index attempt (also when the file is missing), and the file offset of
// the first text line of each screen, 0 for a screen the file does not define.
extern uint8_t tv_help_loaded;
extern std::array<int32_t, TV_HELP_SCREENS> tv_help_index;

// Shows help screen n and waits; the key that closes the window is consumed.
int16_t tv_help(int16_t n);
// Reads the index. 0 when the file cannot be opened, else the result of closing it (0 too).
int16_t tv_load_help_index();
// Shows the window kept in slot 19 at a new rectangle over the screen saved on the stack.
void tv_help_redraw(int16_t top, int16_t left, int16_t bottom, int16_t right);

// Back to the state at program start.
void tv_reset_help();
