// The source scanner of the analysis pass: reads the source line by line, finds the statement
// record that applies at each position, and turns program text, comments and literals into the
// character stream of the work file's text records.
#pragma once

#include <array>
#include <cstdint>

#include "statements.h"
#include "textfile.h"

namespace kvad {

inline constexpr int line_buffer_size = 2000;
inline constexpr char escape_char = '\\';
inline constexpr char comment_mark = '*';
inline constexpr char case_label_terminator = ':';

// last_output
inline constexpr uint8_t output_text = 1;
inline constexpr uint8_t output_line_end = 2;
inline constexpr uint8_t output_blank = 4;

// line_kinds bits
inline constexpr uint8_t line_has_start = 1;
inline constexpr uint8_t line_has_part = 2;
inline constexpr uint8_t line_has_end = 3;
inline constexpr uint8_t line_has_text = 4;

// The source, opened by the run driver.
extern TextFile source_file;

extern std::array<char, line_buffer_size> line_buffer; // the current line, NUL-terminated
extern int cursor;                                     // next character to handle
extern int match_end;                                  // just after the text compared last
extern statement* current_statement;
// The record the search list gave for the token, before REDIRECT replaced it.
extern statement* searched_statement;
extern statement* closing_statement;
extern bool end_of_source;
extern int32_t line_number;
extern uint8_t last_output;
extern uint8_t line_kinds;

// Reads the next line (at most 1999 characters); sets end_of_source when nothing is left.
void read_source_line();
// Sets current_statement and match_end for the text at cursor, calling test hooks on the way.
void recognize();
// Handles the tokens from cursor on that take no structure decision (program text, blanks, tabs,
// comments, literals, and the parentheses, assignments and semicolons whose hooks make them
// text) exactly as the main loop would take them one by one through recognize and emit_text;
// stops at the first other token, at the end of the buffer or at the end of the source. Returns
// true when it stopped at a ")" or ";" whose hook accepted it as a statement: current_statement
// and match_end are then set as recognize would have set them. Only while no else check is
// pending; it stops after a semicolon that arms one.
bool scan_plain_text();
// Whether closing_statement starts at cursor; if so moves cursor past it.
bool match_closing();
// Handles current_statement of group 1 and moves cursor past what it consumed.
void emit_text();
// Reduces the run of blanks and line ends at cursor.
void squeeze_blanks();

// Puts the scanner state back to its start, the source file left alone (part of reset).
void reset_scanner();

} // namespace kvad
