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

}  // namespace kvad
