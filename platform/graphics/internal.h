// The library's state and its access to the adapter, shared by its modules.
#pragma once

#include <array>
#include <cstdint>

namespace gfx::detail {

struct State {
    bool registered = false;  // registerbgidriver(EGAVGA_driver) was called
    bool initialised = false; // between a successful initgraph and closegraph
    int result = 0;           // what graphresult() hands out next
    int driver = 0;           // EGA or VGA
    int mode = 0;
    uint8_t bios_mode = 0; // the INT 10h mode of driver and mode
    uint8_t text_mode = 3; // the INT 10h mode before initgraph, for closegraph
    int maxx = 639;
    int maxy = 479;
    int failed_driver = 0; // the driver of the last failed initgraph, for its message

    int color = 15;
    int bkcolor = 0;
    int fill_pattern = 1; // SOLID_FILL
    int fill_color = 15;
    std::array<uint8_t, 8> user_pattern{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    int write_mode = 0; // COPY_PUT or XOR_PUT, for lines
    int cpx = 0;        // the current position
    int cpy = 0;

    int font = 0;
    int direction = 0;
    int charsize = 1;
    int multx = 1, divx = 1, multy = 1, divy = 1;
    int horiz = 0; // LEFT_TEXT
    int vert = 2;  // TOP_TEXT

    int bit_mask_cache = -1; // the bit mask register as last written in a drawing run
};

State& state();
// The drawing defaults initgraph and setgraphmode start from (colours, styles, position, text).
void set_defaults(State& s);
// True when the library may draw; otherwise records grNoInitGraph.
bool ready();

// ---------------------------------------------------------------------------------------------
// The adapter, through the run-time's ports and the A000 window.

inline constexpr uint16_t vga_segment = 0xA000;
inline constexpr int bytes_per_row = 80;

// Graphics controller and sequencer registers, each written as index and data in one word.
void gc(uint8_t index, uint8_t value);
void seq(uint8_t index, uint8_t value);
// The adapter back to write mode 0, replace, no rotation, set/reset off, bit mask FFh, all planes,
// read map 0.
void adapter_defaults();

// A run of pixels drawn in one colour by set/reset: begin() programs colour and function (the
// data rotate register's function bits: 0 replace, 1 AND, 2 OR, 3 XOR), then plot() and span()
// touch only their own pixels; end() restores the defaults.
void solid_begin(int color, uint8_t function);
void solid_plot(int x, int y);          // clipped to the screen
void solid_span(int x1, int x2, int y); // x1 <= x2, clipped
void solid_end();

// A clipped line by Bresenham's algorithm, both ends included, inside solid_begin/solid_end.
void solid_line(int x1, int y1, int x2, int y2);

} // namespace gfx::detail
