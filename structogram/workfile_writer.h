// Writing the work file in the analysis pass: text collected into records, structure records
// written when a structure opens and rewritten in place when it closes, part and end records.
// Records are collected in a bounded append buffer and go to the file in large writes; a structure
// record rewritten while it is still in the buffer is patched there. Every failure prints its
// error line and stops the run with exit code 255 (messages.h); nothing is written after it.
#pragma once

#include <cstdint>

#include "statements.h"

namespace kvad {

// The counters a structure record carries.
struct struct_counts {
    int32_t next_part_pos = 0;
    int16_t loops = 0;
    int16_t columns = 0;
    int16_t empties = 0;
};

// Appends one character to the pending text; a line end is dropped when it would be the first
// character of a text record.
void put_char(char c);

// Appends n characters none of which is a line end, as n calls of put_char would.
void put_chars(const char* text, int n);

// Writes the pending text as one text record at the end of the file; work_pos is then the end.
void flush_text();

// Writes the structure record of s with the counts at record_pos.
void write_struct_record(int32_t record_pos, const statement& s, const struct_counts& counts);

// Appends a part record: the part kind, the innermost structure's statement and the statement
// that caused the part.
void write_part_record(uint8_t part_kind, const statement& structure, const statement& cause);

// Appends the end record.
void write_end_record();

// Writes the buffered records to the file; the file then holds every record written so far.
void flush_work_file();

// Puts the writer back to its start: no work file, nothing pending (part of reset).
void reset_work_writer();

// Starts writing the open work file: no pending text, work_pos 0, and the file's end looked up.
void start_work_writer();

} // namespace kvad
