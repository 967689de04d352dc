#include "rowcache.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "messages.h"

namespace kvad {

namespace {
// The smallest window, whatever the budget: the rows of a few frames side by side.
constexpr std::size_t min_window_bytes = 64 * 1024;
} // namespace

void row_cache::open(int fd, int32_t base, int line_width, std::size_t budget_bytes) {
    fd_ = fd;
    base_ = base;
    line_width_ = line_width;
    const std::size_t lw = static_cast<std::size_t>(std::max(line_width, 1));
    const std::size_t bytes = std::max(budget_bytes, min_window_bytes);
    capacity_ = static_cast<int32_t>(std::clamp<std::size_t>(bytes / lw, 2, 1 << 20));
    rows_ = 0;
    first_ = 1;
    head_ = 0;
    io_calls_ = 0;
    // Every row is written whole before it is read, so the window needs no initial contents.
    ring_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(capacity_) * lw);
}

char* row_cache::slot(int32_t r) {
    int32_t i = head_ + (r - first_);
    if (i >= capacity_) i -= capacity_;
    return ring_.get() + static_cast<std::size_t>(i) * static_cast<std::size_t>(line_width_);
}

void row_cache::write_at(int64_t pos, const char* bytes, std::size_t n) {
    if (stopping()) return;
    ++io_calls_;
    // A short write is followed by one for the rest, which gives the reason (a full disk, a
    // file size limit); a write that takes nothing without a reason means the disk is full.
    while (n > 0) {
        const ssize_t done = ::pwrite(fd_, bytes, n, pos);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            fatal_io("write-1", done < 0 ? errno : ENOSPC);
            return;
        }
        bytes += done;
        pos += done;
        n -= static_cast<std::size_t>(done);
    }
}

void row_cache::write_oldest(int32_t n) {
    const auto lw = static_cast<std::size_t>(line_width_);
    // The oldest rows lie in at most two runs of the ring: up to its end, and from its start.
    const int32_t first_run = std::min(n, capacity_ - head_);
    write_at(row_pos(first_), slot(first_), static_cast<std::size_t>(first_run) * lw);
    if (n > first_run)
        write_at(row_pos(first_ + first_run), ring_.get(),
                 static_cast<std::size_t>(n - first_run) * lw);
    first_ += n;
    head_ += n;
    if (head_ >= capacity_) head_ -= capacity_;
}

char* row_cache::new_row(int32_t r) {
    // A full window gives its older half to the file.
    if (r - first_ >= capacity_)
        write_oldest(std::max<int32_t>(capacity_ / 2, r - first_ - capacity_ + 1));
    return slot(r);
}

void row_cache::put_row(int32_t r, const char* row) {
    char* place = new_row(r);
    if (place != row) std::memcpy(place, row, static_cast<std::size_t>(line_width_));
    rows_ = std::max(rows_, r);
}

void row_cache::patch(int32_t r, int start, int end, const char* row) {
    start = std::max(start, 0);
    end = std::min(end, line_width_);
    if (start >= end || r < 1 || r > rows_) return;
    const auto n = static_cast<std::size_t>(end - start);
    if (r >= first_)
        std::memcpy(slot(r) + start, row + start, n);
    else
        write_at(row_pos(r) + start, row + start, n);
}

void row_cache::flush() {
    if (rows_ >= first_) write_oldest(rows_ - first_ + 1);
}

} // namespace kvad
