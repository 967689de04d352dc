#include "render.h"

#include "platform/frontend/cp437.h"
#include "platform/frontend/palette.h"

namespace pc::term {
namespace {

// PC colour order (blue, green, red bits) to ANSI order (red, green, blue bits).
constexpr std::array<int, 8> ansi_colour = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int n) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0)
        out += buf[--len];
}

void append_glyph(std::string& out, uint8_t ch) {
    char buf[3];
    out.append(buf, cp437_to_utf8(ch, buf));
}

bool blank(uint8_t ch) {
    return ch == 0x00 || ch == 0x20 || ch == 0xFF;
}

constexpr int cube_level(int i) {
    return i == 0 ? 0 : 55 + 40 * i;
}

constexpr int distance2(uint32_t rgb, int r, int g, int b) {
    const int dr = static_cast<int>((rgb >> 16) & 0xFF) - r;
    const int dg = static_cast<int>((rgb >> 8) & 0xFF) - g;
    const int db = static_cast<int>(rgb & 0xFF) - b;
    return dr * dr + dg * dg + db * db;
}

constexpr uint8_t nearest_index(uint32_t rgb) {
    int best = 16;
    int best_d = distance2(rgb, 0, 0, 0);
    for (int i = 16; i < 256; ++i) {
        int r = 0, g = 0, b = 0;
        if (i < 232) {
            r = cube_level((i - 16) / 36);
            g = cube_level((i - 16) / 6 % 6);
            b = cube_level((i - 16) % 6);
        } else {
            r = g = b = 8 + 10 * (i - 232);
        }
        const int d = distance2(rgb, r, g, b);
        if (d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return static_cast<uint8_t>(best);
}

constexpr std::array<uint8_t, 16> make_palette_256() {
    std::array<uint8_t, 16> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = nearest_index(vga_palette[i]);
    return t;
}
constexpr std::array<uint8_t, 16> palette_256 = make_palette_256();

} // namespace

uint8_t nearest_256(uint32_t rgb) {
    return nearest_index(rgb);
}

void Renderer::colour(uint8_t c, bool background, std::string& out) const {
    switch (depth_) {
    case ColourDepth::ansi16:
        append_number(out, (c >= 8 ? (background ? 100 : 90) : (background ? 40 : 30)) +
                               ansi_colour[c & 7]);
        return;
    case ColourDepth::indexed256:
        out += background ? "48;5;" : "38;5;";
        append_number(out, palette_256[c & 15]);
        return;
    case ColourDepth::truecolor: {
        const uint32_t rgb = vga_palette[c & 15];
        out += background ? "48;2;" : "38;2;";
        append_number(out, static_cast<int>(rgb >> 16));
        out += ';';
        append_number(out, static_cast<int>((rgb >> 8) & 0xFF));
        out += ';';
        append_number(out, static_cast<int>(rgb & 0xFF));
        return;
    }
    }
}

void TextScreen::fill(uint8_t ch, uint8_t attr) {
    cells.fill(static_cast<uint16_t>(ch | attr << 8));
}

CursorShape cursor_shape(uint8_t start, uint8_t end, int char_height) {
    const int s = start & 0x1F;
    const int e = end & 0x1F;
    if ((start & 0x20) != 0 || s > e) return CursorShape::hidden;
    return s * 2 >= char_height ? CursorShape::underline : CursorShape::block;
}

CellStyle cell_style(uint8_t attr, bool blink_mode, bool mono) {
    CellStyle st;
    const bool high_bit = (attr & 0x80) != 0;
    if (mono) {
        // The MDA's attributes: 00h and 08h invisible, 70h reverse, 01h underline, bit 3 bright.
        const uint8_t base = attr & 0x77;
        if (base == 0x00) {
            st.fg = 0;
            st.bg = 0;
        } else if (base == 0x70) {
            st.fg = 0;
            st.bg = 7;
        } else {
            st.fg = (attr & 0x08) ? 15 : 7;
            st.bg = 0;
            st.underline = (attr & 0x07) == 0x01;
        }
        st.blink = blink_mode && high_bit;
        if (!blink_mode && high_bit && st.bg == 7) st.bg = 15;
        return st;
    }
    st.fg = attr & 0x0F;
    if (blink_mode) {
        st.bg = (attr >> 4) & 0x07;
        st.blink = high_bit;
    } else {
        st.bg = static_cast<uint8_t>(attr >> 4);
    }
    return st;
}

void Renderer::set_style(const CellStyle& st, std::string& out) {
    if (style_known_ && st == style_) return;
    out += "\x1b[";
    bool first = true;
    auto part = [&](int n) {
        if (!first) out += ';';
        first = false;
        append_number(out, n);
    };
    const auto colour_part = [&](uint8_t c, bool background) {
        if (!first) out += ';';
        first = false;
        colour(c, background, out);
    };
    if (!style_known_) {
        part(0);
        colour_part(st.fg, false);
        colour_part(st.bg, true);
        if (st.blink) part(5);
        if (st.underline) part(4);
    } else {
        if (st.fg != style_.fg) colour_part(st.fg, false);
        if (st.bg != style_.bg) colour_part(st.bg, true);
        if (st.blink != style_.blink) part(st.blink ? 5 : 25);
        if (st.underline != style_.underline) part(st.underline ? 4 : 24);
    }
    out += 'm';
    style_ = st;
    style_known_ = true;
}

void Renderer::move_to(int row, int col, std::string& out) {
    if (row == row_ && col == col_) return;
    out += "\x1b[";
    append_number(out, row + 1);
    out += ';';
    append_number(out, col + 1);
    out += 'H';
    row_ = row;
    col_ = col;
}

void Renderer::frame(const TextScreen& s, std::string& out) {
    const bool full = !valid_;
    if (full) {
        // Autowrap off, so that writing the last column never scrolls the screen.
        out += "\x1b[?7l\x1b[0m\x1b[2J";
        style_known_ = false;
        row_ = -1;
        col_ = -1;
    }
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_cols; ++c) {
            const uint16_t cell = s.at(r, c);
            const CellStyle st = cell_style(static_cast<uint8_t>(cell >> 8), s.blink, s.mono);
            if (!full && cell == shown_.at(r, c) && s.blink == shown_.blink &&
                s.mono == shown_.mono)
                continue;
            move_to(r, c, out);
            set_style(st, out);
            append_glyph(out, static_cast<uint8_t>(cell & 0xFF));
            if (++col_ >= screen_cols) row_ = col_ = -1; // the terminal's cursor stays put
        }
    }
    move_to(s.cursor_row, s.cursor_col, out);
    if (full || s.cursor != shape_) {
        switch (s.cursor) {
        case CursorShape::hidden: out += "\x1b[?25l"; break;
        case CursorShape::underline: out += "\x1b[3 q\x1b[?25h"; break;
        case CursorShape::block: out += "\x1b[1 q\x1b[?25h"; break;
        }
        shape_ = s.cursor;
    }
    shown_ = s;
    valid_ = true;
}

std::size_t closing_text(const TextScreen& s, char* out) {
    std::size_t n = 0;
    const int last =
        s.cursor_row < 0 ? 0 : (s.cursor_row >= screen_rows ? screen_rows - 1 : s.cursor_row);
    for (int r = 0; r <= last; ++r) {
        int end = screen_cols;
        while (end > 0 && blank(static_cast<uint8_t>(s.at(r, end - 1) & 0xFF)))
            --end;
        // The cursor's row is where the shell goes on: it is printed only when it holds text.
        if (r == last && end == 0) break;
        for (int c = 0; c < end; ++c)
            n += cp437_to_utf8(static_cast<uint8_t>(s.at(r, c) & 0xFF), out + n);
        out[n++] = '\n';
    }
    return n;
}

std::string closing_text(const TextScreen& s) {
    std::string out(closing_text_max, '\0');
    out.resize(closing_text(s, out.data()));
    return out;
}

} // namespace pc::term
