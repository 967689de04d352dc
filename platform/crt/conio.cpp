// The text console: direct video into text memory, the cursor through INT 10h.
#include <string>

#include "crt.h"
#include "platform/machine/machine.h"
#include "runtime.h"

namespace crt {

namespace detail {
std::string vformat(const char* fmt, std::va_list args) __attribute__((format(printf, 1, 0)));
}

namespace {

constexpr int columns = 80;
constexpr int rows = 25;

uint8_t video_mode() {
    return pc::machine().mem.read8(pc::bda::linear(pc::bda::video_mode));
}

uint16_t video_segment() {
    return video_mode() == 7 ? pc::text_mono_segment : pc::text_colour_segment;
}

uint8_t active_page() {
    return pc::machine().mem.read8(pc::bda::linear(pc::bda::video_page));
}

// The cursor as the BIOS has it, 0-based screen coordinates.
void get_cursor(int& col, int& row) {
    Regs r;
    r.ah() = 0x03;
    r.bh() = active_page();
    pc::int86(0x10, r);
    col = r.dl();
    row = r.dh();
}

void set_cursor(int col, int row) {
    Regs r;
    r.ah() = 0x02;
    r.bh() = active_page();
    r.dh() = static_cast<uint8_t>(row);
    r.dl() = static_cast<uint8_t>(col);
    pc::int86(0x10, r);
}

uint32_t cell_linear(int col, int row) {
    const uint16_t start = pc::machine().mem.read16(pc::bda::linear(pc::bda::video_page_start));
    return uint32_t{video_segment()} * 16 + start +
           static_cast<uint32_t>((row * columns + col) * 2);
}

Runtime& ready() {
    Runtime& rt = runtime();
    if (!rt.conio_ready) {
        // The attribute to start with is the one under the cursor, as the library takes it.
        int col = 0, row = 0;
        get_cursor(col, row);
        uint8_t a = pc::machine().mem.read8(cell_linear(col, row) + 1);
        if (a == 0) a = 0x07;
        rt.attribute = rt.normal_attribute = a;
        rt.conio_ready = true;
    }
    return rt;
}

// Scrolls the window (0-based corners) up one line, or clears it (lines = 0), through INT 10h 06h.
void scroll_up(const Runtime& rt, uint8_t lines) {
    Regs r;
    r.ah() = 0x06;
    r.al() = lines;
    r.bh() = rt.attribute;
    r.ch() = static_cast<uint8_t>(rt.win_top - 1);
    r.cl() = static_cast<uint8_t>(rt.win_left - 1);
    r.dh() = static_cast<uint8_t>(rt.win_bottom - 1);
    r.dl() = static_cast<uint8_t>(rt.win_right - 1);
    pc::int86(0x10, r);
}

void beep() {
    Regs r;
    r.ax = 0x0E07;
    r.bh() = active_page();
    pc::int86(0x10, r);
}

// Writes one character at (col, row), 0-based on the screen, and advances; the cursor itself is
// set by the caller once the whole string is out.
void put_one(Runtime& rt, uint8_t c, int& col, int& row) {
    switch (c) {
    case '\a': beep(); return;
    case '\b':
        if (col > rt.win_left - 1) --col;
        return;
    case '\r': col = rt.win_left - 1; return;
    case '\n': ++row; break;
    default: {
        pc::Memory& mem = pc::machine().mem;
        const uint32_t at = cell_linear(col, row);
        mem.write8(at, c);
        mem.write8(at + 1, rt.attribute);
        if (++col > rt.win_right - 1) {
            col = rt.win_left - 1;
            ++row;
        }
        break;
    }
    }
    if (row > rt.win_bottom - 1) {
        scroll_up(rt, 1);
        row = rt.win_bottom - 1;
    }
}

int write_string(const char* s, std::size_t n) {
    Runtime& rt = ready();
    int col = 0, row = 0;
    get_cursor(col, row);
    // A cursor outside the window (a program moved it through the BIOS) starts at its corner.
    if (col < rt.win_left - 1 || col > rt.win_right - 1 || row < rt.win_top - 1 ||
        row > rt.win_bottom - 1) {
        col = rt.win_left - 1;
        row = rt.win_top - 1;
    }
    for (std::size_t i = 0; i < n; ++i)
        put_one(rt, static_cast<uint8_t>(s[i]), col, row);
    set_cursor(col, row);
    return static_cast<int>(n);
}

} // namespace

void gotoxy(int x, int y) {
    const Runtime& rt = ready();
    const int col = rt.win_left - 1 + x - 1;
    const int row = rt.win_top - 1 + y - 1;
    if (x < 1 || y < 1 || col > rt.win_right - 1 || row > rt.win_bottom - 1) return;
    set_cursor(col, row);
}

int wherex() {
    const Runtime& rt = ready();
    int col = 0, row = 0;
    get_cursor(col, row);
    return col - (rt.win_left - 1) + 1;
}

int wherey() {
    const Runtime& rt = ready();
    int col = 0, row = 0;
    get_cursor(col, row);
    return row - (rt.win_top - 1) + 1;
}

void textattr(int attribute) {
    ready().attribute = static_cast<uint8_t>(attribute);
}
void textcolor(int colour) {
    Runtime& rt = ready();
    rt.attribute = static_cast<uint8_t>((rt.attribute & 0x70) | (colour & 0x8F));
}
void textbackground(int colour) {
    Runtime& rt = ready();
    rt.attribute = static_cast<uint8_t>((rt.attribute & 0x8F) | ((colour & 0x07) << 4));
}
void highvideo() {
    ready().attribute |= 0x08;
}
void lowvideo() {
    Runtime& rt = ready();
    rt.attribute = static_cast<uint8_t>(rt.attribute & ~0x08);
}
void normvideo() {
    Runtime& rt = ready();
    rt.attribute = rt.normal_attribute;
}

void window(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > columns || bottom > rows || left > right || top > bottom)
        return;
    Runtime& rt = ready();
    rt.win_left = left;
    rt.win_top = top;
    rt.win_right = right;
    rt.win_bottom = bottom;
    set_cursor(left - 1, top - 1);
}

void clrscr() {
    const Runtime& rt = ready();
    scroll_up(rt, 0);
    set_cursor(rt.win_left - 1, rt.win_top - 1);
}

void clreol() {
    const Runtime& rt = ready();
    int col = 0, row = 0;
    get_cursor(col, row);
    pc::Memory& mem = pc::machine().mem;
    for (int c = col; c <= rt.win_right - 1; ++c) {
        const uint32_t at = cell_linear(c, row);
        mem.write8(at, ' ');
        mem.write8(at + 1, rt.attribute);
    }
}

int putch(int c) {
    const char ch = static_cast<char>(c);
    (void)write_string(&ch, 1);
    return c & 0xFF;
}

int cputs(const char* s) {
    if (s == nullptr) return -1;
    std::size_t n = 0;
    while (s[n] != '\0')
        ++n;
    (void)write_string(s, n);
    return n == 0 ? 0 : static_cast<unsigned char>(s[n - 1]);
}

int vcprintf(const char* format, std::va_list args) {
    if (format == nullptr) return -1;
    const std::string s = detail::vformat(format, args);
    return write_string(s.data(), s.size());
}

int cprintf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int n = vcprintf(format, args);
    va_end(args);
    return n;
}

void _setcursortype(int type) {
    const bool mono = video_mode() == 7;
    Regs r;
    r.ah() = 0x01;
    switch (type) {
    case _NOCURSOR: r.cx = 0x2000; break;
    case _SOLIDCURSOR: r.cx = mono ? 0x000D : 0x0007; break;
    default: r.cx = mono ? 0x0C0D : 0x0607; break;
    }
    pc::int86(0x10, r);
}

} // namespace crt
