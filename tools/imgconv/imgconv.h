// imgconv: screen image files to PNG and back, on the host.
//
// A screen image file (see imagefile/imagefile.h) becomes a 4-bit indexed PNG in the 16-colour
// EGA/VGA palette, 8 x width_bytes pixels wide and height_rows high, with the header's two
// numbers in a tEXt chunk and a pHYs chunk giving the pixel aspect: a whole 640 x 350 screen has
// pixels taller than wide (48:35 on a 4:3 display), everything else square pixels. A PNG
// (indexed or RGB, 8 to 640 pixels wide in whole bytes, 1 to 480 rows) becomes a screen image
// file, each pixel taking the nearest palette colour. Converting a file to PNG and back gives
// the same bytes.
//
// Errors: every conversion returns std::nullopt on success or a message naming what is wrong;
// the output is then left untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace imgconv {

inline constexpr int max_width_bytes = 80;
inline constexpr int max_height_rows = 480;
// Larger PNG inputs are refused before they are decoded.
inline constexpr std::size_t max_png_bytes = 16u << 20;

using Bytes = std::vector<uint8_t>;

bool is_png(std::span<const uint8_t> data);

[[nodiscard]] std::optional<std::string> image_to_png(std::span<const uint8_t> image, Bytes& png);
[[nodiscard]] std::optional<std::string> png_to_image(std::span<const uint8_t> png, Bytes& image);

// Reads `from`, converts it the way its content says (a PNG becomes a screen image file,
// anything else is taken as a screen image file) and writes `to` through a temporary file
// beside it, renamed into place only once it is complete.
[[nodiscard]] std::optional<std::string> convert_file(const std::string& from,
                                                      const std::string& to);

// The command line: imgconv [--help | --version] INPUT OUTPUT. Returns the exit status.
int run(std::span<const std::string> args);

} // namespace imgconv
