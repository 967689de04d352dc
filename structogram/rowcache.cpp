#include "rowcache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "messages.h"

namespace kvad {

namespace {
constexpr std::size_t block_bytes = 64 * 1024;
}

void row_cache::open(int fd, int32_t base, int line_width, std::size_t budget_bytes) {
    fd_ = fd;
    base_ = base;
    line_width_ = line_width;
    rows_per_block_ = static_cast<int>(
        std::max<std::size_t>(1, block_bytes / static_cast<std::size_t>(line_width)));
    const std::size_t block_size =
        static_cast<std::size_t>(rows_per_block_) * static_cast<std::size_t>(line_width);
    const std::size_t count = std::max<std::size_t>(2, budget_bytes / block_size);
    rows_ = 0;
    file_rows_ = 0;
    clock_ = 0;
    io_calls_ = 0;
    last_ = nullptr;
    const int mode = ::fcntl(fd, F_GETFL);
    can_read_ = mode >= 0 && (mode & O_ACCMODE) == O_RDWR;
    slots_.assign(count, slot{});
    for (slot& s : slots_)
        s.data.resize(block_size);
}

row_cache::slot* row_cache::find(int32_t block) {
    if (last_ != nullptr && last_->block == block) return last_;
    for (slot& s : slots_) {
        if (s.block == block) return last_ = &s;
    }
    return nullptr;
}

void row_cache::write_at(int64_t pos, const char* bytes, std::size_t n) {
    if (stopping()) return;
    ++io_calls_;
    if (::lseek(fd_, pos, SEEK_SET) < 0) {
        fatal_io("lseek", errno);
        return;
    }
    // A short write is followed by one for the rest, which gives the reason (a full disk, a
    // file size limit); a write that takes nothing without a reason means the disk is full.
    while (n > 0) {
        const ssize_t done = ::write(fd_, bytes, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            fatal_io("write-1", done < 0 ? errno : ENOSPC);
            return;
        }
        bytes += done;
        n -= static_cast<std::size_t>(done);
    }
}

void row_cache::write_back(slot& s) {
    if (s.dirty_lo < 0) return;
    const int32_t first_row = s.block * rows_per_block_ + 1;
    // Rows between the end of the file and this block are still in the cache: write them first.
    if (first_row + s.dirty_lo > file_rows_ + 1) {
        std::vector<slot*> lower;
        for (slot& o : slots_) {
            if (o.block >= 0 && o.block < s.block && o.dirty_lo >= 0) lower.push_back(&o);
        }
        std::sort(lower.begin(), lower.end(),
                  [](const slot* a, const slot* b) { return a->block < b->block; });
        for (slot* o : lower)
            write_back(*o);
    }
    const auto lw = static_cast<std::size_t>(line_width_);
    write_at(row_pos(first_row + s.dirty_lo),
             s.data.data() + static_cast<std::size_t>(s.dirty_lo) * lw,
             static_cast<std::size_t>(s.dirty_hi - s.dirty_lo + 1) * lw);
    file_rows_ = std::max(file_rows_, first_row + s.dirty_hi);
    s.dirty_lo = s.dirty_hi = -1;
}

row_cache::slot& row_cache::take_slot(int32_t block) {
    slot* victim = &slots_.front();
    for (slot& s : slots_) {
        if (s.block < 0) {
            victim = &s;
            break;
        }
        if (s.last_use < victim->last_use) victim = &s;
    }
    write_back(*victim);
    slot& s = *victim;
    s.block = block;
    s.dirty_lo = s.dirty_hi = -1;
    // The rows of this block already in the file, read back when the descriptor allows it.
    const int32_t first_row = block * rows_per_block_ + 1;
    const int on_disk =
        static_cast<int>(std::clamp<int32_t>(file_rows_ - first_row + 1, 0, rows_per_block_));
    s.first_valid = s.valid = on_disk;
    if (on_disk > 0 && can_read_ && !stopping()) {
        ++io_calls_;
        const std::size_t n =
            static_cast<std::size_t>(on_disk) * static_cast<std::size_t>(line_width_);
        errno = 0;
        if (::lseek(fd_, row_pos(first_row), SEEK_SET) < 0) {
            fatal_io("lseek", errno);
        } else {
            const ssize_t got = ::read(fd_, s.data.data(), n);
            if (got < 0 || static_cast<std::size_t>(got) != n) fatal_io("read", errno);
        }
        s.first_valid = 0;
    }
    last_ = &s;
    return s;
}

void row_cache::put_row(int32_t r, const char* row) {
    const int32_t block = (r - 1) / rows_per_block_;
    slot* s = find(block);
    if (s == nullptr) s = &take_slot(block);
    const int i = (r - 1) % rows_per_block_;
    std::memcpy(s->data.data() +
                    static_cast<std::size_t>(i) * static_cast<std::size_t>(line_width_),
                row, static_cast<std::size_t>(line_width_));
    s->valid = i + 1;
    if (s->first_valid > i) s->first_valid = i;
    if (s->dirty_lo < 0 || s->dirty_lo > i) s->dirty_lo = i;
    s->dirty_hi = std::max(s->dirty_hi, i);
    s->last_use = ++clock_;
    rows_ = std::max(rows_, r);
}

void row_cache::patch(int32_t r, int start, int end, const char* row) {
    start = std::max(start, 0);
    end = std::min(end, line_width_);
    if (start >= end || r < 1 || r > rows_) return;
    const int32_t block = (r - 1) / rows_per_block_;
    slot* s = find(block);
    if (s == nullptr && can_read_) s = &take_slot(block);
    const int i = (r - 1) % rows_per_block_;
    if (s == nullptr || i < s->first_valid || i >= s->valid) {
        // A row that is only in the file and cannot be read back: patch it there.
        write_at(row_pos(r) + start, row + start, static_cast<std::size_t>(end - start));
        return;
    }
    std::memcpy(s->data.data() +
                    static_cast<std::size_t>(i) * static_cast<std::size_t>(line_width_) +
                    static_cast<std::size_t>(start),
                row + start, static_cast<std::size_t>(end - start));
    if (s->dirty_lo < 0 || s->dirty_lo > i) s->dirty_lo = i;
    s->dirty_hi = std::max(s->dirty_hi, i);
    s->last_use = ++clock_;
}

void row_cache::flush() {
    std::vector<slot*> dirty;
    for (slot& s : slots_) {
        if (s.block >= 0 && s.dirty_lo >= 0) dirty.push_back(&s);
    }
    std::sort(dirty.begin(), dirty.end(),
              [](const slot* a, const slot* b) { return a->block < b->block; });
    for (slot* s : dirty)
        write_back(*s);
}

} // namespace kvad
