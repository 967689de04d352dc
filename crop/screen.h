// The graphics screen as a grid of 80 x 25 text cells, over the graphics library: a mode chosen
// by name, text placed, centred and erased by cell, paragraphs with line-break ("~") and
// highlight ("^") marks, a stroked font fitted to the grid, and speaker tones.
//
// Cells are counted from 1. A column is 8 pixels wide, a row (getmaxy() + 1) / 25 pixels high
// (8 at 200 lines, 14 at 350, 19 at 480); text goes 3 pixels above the top of its row. Cells and
// positions off the grid are ignored.
#pragma once

#include <cstdint>

namespace pictrim {

// The colours the helpers draw with: defined by the program, read here.
extern int16_t c_prompt;
extern int16_t c_title;
extern int16_t c_text; // ordinary text in show_para
extern int16_t c_back; // the background erase, erase_line and erase_mainw fill with
extern int16_t c_bold; // highlighted text in show_para
extern int16_t c_line;
extern int16_t c_page_title;
extern int16_t title_line;

// Upper-cases `name` in place, enters the graphics mode of that name ("CGAHI", "CGALO",
// "EGALO", "EGAHI", "VGALO", "VGAMED", "VGAHI"; any other name detects the adapter) and returns
// the graphics library's result code (0 success). Prints nothing.
int16_t grafmode(char* name);
// The text style for the screen's height: the built-in font at 200 and 480 lines, `font` at
// 350 lines (a stroked font scaled to the grid by set_size); other heights keep the style.
void init_graftext(int16_t font);
// Scales the current stroked font so that a text row fills a grid row less 3 pixels and an "M"
// fills a column of a grid of `columns` x `rows`; a grid without columns or rows changes nothing.
void set_size(int16_t columns, int16_t rows);
void at(int16_t column, int16_t row); // moves to the cell's pixel
// A pixel position on the screen becomes the text cell holding it; others stay as they are.
void convert_xy(int16_t& x, int16_t& y);
void centre(int16_t row, const char* text); // draws text centred across the row
void show_text(const char* text);           // draws text at the current position
// Draws text from the current position: "~" starts the next line at the starting column, "^"
// switches between c_bold and c_text. Texts over 1000 characters and runs of 256 or more are
// not drawn.
void show_para(const char* text);
void erase();                                                         // the whole screen in c_back
void erase_line(int16_t row);                                         // the text row in c_back
void erase_mainw(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2); // a rectangle in c_back
void beep(uint16_t frequency); // the speaker at that frequency for 250 ms

} // namespace pictrim
