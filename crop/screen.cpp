// The text grid over the graphics library: cells to pixels, paragraphs with marks, the fitted
// stroked font, and tones through the speaker.
#include "screen.h"

#include <array>
#include <cctype>
#include <cstring>

#include "platform/crt/crt.h"
#include "platform/graphics/graphics.h"

namespace pictrim {

namespace {

namespace g = gfx;

constexpr int16_t grid_columns = 80;
constexpr int16_t grid_rows = 25;
constexpr int16_t column_width = 8;
constexpr int16_t text_raise = 3; // text sits this many pixels above the top of its row
constexpr std::size_t longest_paragraph = 1000;
constexpr std::size_t longest_run = 255;
constexpr unsigned tone_ms = 250;
// The factors set_size tries, in hundredths; past them no font grows any further.
constexpr int max_factor = 2000;

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct mode_name {
    const char* name;
    int driver;
    int mode;
};

constexpr std::array<mode_name, 7> mode_names{{
    {"CGAHI", g::CGA, g::CGAHI},
    {"CGALO", g::CGA, g::CGAC0},
    {"EGALO", g::EGA, g::EGALO},
    {"EGAHI", g::EGA, g::EGAHI},
    {"VGALO", g::VGA, g::VGALO},
    {"VGAMED", g::VGA, g::VGAMED},
    {"VGAHI", g::VGA, g::VGAHI},
}};

int16_t row_height() {
    return static_cast<int16_t>((g::getmaxy() + 1) / grid_rows);
}

} // namespace

int16_t grafmode(char* name) {
    for (char* c = name; *c != '\0'; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    int driver = g::DETECT;
    int mode = 0;
    for (const mode_name& m : mode_names) {
        if (std::strcmp(m.name, name) == 0) {
            driver = m.driver;
            mode = m.mode;
            break;
        }
    }
    g::initgraph(&driver, &mode, "");
    return static_cast<int16_t>(g::graphresult());
}

void init_graftext(int16_t font) {
    switch (g::getmaxy()) {
    case 199:
    case 479: g::settextstyle(g::DEFAULT_FONT, g::HORIZ_DIR, 0); break;
    case 349:
        g::settextstyle(font, g::HORIZ_DIR, 0);
        if (font != g::DEFAULT_FONT) set_size(grid_columns, grid_rows);
        break;
    default: break;
    }
}

void set_size(int16_t columns, int16_t rows) {
    if (columns < 1 || rows < 1) return; // no grid to fit: the font keeps its size
    const int target_height = (g::getmaxy() + 1) / rows - text_raise;
    const int target_width = (g::getmaxx() + 1) / columns;
    g::setusercharsize(1, 1, 1, 1);
    if (g::textheight(alphabet) == target_height && g::textwidth("M") == target_width) return;
    int vertical = 1;
    for (; vertical < max_factor; ++vertical) {
        g::setusercharsize(1, 100, vertical, 100);
        if (g::textheight(alphabet) >= target_height) break;
    }
    for (int horizontal = 1; horizontal < max_factor; ++horizontal) {
        g::setusercharsize(horizontal, 100, vertical, 100);
        if (g::textwidth("M") >= target_width) break;
    }
}

void at(int16_t column, int16_t row) {
    if (column < 1 || column > grid_columns || row < 1 || row > grid_rows) return;
    g::moveto(column_width * (column - 1), (row - 1) * row_height() - text_raise);
}

void convert_xy(int16_t& x, int16_t& y) {
    if (x < 0 || x > g::getmaxx() || y < 0 || y > g::getmaxy()) return;
    x = static_cast<int16_t>(x / column_width + 1);
    y = static_cast<int16_t>(y / row_height() + 1);
}

void centre(int16_t row, const char* text) {
    if (row < 1 || row > grid_rows) return;
    at(1, row);
    g::moveto(g::getx() + (g::getmaxx() - g::textwidth(text) + 1) / 2, g::gety());
    g::outtext(text);
}

void show_text(const char* text) {
    g::outtext(text);
}

void show_para(const char* text) {
    if (std::strlen(text) > longest_paragraph) return;
    const int x0 = g::getx();
    int y = g::gety();
    const int line_step = g::textheight("Mq") + text_raise;
    bool highlight = false;
    std::array<char, longest_run + 1> run{};
    const char* p = text;
    for (;;) {
        const std::size_t len = std::strcspn(p, "~^");
        if (len <= longest_run) {
            std::memcpy(run.data(), p, len);
            run[len] = '\0';
            g::outtext(run.data());
        }
        p += len;
        if (*p == '\0') return;
        if (*p == '~') {
            y += line_step;
            g::moveto(x0, y);
        } else {
            highlight = !highlight;
            g::setcolor(highlight ? c_bold : c_text);
        }
        ++p;
    }
}

void erase() {
    g::setfillstyle(g::SOLID_FILL, c_back);
    g::bar(0, 0, g::getmaxx(), g::getmaxy());
}

void erase_line(int16_t row) {
    g::setcolor(c_back);
    at(1, row);
    g::setfillstyle(g::SOLID_FILL, c_back);
    g::bar(g::getx(), g::gety(), g::getmaxx(), g::gety() + row_height());
}

void erase_mainw(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
    g::setfillstyle(g::SOLID_FILL, c_back);
    g::setcolor(c_back);
    g::bar(x1, y1, x2, y2);
}

void beep(uint16_t frequency) {
    crt::sound(frequency);
    crt::delay(tone_ms);
    crt::nosound();
}

} // namespace pictrim
