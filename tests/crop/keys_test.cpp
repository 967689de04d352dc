// The frame keys: each move at the limit where it stops and one step inside it, Home and End,
// the mode and edge keys, and the keys that do nothing.
#include <gtest/gtest.h>

#include "pictrim.h"

namespace {

using pictrim::apply_key;
using pictrim::edge;
using pictrim::frame;
using pictrim::frame_state;
using pictrim::key_result;

constexpr int16_t maxx = 639;
constexpr int16_t maxy = 479;

constexpr int16_t up = 0x4800, down = 0x5000, pgup = 0x4900, pgdn = 0x5100;
constexpr int16_t left = 0x4B00, right = 0x4D00, c_left = 0x7300, c_right = 0x7400;
constexpr int16_t home = 0x4700, end = 0x4F00, tab = 9, enter = 13;

struct Case {
    frame before;
    edge active;
    bool move_mode;
    int16_t key;
    frame after;
    key_result result;
};

constexpr key_result moved = key_result::moved;
constexpr key_result ignored = key_result::ignored;

const Case cases[] = {
    // Vertical moves of one edge: the top stays in 0..bottom, the bottom in top..maxy.
    {{0, 0, 639, 479}, edge::top, false, up, {0, 0, 639, 479}, ignored},
    {{0, 1, 639, 479}, edge::top, false, up, {0, 0, 639, 479}, moved},
    {{0, 50, 639, 50}, edge::top, false, down, {0, 50, 639, 50}, ignored},
    {{0, 49, 639, 50}, edge::top, false, down, {0, 50, 639, 50}, moved},
    {{0, 7, 639, 479}, edge::top, false, pgup, {0, 7, 639, 479}, ignored},
    {{0, 8, 639, 479}, edge::top, false, pgup, {0, 0, 639, 479}, moved},
    {{0, 43, 639, 50}, edge::top, false, pgdn, {0, 43, 639, 50}, ignored},
    {{0, 42, 639, 50}, edge::top, false, pgdn, {0, 50, 639, 50}, moved},
    {{0, 50, 639, 50}, edge::bottom, false, up, {0, 50, 639, 50}, ignored},
    {{0, 50, 639, 51}, edge::bottom, false, up, {0, 50, 639, 50}, moved},
    {{0, 0, 639, 479}, edge::bottom, false, down, {0, 0, 639, 479}, ignored},
    {{0, 0, 639, 478}, edge::bottom, false, down, {0, 0, 639, 479}, moved},
    {{0, 50, 639, 57}, edge::bottom, false, pgup, {0, 50, 639, 57}, ignored},
    {{0, 50, 639, 58}, edge::bottom, false, pgup, {0, 50, 639, 50}, moved},
    {{0, 0, 639, 472}, edge::bottom, false, pgdn, {0, 0, 639, 472}, ignored},
    {{0, 0, 639, 471}, edge::bottom, false, pgdn, {0, 0, 639, 479}, moved},
    // Horizontal moves by whole bytes: the frame stays at least one byte wide.
    {{0, 0, 639, 479}, edge::left, false, left, {0, 0, 639, 479}, ignored},
    {{8, 0, 639, 479}, edge::left, false, left, {0, 0, 639, 479}, moved},
    {{632, 0, 639, 479}, edge::left, false, right, {632, 0, 639, 479}, ignored},
    {{624, 0, 639, 479}, edge::left, false, right, {632, 0, 639, 479}, moved},
    {{8, 0, 639, 479}, edge::left, false, c_left, {8, 0, 639, 479}, ignored},
    {{16, 0, 639, 479}, edge::left, false, c_left, {0, 0, 639, 479}, moved},
    {{624, 0, 639, 479}, edge::left, false, c_right, {624, 0, 639, 479}, ignored},
    {{616, 0, 639, 479}, edge::left, false, c_right, {632, 0, 639, 479}, moved},
    {{0, 0, 7, 479}, edge::right, false, left, {0, 0, 7, 479}, ignored},
    {{0, 0, 15, 479}, edge::right, false, left, {0, 0, 7, 479}, moved},
    {{0, 0, 639, 479}, edge::right, false, right, {0, 0, 639, 479}, ignored},
    {{0, 0, 631, 479}, edge::right, false, right, {0, 0, 639, 479}, moved},
    {{0, 0, 15, 479}, edge::right, false, c_left, {0, 0, 15, 479}, ignored},
    {{0, 0, 23, 479}, edge::right, false, c_left, {0, 0, 7, 479}, moved},
    {{0, 0, 631, 479}, edge::right, false, c_right, {0, 0, 631, 479}, ignored},
    {{0, 0, 623, 479}, edge::right, false, c_right, {0, 0, 639, 479}, moved},
    // Keys across the active edge's direction do nothing.
    {{8, 8, 631, 471}, edge::left, false, up, {8, 8, 631, 471}, ignored},
    {{8, 8, 631, 471}, edge::right, false, pgdn, {8, 8, 631, 471}, ignored},
    {{8, 8, 631, 471}, edge::top, false, left, {8, 8, 631, 471}, ignored},
    {{8, 8, 631, 471}, edge::bottom, false, c_right, {8, 8, 631, 471}, ignored},
    // The whole frame moves while it stays on the screen.
    {{0, 0, 639, 479}, edge::top, true, up, {0, 0, 639, 479}, ignored},
    {{0, 100, 639, 199}, edge::top, true, up, {0, 99, 639, 198}, moved},
    {{0, 100, 639, 479}, edge::bottom, true, down, {0, 100, 639, 479}, ignored},
    {{0, 100, 639, 199}, edge::left, true, down, {0, 101, 639, 200}, moved},
    {{0, 7, 639, 100}, edge::top, true, pgup, {0, 7, 639, 100}, ignored},
    {{0, 8, 639, 100}, edge::top, true, pgup, {0, 0, 639, 92}, moved},
    {{0, 100, 639, 472}, edge::top, true, pgdn, {0, 100, 639, 472}, ignored},
    {{0, 100, 639, 471}, edge::top, true, pgdn, {0, 108, 639, 479}, moved},
    {{0, 0, 7, 479}, edge::top, true, left, {0, 0, 7, 479}, ignored},
    {{8, 0, 15, 479}, edge::top, true, left, {0, 0, 7, 479}, moved},
    {{8, 0, 639, 479}, edge::right, true, right, {8, 0, 639, 479}, ignored},
    {{8, 0, 15, 479}, edge::right, true, right, {16, 0, 23, 479}, moved},
    {{8, 0, 15, 479}, edge::left, true, c_left, {8, 0, 15, 479}, ignored},
    {{16, 0, 23, 479}, edge::left, true, c_left, {0, 0, 7, 479}, moved},
    {{616, 0, 631, 479}, edge::top, true, c_right, {616, 0, 631, 479}, ignored},
    {{608, 0, 623, 479}, edge::top, true, c_right, {624, 0, 639, 479}, moved},
    // Home and End act whichever edge is active, and always redraw.
    {{8, 100, 631, 199}, edge::bottom, false, home, {8, 0, 631, 199}, moved},
    {{8, 100, 631, 199}, edge::top, false, end, {8, 100, 631, 479}, moved},
    {{8, 0, 631, 479}, edge::left, false, home, {8, 0, 631, 479}, moved},
    {{8, 100, 631, 199}, edge::right, true, home, {8, 0, 631, 99}, moved},
    {{8, 0, 631, 99}, edge::right, true, end, {8, 380, 631, 479}, moved},
    {{8, 479, 631, 479}, edge::top, true, home, {8, 0, 631, 0}, moved},
    // Keys of no meaning.
    {{8, 100, 631, 199}, edge::top, false, 'x', {8, 100, 631, 199}, ignored},
    {{8, 100, 631, 199}, edge::top, true, 0x3B00, {8, 100, 631, 199}, ignored}, // F1
    {{8, 100, 631, 199}, edge::top, false, 0x1B, {8, 100, 631, 199}, ignored},  // Esc
};

TEST(FrameKeys, MovesStopAtTheirLimits) {
    for (const Case& c : cases) {
        frame_state s{c.before, c.active, c.move_mode};
        const key_result r = apply_key(s, c.key, maxx, maxy);
        const frame& b = c.before;
        const std::string where = "key " + std::to_string(c.key) + " on " + std::to_string(b.left) +
                                  "," + std::to_string(b.top) + " - " + std::to_string(b.right) +
                                  "," + std::to_string(b.bottom) + " edge " +
                                  std::to_string(static_cast<int>(c.active)) +
                                  (c.move_mode ? " moving" : "");
        EXPECT_EQ(r, c.result) << where;
        EXPECT_EQ(s.f, c.after) << where << " gives " << s.f.left << "," << s.f.top << " - "
                                << s.f.right << "," << s.f.bottom;
        EXPECT_EQ(s.active_edge, c.active) << where;
        EXPECT_EQ(s.move_mode, c.move_mode) << where;
    }
}

TEST(FrameKeys, ModeAndEdgeKeysChangeNoFrame) {
    struct Pick {
        int16_t key;
        edge active;
    };
    const Pick picks[] = {{'t', edge::top},    {'T', edge::top},  {'b', edge::bottom},
                          {'B', edge::bottom}, {'l', edge::left}, {'L', edge::left},
                          {'r', edge::right},  {'R', edge::right}};
    const frame f{8, 100, 631, 199};
    for (const Pick& p : picks) {
        for (bool moving : {false, true}) {
            frame_state s{f, edge::top, moving};
            if (p.active == edge::top) s.active_edge = edge::left;
            EXPECT_EQ(apply_key(s, p.key, maxx, maxy), key_result::changed) << p.key;
            EXPECT_EQ(s.active_edge, p.active) << p.key;
            EXPECT_EQ(s.move_mode, moving) << p.key;
            EXPECT_EQ(s.f, f) << p.key;
        }
    }
    frame_state s{f, edge::bottom, false};
    EXPECT_EQ(apply_key(s, tab, maxx, maxy), key_result::changed);
    EXPECT_TRUE(s.move_mode);
    EXPECT_EQ(apply_key(s, tab, maxx, maxy), key_result::changed);
    EXPECT_FALSE(s.move_mode);
    EXPECT_EQ(s.active_edge, edge::bottom);
    EXPECT_EQ(apply_key(s, enter, maxx, maxy), key_result::save);
    EXPECT_EQ(s.f, f);
}

TEST(FrameKeys, ShorterScreenLimitsTheBottom) {
    frame_state s{{0, 0, 639, 349}, edge::bottom, false};
    EXPECT_EQ(apply_key(s, down, maxx, 349), key_result::ignored);
    s.move_mode = true;
    s.f = {0, 100, 639, 199};
    EXPECT_EQ(apply_key(s, end, maxx, 349), key_result::moved);
    EXPECT_EQ(s.f, (frame{0, 250, 639, 349}));
}

} // namespace
