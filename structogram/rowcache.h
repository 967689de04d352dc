// The rows between the renderer and the structogram file: a window of the most recent rows kept
// in memory as a ring. Rows are written whole in order, so they leave the window in order and
// the file grows without gaps, in large writes; a patch of a row still in the window changes it
// in memory, a patch of an older row is written into the file at its place. Its memory is fixed
// when it is opened. A failing write stops the run (messages.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kvad {

class row_cache {
  public:
    // Rows are line_width bytes, row 1 at file position base. budget_bytes bounds the memory
    // (64 KiB and two rows at least).
    void open(int fd, int32_t base, int line_width, std::size_t budget_bytes);

    // The place in the window where row r, the row after the last one written so far, is kept;
    // room is made for it. A row built there is then written with put_row without a copy.
    char* new_row(int32_t r);
    // Writes row r whole; r is the row after the last one written so far. row may be the place
    // new_row(r) gave.
    void put_row(int32_t r, const char* row);
    // Writes columns [start, end) of the existing row r from row (a whole row buffer).
    void patch(int32_t r, int start, int end, const char* row);

    // Writes every row still in the window.
    void flush();

    int32_t rows() const { return rows_; }
    // System calls made for writing rows (for the benchmark and the tests).
    long io_calls() const { return io_calls_; }

  private:
    char* slot(int32_t r);
    // Writes the oldest n rows of the window and drops them from it.
    void write_oldest(int32_t n);
    void write_at(int64_t pos, const char* bytes, std::size_t n);
    int64_t row_pos(int32_t r) const { return base_ + int64_t{r - 1} * line_width_; }

    int fd_ = -1;
    int32_t base_ = 0;
    int line_width_ = 0;
    int32_t capacity_ = 2; // rows the window holds
    int32_t rows_ = 0;     // rows written so far; the newest is in the window
    int32_t first_ = 1;    // the oldest row in the window; the rows before it are in the file
    int32_t head_ = 0;     // the ring slot of row first_
    long io_calls_ = 0;
    std::unique_ptr<char[]> ring_;
};

} // namespace kvad
