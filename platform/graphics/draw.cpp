// Pixels, lines, bars and images, drawn into the planes through the adapter's registers.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "graphics.h"
#include "internal.h"
#include "platform/crt/crt.h"

namespace gfx {

namespace detail {

namespace {

// Graphics controller and sequencer indexes.
constexpr uint8_t gc_set_reset = 0;
constexpr uint8_t gc_enable_set_reset = 1;
constexpr uint8_t gc_data_rotate = 3;
constexpr uint8_t gc_read_map = 4;
constexpr uint8_t gc_mode = 5;
constexpr uint8_t gc_bit_mask = 8;
constexpr uint8_t seq_map_mask = 2;

constexpr uint8_t function_replace = 0;
constexpr uint8_t function_and = 1;
constexpr uint8_t function_or = 2;
constexpr uint8_t function_xor = 3;

// Runs of pixels in the same byte column do not write the bit mask again.
void bit_mask(uint8_t mask) {
    if (state().bit_mask_cache == mask) return;
    gc(gc_bit_mask, mask);
    state().bit_mask_cache = mask;
}

uint16_t offset_of(int x, int y) {
    return static_cast<uint16_t>(y * bytes_per_row + x / 8);
}

// A write that goes through the latches: the read loads all four planes' bytes, so pixels outside
// the bit mask keep their colour.
void latched_write(uint16_t offset, uint8_t value) {
    (void)crt::peekb(vga_segment, offset);
    crt::pokeb(vga_segment, offset, static_cast<char>(value));
}

bool on_screen(int x, int y) {
    const State& s = state();
    return x >= 0 && x <= s.maxx && y >= 0 && y <= s.maxy;
}

} // namespace

void gc(uint8_t index, uint8_t value) {
    crt::outport(0x3CE, static_cast<uint16_t>(value << 8 | index));
}

void seq(uint8_t index, uint8_t value) {
    crt::outport(0x3C4, static_cast<uint16_t>(value << 8 | index));
}

void adapter_defaults() {
    gc(gc_mode, 0);
    gc(gc_data_rotate, 0);
    gc(gc_set_reset, 0);
    gc(gc_enable_set_reset, 0);
    gc(gc_bit_mask, 0xFF);
    gc(gc_read_map, 0);
    seq(seq_map_mask, 0x0F);
    state().bit_mask_cache = -1;
}

void solid_begin(int color, uint8_t function) {
    gc(gc_mode, 0);
    gc(gc_set_reset, static_cast<uint8_t>(color & 15));
    gc(gc_enable_set_reset, 0x0F);
    gc(gc_data_rotate, static_cast<uint8_t>(function << 3));
    seq(seq_map_mask, 0x0F);
    state().bit_mask_cache = -1;
}

void solid_plot(int x, int y) {
    if (!on_screen(x, y)) return;
    bit_mask(static_cast<uint8_t>(0x80u >> (x & 7)));
    latched_write(offset_of(x, y), 0xFF);
}

namespace {

// The pixels x1..x2 of row y whose bit is set in the screen-aligned pattern byte.
void pattern_span(int x1, int x2, int y, uint8_t pattern) {
    const State& s = state();
    if (y < 0 || y > s.maxy) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, s.maxx);
    for (int column = x1 / 8; column <= x2 / 8; ++column) {
        const int first = std::max(x1, column * 8) - column * 8;
        const int last = std::min(x2, column * 8 + 7) - column * 8;
        const auto run = static_cast<uint8_t>((0xFFu >> first) & (0xFFu << (7 - last)));
        const auto mask = static_cast<uint8_t>(run & pattern);
        if (mask == 0) continue;
        bit_mask(mask);
        latched_write(static_cast<uint16_t>(y * bytes_per_row + column), 0xFF);
    }
}

} // namespace

void solid_span(int x1, int x2, int y) {
    pattern_span(x1, x2, y, 0xFF);
}

void solid_end() {
    adapter_defaults();
}

void solid_line(int x1, int y1, int x2, int y2) {
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        solid_plot(x1, y1);
        if (x1 == x2 && y1 == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

} // namespace detail

using detail::state;

namespace {

// Coordinates are the 16-bit integers of the programs' interface.
int c16(int v) {
    return static_cast<int16_t>(v);
}

uint8_t line_function() {
    return state().write_mode == XOR_PUT ? detail::function_xor : detail::function_replace;
}

// Fill patterns, one byte per row, aligned to the screen's byte columns (most significant bit
// leftmost).
constexpr std::array<std::array<uint8_t, 8>, USER_FILL> fill_patterns = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // EMPTY_FILL
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, // SOLID_FILL
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, // LINE_FILL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // LTSLASH_FILL
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81}, // SLASH_FILL
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81}, // BKSLASH_FILL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // LTBKSLASH_FILL
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}, // HATCH_FILL
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // XHATCH_FILL
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33}, // INTERLEAVE_FILL
    {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}, // WIDE_DOT_FILL
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}, // CLOSE_DOT_FILL
}};

// left..right by top..bottom in the fill style: the pattern's pixels in the fill colour, the
// others in colour 0.
void fill_area(int left, int top, int right, int bottom) {
    const detail::State& s = state();
    const std::array<uint8_t, 8>& pattern =
        s.fill_pattern == USER_FILL ? s.user_pattern
                                    : fill_patterns[static_cast<std::size_t>(s.fill_pattern)];
    for (int pass = 0; pass < 2; ++pass) {
        detail::solid_begin(pass == 0 ? s.fill_color : BLACK, detail::function_replace);
        for (int y = std::max(top, 0); y <= std::min(bottom, s.maxy); ++y) {
            const uint8_t row = pattern[static_cast<std::size_t>(y & 7)];
            detail::pattern_span(left, right, y, pass == 0 ? row : static_cast<uint8_t>(~row));
        }
    }
    detail::solid_end();
}

void order(int& a, int& b) {
    if (a > b) std::swap(a, b);
}

// A rectangle's corners as the 16-bit coordinates of the interface, left <= right and
// top <= bottom.
void box(int& left, int& top, int& right, int& bottom) {
    left = c16(left);
    top = c16(top);
    right = c16(right);
    bottom = c16(bottom);
    order(left, right);
    order(top, bottom);
}

} // namespace

void cleardevice() {
    if (!detail::ready()) return;
    detail::State& s = state();
    detail::solid_begin(BLACK, detail::function_replace);
    detail::gc(detail::gc_bit_mask, 0xFF);
    const int bytes = (s.maxy + 1) * detail::bytes_per_row;
    for (int i = 0; i < bytes; ++i)
        crt::pokeb(detail::vga_segment, static_cast<uint16_t>(i), 0);
    detail::solid_end();
    s.cpx = 0;
    s.cpy = 0;
}

void putpixel(int x, int y, int color) {
    if (!detail::ready()) return;
    detail::solid_begin(color, detail::function_replace);
    detail::solid_plot(c16(x), c16(y));
    detail::solid_end();
}

unsigned getpixel(int x, int y) {
    if (!detail::ready()) return 0;
    x = c16(x);
    y = c16(y);
    if (!detail::on_screen(x, y)) return 0;
    unsigned color = 0;
    const uint16_t offset = detail::offset_of(x, y);
    for (uint8_t plane = 0; plane < 4; ++plane) {
        detail::gc(detail::gc_read_map, plane);
        const auto byte = static_cast<uint8_t>(crt::peekb(detail::vga_segment, offset));
        if (byte & (0x80u >> (x & 7))) color |= 1u << plane;
    }
    detail::gc(detail::gc_read_map, 0);
    return color;
}

void line(int x1, int y1, int x2, int y2) {
    if (!detail::ready()) return;
    detail::solid_begin(state().color, line_function());
    detail::solid_line(c16(x1), c16(y1), c16(x2), c16(y2));
    detail::solid_end();
}

void moveto(int x, int y) {
    state().cpx = c16(x);
    state().cpy = c16(y);
}

void moverel(int dx, int dy) {
    moveto(state().cpx + dx, state().cpy + dy);
}
int getx() {
    return state().cpx;
}
int gety() {
    return state().cpy;
}

void lineto(int x, int y) {
    line(state().cpx, state().cpy, x, y);
    moveto(x, y);
}

void linerel(int dx, int dy) {
    lineto(state().cpx + dx, state().cpy + dy);
}

void rectangle(int left, int top, int right, int bottom) {
    if (!detail::ready()) return;
    box(left, top, right, bottom);
    // Each pixel of the outline once, so that an XOR rectangle drawn twice leaves no trace.
    detail::solid_begin(state().color, line_function());
    detail::solid_line(left, top, right, top);
    if (bottom != top) detail::solid_line(left, bottom, right, bottom);
    if (bottom - top > 1) {
        detail::solid_line(left, top + 1, left, bottom - 1);
        if (right != left) detail::solid_line(right, top + 1, right, bottom - 1);
    }
    detail::solid_end();
}

void bar(int left, int top, int right, int bottom) {
    if (!detail::ready()) return;
    box(left, top, right, bottom);
    fill_area(left, top, right, bottom);
}

// ---------------------------------------------------------------------------------------------
// Images

namespace {

constexpr std::size_t image_header_bytes = 4;

int row_bytes(int width) {
    return (width + 7) / 8;
}

// The 8 bits of a row of bytes that start at bit position first (may be negative or run past the
// end; bits outside the row are 0).
uint8_t bits_at(const uint8_t* row, int length, int first) {
    const int index = first >= 0 ? first / 8 : -((7 - first) / 8);
    const int shift = first - index * 8;
    auto byte = [&](int i) -> unsigned { return i >= 0 && i < length ? row[i] : 0u; };
    return static_cast<uint8_t>((byte(index) << shift | byte(index + 1) >> (8 - shift)) & 0xFF);
}

// The bits of the 8 positions from first on that lie in [0, limit).
uint8_t bits_inside(int first, int limit) {
    unsigned mask = 0;
    for (int j = 0; j < 8; ++j)
        if (first + j >= 0 && first + j < limit) mask |= 0x80u >> j;
    return static_cast<uint8_t>(mask);
}

} // namespace

unsigned imagesize(int left, int top, int right, int bottom) {
    box(left, top, right, bottom);
    const long bytes = static_cast<long>(image_header_bytes) +
                       4L * row_bytes(right - left + 1) * (bottom - top + 1);
    return bytes >= 0x10000 ? 0xFFFFu : static_cast<unsigned>(bytes);
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
    if (!detail::ready() || bitmap == nullptr) return;
    const detail::State& s = state();
    box(left, top, right, bottom);
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    const int bytes = row_bytes(width);
    auto* out = static_cast<uint8_t*>(bitmap);
    out[0] = static_cast<uint8_t>(width);
    out[1] = static_cast<uint8_t>(width >> 8);
    out[2] = static_cast<uint8_t>(height);
    out[3] = static_cast<uint8_t>(height >> 8);
    out += image_header_bytes;
    std::array<uint8_t, detail::bytes_per_row> screen_row{};
    for (int y = top; y <= bottom; ++y) {
        for (uint8_t plane = 0; plane < 4; ++plane) {
            detail::gc(detail::gc_read_map, plane);
            if (y >= 0 && y <= s.maxy) {
                for (int i = 0; i < detail::bytes_per_row; ++i)
                    screen_row[static_cast<std::size_t>(i)] = static_cast<uint8_t>(crt::peekb(
                        detail::vga_segment, static_cast<uint16_t>(y * detail::bytes_per_row + i)));
            } else {
                screen_row.fill(0);
            }
            for (int k = 0; k < bytes; ++k) {
                const int x = left + 8 * k;
                const auto inside =
                    static_cast<uint8_t>(bits_inside(x, s.maxx + 1) & bits_inside(8 * k, width));
                *out++ = static_cast<uint8_t>(bits_at(screen_row.data(), detail::bytes_per_row, x) &
                                              inside);
            }
        }
    }
    detail::gc(detail::gc_read_map, 0);
}

void putimage(int left, int top, const void* bitmap, int op) {
    if (!detail::ready() || bitmap == nullptr) return;
    const detail::State& s = state();
    left = c16(left);
    top = c16(top);
    const auto* in = static_cast<const uint8_t*>(bitmap);
    const int width = in[0] | in[1] << 8;
    const int height = in[2] | in[3] << 8;
    const int bytes = row_bytes(width);
    in += image_header_bytes;
    uint8_t function = detail::function_replace;
    switch (op) {
    case XOR_PUT: function = detail::function_xor; break;
    case OR_PUT: function = detail::function_or; break;
    case AND_PUT: function = detail::function_and; break;
    default: break;
    }
    const bool invert = op == NOT_PUT;
    detail::gc(detail::gc_mode, 0);
    detail::gc(detail::gc_enable_set_reset, 0);
    detail::gc(detail::gc_data_rotate, static_cast<uint8_t>(function << 3));
    detail::state().bit_mask_cache = -1;
    const int first_column = std::max(left, 0) / 8;
    const int last_column = std::min(left + width - 1, s.maxx) / 8;
    for (int r = 0; r < height; ++r) {
        const int y = top + r;
        for (uint8_t plane = 0; plane < 4; ++plane, in += bytes) {
            if (y < 0 || y > s.maxy || left + width - 1 < 0 || left > s.maxx) continue;
            detail::seq(detail::seq_map_mask, static_cast<uint8_t>(1u << plane));
            for (int column = first_column; column <= last_column; ++column) {
                const int first = column * 8 - left; // the image pixel at the column's first bit
                const auto mask = static_cast<uint8_t>(bits_inside(first, width) &
                                                       bits_inside(column * 8, s.maxx + 1));
                if (mask == 0) continue;
                uint8_t data = bits_at(in, bytes, first);
                if (invert) data = static_cast<uint8_t>(~data);
                detail::bit_mask(mask);
                detail::latched_write(static_cast<uint16_t>(y * detail::bytes_per_row + column),
                                      data);
            }
        }
    }
    detail::adapter_defaults();
}

} // namespace gfx
