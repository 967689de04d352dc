// Video output and timing: direct cell stores into text video memory, the cursor and scrolling
// through INT 10h, and the delay loop on time().
#include "video.h"

namespace {

constexpr int32_t initial_delay_count = 13;
constexpr const char* bad_mode_text = "\a\nVideo must be in 80 column text mode.\n";

// INT 10h functions.
constexpr uint8_t vid_set_cursor_shape = 0x01;
constexpr uint8_t vid_set_cursor_pos = 0x02;
constexpr uint8_t vid_scroll_up = 0x06;
constexpr uint8_t vid_scroll_down = 0x07;
constexpr uint8_t vid_get_mode = 0x0F;

constexpr crt::FarPtr mono_screen{0xB000, 0x0000};
constexpr crt::FarPtr colour_screen{0xB800, 0x0000};
constexpr std::size_t screen_end = TV_SCREEN_BYTES;

// Stores the characters of a string as cells from (row, col) on; next() gives the characters
// in turn, 0 ending the string. Stops at the last cell of the screen.
template <class Next> int16_t put_chars(int16_t row, int16_t col, int16_t attr, Next next) {
    row = tv_coord(row);
    col = tv_coord(col);
    if (!tv_row_ok(row) || !tv_col_ok(col)) return 0;
    uint8_t* cells = tv_screen_cells();
    if (cells == nullptr) return 0;
    const uint8_t a = tv_low_byte(attr);
    for (std::size_t at = tv_cell_offset(row, col); at < screen_end; at += 2) {
        const uint8_t ch = next();
        if (ch == 0) break;
        cells[at] = ch;
        cells[at + 1] = a;
    }
    return 1;
}

// Validates a scroll window and calls INT 10h function fn for it.
int16_t scroll(uint8_t fn, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t lines,
               int16_t attr) {
    top = tv_coord(top);
    left = tv_coord(left);
    bottom = tv_coord(bottom);
    right = tv_coord(right);
    lines = tv_coord(lines);
    if (!tv_row_ok(top) || !tv_row_ok(bottom) || !tv_col_ok(left) || !tv_col_ok(right)) return 0;
    if (left >= right || lines > 23) return 0;
    crt::Regs r;
    r.ah() = fn;
    r.al() = tv_low_byte(lines);
    r.bh() = tv_low_byte(attr);
    r.ch() = tv_low_byte(top);
    r.cl() = tv_low_byte(left);
    r.dh() = tv_low_byte(bottom);
    r.dl() = tv_low_byte(right);
    crt::int86(0x10, r);
    return 1;
}

} // namespace

crt::FarPtr tv_video{};
int32_t tv_delay_count = initial_delay_count;

void tv_reset_video() {
    tv_video = crt::FarPtr{};
    tv_delay_count = initial_delay_count;
}

int16_t tv_video_mode() {
    crt::Regs r;
    r.ah() = vid_get_mode;
    crt::int86(0x10, r);
    return r.al();
}

void tv_init_video() {
    const int16_t mode = tv_video_mode();
    if (mode != 2 && mode != 3 && mode != 7) {
        crt::fputs(bad_mode_text, crt::stdout_stream());
        crt::exit(1);
    }
    tv_video = mode == 7 ? mono_screen : colour_screen;
}

uint8_t* tv_screen_cells() {
    if (crt::is_null(tv_video)) tv_init_video();
    return crt::far_bytes(tv_video, TV_SCREEN_BYTES);
}

int16_t tv_put_char(int16_t row, int16_t col, int16_t ch, int16_t attr) {
    row = tv_coord(row);
    col = tv_coord(col);
    if (!tv_row_ok(row) || !tv_col_ok(col)) return 0;
    uint8_t* cells = tv_screen_cells();
    if (cells == nullptr) return 0;
    const std::size_t at = tv_cell_offset(row, col);
    cells[at] = tv_low_byte(ch);
    cells[at + 1] = tv_low_byte(attr);
    return 1;
}

int16_t tv_put_string(int16_t row, int16_t col, const char* s, int16_t attr) {
    return put_chars(row, col, attr, [&s] { return static_cast<uint8_t>(*s++); });
}

int16_t tv_put_string_far(int16_t row, int16_t col, crt::FarPtr s, int16_t attr) {
    return put_chars(row, col, attr, [&s] {
        const auto ch = static_cast<uint8_t>(crt::peekb(s.segment, s.offset));
        ++s.offset;
        return ch;
    });
}

void tv_goto(int16_t row, int16_t col) {
    crt::Regs r;
    r.ah() = vid_set_cursor_pos;
    r.bh() = 0;
    r.dh() = tv_low_byte(row);
    r.dl() = tv_low_byte(col);
    crt::int86(0x10, r);
}

int16_t tv_cursor(int16_t shape) {
    if (shape < 0 || shape > 2) return 0;
    if (crt::is_null(tv_video)) tv_init_video();
    // The hidden shape sets bit 5 of the start line, which makes the BIOS hide the cursor.
    constexpr uint8_t start_line[3] = {0x20, 6, 0};
    const bool mono = tv_video == mono_screen;
    uint8_t start = start_line[shape];
    if (mono && shape == 1) start = 12;
    crt::Regs r;
    r.ah() = vid_set_cursor_shape;
    r.ch() = start;
    r.cl() = mono ? 13 : 7;
    crt::int86(0x10, r);
    return 1;
}

int16_t tv_scroll_up(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t lines,
                     int16_t attr) {
    return scroll(vid_scroll_up, top, left, bottom, right, lines, attr);
}

int16_t tv_scroll_down(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t lines,
                       int16_t attr) {
    return scroll(vid_scroll_down, top, left, bottom, right, lines, attr);
}

void tv_calibrate_delay() {
    const int32_t t0 = crt::time();
    int32_t t = crt::time();
    while (t == t0)
        t = crt::time();
    // Every call that sees the second t0 + 1 counts, the one that found it included: the count
    // is the number of calls one second holds.
    int32_t count = 0;
    while (t < t0 + 2) {
        ++count;
        t = crt::time();
    }
    tv_delay_count = count / 100;
}

void tv_delay(int16_t hundredths) {
    const int32_t calls = int32_t{hundredths} * tv_delay_count;
    for (int32_t i = 0; i < calls; ++i)
        crt::time();
}

void tv_color_cells(int16_t row, int16_t col, int16_t n, int16_t attr) {
    if (!tv_row_ok(row)) return;
    uint8_t* cells = tv_screen_cells();
    if (cells == nullptr) return;
    for (int16_t k = 0; k < n; ++k) {
        const auto c = static_cast<int16_t>(col + k);
        if (tv_col_ok(c)) cells[tv_cell_offset(row, c) + 1] = tv_low_byte(attr);
    }
}
