#include "layout.h"

#include <algorithm>
#include <limits>

#include "messages.h"
#include "settings.h"

namespace kvad {

int16_t content_width = 0;
int16_t pages = 0;
int16_t line_width = 0;

namespace {

constexpr int32_t max_width = std::numeric_limits<int16_t>::max();

// Widths are 16-bit: a sum beyond the range stands at its limit instead of wrapping round.
int16_t clamp_width(int64_t w) {
    return static_cast<int16_t>(std::clamp<int64_t>(w, 0, max_width));
}

} // namespace

int16_t node_width(int16_t loops, int16_t columns, int16_t empties) {
    return clamp_width(int64_t{loops} * loop_margin + int64_t{columns} * settings.block_cols +
                       int64_t{empties} * settings.empty_cols);
}

void reset_layout() {
    content_width = pages = line_width = 0;
}

bool page_setup(int16_t loops, int16_t columns, int16_t empties) {
    content_width = node_width(loops, columns, empties);
    if (content_width == 0) {
        print_error(12);
        run_status = status_stopped;
        return false;
    }
    const int32_t page_cols = settings.page_cols;
    int32_t n = (content_width + right_margin + left_margin + page_cols - 1) / page_cols;
    // A row is at most 32767 bytes: a wider structogram is squeezed into that many pages.
    n = std::min(n, max_width / page_cols);
    pages = static_cast<int16_t>(n);
    line_width = static_cast<int16_t>(page_cols * n);
    return true;
}

part_share share_of(int16_t frame_width, int16_t loops, int16_t columns, int16_t empties) {
    part_share s;
    s.available = frame_width - int32_t{loops} * loop_margin;
    if (settings.empty_absolute) {
        s.available -= int32_t{empties} * settings.empty_cols;
        s.weight = int32_t{columns} * settings.block_cols;
    } else {
        s.weight = int32_t{columns} * settings.block_cols + int32_t{empties} * settings.empty_cols;
    }
    // Every part counts at least one column; a work file that says otherwise must not divide by 0.
    if (s.weight <= 0) s.weight = 1;
    return s;
}

int16_t part_width(const part_share& share, int32_t loops, int32_t columns, int32_t empties) {
    int64_t w = int64_t{loops} * loop_margin;
    if (settings.empty_absolute) {
        w += int64_t{columns} * settings.block_cols * share.available / share.weight;
        w += int64_t{empties} * settings.empty_cols;
    } else {
        w += (int64_t{columns} * settings.block_cols + int64_t{empties} * settings.empty_cols) *
             share.available / share.weight;
    }
    return static_cast<int16_t>(
        std::clamp<int64_t>(w, std::numeric_limits<int16_t>::min(), max_width));
}

} // namespace kvad
