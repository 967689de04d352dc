// The picture of the machine's screen, as the window shows it and `.png` snapshots save it:
// text modes drawn with the 8 x 16 code page 437 font (640 x 400), the EGA/VGA 16-colour modes
// from the four planes (640 x 350 for 10h, 640 x 480 for 12h), all in the standard EGA/VGA
// palette. Pure apart from the font, which is read from the console-data package at first use.
//
// Errors: write_png returns a message when the file cannot be written; a missing font draws
// blank cells (reported once on standard error by the font loader).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/frontend/palette.h"
#include "platform/machine/machine.h"

namespace pc {

// The 16 colours of the EGA/VGA default palette, 0x00RRGGBB.
inline constexpr std::array<uint32_t, 16> ega_palette = vga_palette;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, row by row
    uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

struct BlinkPhase {
    bool cursor_on = true; // the cursor is drawn
    bool text_on = true;   // blinking characters are drawn
};

inline constexpr int text_cell_height = 16;

// The screen of m as it is now.
Picture draw_screen(Machine& m, BlinkPhase phase = {});

// Everything draw_screen reads, as bytes: two screens with the same key draw the same picture,
// so a front end can tell an unchanged screen without drawing it.
std::vector<uint8_t> screen_key(Machine& m, BlinkPhase phase);

// A cell of the text screen, by character row and column.
struct TextCell {
    int row = 0;
    int col = 0;
};

// The cursor's cell when the screens of keys a and b differ in nothing but whether the cursor is
// drawn: redrawing that one cell turns the one picture into the other.
std::optional<TextCell> cursor_blink_cell(const std::vector<uint8_t>& a,
                                          const std::vector<uint8_t>& b);

// The 8 x 16 pixels of one cell of m's text screen, as draw_screen draws them.
Picture draw_text_cell(Machine& m, TextCell cell, BlinkPhase phase);

std::optional<std::string> write_png(const Picture& p, const std::string& path);

// A PngWriter for snapshots (snapshot.h): the screen with the cursor and blinking text shown.
std::optional<std::string> png_snapshot(Machine& m, const std::string& path);

} // namespace pc
