// pictrim: crops a whole-screen screen image file. `pictrim imagename outputname` shows the
// image in the graphics mode its length names (153604 bytes: 640 x 480, 112004: 640 x 350)
// under a frame of XOR-drawn lines that the keys move and size; Enter writes the framed
// rectangle to outputname as a screen image file and ends the program.
//
// Exit codes: 0 saved; 1 for a wrong command line, a graphics error, an input that is missing,
// unreadable or of another length, no memory for the frame lines, or a failed save.
#pragma once

#include <cstdint>

namespace pictrim {

// The frame in inclusive pixel coordinates. left is a multiple of 8 and right one less than a
// multiple of 8, at least 8 pixels apart; 0 <= top <= bottom <= the last row.
struct frame {
    int16_t left, top, right, bottom;
    friend bool operator==(const frame&, const frame&) = default;
};

enum class edge : uint8_t { top, bottom, left, right };

// What the keys act on: the frame, the edge the cursor keys move, and whether they move the
// whole frame instead.
struct frame_state {
    frame f;
    edge active_edge = edge::top;
    bool move_mode = false;
};

enum class key_result : uint8_t { ignored, changed, moved, save };

// Applies one key (as getkey returns it) on a screen of maxx x maxy: `moved` when the frame
// changed (Home and End always count as moved), `changed` when only the edge or the mode did,
// `save` for Enter, `ignored` otherwise.
key_result apply_key(frame_state& s, int16_t key, int16_t maxx, int16_t maxy);

// The program, run by the loader.
int pictrim_main(int argc, char** argv);

} // namespace pictrim
