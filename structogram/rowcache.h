// A small write-back cache of output rows between the renderer and the structogram file. Rows
// are kept in blocks of consecutive rows; a block leaves the cache with one write, and blocks are
// written so that the file never has a gap. Its memory is fixed when it is opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvad {

class row_cache {
  public:
    // Rows are line_width bytes, row 1 at file position base. budget_bytes bounds the memory.
    void open(int fd, int32_t base, int line_width, std::size_t budget_bytes);

    // Writes row r whole; r is the row after the last one written so far.
    void put_row(int32_t r, const char* row);
    // Writes columns [start, end) of the existing row r from row (a whole row buffer).
    void patch(int32_t r, int start, int end, const char* row);

    // Writes every changed block, lowest first.
    void flush();

    int32_t rows() const { return rows_; }
    // System calls made for writing and reading rows (for the benchmark and the tests).
    long io_calls() const { return io_calls_; }

  private:
    struct slot {
        int32_t block = -1;  // block number, -1 when free
        int first_valid = 0; // rows [first_valid, valid) of the block are held
        int valid = 0;
        int dirty_lo = -1; // changed rows [dirty_lo, dirty_hi], -1 when clean
        int dirty_hi = -1;
        uint64_t last_use = 0;
        std::vector<char> data;
    };

    slot* find(int32_t block);
    slot& take_slot(int32_t block);
    void write_back(slot& s);
    void write_at(int64_t pos, const char* bytes, std::size_t n);
    int64_t row_pos(int32_t r) const { return base_ + int64_t{r - 1} * line_width_; }

    int fd_ = -1;
    int32_t base_ = 0;
    int line_width_ = 0;
    int rows_per_block_ = 1;
    int32_t rows_ = 0;      // rows written so far
    int32_t file_rows_ = 0; // rows 1 to file_rows_ are in the file
    bool can_read_ = true;  // false for a descriptor open for writing only
    uint64_t clock_ = 0;
    long io_calls_ = 0;
    std::vector<slot> slots_;
    slot* last_ = nullptr;
};

} // namespace kvad
