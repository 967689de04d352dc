// The screen image file: a rectangle of the 16-colour planar screen exactly as it lies in the
// adapter's four bit planes, moved between a file and video memory one row at a time.
//
// Layout (every number 16-bit little-endian): width_bytes W, height_rows H, then H row records,
// top row first, each the four plane slices of W bytes, plane 0 first. Slice p of row r holds
// the W bytes of plane p from plane offset start + r * 80, where start is the offset of the
// rectangle's top-left byte. Whole screens are 80 x 480 (153604 bytes) and 80 x 350 (112004).
//
// Coordinates are pixels of the current graphics screen (0..getmaxx(), 0..getmaxy()). The
// callers pass rectangles and positions that lie on the screen; neither operation checks them.
//
// Results are the small codes of the system: 1 done, 0 failed.
#pragma once

#include <cstdint>

namespace imagefile {

inline constexpr int16_t row_stride = 80; // bytes of one screen row in a plane
inline constexpr int32_t dump_480_bytes = 153604;
inline constexpr int32_t dump_350_bytes = 112004;

// The plane offset of the byte holding pixel (x, y): x / 8 + y * 80; 0 for a position off the
// screen.
uint16_t offset_xy(int16_t x, int16_t y);

// Writes the rectangle (inclusive corners; left <= right, top <= bottom) to a new file `name`,
// truncating one that exists. 1 when the whole file was written and closed; 0 when it could not
// be created, or when a write or the close failed (the incomplete file is then deleted).
int16_t save_image(int16_t left, int16_t top, int16_t right, int16_t bottom, const char* name);

// Beeps through the BIOS, then draws the image of file `name` with its top-left pixel at (x, y).
// 1 when drawn; 0 (nothing drawn) when the file cannot be opened, its rectangle does not fit on
// the screen at (x, y), or the file is shorter than its header says.
int16_t load_image(int16_t x, int16_t y, const char* name);

} // namespace imagefile
