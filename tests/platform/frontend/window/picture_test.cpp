#include "platform/frontend/window/picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <tuple>

#include "platform/bios/font.h"

namespace pc {
namespace {

constexpr uint32_t text_base = 0xB8000;

void text_mode(Machine& m, uint8_t control = 0x29) {
    m.mem.write8(bda::linear(bda::video_mode), 3);
    m.mem.write8(bda::linear(bda::crt_mode_control), control);
    m.mem.write16(bda::linear(bda::cursor_shape), 0x2000); // hidden
    for (uint32_t i = 0; i < 2000; ++i)
        m.mem.write16(text_base + 2 * i, 0x0720);
}
void put(Machine& m, int row, int col, uint8_t ch, uint8_t attr) {
    m.mem.write16(text_base + static_cast<uint32_t>(2 * (row * 80 + col)),
                  static_cast<uint16_t>(ch | attr << 8));
}

// Every pixel of cell (row, col) is fg where the font's glyph has a bit, else bg.
std::string check_cell(const Picture& p, int row, int col, uint8_t ch, uint32_t fg, uint32_t bg) {
    const auto glyph = font::cp437_font(16).glyph(ch);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool on = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
            const uint32_t got = p.at(col * 8 + x, row * 16 + y);
            if (got != (on ? fg : bg)) {
                char buf[100];
                std::snprintf(buf, sizeof buf, "pixel %d,%d of cell %d,%d is %06X", x, y, row, col,
                              got);
                return buf;
            }
        }
    return "";
}

bool font_installed() {
    return font::cp437_font(16).complete;
}

TEST(Picture, TextCellsUseTheFontAndThePalette) {
    if (!font_installed()) GTEST_SKIP() << "console-data's default8x16 font is not installed";
    Machine m;
    text_mode(m);
    put(m, 0, 0, 'A', 0x1E);  // yellow on blue
    put(m, 0, 1, 0xDB, 0x4F); // full block, white on red
    put(m, 3, 5, 0x01, 0x6A); // smiley, light green on brown
    put(m, 24, 79, 'z', 0x70);
    const Picture p = draw_screen(m, BlinkPhase{true, true});
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 400);
    EXPECT_EQ(check_cell(p, 0, 0, 'A', 0xFFFF55, 0x0000AA), "");
    EXPECT_EQ(check_cell(p, 3, 5, 0x01, 0x55FF55, 0xAA5500), "");
    EXPECT_EQ(check_cell(p, 24, 79, 'z', 0x000000, 0xAAAAAA), "");
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(p.at(8 + x, y), 0xFFFFFFu) << "the full block is solid";
}

TEST(Picture, BlinkOrBrightBackground) {
    if (!font_installed()) GTEST_SKIP() << "console-data's default8x16 font is not installed";
    Machine m;
    text_mode(m, 0x29); // blink enabled
    put(m, 1, 1, 'B', 0x9C);
    EXPECT_EQ(check_cell(draw_screen(m, {true, true}), 1, 1, 'B', 0xFF5555, 0x0000AA), "");
    EXPECT_EQ(check_cell(draw_screen(m, {true, false}), 1, 1, ' ', 0xFF5555, 0x0000AA), "");
    text_mode(m, 0x09); // bit 7 brightens the background
    put(m, 1, 1, 'B', 0x9C);
    EXPECT_EQ(check_cell(draw_screen(m, {true, false}), 1, 1, 'B', 0xFF5555, 0x5555FF), "");
}

TEST(Picture, CursorIsDrawnOnItsScanLines) {
    Machine m;
    text_mode(m);
    put(m, 2, 3, ' ', 0x0E);
    m.mem.write16(bda::linear(bda::cursor_pos), 0x0203);
    struct C {
        uint16_t shape;
        int first, last; // pixel rows of the 16-row cell
    };
    for (const C c : {C{0x0607, 12, 15}, C{0x0007, 0, 15}, C{0x2607, -1, -1}}) {
        m.mem.write16(bda::linear(bda::cursor_shape), c.shape);
        const Picture on = draw_screen(m, {true, true});
        const Picture off = draw_screen(m, {false, true});
        for (int y = 0; y < 16; ++y) {
            const bool want = y >= c.first && y <= c.last;
            EXPECT_EQ(on.at(3 * 8 + 4, 2 * 16 + y), want ? 0xFFFF55u : 0u)
                << "shape " << std::hex << c.shape << " row " << std::dec << y;
            EXPECT_EQ(off.at(3 * 8 + 4, 2 * 16 + y), 0u);
        }
    }
}

TEST(Picture, GraphicsModesFromThePlanes) {
    Machine m;
    for (uint8_t mode : {uint8_t{0x12}, uint8_t{0x10}}) {
        m.mem.write8(bda::linear(bda::video_mode), mode);
        const int rows = mode == 0x12 ? 480 : 350;
        m.vga.reset();
        m.vga.plane(0)[0] = 0x80; // x 0: colour 1
        for (int pl = 0; pl < 4; ++pl)
            m.vga.plane(pl)[0] |= 0x40;                                 // x 1: colour 15
        m.vga.plane(2)[static_cast<std::size_t>(rows * 80 - 1)] = 0x01; // last pixel: colour 4
        m.vga.plane(1)[80] = 0xFF;                                      // row 1: colour 2
        m.vga.plane(3)[80] = 0x0F; // ... the right half of it 10
        const Picture p = draw_screen(m);
        ASSERT_EQ(p.width, 640);
        ASSERT_EQ(p.height, rows);
        EXPECT_EQ(p.at(0, 0), 0x0000AAu);
        EXPECT_EQ(p.at(1, 0), 0xFFFFFFu);
        EXPECT_EQ(p.at(2, 0), 0x000000u);
        EXPECT_EQ(p.at(639, rows - 1), 0xAA0000u);
        EXPECT_EQ(p.at(3, 1), 0x00AA00u);
        EXPECT_EQ(p.at(4, 1), 0x55FF55u);
    }
}

Picture read_png(const std::string& path) {
    Picture p;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) return p;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Picture{};
    }
    png_init_io(png, f.get());
    png_read_info(png, info);
    const int w = static_cast<int>(png_get_image_width(png, info));
    const int h = static_cast<int>(png_get_image_height(png, info));
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Picture{};
    }
    std::vector<uint8_t> row(static_cast<std::size_t>(w) * 3);
    p.width = w;
    p.height = h;
    for (int y = 0; y < h; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(x) * 3;
            p.pixels.push_back(uint32_t{row[i]} << 16 | uint32_t{row[i + 1]} << 8 | row[i + 2]);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return p;
}

// The window skips a frame whose screen key is unchanged, so every change that shows in the
// picture must change the key, or the window would keep showing the old picture.
TEST(Picture, EveryVisibleChangeChangesTheScreenKey) {
    if (!font_installed()) GTEST_SKIP() << "console-data's default8x16 font is not installed";
    struct Case {
        const char* what;
        void (*setup)(Machine&);
        void (*change)(Machine&);
        BlinkPhase after{true, true};
    };
    const auto text = [](Machine& m) {
        text_mode(m);
        m.mem.write16(bda::linear(bda::cursor_shape), 0x0607);
        put(m, 5, 5, 'A', 0x8E); // blinking
    };
    const auto graphics = [](Machine& m) { m.mem.write8(bda::linear(bda::video_mode), 0x12); };
    const Case cases[] = {
        {"a character", text, [](Machine& m) { put(m, 24, 79, 'x', 0x07); }},
        {"an attribute", text, [](Machine& m) { put(m, 0, 0, ' ', 0x10); }},
        {"the cursor's place", text,
         [](Machine& m) { m.mem.write16(bda::linear(bda::cursor_pos), 0x0102); }},
        {"the cursor's shape", text,
         [](Machine& m) { m.mem.write16(bda::linear(bda::cursor_shape), 0x0007); }},
        {"the cursor's blink", text, [](Machine&) {}, BlinkPhase{false, true}},
        {"the text's blink", text, [](Machine&) {}, BlinkPhase{true, false}},
        {"blink turned into bright backgrounds", text,
         [](Machine& m) { m.mem.write8(bda::linear(bda::crt_mode_control), 0x09); }},
        {"the mode", text, [](Machine& m) { m.mem.write8(bda::linear(bda::video_mode), 0x12); }},
        {"plane 0, first row", graphics, [](Machine& m) { m.vga.plane(0)[0] = 0x80; }},
        {"plane 3, last row", graphics, [](Machine& m) { m.vga.plane(3)[80 * 480 - 1] = 0x01; }},
    };
    for (const Case& c : cases) {
        Machine m;
        c.setup(m);
        const BlinkPhase before{true, true};
        const std::vector<uint8_t> key = screen_key(m, before);
        const Picture picture = draw_screen(m, before);
        c.change(m);
        EXPECT_NE(draw_screen(m, c.after).pixels, picture.pixels) << c.what << " is not visible";
        EXPECT_NE(screen_key(m, c.after), key) << c.what;
    }
}

// The converse: a blink phase that changes nothing on the screen keeps the key, so an idle
// window is not drawn again at every phase.
TEST(Picture, ABlinkPhaseWithNothingToBlinkKeepsTheScreenKey) {
    struct Case {
        const char* what;
        uint16_t cursor_shape;
        uint8_t attr;
        uint8_t mode_control;
    };
    const Case cases[] = {
        {"a hidden cursor, no blinking text", 0x2000, 0x1F, 0x29},
        {"a cursor ending above its start", 0x0706, 0x1F, 0x29},
        {"bit 7 as bright background", 0x2000, 0x9F, 0x09},
    };
    for (const Case& c : cases) {
        Machine m;
        text_mode(m, c.mode_control);
        m.mem.write16(bda::linear(bda::cursor_shape), c.cursor_shape);
        put(m, 5, 5, 'A', c.attr);
        const std::vector<uint8_t> key = screen_key(m, BlinkPhase{true, true});
        EXPECT_EQ(screen_key(m, BlinkPhase{false, false}), key) << c.what;
        if (font_installed()) {
            EXPECT_EQ(draw_screen(m, BlinkPhase{false, false}).pixels,
                      draw_screen(m, BlinkPhase{true, true}).pixels)
                << c.what;
        }
    }
}

// A blink of the cursor alone is redrawn as its one cell: pasted into the picture of the one
// phase, that cell gives the picture of the other, exactly. Any other change draws it all.
TEST(Picture, ACursorBlinkRedrawsTheCursorCellOnly) {
    Machine m;
    text_mode(m);
    put(m, 24, 79, 'Q', 0x1E);
    put(m, 10, 10, 'Z', 0x9E); // blinking text
    m.mem.write16(bda::linear(bda::cursor_shape), 0x0607);
    m.mem.write16(bda::linear(bda::cursor_pos), 0x184F);
    const BlinkPhase on{true, true};
    const BlinkPhase off{false, true};
    const std::vector<uint8_t> key_on = screen_key(m, on);
    const std::vector<uint8_t> key_off = screen_key(m, off);
    for (const auto& [from, to, phase] :
         {std::tuple{&key_on, &key_off, off}, std::tuple{&key_off, &key_on, on}}) {
        const std::optional<TextCell> cell = cursor_blink_cell(*from, *to);
        ASSERT_TRUE(cell.has_value());
        EXPECT_EQ(cell->row, 24);
        EXPECT_EQ(cell->col, 79);
        Picture pasted = draw_screen(m, phase.cursor_on ? off : on);
        const Picture c = draw_text_cell(m, *cell, phase);
        ASSERT_EQ(c.width, 8);
        ASSERT_EQ(c.height, 16);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                pasted.pixels[static_cast<std::size_t>((24 * 16 + y) * pasted.width + 79 * 8 + x)] =
                    c.at(x, y);
        EXPECT_EQ(pasted.pixels, draw_screen(m, phase).pixels);
    }
    EXPECT_FALSE(cursor_blink_cell(key_on, key_on));
    EXPECT_FALSE(cursor_blink_cell(key_on, screen_key(m, BlinkPhase{false, false})))
        << "blinking text changed too";
    put(m, 0, 0, 'A', 0x07);
    EXPECT_FALSE(cursor_blink_cell(key_on, screen_key(m, off))) << "a cell changed too";
    put(m, 0, 0, ' ', 0x07);
    m.mem.write16(bda::linear(bda::cursor_pos), 0x0000);
    EXPECT_FALSE(cursor_blink_cell(key_on, screen_key(m, off))) << "the cursor moved";
}

TEST(Picture, PngHoldsThePicture) {
    Machine m;
    text_mode(m);
    const char* s = "PNG \x01\x02\x03 \xC9\xCD\xBB";
    for (int i = 0; s[i] != 0; ++i)
        put(m, 0, i, static_cast<uint8_t>(s[i]), static_cast<uint8_t>(0x10 + i % 16));
    const Picture p = draw_screen(m);
    const std::string path = ::testing::TempDir() + "pc_picture.png";
    ASSERT_EQ(write_png(p, path), std::nullopt);
    const Picture back = read_png(path);
    EXPECT_EQ(back.width, p.width);
    EXPECT_EQ(back.height, p.height);
    EXPECT_TRUE(back.pixels == p.pixels);
    EXPECT_EQ(write_png(p, "/nonexistent-dir/x.png"),
              std::optional<std::string>("cannot write the picture /nonexistent-dir/x.png"));
}

} // namespace
} // namespace pc
