// TAVO string and multi-line text entry with word wrap.
//
// A string field (one line) and a text field (several lines) are edited by one engine,
// tv_edit_text, in place on the caller's buffer: lines x width characters, row after row, no
// terminators between rows and none written. Blanks (20h) are empty cells. The engine keeps
// words whole: in insert mode, text pushed past the end of a line carries its last word to the
// start of the next line, on down the window (what passes the last line is lost), and deleting
// pulls whole words back up from the lines below. A one-line field never carries text.
//
// Every call starts at line 0, column 0, in overwrite mode (normal cursor); Ins switches to
// insert mode (block cursor) and back. The cursor column may stand one cell right of the window
// after typing in the last column; the next character then takes the unfinished word down.
//
// Keys, in this order: a special key returns its code; in a form the previous- and next-field
// keys return -1 and -2; F1 shows the help screen when one is given, else returns 1 when its exit
// byte is set; F2-F12, PgUp (-3), PgDn (-4) return when set; Up on the first line and Down on
// the last return -1 / -2 when set, and otherwise move between lines; Home, End, Left, Right,
// Ins, Del, Backspace edit; Tab is ignored; ENTER moves to the next line and on the last line
// returns 0; ESC returns TV_ESC. Nothing is stored on exit: the buffer was edited in place.
//
// Where the layout leaves things open:
// - text pushed into a line that is wider than the line (only its trailing separator blank can
//   be) loses that blank; a word wider than the line would be broken at the line end, its rest
//   carried on to the next line ahead of that line's text;
// - with the cursor one cell right of the window on the last line (reached with Down), a
//   character typed in overwrite mode is dropped and the cursor goes to the top left corner, as
//   in insert mode; Right and Del do nothing there;
// - ENTER in insert mode moves the rest of the line down followed by a blank, so a rest that
//   ran to the line's end does not join the first word of the next line;
// - a window narrower than 1 or wider than 80 columns, or of no lines, is refused: the engine
//   returns 0 at once and draws nothing.
#pragma once

#include <array>
#include <cstdint>

#include "keyboard.h"

inline constexpr int16_t TV_TEXT_MAX_WIDTH = 80;

// Exit bytes of tv_text_def: F1 ... F12 at 0 ... 11, then these.
inline constexpr std::size_t TV_TEXT_EXIT_PGUP = 12;
inline constexpr std::size_t TV_TEXT_EXIT_PGDN = 13;
inline constexpr std::size_t TV_TEXT_EXIT_UP = 14;
inline constexpr std::size_t TV_TEXT_EXIT_DOWN = 15;
inline constexpr std::size_t TV_TEXT_EXITS = 16;

// The engine's window.
struct tv_text_def {
    int16_t row;                              // screen row of the first line
    int16_t col;                              // screen column of the first character
    int16_t width;                            // characters per line
    int16_t lines;                            // number of lines
    std::array<uint8_t, TV_TEXT_EXITS> exits; // 1 = the key ends the edit
};

// A one-line field of width characters at (row, col): tv_enter_text with one line.
int16_t tv_enter_string(char* text, int16_t width, int16_t row, int16_t col, tv_exit_keys keys,
                        int16_t help);
// The window record filled from the arguments, the engine run, then the normal cursor shape set
// and the window recoloured in tv_field_done_attr. Returns the engine's result.
int16_t tv_enter_text(char* text, int16_t width, int16_t lines, int16_t row, int16_t col,
                      tv_exit_keys keys, int16_t help);
// The engine. Returns a result code of keyboard.h; the cursor shape is left as the mode had it.
int16_t tv_edit_text(const tv_text_def* def, char* text, int16_t help);
