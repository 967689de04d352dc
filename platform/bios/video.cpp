// INT 10h, the video services: text modes 2, 3, 7 in text video memory, graphics modes 10h and
// 12h in the EGA/VGA planes through the adapter's registers, the cursor through the CRT
// controller, and the teletype with its bell.
#include "bios.h"
#include "font.h"
#include "internal.h"

namespace pc::bios {

namespace detail {

namespace {

struct ModeInfo {
    uint8_t mode;
    bool graphics;
    uint16_t segment;
    uint8_t rows;
    uint16_t page_size;
    uint8_t char_height;
    uint16_t cursor_shape; // start scan line in the high byte, end in the low
    uint16_t crtc_port;
    uint8_t mode_control; // the 6845 mode select value the BDA keeps at 0040:0065
};

constexpr uint8_t columns = 80;

constexpr ModeInfo modes[] = {
    {mode_text_grey, false, text_colour_segment, 25, 0x1000, 16, 0x0607, 0x3D4, 0x2D},
    {mode_text_colour, false, text_colour_segment, 25, 0x1000, 16, 0x0607, 0x3D4, 0x29},
    {mode_text_mono, false, text_mono_segment, 25, 0x1000, 14, 0x0C0D, 0x3B4, 0x29},
    {mode_ega_640x350, true, 0xA000, 25, 0x8000, 14, 0x0607, 0x3D4, 0x29},
    {mode_vga_640x480, true, 0xA000, 30, 0xA000, 16, 0x0607, 0x3D4, 0x29},
};

const ModeInfo* find_mode(uint8_t mode) {
    for (const ModeInfo& mi : modes)
        if (mi.mode == mode) return &mi;
    return nullptr;
}

// Where the BIOS fonts live, in the video BIOS's segment, for INT 43h to point at.
constexpr uint16_t font_segment = 0xC000;
constexpr uint16_t font8_offset = 0x0100;
constexpr uint16_t font14_offset = 0x0900;
constexpr uint16_t font16_offset = 0x1700;
constexpr uint8_t graphics_font_vector = 0x43;

// The state of the present mode, read from the BIOS data area on each call.
struct Screen {
    const ModeInfo* mode = nullptr;
    uint8_t rows = 25;
    uint8_t char_height = 16;
    uint8_t page = 0;
    bool graphics() const { return mode != nullptr && mode->graphics; }
};

Screen screen(Machine& m) {
    Screen s;
    s.mode = find_mode(bda8(m, bda::video_mode));
    s.rows = static_cast<uint8_t>(bda8(m, bda::video_rows) + 1);
    s.char_height = static_cast<uint8_t>(bda16(m, bda::char_height));
    if (s.char_height == 0) s.char_height = 16;
    s.page = static_cast<uint8_t>(bda8(m, bda::video_page) & 7);
    return s;
}

void crtc(Machine& m, uint8_t index, uint8_t value) {
    const uint16_t port = bda16(m, bda::crtc_base);
    out8(port, index);
    out8(static_cast<uint16_t>(port + 1), value);
}
void gc_out(uint8_t index, uint8_t value) {
    out8(0x3CE, index);
    out8(0x3CF, value);
}
void seq_out(uint8_t index, uint8_t value) {
    out8(0x3C4, index);
    out8(0x3C5, value);
}
// The adapter's registers as programs expect to find them: write mode 0, read map 0, no
// set/reset, no rotation or function, all bits and all planes enabled.
void vga_defaults() {
    gc_out(gc::set_reset, 0);
    gc_out(gc::enable_set_reset, 0);
    gc_out(gc::data_rotate, 0);
    gc_out(gc::read_map, 0);
    gc_out(gc::mode, 0);
    gc_out(gc::bit_mask, 0xFF);
    seq_out(seq::map_mask, 0x0F);
}

uint16_t cursor_of(Machine& m, uint8_t page) {
    return bda16(m, static_cast<uint16_t>(bda::cursor_pos + 2 * (page & 7)));
}

void program_cursor(Machine& m, uint16_t pos) {
    const uint16_t at = static_cast<uint16_t>(bda16(m, bda::video_page_start) / 2 +
                                              (pos >> 8) * columns + (pos & 0xFF));
    crtc(m, crtc::cursor_high, static_cast<uint8_t>(at >> 8));
    crtc(m, crtc::cursor_low, static_cast<uint8_t>(at));
}

void set_cursor(Machine& m, uint8_t page, uint8_t row, uint8_t col) {
    page &= 7;
    const auto pos = static_cast<uint16_t>((row << 8) | col);
    set_bda16(m, static_cast<uint16_t>(bda::cursor_pos + 2 * page), pos);
    const Screen s = screen(m);
    if (page == s.page && !s.graphics()) program_cursor(m, pos);
}

uint32_t cell_address(const Screen& s, uint8_t page, unsigned row, unsigned col) {
    return uint32_t{s.mode->segment} * 16 + uint32_t{page & 7u} * s.mode->page_size +
           (row * columns + col) * 2;
}

FarPtr graphics_font(Machine& m) {
    return m.getvect(graphics_font_vector);
}

// A glyph into the planes at a character cell, in colour (bit 7: XOR with what is there), the
// rest of the cell cleared. Write mode 2 takes the colour from the data, the bit mask the pixels.
void draw_glyph(Machine& m, const Screen& s, unsigned row, unsigned col, uint8_t ch,
                uint8_t colour) {
    if (row >= s.rows || col >= columns) return;
    const bool xor_mode = (colour & 0x80) != 0;
    const FarPtr font = graphics_font(m);
    const uint32_t base = 0xA0000 + (row * s.char_height) * columns + col;
    seq_out(seq::map_mask, 0x0F);
    gc_out(gc::mode, 2);
    gc_out(gc::data_rotate, xor_mode ? 0x18 : 0x00);
    out8(0x3CE, gc::bit_mask);
    for (unsigned y = 0; y < s.char_height; ++y) {
        const uint8_t bits = m.mem.read8(font.linear() + uint32_t{ch} * s.char_height + y);
        const uint32_t at = base + y * columns;
        if (!xor_mode) {
            out8(0x3CF, 0xFF);
            m.mem.write8(at, 0);
        }
        (void)m.mem.read8(at); // loads the latches: the pixels outside the mask stay
        out8(0x3CF, bits);
        m.mem.write8(at, static_cast<uint8_t>(colour & 0x0F));
    }
    vga_defaults();
}

// The pixels of a character cell that are not colour 0, row by row, for reading a character back.
uint8_t cell_row_bits(Machine& m, uint32_t at) {
    uint8_t bits = 0;
    for (uint8_t p = 0; p < 4; ++p) {
        gc_out(gc::read_map, p);
        bits = static_cast<uint8_t>(bits | m.mem.read8(at));
    }
    return bits;
}

void write_cell(Machine& m, const Screen& s, uint8_t page, unsigned row, unsigned col, uint8_t ch,
                uint8_t attr, bool with_attr) {
    if (s.graphics()) {
        draw_glyph(m, s, row, col, ch, attr);
        return;
    }
    const uint32_t at = cell_address(s, page, row, col);
    m.mem.write8(at, ch);
    if (with_attr) m.mem.write8(at + 1, attr);
}

// Scrolls the window [top, bottom] x [left, right] of the active page by lines (up when up),
// filling with blanks of attribute fill (graphics: colour fill). lines 0 clears the window.
void scroll(Machine& m, bool up, uint8_t lines, uint8_t fill, uint8_t top, uint8_t left,
            uint8_t bottom, uint8_t right) {
    const Screen s = screen(m);
    if (s.mode == nullptr) return;
    if (bottom >= s.rows) bottom = static_cast<uint8_t>(s.rows - 1);
    if (right >= columns) right = columns - 1;
    if (top > bottom || left > right) return;
    const unsigned height = bottom - top + 1u;
    const unsigned n = (lines == 0 || lines > height) ? height : lines;
    const unsigned width = right - left + 1u;

    if (!s.graphics()) {
        for (unsigned i = 0; i < height; ++i) {
            const unsigned dst = up ? top + i : bottom - i;
            const bool blank = i + n >= height;
            for (unsigned c = 0; c < width; ++c) {
                const uint32_t to = cell_address(s, s.page, dst, left + c);
                if (blank) {
                    m.mem.write16(to, static_cast<uint16_t>((fill << 8) | 0x20));
                } else {
                    const unsigned src = up ? dst + n : dst - n;
                    m.mem.write16(to, m.mem.read16(cell_address(s, s.page, src, left + c)));
                }
            }
        }
        return;
    }
    // Graphics: each character row is char_height pixel rows of one byte per cell and plane;
    // rows move through the latches (write mode 1), blanks are written with set/reset.
    const unsigned h = s.char_height;
    seq_out(seq::map_mask, 0x0F);
    gc_out(gc::mode, 1);
    for (unsigned i = 0; i + n < height; ++i) {
        const unsigned dst = up ? top + i : bottom - i;
        const unsigned src = up ? dst + n : dst - n;
        for (unsigned y = 0; y < h; ++y) {
            const uint32_t to = 0xA0000 + (dst * h + y) * columns + left;
            const uint32_t from = 0xA0000 + (src * h + y) * columns + left;
            for (unsigned c = 0; c < width; ++c) {
                (void)m.mem.read8(from + c);
                m.mem.write8(to + c, 0);
            }
        }
    }
    gc_out(gc::mode, 0);
    gc_out(gc::set_reset, static_cast<uint8_t>(fill & 0x0F));
    gc_out(gc::enable_set_reset, 0x0F);
    gc_out(gc::bit_mask, 0xFF);
    for (unsigned i = height - n; i < height; ++i) {
        const unsigned dst = up ? top + i : bottom - i;
        for (unsigned y = 0; y < h; ++y) {
            const uint32_t to = 0xA0000 + (dst * h + y) * columns + left;
            for (unsigned c = 0; c < width; ++c)
                m.mem.write8(to + c, 0);
        }
    }
    vga_defaults();
}

// The bell: channel 2 at 896 Hz, the speaker on for 250 ms of machine time with interrupts
// enabled, then port 61h as it was.
void bell(Machine& m) {
    out8(0x43, 0xB6); // channel 2, low then high byte, mode 3 (square wave)
    out8(0x42, static_cast<uint8_t>(bell_divisor & 0xFF));
    out8(0x42, static_cast<uint8_t>(bell_divisor >> 8));
    const uint8_t p61 = in8(0x61);
    out8(0x61, static_cast<uint8_t>(p61 | port61_gate | port61_speaker));
    wait_clocks(m, ms_to_clocks(bell_ms));
    out8(0x61, p61);
}

void teletype(Machine& m, uint8_t ch, uint8_t colour) {
    const Screen s = screen(m);
    if (s.mode == nullptr) return;
    const uint16_t pos = cursor_of(m, s.page);
    unsigned row = pos >> 8;
    unsigned col = pos & 0xFF;
    switch (ch) {
    case 0x07: bell(m); return;
    case 0x08:
        if (col > 0) --col;
        break;
    case 0x0A: ++row; break;
    case 0x0D: col = 0; break;
    default:
        write_cell(m, s, s.page, row, col, ch, colour, false);
        if (++col >= columns) {
            col = 0;
            ++row;
        }
        break;
    }
    if (row >= s.rows) {
        row = s.rows - 1u;
        // The new line takes the attribute of the character at the cursor, as the PC's does.
        const uint8_t fill =
            s.graphics() ? 0
                         : m.mem.read8(cell_address(s, s.page, row, col < columns ? col : 0) + 1);
        scroll(m, true, 1, fill, 0, 0, static_cast<uint8_t>(row), columns - 1);
    }
    set_cursor(m, s.page, static_cast<uint8_t>(row), static_cast<uint8_t>(col));
}

// 09h and 0Ah: count cells from the cursor on, the cursor stays.
void write_chars(Machine& m, Regs& r, bool with_attr) {
    const Screen s = screen(m);
    if (s.mode == nullptr) return;
    const uint8_t page = s.graphics() ? s.page : static_cast<uint8_t>(r.bh() & 7);
    const uint16_t pos = cursor_of(m, page);
    unsigned cell = (pos >> 8) * columns + (pos & 0xFF);
    const unsigned cells = unsigned{s.rows} * columns;
    for (unsigned i = 0; i < r.cx && cell < cells; ++i, ++cell)
        write_cell(m, s, page, cell / columns, cell % columns, r.al(), r.bl(), with_attr);
}

void read_char(Machine& m, Regs& r) {
    const Screen s = screen(m);
    if (s.mode == nullptr) return;
    if (!s.graphics()) {
        const uint8_t page = static_cast<uint8_t>(r.bh() & 7);
        const uint16_t pos = cursor_of(m, page);
        r.ax = m.mem.read16(cell_address(s, page, pos >> 8, pos & 0xFF));
        return;
    }
    const uint16_t pos = cursor_of(m, s.page);
    const uint32_t base = 0xA0000 + ((pos >> 8) * s.char_height) * columns + (pos & 0xFF);
    std::array<uint8_t, 16> cell{};
    for (unsigned y = 0; y < s.char_height && y < cell.size(); ++y)
        cell[y] = cell_row_bits(m, base + y * columns);
    gc_out(gc::read_map, 0);
    const FarPtr font = graphics_font(m);
    r.ax = 0;
    for (unsigned c = 0; c < 256; ++c) {
        bool same = true;
        for (unsigned y = 0; y < s.char_height && y < cell.size() && same; ++y)
            same = m.mem.read8(font.linear() + c * s.char_height + y) == cell[y];
        if (same) {
            r.al() = static_cast<uint8_t>(c);
            return;
        }
    }
}

void select_page(Machine& m, uint8_t page) {
    const Screen s = screen(m);
    if (s.mode == nullptr || s.graphics() || page > 7) return;
    const auto start = static_cast<uint16_t>(page * s.mode->page_size);
    set_bda8(m, bda::video_page, page);
    set_bda16(m, bda::video_page_start, start);
    crtc(m, crtc::start_high, static_cast<uint8_t>((start / 2) >> 8));
    crtc(m, crtc::start_low, static_cast<uint8_t>(start / 2));
    program_cursor(m, cursor_of(m, page));
}

} // namespace

bool set_mode(Machine& m, uint8_t al) {
    const ModeInfo* mi = find_mode(static_cast<uint8_t>(al & 0x7F));
    if (mi == nullptr) return false;
    const bool keep_memory = (al & 0x80) != 0;

    set_bda8(m, bda::video_mode, mi->mode);
    set_bda16(m, bda::video_columns, columns);
    set_bda16(m, bda::video_page_size, mi->page_size);
    set_bda16(m, bda::video_page_start, 0);
    for (uint16_t p = 0; p < 8; ++p)
        set_bda16(m, static_cast<uint16_t>(bda::cursor_pos + 2 * p), 0);
    set_bda16(m, bda::cursor_shape, mi->cursor_shape);
    set_bda8(m, bda::video_page, 0);
    set_bda16(m, bda::crtc_base, mi->crtc_port);
    set_bda8(m, bda::crt_mode_control, mi->mode_control);
    set_bda8(m, bda::crt_palette, 0x30);
    set_bda8(m, bda::video_rows, static_cast<uint8_t>(mi->rows - 1));
    set_bda16(m, bda::char_height, mi->char_height);
    // Bit 7: the last mode set kept the video memory; 60h: 256 KiB of adapter memory.
    set_bda8(m, bda::video_control, static_cast<uint8_t>(0x60 | (keep_memory ? 0x80 : 0)));
    set_bda8(m, bda::video_switches, 0x09);

    const uint16_t font_offset = mi->char_height == 14   ? font14_offset
                                 : mi->char_height == 16 ? font16_offset
                                                         : font8_offset;
    m.setvect(graphics_font_vector,
              FarPtr{font_segment, mi->graphics ? font_offset : font8_offset});

    vga_defaults();
    crtc(m, crtc::start_high, 0);
    crtc(m, crtc::start_low, 0);
    crtc(m, crtc::cursor_start, static_cast<uint8_t>(mi->cursor_shape >> 8));
    crtc(m, crtc::cursor_end, static_cast<uint8_t>(mi->cursor_shape));
    crtc(m, crtc::cursor_high, 0);
    crtc(m, crtc::cursor_low, 0);

    if (!keep_memory) {
        if (mi->graphics) {
            for (uint32_t off = 0; off < plane_size; ++off)
                m.mem.write8(0xA0000 + off, 0);
        } else {
            const uint32_t base = uint32_t{mi->segment} * 16;
            for (uint32_t off = 0; off < 0x8000; off += 2)
                m.mem.write16(base + off, 0x0720);
        }
    }
    return true;
}

void install_fonts(Machine& m) {
    struct Place {
        int height;
        uint16_t offset;
    };
    static constexpr Place places[] = {{8, font8_offset}, {14, font14_offset}, {16, font16_offset}};
    for (const Place& p : places) {
        const font::Cp437Font& f = font::cp437_font(p.height);
        const uint32_t base = FarPtr{font_segment, p.offset}.linear();
        for (uint32_t i = 0; i < 256u * static_cast<uint32_t>(p.height); ++i)
            m.mem.write8(base + i, f.rows[i]);
    }
    m.setvect(graphics_font_vector, FarPtr{font_segment, font8_offset});
}

void video_service(Regs& r) {
    Machine& m = machine();
    CallInProgress busy(m);
    m.cpu.sti();
    switch (r.ah()) {
    case 0x00: (void)set_mode(m, r.al()); break;
    case 0x01:
        set_bda16(m, bda::cursor_shape, r.cx);
        if (!screen(m).graphics()) {
            crtc(m, crtc::cursor_start, r.ch());
            crtc(m, crtc::cursor_end, r.cl());
        }
        break;
    case 0x02: set_cursor(m, r.bh(), r.dh(), r.dl()); break;
    case 0x03: {
        const uint16_t pos = cursor_of(m, r.bh());
        r.dx = pos;
        r.cx = bda16(m, bda::cursor_shape);
        break;
    }
    case 0x05: select_page(m, r.al()); break;
    case 0x06:
    case 0x07: scroll(m, r.ah() == 0x06, r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl()); break;
    case 0x08: read_char(m, r); break;
    case 0x09: write_chars(m, r, true); break;
    case 0x0A: write_chars(m, r, false); break;
    case 0x0E: teletype(m, r.al(), r.bl()); break;
    case 0x0F:
        r.ah() = static_cast<uint8_t>(bda16(m, bda::video_columns));
        r.al() =
            static_cast<uint8_t>(bda8(m, bda::video_mode) | (bda8(m, bda::video_control) & 0x80));
        r.bh() = bda8(m, bda::video_page);
        break;
    default: break;
    }
}

} // namespace detail

} // namespace pc::bios
