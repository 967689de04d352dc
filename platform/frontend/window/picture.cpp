/*
 * Turns the machine's current screen into an RGB picture, a comparable key or a PNG file.
 * draw_screen reads the BIOS video mode and paints either character cells or four bit planes.
 * screen_key gathers the same machine state as bytes, so equal keys stand for equal pictures and a
 * caller can skip a redraw. When two keys differ in nothing but the cursor's phase,
 * cursor_blink_cell names the one cell to repaint and draw_text_cell paints it. State that drawing
 * starts to depend on must therefore enter the key as well.
 */
#include "picture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/bios/font.h"
#include "platform/frontend/snapshot.h"

namespace pc {
namespace {

// Masking with 0x77 drops the blink and intensity bits, so 0x70, 0x78 and 0xF0 are all reverse
// video, and 0x00, 0x08 and 0x80 are all invisible. Other attributes keep a black background;
// 0x0F, for instance, gives base 0x07 and the bright foreground, entry 15.
uint32_t mono_colour(uint8_t attr, bool fg) {
    const uint8_t base = attr & 0x77;
    if (base == 0x70) return fg ? ega_palette[0] : ega_palette[7];
    if (base == 0x00) return ega_palette[0];
    if (!fg) return ega_palette[0];
    return ega_palette[(attr & 0x08) ? 15 : 7];
}

// Offset of the cursor's phase bit in a text screen's key, and the bit.
constexpr std::size_t key_phase_at = 8;
constexpr uint8_t key_cursor_bit = 1;

// The cells from (row0, col0) up to (row1, col1), excluded, of the text screen.
Picture draw_text(Machine& m, uint8_t mode, BlinkPhase phase, int row0 = 0, int col0 = 0,
                  int row1 = 25, int col1 = 80) {
    // The picture covers just the requested cells: the default range is 640 pixels wide, a single
    // cell 8. Screen memory is still addressed by the absolute row and column, while pixel
    // positions subtract row0 and col0.
    Picture p{(col1 - col0) * 8, (row1 - row0) * text_cell_height, {}};
    p.pixels.assign(static_cast<std::size_t>(p.width * p.height), 0);
    const font::Cp437Font& f = font::cp437_font(text_cell_height);
    const bool mono = mode == 7;
    const uint16_t segment = mono ? text_mono_segment : text_colour_segment;
    const uint32_t base = uint32_t{segment} * 16 + m.mem.read16(bda::linear(bda::video_page_start));
    const uint8_t control = m.mem.read8(bda::linear(bda::crt_mode_control));
    // Zero counts as blink mode, as in capture_text_screen, so a machine whose BIOS data was never
    // filled in still blinks.
    const bool blink_mode = control == 0 || (control & 0x20) != 0;
    for (int row = row0; row < row1; ++row) {
        for (int col = col0; col < col1; ++col) {
            const uint16_t cell = m.mem.read16(base + static_cast<uint32_t>(2 * (row * 80 + col)));
            const auto ch = static_cast<uint8_t>(cell);
            const auto attr = static_cast<uint8_t>(cell >> 8);
            uint32_t fg = mono ? mono_colour(attr, true) : ega_palette[attr & 0x0F];
            // With blinking on, bit 7 is not part of the colour: attribute 0x9E has background 1,
            // but background 9 when blinking is off.
            uint32_t bg = mono ? mono_colour(attr, false)
                               : ega_palette[blink_mode ? (attr >> 4) & 7 : attr >> 4];
            // In the off phase the glyph and its underline vanish while the background is still
            // painted.
            const bool hidden = blink_mode && (attr & 0x80) && !phase.text_on;
            const bool underline = mono && (attr & 0x07) == 0x01;
            const auto glyph = f.glyph(ch);
            for (int y = 0; y < text_cell_height; ++y) {
                uint8_t bits = hidden ? 0 : glyph[static_cast<std::size_t>(y)];
                if (underline && y == text_cell_height - 2 && !hidden) bits = 0xFF;
                uint32_t* out = &p.pixels[static_cast<std::size_t>(
                    ((row - row0) * text_cell_height + y) * p.width + (col - col0) * 8)];
                for (int x = 0; x < 8; ++x)
                    out[x] = (bits & (0x80 >> x)) ? fg : bg;
            }
        }
    }
    // The hardware cursor: the scan lines the BIOS programmed, in the 8-line (colour) or
    // 14-line (mono) terms of the cursor shape, stretched onto the 16-line cell.
    const uint16_t shape = m.mem.read16(bda::linear(bda::cursor_shape));
    // Five bits hold a scan line, 0 to 31; the hide flag lies just above them and is tested in the
    // whole word.
    const int start = (shape >> 8) & 0x1F;
    const int end = shape & 0x1F;
    const bool off = (shape & 0x2000) != 0 || start > end;
    const uint8_t page = m.mem.read8(bda::linear(bda::video_page)) & 7;
    const uint16_t pos =
        m.mem.read16(bda::linear(static_cast<uint16_t>(bda::cursor_pos + 2 * page)));
    const int crow = pos >> 8;
    const int ccol = pos & 0xFF;
    if (!off && phase.cursor_on && crow >= row0 && crow < row1 && ccol >= col0 && ccol < col1) {
        const int lines = mono ? 14 : 8;
        // A colour shape of 6 to 7 gives y0 = 6 * 16 / 8 = 12 and y1 = 8 * 16 / 8 - 1 = 15. A mono
        // shape of 11 to 12 gives 12 and 13. The minimum keeps the last line inside the cell, and
        // a start beyond it draws nothing.
        const int y0 = start * text_cell_height / lines;
        const int y1 = std::min(text_cell_height - 1, ((end + 1) * text_cell_height) / lines - 1);
        // The cursor takes the foreground of the cell under it, even while that cell's blinking
        // text is hidden.
        const uint16_t cell = m.mem.read16(base + static_cast<uint32_t>(2 * (crow * 80 + ccol)));
        const auto attr = static_cast<uint8_t>(cell >> 8);
        const uint32_t colour = mono ? mono_colour(attr, true) : ega_palette[attr & 0x0F];
        for (int y = y0; y <= y1; ++y)
            for (int x = 0; x < 8; ++x)
                p.pixels[static_cast<std::size_t>(((crow - row0) * text_cell_height + y) * p.width +
                                                  (ccol - col0) * 8 + x)] = colour;
    }
    return p;
}

// Each plane supplies one bit of the colour number, and bit 7 of a byte is the leftmost of its
// eight pixels. A pixel set in planes 0 and 2 alone has colour 1 + 4 = 5.
Picture draw_planes(Machine& m, uint8_t mode) {
    Picture p{640, graphics_rows(mode), {}};
    p.pixels.assign(static_cast<std::size_t>(p.width * p.height), 0);
    const auto p0 = m.vga.plane(0);
    const auto p1 = m.vga.plane(1);
    const auto p2 = m.vga.plane(2);
    const auto p3 = m.vga.plane(3);
    for (int y = 0; y < p.height; ++y) {
        for (int bx = 0; bx < 80; ++bx) {
            const std::size_t at = static_cast<std::size_t>(y * 80 + bx);
            for (int bit = 0; bit < 8; ++bit) {
                const int mask = 0x80 >> bit;
                const unsigned colour = ((p0[at] & mask) ? 1u : 0u) | ((p1[at] & mask) ? 2u : 0u) |
                                        ((p2[at] & mask) ? 4u : 0u) | ((p3[at] & mask) ? 8u : 0u);
                p.pixels[static_cast<std::size_t>(y * p.width + bx * 8 + bit)] =
                    ega_palette[colour];
            }
        }
    }
    return p;
}

} // namespace

Picture draw_screen(Machine& m, BlinkPhase phase) {
    const uint8_t mode = bios_video_mode(m);
    return is_text_mode(mode) ? draw_text(m, mode, phase) : draw_planes(m, mode);
}

std::vector<uint8_t> screen_key(Machine& m, BlinkPhase phase) {
    const uint8_t mode = bios_video_mode(m);
    // The mode comes first, so a mode change alters the key even if the remaining bytes match.
    std::vector<uint8_t> key{mode};
    if (!is_text_mode(mode)) {
        const std::size_t size = std::size_t{80} * graphics_rows(mode);
        key.reserve(1 + 4 * size);
        for (int plane = 0; plane < 4; ++plane) {
            const auto bytes = m.vga.plane(plane).first(size);
            key.insert(key.end(), bytes.begin(), bytes.end());
        }
        return key;
    }
    const uint16_t segment = mode == 7 ? text_mono_segment : text_colour_segment;
    const uint16_t start = m.mem.read16(bda::linear(bda::video_page_start));
    const uint8_t page = m.mem.read8(bda::linear(bda::video_page)) & 7;
    const uint16_t pos =
        m.mem.read16(bda::linear(static_cast<uint16_t>(bda::cursor_pos + 2 * page)));
    const uint16_t shape = m.mem.read16(bda::linear(bda::cursor_shape));
    const uint8_t control = m.mem.read8(bda::linear(bda::crt_mode_control));
    key.reserve(16 + 4000);
    // Words go in low byte first: page start at 1 and 2, cursor column at 3 and row at 4, shape at
    // 5 and 6. The control byte at 7 then puts the phase at 8. cursor_blink_cell depends on this
    // order, so moving a field means changing its indices and key_phase_at.
    for (const uint16_t word : {start, pos, shape})
        key.insert(key.end(), {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
    key.push_back(control);
    // Only a placeholder for now, because whether text blinks is known after the cells have been
    // scanned.
    key.push_back(0); // the phase, at key_phase_at
    const uint32_t base = uint32_t{segment} * 16 + start;
    // The text buffer lies above the EGA/VGA window, in plain RAM: copied in one piece unless
    // it wraps at the end of memory.
    const std::size_t cells_at = key.size();
    const std::vector<uint8_t>& ram = m.mem.raw();
    if (base + 4000 <= ram.size()) {
        key.insert(key.end(), ram.begin() + base, ram.begin() + base + 4000);
    } else {
        for (uint32_t i = 0; i < 4000; ++i)
            key.push_back(m.mem.read8(base + i));
    }
    bool blinking = false;
    // Attributes are the odd bytes of the cells, hence the start at cells_at + 1 and the step of
    // two.
    for (std::size_t i = cells_at + 1; i < key.size(); i += 2)
        blinking = blinking || (key[i] & 0x80) != 0;
    // A phase is part of the key only while something on the screen follows it, so a screen
    // with neither a cursor nor blinking text is not drawn again at every change of phase.
    const bool cursor_shows = (shape & 0x2000) == 0 && ((shape >> 8) & 0x1F) <= (shape & 0x1F) &&
                              (pos >> 8) < 25 && (pos & 0xFF) < 80;
    // With blink mode off, bit 7 is a background colour bit and the text phase must not affect the
    // key.
    blinking = blinking && (control == 0 || (control & 0x20) != 0);
    key[key_phase_at] =
        static_cast<uint8_t>((cursor_shows && phase.cursor_on ? key_cursor_bit : 0) |
                             (blinking && phase.text_on ? 2 : 0));
    return key;
}

std::optional<TextCell> cursor_blink_cell(const std::vector<uint8_t>& a,
                                          const std::vector<uint8_t>& b) {
    // The length test also protects the read of a[0] when both keys are empty.
    if (a.size() != b.size() || a.size() <= key_phase_at || !is_text_mode(a[0])) return {};
    // The difference must be exactly the cursor bit: 0 means no phase change, 2 or 3 means
    // blinking text changed too, and one cell would not be enough.
    if ((a[key_phase_at] ^ b[key_phase_at]) != key_cursor_bit) return {};
    if (!std::equal(a.begin(), a.begin() + key_phase_at, b.begin()) ||
        !std::equal(a.begin() + key_phase_at + 1, a.end(), b.begin() + key_phase_at + 1))
        return {};
    // The cursor's position, as the key holds it after the page start.
    return TextCell{a[4], a[3]};
}

// The machine must still be in a text mode and the cell within 25 rows and 80 columns, as no check
// is made here.
Picture draw_text_cell(Machine& m, TextCell cell, BlinkPhase phase) {
    return draw_text(m, bios_video_mode(m), phase, cell.row, cell.col, cell.row + 1, cell.col + 1);
}

// Returns nothing on success and a message on failure, whichever step failed.
std::optional<std::string> write_png(const Picture& p, const std::string& path) {
    const std::string failed = "cannot write the picture " + path;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f) return failed;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return failed;
    png_infop info = png_create_info_struct(png);
    // Allocated before setjmp, so a jump back from libpng does not skip the vector's destructor.
    std::vector<uint8_t> row(static_cast<std::size_t>(p.width) * 3);
    // libpng reports errors by longjmp; nothing with a destructor is created below this point.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return failed;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.at(x, y);
            // A pixel is 0xRRGGBB: 0xAA5500 is stored as AA, 55, 00, the order the RGB format
            // takes.
            row[static_cast<std::size_t>(x) * 3] = static_cast<uint8_t>(c >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<uint8_t>(c >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<uint8_t>(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may fail to reach the disk until the close, so its result is checked.
    // Releasing the pointer first prevents a second close.
    if (std::fclose(f.release()) != 0) return failed;
    return std::nullopt;
}

std::optional<std::string> png_snapshot(Machine& m, const std::string& path) {
    return write_png(draw_screen(m), path);
}

} // namespace pc
