// The graphics library drawn on a booted machine: every pixel is read back from the planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/bios/font.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"

namespace {

using Pixel = std::pair<int, int>;
using Pixels = std::set<Pixel>;

// A booted machine in text mode, with helpers that judge the library from outside. A test calls
// enter() to load the driver and set a graphics mode, draws through gfx, then reads the result
// with pixel(), lit() or planes(). These go straight to the four bit planes, so a mistake shared
// by the library's drawing and its getpixel still shows. scramble() writes the planes directly
// too, giving a background on which a stray write can be seen. The library keeps its state outside
// the fixture, so it is reset before and after a test.
class Graphics : public ::testing::Test {
  protected:
    pc::Machine m{pc::MachineConfig{pc::ClockMode::virtual_time, int64_t{0}}};
    // Declared after m: members are destroyed in reverse order, so the scope ends while its
    // machine still exists.
    pc::MachineScope scope{m};

    void SetUp() override {
        // Drops a driver registration or mode left by an earlier test in the same process.
        gfx::reset();
        // Text mode 3 is the mode that later checks expect closegraph to return to. A fatal
        // failure here keeps the test body from running.
        ASSERT_TRUE(pc::bios::install(m, 3, 640));
    }
    void TearDown() override { gfx::reset(); }

    // The parameters are copies because initgraph writes the driver and mode it chose back through
    // its pointers. A fatal assertion here leaves enter() but not the test that called it. The
    // defaults give 640 x 480 in 16 colours, the size lit() and planes() are written for.
    void enter(int driver = gfx::VGA, int mode = gfx::VGAHI) {
        ASSERT_EQ(gfx::registerbgidriver(gfx::EGAVGA_driver), gfx::VGA);
        gfx::initgraph(&driver, &mode, "");
        ASSERT_EQ(gfx::graphresult(), gfx::grOk);
    }

    // A row is 80 bytes of eight pixels, the leftmost in bit 7, and plane p supplies bit p of the
    // colour. For (13, 2) the offset is 2 * 80 + 1 = 161 and the mask 0x80 >> 5 = 0x04; if that
    // bit is set in planes 0 and 2, the colour is 1 + 4 = 5. Coordinates are not checked: x = 640
    // would read the start of the next row.
    int pixel(int x, int y) const {
        const std::size_t offset = static_cast<std::size_t>(y * 80 + x / 8);
        int colour = 0;
        for (int p = 0; p < 4; ++p)
            if (m.vga.plane(p)[offset] & (0x80 >> (x & 7))) colour |= 1 << p;
        return colour;
    }
    // Every pixel of the screen that is not colour 0.
    Pixels lit() const {
        Pixels out;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; x += 8) {
                const std::size_t offset = static_cast<std::size_t>(y * 80 + x / 8);
                // A zero in the OR of the four bytes means that eight pixels are colour 0 at once,
                // so a mostly blank screen needs few calls of pixel().
                if ((m.vga.plane(0)[offset] | m.vga.plane(1)[offset] | m.vga.plane(2)[offset] |
                     m.vga.plane(3)[offset]) == 0)
                    continue;
                for (int i = 0; i < 8; ++i)
                    if (pixel(x + i, y) != 0) out.insert({x + i, y});
            }
        // The set ignores the order of drawing and pixels drawn more than once, and it holds
        // places without colours, so tests check a colour separately.
        return out;
    }
    std::vector<uint8_t> planes() const {
        std::vector<uint8_t> out;
        // 38400 is 80 bytes times 480 rows, the visible part of a plane. Memory beyond it is not
        // compared.
        for (int p = 0; p < 4; ++p)
            out.insert(out.end(), m.vga.plane(p).begin(), m.vga.plane(p).begin() + 38400);
        return out;
    }
    // A pseudo-random picture straight into the planes, so that a wrong plane, row or column
    // shows.
    void scramble() {
        // A fixed seed gives the same picture in each run, so a failure can be repeated.
        uint32_t x = 12345;
        for (int p = 0; p < 4; ++p)
            for (std::size_t i = 0; i < 38400; ++i) {
                // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. The state
                // runs on from plane to plane, so the planes get different bytes.
                x = x * 1103515245u + 12345u;
                // Bits 16 to 23 are taken because the low bits of such a generator repeat after
                // very short periods.
                m.vga.plane(p)[i] = static_cast<uint8_t>(x >> 16);
            }
    }
    // The mode number as the BIOS recorded it in its data area, which tells text from graphics
    // without looking at the adapter.
    uint8_t bios_mode() { return m.mem.read8(pc::bda::linear(pc::bda::video_mode)); }
};

// ---------------------------------------------------------------------------------------------
// Drivers and modes

TEST_F(Graphics, InitgraphEntersTheModesOfTheLinkedInDriver) {
    // driver and mode go in; the want fields are what initgraph must have written back and set.
    struct Case {
        int driver, mode;
        int want_driver, want_mode, maxy;
        uint8_t bios_mode;
    };
    // DETECT must replace both variables, here 0 by VGAHI. VGAMED and EGAHI share BIOS mode 0x10,
    // 640 x 350, so those two rows differ in the numbers reported and not in the screen.
    const Case cases[] = {
        {gfx::DETECT, 0, gfx::VGA, gfx::VGAHI, 479, 0x12},
        {gfx::VGA, gfx::VGAHI, gfx::VGA, gfx::VGAHI, 479, 0x12},
        {gfx::VGA, gfx::VGAMED, gfx::VGA, gfx::VGAMED, 349, 0x10},
        {gfx::EGA, gfx::EGAHI, gfx::EGA, gfx::EGAHI, 349, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "driver " << c.driver << " mode " << c.mode);
        // The reset also forgets the registered driver, so registration has to follow it in each
        // round.
        gfx::reset();
        ASSERT_EQ(gfx::registerbgidriver(gfx::EGAVGA_driver), gfx::VGA);
        // Copies, since initgraph writes through the pointers and the table is const.
        int driver = c.driver, mode = c.mode;
        gfx::initgraph(&driver, &mode, "");
        EXPECT_EQ(gfx::graphresult(), gfx::grOk);
        EXPECT_EQ(driver, c.want_driver);
        EXPECT_EQ(mode, c.want_mode);
        EXPECT_EQ(bios_mode(), c.bios_mode);
        EXPECT_EQ(gfx::getmaxx(), 639);
        EXPECT_EQ(gfx::getmaxy(), c.maxy);
        gfx::closegraph();
        // Mode 3 was in force before initgraph, so closing must bring it back.
        EXPECT_EQ(bios_mode(), 3);
    }
}

TEST_F(Graphics, FailedInitgraphGivesTheErrorAndLeavesTheTextScreen) {
    // registered tells whether the EGAVGA driver is linked in before the attempt; error is
    // expected both in the driver variable and from graphresult.
    struct Case {
        bool registered;
        int driver, mode;
        int error;
        const char* message;
    };
    // A known adapter with no driver linked in is reported by the name of the file it would need,
    // and DETECT without registration ends at EGAVGA.BGI in the same way. With the driver present,
    // VGALO and EGALO are refused as modes, while 42 and -3 are not driver numbers at all.
    const Case cases[] = {
        {true, gfx::CGA, gfx::CGAHI, gfx::grFileNotFound, "Device driver file not found (CGA.BGI)"},
        {true, gfx::HERCMONO, 0, gfx::grFileNotFound, "Device driver file not found (HERC.BGI)"},
        {false, gfx::VGA, gfx::VGAHI, gfx::grFileNotFound,
         "Device driver file not found (EGAVGA.BGI)"},
        {false, gfx::DETECT, 0, gfx::grFileNotFound, "Device driver file not found (EGAVGA.BGI)"},
        {true, gfx::VGA, gfx::VGALO, gfx::grInvalidMode,
         "Invalid graphics mode for selected driver"},
        {true, gfx::EGA, gfx::EGALO, gfx::grInvalidMode,
         "Invalid graphics mode for selected driver"},
        {true, gfx::VGA, 3, gfx::grInvalidMode, "Invalid graphics mode for selected driver"},
        {true, gfx::EGAMONO, 3, gfx::grNotDetected, "Graphics hardware not detected"},
        {true, 42, 0, gfx::grInvalidDriver, "Invalid device driver file"},
        {true, -3, 0, gfx::grInvalidDriver, "Invalid device driver file"},
    };
    const pc::FarPtr cell{0xB800, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "driver " << c.driver << " mode " << c.mode);
        gfx::reset();
        if (c.registered) {
            ASSERT_EQ(gfx::registerbgidriver(gfx::EGAVGA_driver), gfx::VGA);
        }
        // An A in the top left cell of the text screen. A mode set normally clears the screen, so
        // finding the word unchanged afterwards shows that mode 3 was not set again, which the
        // mode number alone could not tell.
        m.mem.write16(cell, 0x1E41);
        int driver = c.driver, mode = c.mode;
        gfx::initgraph(&driver, &mode, "");
        // On failure the error code replaces the driver number, while the mode variable keeps what
        // the caller put there.
        EXPECT_EQ(driver, c.error);
        EXPECT_EQ(mode, c.mode);
        // Kept in a variable because asking for the result also clears it, and the message check
        // needs it again.
        const int result = gfx::graphresult();
        EXPECT_EQ(result, c.error);
        EXPECT_STREQ(gfx::grapherrormsg(result), c.message);
        EXPECT_EQ(gfx::graphresult(), gfx::grOk); // read once
        EXPECT_EQ(bios_mode(), 3);
        EXPECT_EQ(m.mem.read16(cell), 0x1E41);
        // Nothing draws without graphics.
        gfx::line(0, 0, 10, 10);
        // A drawing call outside graphics mode sets this error instead of touching the screen.
        EXPECT_EQ(gfx::graphresult(), gfx::grNoInitGraph);
        EXPECT_TRUE(lit().empty());
    }
}

TEST_F(Graphics, RegistrationAndMessages) {
    EXPECT_EQ(gfx::registerbgidriver(nullptr), gfx::grInvalidDriver);
    // The refusal is reported twice, as the return value and as the pending result.
    EXPECT_EQ(gfx::graphresult(), gfx::grInvalidDriver);
    EXPECT_STREQ(gfx::grapherrormsg(gfx::grOk), "No error");
    // A code without a text of its own gets a message built from its number.
    EXPECT_STREQ(gfx::grapherrormsg(-99), "Graphics error #-99");
    // The codes -18 to -1 must each have some text; the wording is not fixed here.
    for (int code = -18; code < 0; ++code)
        EXPECT_STRNE(gfx::grapherrormsg(code), "") << code;
}

TEST_F(Graphics, ClosegraphAndRestorecrtmodeGoBackToTheModeOfTheStart) {
    // Mode 7 is monochrome text. Starting from it shows that the mode is remembered and not
    // assumed to be 3.
    for (const int start : {3, 7}) {
        SCOPED_TRACE(start);
        gfx::reset();
        pc::Regs r;
        // AH = 0 is the BIOS call to set a mode and AL is the mode, so the small number fills the
        // whole register correctly.
        r.ax = static_cast<uint16_t>(start);
        (void)pc::int86(0x10, r);
        enter();
        gfx::restorecrtmode();
        EXPECT_EQ(bios_mode(), start);
        // restorecrtmode does not end the graphics session: setgraphmode can go back to graphics
        // without another initgraph.
        gfx::setgraphmode(gfx::VGAMED);
        EXPECT_EQ(bios_mode(), 0x10);
        EXPECT_EQ(gfx::getmaxy(), 349);
        int driver = gfx::EGA, mode = gfx::EGAHI; // again, without closegraph
        // The BIOS mode is 0x10 at this point. If a second initgraph took that as the mode to
        // return to, the closegraph below would end in graphics instead of in the starting text
        // mode.
        gfx::initgraph(&driver, &mode, "");
        gfx::closegraph();
        EXPECT_EQ(bios_mode(), start);
        gfx::putpixel(1, 1, 15);
        EXPECT_EQ(gfx::graphresult(), gfx::grNoInitGraph);
    }
}

// ---------------------------------------------------------------------------------------------
// Lines, rectangles, bars

// Pixels of a line from (0, 0) to (6, 2), worked out by hand (y = x / 3 rounded); the other
// octants are its mirror images and transpositions.
const std::vector<Pixel> shallow = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}};

// Two signs for x, two for y, steep or not, and either end first make 16 lines out of one worked
// example. The exact y of this line has a fraction of 0, 1/3 or 2/3, so it does not fall halfway
// between two rows and the reversed line must choose the same pixels.
TEST_F(Graphics, LinesInEveryOctantIncludeBothEnds) {
    enter();
    constexpr int cx = 100, cy = 100;
    for (const int sx : {1, -1})
        for (const int sy : {1, -1})
            for (const bool steep : {false, true})
                for (const bool reversed : {false, true}) {
                    SCOPED_TRACE(testing::Message() << sx << " " << sy << " steep " << steep
                                                    << " reversed " << reversed);
                    // lit() looks at the whole screen, so the previous line has to go first.
                    gfx::cleardevice();
                    Pixels want;
                    for (auto [u, v] : shallow) {
                        // Swapping the two offsets gives the steep octants. With sx = -1, sy = 1
                        // and steep, the table's (2, 1) becomes dx = 1, dy = 2 and so the pixel
                        // (99, 102).
                        const int dx = steep ? v : u, dy = steep ? u : v;
                        want.insert({cx + sx * dx, cy + sy * dy});
                    }
                    // The far end goes through the same mirroring and swap as the pixels: (6, 2),
                    // or (2, 6) when steep.
                    const int ex = cx + sx * (steep ? 2 : 6), ey = cy + sy * (steep ? 6 : 2);
                    gfx::setcolor(gfx::LIGHTRED);
                    if (reversed)
                        gfx::line(ex, ey, cx, cy);
                    else
                        gfx::line(cx, cy, ex, ey);
                    EXPECT_EQ(lit(), want);
                    // lit() has compared places alone; one pixel is enough to check that the line
                    // took the colour set.
                    EXPECT_EQ(pixel(cx, cy), gfx::LIGHTRED);
                }
}

TEST_F(Graphics, StraightLinesPointsAndClipping) {
    enter();
    struct Case {
        int x1, y1, x2, y2;
        Pixels want;
    };
    // Equal ends give one pixel. The row from 14 to 17 crosses the byte boundary at 16, and the
    // column is drawn upwards. The last two lines leave the screen: of -2 to 1 the pixels 0 and 1
    // remain, of 477 to 481 the rows up to 479.
    const Case cases[] = {
        {5, 5, 5, 5, {{5, 5}}},
        {14, 3, 17, 3, {{14, 3}, {15, 3}, {16, 3}, {17, 3}}},
        {9, 8, 9, 5, {{9, 5}, {9, 6}, {9, 7}, {9, 8}}},
        {-2, 0, 1, 0, {{0, 0}, {1, 0}}},
        {639, 477, 639, 481, {{639, 477}, {639, 478}, {639, 479}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        gfx::cleardevice();
        // No colour has been set, so these lines use the default drawing colour, which must differ
        // from 0 for lit() to see them.
        gfx::line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(lit(), c.want);
    }
}

TEST_F(Graphics, CurrentPositionFollowsLinetoAndMoves) {
    enter();
    gfx::moveto(10, 10);
    gfx::lineto(12, 10);
    gfx::linerel(0, 2);
    gfx::moverel(5, 0);
    // lineto ends at (12, 10), linerel goes down to (12, 12), and moverel adds 5 to x without
    // drawing. Relative moves thus start from the end of the last line.
    EXPECT_EQ(gfx::getx(), 17);
    EXPECT_EQ(gfx::gety(), 12);
    EXPECT_EQ(lit(), (Pixels{{10, 10}, {11, 10}, {12, 10}, {12, 11}, {12, 12}}));
}

TEST_F(Graphics, RectangleIsTheOutlineAndBarTheFilledArea) {
    enter();
    gfx::setfillstyle(gfx::SOLID_FILL, gfx::BLUE);
    gfx::bar(0, 0, 63, 63); // a background whose untouched pixels must stay blue
    gfx::setcolor(gfx::YELLOW);
    gfx::rectangle(13, 20, 5, 25); // corners given in either order
    gfx::setfillstyle(gfx::SOLID_FILL, gfx::LIGHTGREEN);
    gfx::bar(14, 30, 25, 33); // across the byte boundary at 16
    // The whole blue square is checked, not just the edges of the shapes. The bar from 14 to 25
    // fills the end of one byte, all of the next and the first two pixels of a third, so a wrong
    // edge mask would change blue neighbours.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool outline = (x >= 5 && x <= 13 && (y == 20 || y == 25)) ||
                                 (y >= 20 && y <= 25 && (x == 5 || x == 13));
            const bool filled = x >= 14 && x <= 25 && y >= 30 && y <= 33;
            const int want = outline ? gfx::YELLOW : filled ? gfx::LIGHTGREEN : gfx::BLUE;
            // A fatal check stops at the first wrong pixel instead of reporting up to 4096 of
            // them.
            ASSERT_EQ(pixel(x, y), want) << x << "," << y;
        }
    // The blue bar includes column and row 63 and must end there.
    EXPECT_EQ(pixel(64, 0), 0);
    EXPECT_EQ(pixel(0, 64), 0);
}

TEST_F(Graphics, PatternFillsLeaveTheOtherPixelsInColourZero) {
    enter();
    gfx::setfillstyle(gfx::SOLID_FILL, gfx::WHITE);
    gfx::bar(0, 0, 31, 15);
    gfx::setfillstyle(gfx::LINE_FILL, gfx::RED);
    gfx::bar(3, 2, 20, 9);
    // The pattern is fixed to the screen, not to the bar: a bar that begins at row 2 has its red
    // lines at rows 4 and 8. The rows between turn from white to 0, since a fill writes its unlit
    // pixels as well.
    for (int y = 2; y <= 9; ++y)
        for (int x = 3; x <= 20; ++x)
            ASSERT_EQ(pixel(x, y), y % 4 == 0 ? gfx::RED : 0) << x << "," << y;
    // Row 4 is a lit row of the pattern, so both neighbours of the bar show whether the fill
    // spilled sideways.
    EXPECT_EQ(pixel(2, 4), gfx::WHITE);
    EXPECT_EQ(pixel(21, 4), gfx::WHITE);
    // 0xAA is above the largest signed char, and writing it as a number in braces could be refused
    // as narrowing; the character escape is already a char.
    const char checker[8] = {'\xAA', 0x55, '\xAA', 0x55, '\xAA', 0x55, '\xAA', 0x55};
    gfx::setfillpattern(checker, gfx::CYAN);
    // Bit 7 is the leftmost pixel. Row 0 uses 0xAA, which lights even columns, and row 1 uses
    // 0x55, which lights odd ones.
    gfx::bar(0, 0, 7, 1);
    EXPECT_EQ(pixel(0, 0), gfx::CYAN);
    EXPECT_EQ(pixel(1, 0), 0);
    EXPECT_EQ(pixel(0, 1), 0);
    EXPECT_EQ(pixel(1, 1), gfx::CYAN);
}

TEST_F(Graphics, XorLinesAndRectanglesDrawnTwiceLeaveNoTrace) {
    enter();
    scramble();
    const auto before = planes();
    gfx::setwritemode(gfx::XOR_PUT);
    gfx::setcolor(gfx::WHITE);
    const int x = 33, y = 40;
    const int was = pixel(x, y);
    gfx::rectangle(x, y, 90, 77);
    // If two sides both drew the corner, the second XOR would undo the first. Drawing the
    // rectangle twice would not reveal that, because four flips also restore the pixel, so it is
    // checked after one drawing.
    EXPECT_EQ(pixel(x, y), was ^ 15); // a corner flipped once
    gfx::rectangle(x, y, 90, 77);
    // Runs from the left edge to the right, passing through every byte column over a random
    // background.
    gfx::line(0, 5, 639, 300);
    gfx::line(0, 5, 639, 300);
    EXPECT_EQ(planes(), before);
}

TEST_F(Graphics, PutpixelAndGetpixelAgree) {
    enter();
    for (int colour = 0; colour < 16; ++colour) {
        // Columns 600 to 615 give each colour a pixel of its own, spread over two bytes, so one
        // write must keep the neighbours already in its byte.
        gfx::putpixel(600 + colour, 470, colour);
        EXPECT_EQ(gfx::getpixel(600 + colour, 470), static_cast<unsigned>(colour));
        EXPECT_EQ(pixel(600 + colour, 470), colour);
    }
    // A point off the screen reads as colour 0.
    EXPECT_EQ(gfx::getpixel(640, 0), 0u);
}

TEST_F(Graphics, TheAdapterIsLeftAsProgramsExpectIt) {
    enter();
    gfx::setwritemode(gfx::XOR_PUT);
    gfx::line(0, 0, 50, 50);
    gfx::setfillstyle(gfx::HATCH_FILL, 3);
    gfx::bar(0, 0, 50, 50);
    (void)gfx::getpixel(3, 3);
    gfx::outtextxy(10, 10, "Hi");
    // Programs that write to video memory themselves count on these values. The calls above mix
    // XOR, a pattern, a read and text, so that a register left changed by one of them shows here.
    EXPECT_EQ(m.vga.gc_reg(pc::gc::mode), 0);
    // This register also holds the logical function. Left at XOR, a program's next plain write
    // would be combined with the latches instead of stored.
    EXPECT_EQ(m.vga.gc_reg(pc::gc::data_rotate), 0);
    EXPECT_EQ(m.vga.gc_reg(pc::gc::enable_set_reset), 0);
    EXPECT_EQ(m.vga.gc_reg(pc::gc::bit_mask), 0xFF);
    EXPECT_EQ(m.vga.gc_reg(pc::gc::read_map), 0);
    // The four planes must be writable, or a program's own writes would lose colour bits.
    EXPECT_EQ(m.vga.seq_reg(pc::seq::map_mask), 0x0F);
}

// ---------------------------------------------------------------------------------------------
// Images

TEST_F(Graphics, GetimageAndPutimageCopyARectangleAtUnalignedPlaces) {
    enter();
    scramble();
    const int left = 13, top = 7, right = 50, bottom = 9; // 38 x 3
    const unsigned size = gfx::imagesize(left, top, right, bottom);
    // 38 pixels need five bytes for one plane of one row. Three rows of four planes make 60 bytes,
    // and the header adds 4: 64 in all.
    EXPECT_EQ(size, 4u + 3u * 4u * 5u);
    std::vector<uint8_t> image(size + 8, 0xEE); // canary bytes after the image
    gfx::getimage(left, top, right, bottom, image.data());
    // The header is two little-endian words, width then height, holding the counts 38 and 3
    // themselves.
    EXPECT_EQ(image[0] | image[1] << 8, 38);
    EXPECT_EQ(image[2] | image[3] << 8, 3);
    EXPECT_EQ(image[size], 0xEE);
    std::vector<int> source;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            source.push_back(pixel(x, y));
    const int dx = 101, dy = 200;
    // The neighbours share bytes with the copy: pixel 100 lies in the byte of 101, and pixel 139
    // in that of 136 to 138. They are read beforehand so that a damaged edge can be noticed.
    const int outside_left = pixel(dx - 1, dy), outside_right = pixel(dx + 38, dy);
    const int below = pixel(dx, dy + 3);
    gfx::putimage(dx, dy, image.data(), gfx::COPY_PUT);
    std::vector<int> copied;
    for (int y = dy; y < dy + 3; ++y)
        for (int x = dx; x < dx + 38; ++x)
            copied.push_back(pixel(x, y));
    EXPECT_EQ(copied, source);
    EXPECT_EQ(pixel(dx - 1, dy), outside_left);
    EXPECT_EQ(pixel(dx + 38, dy), outside_right);
    EXPECT_EQ(pixel(dx, dy + 3), below);
}

TEST_F(Graphics, PutimageOperationsCombineEachPixel) {
    enter();
    scramble();
    std::vector<uint8_t> image(gfx::imagesize(0, 0, 20, 1));
    gfx::getimage(0, 0, 20, 1, image.data());
    struct Case {
        int op;
        // The expected colour computed from the two colours, independent of how the library
        // combines whole bytes. The lambdas capture nothing, so they convert to plain function
        // pointers.
        int (*combine)(int screen, int image);
    };
    const Case cases[] = {
        {gfx::XOR_PUT, [](int s, int i) { return s ^ i; }},
        {gfx::OR_PUT, [](int s, int i) { return s | i; }},
        {gfx::AND_PUT, [](int s, int i) { return s & i; }},
        {gfx::NOT_PUT, [](int, int i) { return ~i & 15; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        std::vector<int> want;
        // The expectation has to be taken before putimage overwrites the screen operand. Each
        // operation works on what the previous one left, while the image's source at the top left
        // stays untouched and can be read again.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 21; ++x)
                want.push_back(c.combine(pixel(x + 301, y + 50), pixel(x, y)));
        gfx::putimage(301, 50, image.data(), c.op);
        std::vector<int> got;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 21; ++x)
                got.push_back(pixel(x + 301, y + 50));
        EXPECT_EQ(got, want);
    }
}

TEST_F(Graphics, XorImagesOfTheFrameLinesPutTwiceRestoreThePicture) {
    // The crop tool's frame: a white line one pixel high across the screen and one down it.
    enter();
    gfx::setcolor(gfx::WHITE);
    gfx::line(0, 0, 639, 0);
    std::vector<uint8_t> hline(gfx::imagesize(0, 0, 639, 0));
    // 640 pixels fill 80 bytes in each of four planes: 324 bytes with the header.
    EXPECT_EQ(hline.size(), 4u + 4u * 80u);
    gfx::getimage(0, 0, 639, 0, hline.data());
    gfx::line(0, 0, 0, 479);
    std::vector<uint8_t> vline(gfx::imagesize(0, 0, 0, 479));
    // A width of one pixel still takes a whole byte per plane and row, so the column needs 1924
    // bytes.
    EXPECT_EQ(vline.size(), 4u + 480u * 4u);
    gfx::getimage(0, 0, 0, 479, vline.data());
    // Overwrites the visible planes, so the lines drawn to make the two images leave nothing
    // behind.
    scramble();
    const auto before = planes();
    // (77, 123) lies on the horizontal image alone, (203, 123) on both.
    const int was = pixel(77, 123), crossing = pixel(203, 123);
    gfx::putimage(0, 123, hline.data(), gfx::XOR_PUT);
    gfx::putimage(203, 0, vline.data(), gfx::XOR_PUT);
    EXPECT_EQ(pixel(77, 123), was ^ 15);
    EXPECT_EQ(pixel(203, 123), crossing); // flipped twice
    // The images come off in the order they went on. XOR would allow either order, since each
    // pixel just has to be flipped an even number of times.
    gfx::putimage(0, 123, hline.data(), gfx::XOR_PUT);
    gfx::putimage(203, 0, vline.data(), gfx::XOR_PUT);
    EXPECT_EQ(planes(), before);
}

TEST_F(Graphics, ImagesAreClippedAtTheScreenEdges) {
    enter();
    gfx::setfillstyle(gfx::SOLID_FILL, gfx::MAGENTA);
    gfx::bar(0, 0, 9, 9);
    std::vector<uint8_t> image(gfx::imagesize(0, 0, 9, 9));
    gfx::getimage(0, 0, 9, 9, image.data());
    // Removes the source square, which would otherwise cover the top left corner where the second
    // copy is expected.
    gfx::cleardevice();
    gfx::putimage(635, 476, image.data(), gfx::COPY_PUT);
    gfx::putimage(-7, -8, image.data(), gfx::COPY_PUT);
    // At (635, 476) five columns and four rows of the 10 x 10 image fit. At (-7, -8) the image's
    // columns 7 to 9 and rows 8 and 9 land at the corner, which gives a piece 3 wide and 2 high.
    Pixels want;
    for (int y = 476; y < 480; ++y)
        for (int x = 635; x < 640; ++x)
            want.insert({x, y});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            want.insert({x, y});
    EXPECT_EQ(lit(), want);
    // The true figure would be 4 + 480 * 4 * 80 = 153604 bytes, so the result is held at the
    // largest 16-bit value.
    EXPECT_EQ(gfx::imagesize(0, 0, 639, 479), 0xFFFFu); // a whole screen is over 64 KiB
}

// ---------------------------------------------------------------------------------------------
// Text

TEST_F(Graphics, TextExtents) {
    enter();
    for (int size = 1; size <= 10; ++size) {
        gfx::settextstyle(gfx::DEFAULT_FONT, gfx::HORIZ_DIR, size);
        // The bitmap font has a cell of 8 x 8 that grows with the size: three characters at size 2
        // are 48 wide and 16 high.
        EXPECT_EQ(gfx::textwidth("ABC"), 24 * size) << size;
        EXPECT_EQ(gfx::textheight("ABC"), 8 * size) << size;
    }
    // Size 0 behaves as size 1 for this font.
    gfx::settextstyle(gfx::DEFAULT_FONT, gfx::HORIZ_DIR, 0);
    EXPECT_EQ(gfx::textwidth("ABC"), 24);

    struct Case {
        int size;
        int multx, divx, multy, divy;
        int width_m, width_mq, height;
    };
    // At 80/100 the width 10 of M becomes 8 and the 18 of Mq becomes 14.4, cut to 14; at 69/100
    // the height 16 becomes 11.04, cut to 11. At 30000 M would be 300000 wide, so it stops at
    // 32767.
    const Case stroked[] = {
        {4, 1, 1, 1, 1, 10, 18, 16}, // 1 unit to the pixel
        {8, 1, 1, 1, 1, 20, 36, 32},
        {1, 1, 1, 1, 1, 2, 4, 4},
        {gfx::USER_CHAR_SIZE, 1, 1, 1, 1, 10, 18, 16},
        {gfx::USER_CHAR_SIZE, 80, 100, 69, 100, 8, 14,
         11}, // 8 x 11: a cell of 640 x 350 in 80 x 25
        {gfx::USER_CHAR_SIZE, 3, 1, 1, 2, 30, 54, 8},
        {gfx::USER_CHAR_SIZE, 30000, 1, 30000, 1, 32767, 32767, 32767}, // held in 16 bits
    };
    for (const Case& c : stroked) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " " << c.multx << "/" << c.divx
                                        << " " << c.multy << "/" << c.divy);
        gfx::settextstyle(gfx::SANS_SERIF_FONT, gfx::HORIZ_DIR, c.size);
        // The factors come after the style, so they must act on a font already chosen. They must
        // also leave fixed sizes alone: at size 8 the factors 1/1 would otherwise shrink M from 20
        // to 10.
        gfx::setusercharsize(c.multx, c.divx, c.multy, c.divy);
        EXPECT_EQ(gfx::textwidth("M"), c.width_m);
        EXPECT_EQ(gfx::textwidth("Mq"), c.width_mq);
        EXPECT_EQ(gfx::textheight("Mq"), c.height);
    }
}

TEST_F(Graphics, FontsThatAreNotLinkedInKeepTheStyle) {
    enter();
    gfx::settextstyle(gfx::SANS_SERIF_FONT, gfx::HORIZ_DIR, 4);
    for (const auto& [font, error] : {std::pair{gfx::TRIPLEX_FONT, gfx::grFontNotFound},
                                      {gfx::GOTHIC_FONT, gfx::grFontNotFound},
                                      {11, gfx::grInvalidFontNum}}) {
        // The size differs from the one in force, so a refused call that changed the size, or fell
        // back to the bitmap font with its width of 16, would show in the width of M.
        gfx::settextstyle(font, gfx::HORIZ_DIR, 2);
        EXPECT_EQ(gfx::graphresult(), error) << font;
        EXPECT_EQ(gfx::textwidth("M"), 10) << font;
    }
    // A divisor of zero is refused as an error instead of reaching a division.
    gfx::setusercharsize(1, 0, 1, 1);
    EXPECT_EQ(gfx::graphresult(), gfx::grError);
}

TEST_F(Graphics, BitmapTextIsTheFontsGlyphScaledAndJustified) {
    enter();
    const pc::font::Cp437Font& font = pc::font::cp437_font(8);
    // The expected pixels come from this font, so there is no point in going on without its
    // glyphs.
    ASSERT_TRUE(font.complete);
    // Builds the expected picture from the glyph's row bytes, bit 7 leftmost, turning a set bit
    // into a square of size x size pixels. At size 3 from (88, 88), row 1, column 2 becomes x 94
    // to 96 and y 91 to 93.
    auto glyph_pixels = [&](uint8_t c, int x0, int y0, int size) {
        Pixels out;
        const auto g = font.glyph(c);
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (g[static_cast<std::size_t>(row)] & (0x80 >> col))
                    for (int dy = 0; dy < size; ++dy)
                        for (int dx = 0; dx < size; ++dx)
                            out.insert({x0 + col * size + dx, y0 + row * size + dy});
        return out;
    };
    gfx::setcolor(gfx::YELLOW);
    gfx::moveto(30, 40);
    gfx::outtext("Ag");
    EXPECT_EQ(gfx::getx(), 46); // moved past the text
    Pixels want = glyph_pixels('A', 30, 40, 1);
    // The second character starts one cell of 8 pixels further, at 38, which also explains the
    // final position 30 + 16 = 46.
    want.merge(glyph_pixels('g', 38, 40, 1));
    EXPECT_EQ(lit(), want);
    // The set is ordered by x and then y, so its first entry is a pixel certain to be lit; it
    // serves to check the colour.
    EXPECT_EQ(pixel(want.begin()->first, want.begin()->second), gfx::YELLOW);

    gfx::cleardevice();
    gfx::settextstyle(gfx::DEFAULT_FONT, gfx::HORIZ_DIR, 3);
    gfx::settextjustify(gfx::CENTER_TEXT, gfx::CENTER_TEXT);
    gfx::outtextxy(100, 100, "W"); // a 24 x 24 box centred on (100, 100)
    // Half of the 24 pixel box lies before the point: 100 - 12 = 88 both ways.
    EXPECT_EQ(lit(), glyph_pixels('W', 88, 88, 3));
    gfx::cleardevice();
    gfx::settextjustify(gfx::RIGHT_TEXT, gfx::BOTTOM_TEXT);
    gfx::outtextxy(100, 100, "W");
    // Right and bottom justification put the box before the point: it starts at 100 - 24 = 76 and
    // ends at 99. The size is still the 3 set above.
    EXPECT_EQ(lit(), glyph_pixels('W', 76, 76, 3));
}

TEST_F(Graphics, StrokedTextFollowsItsStrokesAtTheScale) {
    enter();
    // "I": a bar across the top and one across the baseline, 4 units wide, and a stem between.
    auto letter_i = [](int x0, int y0, int unit_x, int unit_y) {
        Pixels out;
        // Both ends belong to a stroke, so 4 units at one pixel each light five pixels.
        for (int x = x0; x <= x0 + 4 * unit_x; ++x) {
            out.insert({x, y0});
            out.insert({x, y0 + 12 * unit_y});
        }
        for (int y = y0; y <= y0 + 12 * unit_y; ++y)
            out.insert({x0 + 2 * unit_x, y});
        return out;
    };
    gfx::settextstyle(gfx::SANS_SERIF_FONT, gfx::HORIZ_DIR, 4);
    gfx::outtextxy(100, 100, "I");
    EXPECT_EQ(lit(), letter_i(100, 100, 1, 1));
    gfx::cleardevice();
    // At size 8 a unit is two pixels, but the strokes remain one pixel thick: the bars run from x
    // 20 to 28 at y 30 and 54, with the stem at x 24.
    gfx::settextstyle(gfx::SANS_SERIF_FONT, gfx::HORIZ_DIR, 8);
    gfx::moveto(20, 30);
    gfx::outtext("I ");
    EXPECT_EQ(lit(), letter_i(20, 30, 2, 2));
    EXPECT_EQ(gfx::getx(), 20 + 2 * (6 + 6));
}

} // namespace
