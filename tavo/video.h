// TAVO video output and timing: the 25 x 80 text screen in video memory, the cursor and scrolling
// through the video BIOS, and the calibrated busy-wait delay.
//
// The screen is 25 rows of 80 two-byte cells (character, then attribute), row-major, display
// page 0. Rows and columns are passed as integers of which only the low byte counts, read as a
// signed 8-bit value: a row is valid in 0-24, a column in 0-79. Attributes are integers of which
// the low byte is used.
//
// Results: functions that validate return 1 when they did their work and 0 when they rejected
// their arguments and changed nothing. The one fatal condition is a video mode other than 2, 3
// or 7 at the first output: "\a\nVideo must be in 80 column text mode.\n" on standard output and
// exit status 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/crt/crt.h"

inline constexpr int16_t TV_ROWS = 25;
inline constexpr int16_t TV_COLS = 80;
inline constexpr uint16_t TV_SCREEN_BYTES = 4000; // 25 x 80 cells of two bytes

// The first cell of the screen: null (0000:0000) until the first output, then B800:0000 in
// modes 2 and 3 or B000:0000 in mode 7.
extern crt::FarPtr tv_video;
// Calls of time() that take one hundredth of a second; 13 until tv_calibrate_delay runs.
extern int32_t tv_delay_count;

// Finds the screen from the BIOS video mode; ends the program unless it is 2, 3 or 7.
void tv_init_video();
// The current BIOS video mode (INT 10h, 0Fh), 0-255.
int16_t tv_video_mode();

int16_t tv_put_char(int16_t row, int16_t col, int16_t ch, int16_t attr);
// Writes the string from (row, col) on, one cell per character, running on from column 79 to
// column 0 of the next row. Only the start is validated; writing stops at the last cell of the
// screen. An empty string writes nothing and returns 1.
int16_t tv_put_string(int16_t row, int16_t col, const char* s, int16_t attr);
// The same for a string anywhere in the machine's memory (its offset wraps within the segment,
// as a far pointer's does).
int16_t tv_put_string_far(int16_t row, int16_t col, crt::FarPtr s, int16_t attr);

// Puts the hardware cursor of page 0 at (row, col) through the BIOS; does not validate.
void tv_goto(int16_t row, int16_t col);
// Cursor shape 0 hidden, 1 normal, 2 block, with the scan lines of the colour or the monochrome
// screen; 0 for any other shape.
int16_t tv_cursor(int16_t shape);

// Scroll the window (top, left)-(bottom, right) up or down by lines (0 blanks it), the new lines
// blank in attr. Rejected: a row outside 0-24, a column outside 0-79, left not less than right,
// or lines (signed 8-bit) above 23. The top row is not compared with the bottom row.
int16_t tv_scroll_up(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t lines,
                     int16_t attr);
int16_t tv_scroll_down(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t lines,
                       int16_t attr);

// Counts the time() calls of one second (from the start of the next second) and keeps
// count / 100 in tv_delay_count.
void tv_calibrate_delay();
// Busy-waits hundredths x tv_delay_count calls of time(); zero or negative returns at once.
void tv_delay(int16_t hundredths);

// ---------------------------------------------------------------------------------------------
// Shared by the library's modules.

// The low byte of a coordinate argument as a signed 8-bit value.
constexpr int16_t tv_coord(int16_t v) {
    return static_cast<int8_t>(static_cast<uint8_t>(v & 0xFF));
}
constexpr bool tv_row_ok(int16_t row) {
    return row >= 0 && row < TV_ROWS;
}
constexpr bool tv_col_ok(int16_t col) {
    return col >= 0 && col < TV_COLS;
}
constexpr uint8_t tv_low_byte(int16_t v) {
    return static_cast<uint8_t>(v & 0xFF);
}

// The screen's 4000 bytes as host memory, after finding the screen if that has not been done.
uint8_t* tv_screen_cells();
// Byte offset of the cell at (row, col) from the start of the screen.
constexpr std::size_t tv_cell_offset(int16_t row, int16_t col) {
    return static_cast<std::size_t>(row) * 160 + static_cast<std::size_t>(col) * 2;
}

// The attribute bytes of n cells from (row, col) on; cells off the screen are passed over.
void tv_color_cells(int16_t row, int16_t col, int16_t n, int16_t attr);

// Back to the state at program start (video pointer null, delay count 13).
void tv_reset_video();
