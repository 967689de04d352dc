// How many colours the terminal shows, for the renderer's ColourDepth: PC_COLORS (16, 256 or
// truecolor) when set; else 24-bit when COLORTERM says truecolor or 24bit, or when TERM's
// terminfo entry has direct colour (the RGB flag, or 2^24 colours); else 256 when the entry has
// 256 colours; else the terminal's 16.
//
// Errors: none; an unknown TERM or a missing terminfo database gives 16 colours.
#pragma once

#include <optional>
#include <string_view>

#include "render.h"

namespace pc::term {

// PC_COLORS's value as a depth; std::nullopt when it is none of 16, 256, truecolor.
std::optional<ColourDepth> parse_colour_depth(std::string_view value);

// The rule above, from the values it reads (nullptr: not set; terminfo_colours -1: no entry).
ColourDepth choose_colour_depth(const char* pc_colors, const char* colorterm, int terminfo_colours,
                                bool terminfo_rgb);

// The rule applied to this process's environment and the terminfo entry of TERM.
ColourDepth terminal_colour_depth();

} // namespace pc::term
