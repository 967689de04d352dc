// Reading the work file back in the rendering pass: the records in order, one record header
// looked ahead, and the structure record of a later case part read out of order.
#pragma once

#include <cstdint>

namespace kvad {

// The current record (type and body) and the header of the record behind it.
extern uint8_t current_type;
extern int16_t current_body_len;
extern uint8_t next_type;
extern int16_t next_body_len;
// Work-file position of the current record's header.
extern int32_t current_record_pos;

// The record buffer: the current body, or the body read by reread_struct.
const unsigned char* record_body();

// Puts the reader back to its start: no record current, nothing read ahead (part of reset).
void reset_work_reader();

// Sets work_pos to 0 and reads the root record: its body is current afterwards.
void start_reading();

// Makes the looked-ahead record current, reads its body and the next record's header.
void read_record();

// Reads the 12-byte body of the structure record at pos into the start of the record buffer.
// A failing read is reported and the run goes on. work_pos is left behind what was read.
void reread_struct(int32_t pos);

// Puts the reading back to pos (after reread_struct): work_pos is pos.
void seek_work(int32_t pos);

} // namespace kvad
