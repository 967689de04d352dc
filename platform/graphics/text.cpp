// Text: the 8 x 8 bitmap font and the stroked font, their styles, extents and output.
#include <algorithm>
#include <cstring>

#include "graphics.h"
#include "internal.h"
#include "platform/bios/font.h"
#include "strokes.h"

namespace gfx {

using detail::state;

namespace {

// Upper limit that settextstyle clamps to, so a bitmap character is at most 80 x 80 pixels.
constexpr int max_charsize = 10;

bool stroked() {
    return state().font == SANS_SERIF_FONT;
}

// The stroked font's scale: the user factors at USER_CHAR_SIZE, size/4 otherwise.
struct Scale {
    int multx, divx, multy, divy;
};

// Size 4 draws one pixel per unit, making the 16-unit height 16 pixels; size 1 gives 4 pixels and
// size 10 gives 40. setusercharsize refuses factors below 1, so no divisor is zero.
Scale stroke_scale() {
    const detail::State& s = state();
    if (s.charsize == USER_CHAR_SIZE) return {s.multx, s.divx, s.multy, s.divy};
    return {s.charsize, 4, s.charsize, 4};
}

// units x mult / div, in the 16-bit range of the programs' integers (factors and texts of any
// size cannot overflow it).
int scaled(long long units, int mult, int div) {
    // Multiplies before dividing, so the fraction is cut only once: 13 units at 5/4 give 65 / 4 =
    // 16.
    return static_cast<int>(std::clamp(units * mult / div, -32768LL, 32767LL));
}

// Size 0 draws the bitmap font at its plain 8 x 8; the user factors act on the stroked font alone.
int bitmap_size() {
    return state().charsize == 0 ? 1 : state().charsize;
}

// Adds up unscaled units so that textwidth rounds once for the whole text, as draw_stroked does
// with its running origin.
long long stroke_units(const char* text) {
    long long units = 0;
    for (const char* p = text; *p != '\0'; ++p)
        units += detail::stroke_glyph(static_cast<unsigned char>(*p)).advance;
    return units;
}

// Reads the next number of a stroke list; false at the end of the list.
bool next_number(const char*& p, int& value) {
    while (*p == ' ' || *p == ',')
        ++p;
    // A "/" also ends up here, which is why draw_stroked consumes pen lifts before asking for a
    // number.
    if (*p < '0' || *p > '9') return false;
    value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10 + (*p++ - '0');
    return true;
}

void draw_stroked(int x, int y, const char* text) {
    const Scale k = stroke_scale();
    long long origin = 0; // units from x to the character's origin
    for (const char* c = text; *c != '\0'; ++c) {
        if (x + scaled(origin, k.multx, k.divx) > state().maxx) break; // the rest is off the screen
        const detail::StrokeGlyph& g = detail::stroke_glyph(static_cast<unsigned char>(*c));
        const char* p = g.strokes;
        bool pen_down = false;
        int px = 0, py = 0;
        // Each pass takes one pen lift or one point, and the first point after a lift only moves
        // the pen. "0,12 4,0 / 1,8 3,8" draws two lines, with nothing between 4,0 and 1,8.
        for (;;) {
            while (*p == ' ')
                ++p;
            if (*p == '/') {
                ++p;
                pen_down = false;
                continue;
            }
            int ux = 0, uy = 0;
            if (!next_number(p, ux) || !next_number(p, uy)) break;
            // Origin and offset are scaled as one sum, so rounding does not pile up between
            // characters. The outer call, with factor 1/1, only clamps the final coordinate to 16
            // bits.
            const int nx = scaled(x + scaled(origin + ux, k.multx, k.divx), 1, 1);
            const int ny = scaled(y + scaled(uy, k.multy, k.divy), 1, 1);
            if (pen_down) detail::solid_line(px, py, nx, ny);
            px = nx;
            py = ny;
            pen_down = true;
        }
        origin += g.advance;
    }
}

void draw_bitmap(int x, int y, const char* text) {
    const pc::font::Cp437Font& font = pc::font::cp437_font(8);
    const int size = bitmap_size();
    for (const char* c = text; *c != '\0' && x <= state().maxx; ++c, x += 8 * size) {
        const auto glyph = font.glyph(static_cast<uint8_t>(*c));
        for (int row = 0; row < 8; ++row) {
            const uint8_t bits = glyph[static_cast<std::size_t>(row)];
            for (int col = 0; col < 8; ++col) {
                // Bit 7 is the leftmost pixel. Clear bits are skipped, so the background shows
                // through.
                if ((bits & (0x80u >> col)) == 0) continue;
                const int left = x + col * size;
                // Each set bit becomes a square of size x size pixels, drawn as horizontal spans.
                for (int dy = 0; dy < size; ++dy)
                    detail::solid_span(left, left + size - 1, y + row * size + dy);
            }
        }
    }
}

// Draws text with its box placed against (x, y) by the justification.
void draw_text(int x, int y, const char* text) {
    const detail::State& s = state();
    const int w = textwidth(text);
    const int h = textheight(text);
    // Left and top justification leave the point as it is. Halves are cut: a width of 25 moves x
    // left by 12.
    if (s.horiz == CENTER_TEXT) x -= w / 2;
    if (s.horiz == RIGHT_TEXT) x -= w;
    if (s.vert == CENTER_TEXT) y -= h / 2;
    if (s.vert == BOTTOM_TEXT) y -= h;
    // Function 0 replaces pixels, so text ignores the write mode kept for lines.
    detail::solid_begin(s.color, 0);
    if (stroked())
        draw_stroked(x, y, text);
    else
        draw_bitmap(x, y, text);
    detail::solid_end();
}

} // namespace

// A refused font leaves the whole previous style in force, and graphresult() reports the reason.
void settextstyle(int font, int direction, int charsize) {
    detail::State& s = state();
    if (font < DEFAULT_FONT || font > GOTHIC_FONT) {
        s.result = grInvalidFontNum;
        return;
    }
    if (font != DEFAULT_FONT && font != SANS_SERIF_FONT) {
        s.result = grFontNotFound;
        return;
    }
    s.font = font;
    s.direction = direction == VERT_DIR ? VERT_DIR : HORIZ_DIR;
    // Zero passes through unchanged because it selects the user factors; -3 becomes 1 and 12
    // becomes 10.
    s.charsize = charsize < 0 ? 1 : charsize > max_charsize ? max_charsize : charsize;
}

// The factors are stored whatever the current size, but stroke_scale reads them only at
// USER_CHAR_SIZE. One bad factor rejects all four.
void setusercharsize(int multx, int divx, int multy, int divy) {
    detail::State& s = state();
    if (multx <= 0 || divx <= 0 || multy <= 0 || divy <= 0) {
        s.result = grError;
        return;
    }
    s.multx = multx;
    s.divx = divx;
    s.multy = multy;
    s.divy = divy;
}

void settextjustify(int horiz, int vert) {
    // Both values are checked before either is stored, so a bad pair changes nothing.
    if (horiz < LEFT_TEXT || horiz > RIGHT_TEXT || vert < BOTTOM_TEXT || vert > TOP_TEXT) {
        state().result = grError;
        return;
    }
    state().horiz = horiz;
    state().vert = vert;
}

// Works without graphics mode, since it reads only the style. In the bitmap font "ABC" at size 2
// is 3 * 16 = 48 pixels wide.
int textwidth(const char* textstring) {
    if (textstring == nullptr) return 0;
    if (!stroked())
        return scaled(static_cast<long long>(std::strlen(textstring)), 8 * bitmap_size(), 1);
    const Scale k = stroke_scale();
    return scaled(stroke_units(textstring), k.multx, k.divx);
}

int textheight(const char* textstring) {
    if (textstring == nullptr) return 0;
    if (!stroked()) return 8 * bitmap_size();
    const Scale k = stroke_scale();
    // The height depends on the style alone, so an empty text is as high as any other.
    return scaled(detail::stroke_height, k.multy, k.divy);
}

void outtext(const char* textstring) {
    if (!detail::ready() || textstring == nullptr) return;
    detail::State& s = state();
    draw_text(s.cpx, s.cpy, textstring);
    // Only left-justified text moves the current position, so successive calls continue on the
    // same row.
    if (s.horiz == LEFT_TEXT) s.cpx += textwidth(textstring);
}

void outtextxy(int x, int y, const char* textstring) {
    if (!detail::ready() || textstring == nullptr) return;
    // Coordinates keep their low 16 bits, as a 16-bit int would: 65535 becomes -1. The current
    // position is not touched.
    draw_text(static_cast<int16_t>(x), static_cast<int16_t>(y), textstring);
}

} // namespace gfx
