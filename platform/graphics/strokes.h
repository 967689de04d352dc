// The stroked font: each printable character (20h-7Eh) as pen strokes on a grid 16 units high,
// y downwards: capitals from 0 to the baseline at 12, lower-case letters from 4, descenders to 16.
#pragma once

namespace gfx::detail {

inline constexpr int stroke_height = 16;
inline constexpr int stroke_baseline = 12;

struct StrokeGlyph {
    int advance;         // units to the next character's origin
    const char* strokes; // points "x,y" separated by blanks; "/" lifts the pen
};

// The glyph of c; characters outside 20h-7Eh are blanks as wide as a space.
const StrokeGlyph& stroke_glyph(unsigned char c);

} // namespace gfx::detail
