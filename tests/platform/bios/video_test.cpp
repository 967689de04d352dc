#include <string>

#include "bios_fixture.h"
#include "platform/bios/font.h"

namespace {

using bios_test::Booted;

std::string row_text(Booted& b, unsigned row, uint16_t segment = pc::text_colour_segment) {
    std::string s;
    for (unsigned c = 0; c < 80; ++c)
        s += static_cast<char>(
            b.m.mem.read8(pc::FarPtr{segment, static_cast<uint16_t>((row * 80 + c) * 2)}));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
uint8_t attr_at(Booted& b, unsigned row, unsigned col) {
    return b.m.mem.read8(
        pc::FarPtr{pc::text_colour_segment, static_cast<uint16_t>((row * 80 + col) * 2 + 1)});
}
void teletype(Booted& b, const std::string& text, uint8_t colour = 0) {
    for (char ch : text)
        (void)b.call(0x10, static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(ch)), colour);
}
uint16_t crtc_cursor(Booted& b) {
    return static_cast<uint16_t>((b.m.vga.crtc_reg(pc::crtc::cursor_high) << 8) |
                                 b.m.vga.crtc_reg(pc::crtc::cursor_low));
}

TEST(Boot, DataAreaVectorsAndModeAsTheSelfTestLeavesThem) {
    struct Case {
        int mode;
        uint16_t shape;
        uint16_t crtc_port;
        uint16_t equipment_video;
        uint8_t rows_minus_one;
    };
    for (const Case c : {Case{3, 0x0607, 0x3D4, 0x20, 24}, Case{2, 0x0607, 0x3D4, 0x20, 24},
                         Case{7, 0x0C0D, 0x3B4, 0x30, 24}, Case{0x12, 0x0607, 0x3D4, 0x20, 29},
                         Case{0x10, 0x0607, 0x3D4, 0x20, 24}}) {
        SCOPED_TRACE(c.mode);
        pc::Machine m{pc::MachineConfig{pc::ClockMode::virtual_time, int64_t{0}}};
        pc::MachineScope scope(m);
        ASSERT_TRUE(pc::bios::install(m, c.mode, 512));
        auto b8 = [&](uint16_t off) { return m.mem.read8(pc::bda::linear(off)); };
        auto b16 = [&](uint16_t off) { return m.mem.read16(pc::bda::linear(off)); };
        EXPECT_EQ(b16(pc::bda::memory_kb), 512);
        EXPECT_EQ(b16(pc::bda::equipment) & 0x30, c.equipment_video);
        EXPECT_EQ(b16(pc::bda::kbd_buffer_start), 0x1E);
        EXPECT_EQ(b16(pc::bda::kbd_buffer_end), 0x3E);
        EXPECT_EQ(b16(pc::bda::kbd_head), 0x1E);
        EXPECT_EQ(b16(pc::bda::kbd_tail), 0x1E);
        EXPECT_EQ(b8(pc::bda::video_mode), c.mode);
        EXPECT_EQ(b16(pc::bda::video_columns), 80);
        EXPECT_EQ(b8(pc::bda::video_rows), c.rows_minus_one);
        EXPECT_EQ(b16(pc::bda::cursor_pos), 0);
        EXPECT_EQ(b16(pc::bda::cursor_shape), c.shape);
        EXPECT_EQ(b16(pc::bda::crtc_base), c.crtc_port);
        if (c.mode < 0x10) {
            EXPECT_EQ(m.vga.crtc_reg(pc::crtc::cursor_start), c.shape >> 8);
            EXPECT_EQ(m.vga.crtc_reg(pc::crtc::cursor_end), c.shape & 0xFF);
        }
        EXPECT_EQ(m.pit.divisor(0), 65536u);
        for (int v : {0x08, 0x09, 0x10, 0x13, 0x16, 0x1B})
            EXPECT_EQ(std::string(m.handlers.describe(m.getvect(static_cast<uint8_t>(v))))
                          .rfind("BIOS", 0),
                      0u)
                << int{v};
        EXPECT_EQ(m.now(), 0u); // booting takes no machine time
        pc::Regs r;
        r.ax = 0x0F00;
        (void)pc::int86(0x10, r);
        EXPECT_EQ(r.ah(), 80);
        EXPECT_EQ(r.al(), c.mode);
        EXPECT_EQ(r.bh(), 0);
    }
}

TEST(Boot, RefusesWhatItCannotBootAndBootsTheDefault) {
    pc::Machine m{pc::MachineConfig{pc::ClockMode::virtual_time, int64_t{0}}};
    pc::MachineScope scope(m);
    EXPECT_FALSE(pc::bios::install(m, 0x13, 640));
    EXPECT_EQ(m.mem.read8(pc::bda::linear(pc::bda::video_mode)), 3);
    EXPECT_FALSE(pc::bios::install(m, 3, 4000));
    EXPECT_EQ(m.mem.read16(pc::bda::linear(pc::bda::memory_kb)), 640);
}

TEST(Video, SetModeClearsAndResetsTheCursor) {
    Booted b;
    (void)b.call(0x10, 0x0200, 0, 0, 0x0A05); // row 10, column 5
    teletype(b, "x");
    EXPECT_EQ(b.bda16(pc::bda::cursor_pos), 0x0A06);
    EXPECT_EQ(crtc_cursor(b), 10 * 80 + 6);
    (void)b.call(0x10, 0x0007);
    EXPECT_EQ(b.bda8(pc::bda::video_mode), 7);
    EXPECT_EQ(b.bda16(pc::bda::cursor_pos), 0);
    EXPECT_EQ(b.bda16(pc::bda::cursor_shape), 0x0C0D);
    EXPECT_EQ(b.bda16(pc::bda::crtc_base), 0x3B4);
    EXPECT_EQ(b.m.mem.read16(pc::FarPtr{pc::text_mono_segment, 0}), 0x0720);
    (void)b.call(0x10, 0x0003);
    EXPECT_EQ(b.m.mem.read16(pc::FarPtr{pc::text_colour_segment, 10 * 160 + 10}), 0x0720);
    EXPECT_EQ(b.bda16(pc::bda::cursor_shape), 0x0607);
    (void)b.call(0x10, 0x0013); // not a mode of this adapter: nothing changes
    EXPECT_EQ(b.bda8(pc::bda::video_mode), 3);
}

TEST(Video, CursorShapeAndPositionGoToTheBdaAndTheCrtController) {
    Booted b;
    (void)b.call(0x10, 0x0100, 0, 0x2000); // hidden cursor
    EXPECT_EQ(b.bda16(pc::bda::cursor_shape), 0x2000);
    EXPECT_EQ(b.m.vga.crtc_reg(pc::crtc::cursor_start), 0x20);
    (void)b.call(0x10, 0x0200, 0x0000, 0, 0x1817);
    pc::Regs r = b.call(0x10, 0x0300, 0x0000);
    EXPECT_EQ(r.dx, 0x1817);
    EXPECT_EQ(r.cx, 0x2000);
    EXPECT_EQ(crtc_cursor(b), 24 * 80 + 23);
    (void)b.call(0x10, 0x0200, 0x0100, 0, 0x0102); // page 1: the active page's cursor stays
    EXPECT_EQ(crtc_cursor(b), 24 * 80 + 23);
    EXPECT_EQ(b.call(0x10, 0x0300, 0x0100).dx, 0x0102);
}

TEST(Video, TeletypeControlsWrapAndScrollAtTheBottomRow) {
    Booted b;
    teletype(b, "ab\bc\rX");
    EXPECT_EQ(row_text(b, 0), "Xc");
    teletype(b, "\r\n");
    EXPECT_EQ(b.bda16(pc::bda::cursor_pos), 0x0100);
    teletype(b, "\b"); // backspace at column 0 stays
    EXPECT_EQ(b.bda16(pc::bda::cursor_pos), 0x0100);
    teletype(b, std::string(81, 'w')); // wraps to the next row
    EXPECT_EQ(b.bda16(pc::bda::cursor_pos), 0x0201);
    EXPECT_EQ(row_text(b, 2), "w");

    // Fill to the bottom, mark the bottom row's attribute, and scroll by a line feed.
    for (int row = 3; row <= 24; ++row)
        teletype(b, "\r\nrow" + std::to_string(row));
    EXPECT_EQ(b.bda16(pc::bda::cursor_pos), 0x1805);
    b.m.mem.write8(pc::FarPtr{pc::text_colour_segment, 24 * 160 + 5 * 2 + 1}, 0x1E);
    teletype(b, "\n");
    EXPECT_EQ(b.bda16(pc::bda::cursor_pos), 0x1805);
    EXPECT_EQ(row_text(b, 0), std::string(80, 'w'));
    EXPECT_EQ(row_text(b, 1), "w");
    EXPECT_EQ(row_text(b, 23), "row24");
    EXPECT_EQ(row_text(b, 24), "");
    EXPECT_EQ(attr_at(b, 24, 0), 0x1E); // the new line takes the cursor cell's attribute
    EXPECT_EQ(attr_at(b, 24, 79), 0x1E);
    // Writing past the last column of the last row scrolls as well.
    teletype(b, std::string(75, 'z'));
    EXPECT_EQ(row_text(b, 23), "     " + std::string(75, 'z'));
    EXPECT_EQ(b.bda16(pc::bda::cursor_pos), 0x1800);
}

TEST(Video, TeletypeBellSoundsOneToneWhileTicksGoOn) {
    Booted b;
    bios_test::Recorder rec;
    b.m.add_observer(&rec);
    (void)b.call(0x10, 0x0200, 0, 0, 0x0304);
    const uint32_t ticks_before = b.m.mem.read32(pc::bda::linear(pc::bda::tick_count));
    teletype(b, "\a");
    b.m.remove_observer(&rec);
    const std::vector<std::string> want = {"0 pit2 1331", "0 spk 3", "298295 spk 0"};
    EXPECT_EQ(rec.lines, want);
    EXPECT_EQ(b.m.port61() & 3, 0);
    EXPECT_EQ(b.bda16(pc::bda::cursor_pos), 0x0304); // the bell does not move the cursor
    EXPECT_EQ(b.m.mem.read32(pc::bda::linear(pc::bda::tick_count)) - ticks_before, 4u);
    EXPECT_EQ(row_text(b, 3), "");
}

TEST(Video, ScrollWindowUpAndDownLeavesTheRestAlone) {
    Booted b;
    for (int row = 0; row < 6; ++row) {
        (void)b.call(0x10, 0x0200, 0, 0, static_cast<uint16_t>(row << 8));
        teletype(b, std::string(7, static_cast<char>('0' + row)));
    }
    // Rows 1-4, columns 1-3 up by one with attribute 70h.
    (void)b.call(0x10, 0x0601, 0x7000, 0x0101, 0x0403);
    EXPECT_EQ(row_text(b, 0), "0000000");
    EXPECT_EQ(row_text(b, 1), "1222111");
    EXPECT_EQ(row_text(b, 3), "3444333");
    EXPECT_EQ(row_text(b, 4), "4   444");
    EXPECT_EQ(attr_at(b, 4, 1), 0x70);
    EXPECT_EQ(attr_at(b, 4, 4), 0x07);
    EXPECT_EQ(attr_at(b, 3, 1), 0x07);
    EXPECT_EQ(row_text(b, 5), "5555555");
    // Rows 0-5, columns 0-6 down by two with attribute 1Fh.
    (void)b.call(0x10, 0x0702, 0x1F00, 0x0000, 0x0506);
    EXPECT_EQ(row_text(b, 0), "");
    EXPECT_EQ(row_text(b, 1), "");
    EXPECT_EQ(row_text(b, 2), "0000000");
    EXPECT_EQ(row_text(b, 5), "3444333");
    EXPECT_EQ(attr_at(b, 0, 0), 0x1F);
    EXPECT_EQ(attr_at(b, 0, 7), 0x07);
    // AL = 0 clears; a window past the screen's edge is cut at it.
    (void)b.call(0x10, 0x0600, 0x0700, 0x0000, 0xFFFF);
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(row_text(b, static_cast<unsigned>(row)), "");
}

TEST(Video, WriteAndReadCharacterAndAttributeAtTheCursor) {
    Booted b;
    (void)b.call(0x10, 0x0200, 0, 0, 0x024E); // row 2, column 78
    (void)b.call(0x10, 0x0941, 0x001F, 3);    // three 'A' in 1Fh, onto the next row
    EXPECT_EQ(row_text(b, 2).substr(78), "AA");
    EXPECT_EQ(row_text(b, 3), "A");
    EXPECT_EQ(attr_at(b, 3, 0), 0x1F);
    EXPECT_EQ(b.bda16(pc::bda::cursor_pos), 0x024E); // the cursor stays
    (void)b.call(0x10, 0x0A42, 0x0070, 1);           // character only
    EXPECT_EQ(b.call(0x10, 0x0800).ax, 0x1F42);
}

// The glyph of ch as drawn: each pixel row of the cell, per plane.
uint8_t plane_byte(Booted& b, int plane, unsigned pixel_row, unsigned col) {
    return b.m.vga.plane(plane)[pixel_row * 80 + col];
}

TEST(Video, GraphicsTeletypeDrawsGlyphsIntoThePlanes) {
    struct Case {
        int mode;
        int height;
    };
    for (const Case c : {Case{0x12, 16}, Case{0x10, 14}}) {
        SCOPED_TRACE(c.mode);
        Booted b(c.mode);
        const pc::font::Cp437Font& font = pc::font::cp437_font(c.height);
        if (!font.complete) GTEST_SKIP() << "console fonts not installed";
        b.m.vga.plane(0)[0] = 0xFF;   // a cleared cell loses what was there
        teletype(b, "A\r\n B", 0x0E); // yellow: planes 1, 2 and 3
        const auto a = font.glyph('A');
        const auto bee = font.glyph('B');
        for (unsigned y = 0; y < static_cast<unsigned>(c.height); ++y) {
            EXPECT_EQ(plane_byte(b, 0, y, 0), 0) << y;
            for (int p = 1; p < 4; ++p) {
                EXPECT_EQ(plane_byte(b, p, y, 0), a[y]) << y;
                EXPECT_EQ(plane_byte(b, p, static_cast<unsigned>(c.height) + y, 1), bee[y]) << y;
            }
        }
        EXPECT_EQ(b.bda16(pc::bda::cursor_pos), 0x0102);
        // The adapter is left as programs expect it.
        EXPECT_EQ(b.m.vga.gc_reg(pc::gc::mode), 0);
        EXPECT_EQ(b.m.vga.gc_reg(pc::gc::bit_mask), 0xFF);
        EXPECT_EQ(b.m.vga.gc_reg(pc::gc::enable_set_reset), 0);
        EXPECT_EQ(b.m.vga.seq_reg(pc::seq::map_mask), 0x0F);
        // Colour with bit 7 set is XORed: drawing it again in 8Eh takes it away.
        (void)b.call(0x10, 0x0200, 0, 0, 0x0000);
        (void)b.call(0x10, 0x0941, 0x008E, 1);
        for (unsigned y = 0; y < static_cast<unsigned>(c.height); ++y)
            for (int p = 0; p < 4; ++p)
                EXPECT_EQ(plane_byte(b, p, y, 0), 0) << y;
        // Reading back the character under the cursor.
        (void)b.call(0x10, 0x0200, 0, 0, 0x0101);
        EXPECT_EQ(b.call(0x10, 0x0800).al(), 'B');
    }
}

TEST(Video, GraphicsTeletypeScrollsThePlanesAtTheBottomRow) {
    Booted b(0x12);
    if (!pc::font::cp437_font(16).complete) GTEST_SKIP() << "console fonts not installed";
    (void)b.call(0x10, 0x0200, 0, 0, 0x1D00); // the bottom row, 29
    teletype(b, "A", 0x01);
    const unsigned bottom = 29 * 16;
    const auto a = pc::font::cp437_font(16).glyph('A');
    EXPECT_EQ(plane_byte(b, 0, bottom + 5, 0), a[5]);
    teletype(b, "\r\n", 0x01);
    EXPECT_EQ(b.bda16(pc::bda::cursor_pos), 0x1D00);
    for (unsigned y = 0; y < 16; ++y) {
        EXPECT_EQ(plane_byte(b, 0, bottom - 16 + y, 0), a[y]) << y;
        EXPECT_EQ(plane_byte(b, 0, bottom + y, 0), 0) << y;
    }
}

} // namespace
