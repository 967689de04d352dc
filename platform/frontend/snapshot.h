// Snapshots of the machine's screen and state, chosen by the file name's ending:
//   .txt    text modes: 25 lines of exactly 80 characters, code page 437 as UTF-8, each ended
//           by a line feed; refused in graphics modes
//   .state  mode=N, cursor=ROW,COL (0-based), cursor_shape=START,END, page=N, ticks=N, time=T
//   .png    a picture of the screen, drawn by the window front end (set_png_writer); refused
//           while no front end has provided one
//   other   text modes: the 4000 bytes of the 25 x 80 cells (character, attribute); graphics
//           modes: a screen image file (words 80 and the rows, then per row the four plane
//           slices of 80 bytes, plane 0 first)
//
// Errors: write_snapshot returns a message when the snapshot is refused or cannot be written;
// the driver ends the run with status 125 and that message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace pc {

// BIOS video modes 0-3 and 7 are text modes; the rest the machine shows as graphics.
bool is_text_mode(uint8_t mode);
// The mode the BIOS data area holds.
uint8_t bios_video_mode(Machine& m);
// Rows of a graphics mode's screen (350 for 10h, 480 for 12h, 200 otherwise).
uint16_t graphics_rows(uint8_t mode);

std::string snapshot_text(Machine& m);                  // the .txt form (text modes)
std::string snapshot_state(Machine& m);                 // the .state form
std::vector<uint8_t> snapshot_cells(Machine& m);        // the 4000 bytes (text modes)
std::vector<uint8_t> snapshot_screen_image(Machine& m); // the screen image file (graphics modes)

using PngWriter = std::optional<std::string> (*)(Machine& m, const std::string& path);
void set_png_writer(PngWriter writer);

// Writes the snapshot path's ending asks for. std::nullopt when written, else the reason.
std::optional<std::string> write_snapshot(Machine& m, const std::string& path);

} // namespace pc
