// Bitmap fonts: a reader of PC Screen Font files (PSF1 and PSF2, gzip-compressed or plain) and
// the code page 437 fonts the BIOS and the window front end draw with, read at run time from
// the console-data package (the font data is not part of this repository):
//   8 x 16  default8x16.psf.gz, complete code page 437 in code page order;
//   8 x 14  cp865-8x14.psf.gz, with cent, yen and >> (437's 9Bh, 9Dh, AFh, where 865 has its own
//           letters) taken from cp850-8x14.psf.gz (850's BDh, BEh, AFh);
//   8 x 8   the same from cp865-8x8 and cp850-8x8.
// These fonts hold their glyphs at the code page's positions (default8x16's Unicode table maps
// each position to the code page 437 character; the cp850/cp865 fonts have no table).
//
// Errors: read_psf() returns std::nullopt with a message; cp437_font() never fails: a missing or
// broken file is reported once on standard error and its glyphs stay blank.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pc::font {

// A font as the file holds it: glyph i is bytes [i * bytes_per_glyph, +bytes_per_glyph), rows of
// (width + 7) / 8 bytes, most significant bit leftmost.
struct PsfFont {
    int width = 8;
    int height = 0;
    int count = 0;
    int bytes_per_glyph = 0;
    std::vector<uint8_t> bitmaps;
    std::vector<std::vector<char32_t>> unicode; // per glyph, when the file has a table
    std::span<const uint8_t> glyph(int index) const;
};

[[nodiscard]] std::optional<PsfFont> parse_psf(std::span<const uint8_t> bytes, std::string& error);
[[nodiscard]] std::optional<PsfFont> read_psf(const std::string& path, std::string& error);

inline constexpr const char* console_font_dir = "/usr/share/consolefonts";

// An 8-pixel-wide code page 437 font of 8, 14 or 16 rows.
struct Cp437Font {
    int height = 0;
    std::array<uint8_t, 256 * 16> rows{}; // glyph c at c * height
    bool complete = false;                // every file it needs was read
    std::span<const uint8_t> glyph(uint8_t c) const {
        return std::span<const uint8_t>(rows).subspan(std::size_t{c} * height,
                                                      static_cast<std::size_t>(height));
    }
};

// Builds the font of the given height from the files in dir; what fails is described in
// messages (one line each) and left blank. height other than 8, 14, 16 gives a blank font.
Cp437Font load_cp437_font(int height, const std::string& dir, std::vector<std::string>& messages);

// The font of the given height from console_font_dir, loaded on first use (thread-safe); its
// messages go to standard error once, prefixed "pc: ".
const Cp437Font& cp437_font(int height);

} // namespace pc::font
