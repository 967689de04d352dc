// Block layout: the width formula, the page set-up and the results the other passes read.
#pragma once

#include <cstdint>

namespace kvad {

inline constexpr int16_t left_margin = 2;
inline constexpr int16_t right_margin = 4;
inline constexpr int16_t text_indent = 2;
inline constexpr int16_t right_gap = 1;
inline constexpr int16_t heading_indent = 4;
inline constexpr int16_t loop_margin = 3;
inline constexpr int16_t label_width = 2;

// loops x loop_margin + columns x block_cols + empties x empty_cols.
int16_t node_width(int16_t loops, int16_t columns, int16_t empties);

// Set by the page set-up of the rendering pass.
extern int16_t content_width;
extern int16_t pages;
extern int16_t line_width;

// Clears the results of the page set-up (part of reset).
void reset_layout();

// The page set-up on the root's counters: content_width, pages and line_width. When no structure
// was closed (content_width 0) it prints error_text 12, sets run_status to 1 and returns false.
bool page_setup(int16_t loops, int16_t columns, int16_t empties);

// How an if or a switch shares the width of its frame among its parts: the columns available to
// the blocks and the weight they are divided by. Taken from the structure's own counts.
struct part_share {
    int32_t available = 0;
    int32_t weight = 1;
};
part_share share_of(int16_t frame_width, int16_t loops, int16_t columns, int16_t empties);

// The width of a part with the given counts (for a switch: the sums of the counts of the cases up
// to and including it, which gives its right edge).
int16_t part_width(const part_share& share, int32_t loops, int32_t columns, int32_t empties);

} // namespace kvad
