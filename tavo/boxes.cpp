// Boxes, lines and screen areas: direct loops over the cells of the screen, and the two
// save/restore services with their buffers on the far heap.
#include "boxes.h"

#include <cstring>

#include "video.h"

namespace {

constexpr const char* out_of_memory_text = "\a\nOut of memory.";
constexpr uint8_t blank = 0x20;
constexpr int16_t explode_delay = 3; // hundredths of a second between frames
constexpr int16_t explode_col_step = 3;

struct BoxChars {
    uint8_t vertical, horizontal, top_left, top_right, bottom_left, bottom_right;
};
// Code page 437 frames, by kind 1-4.
constexpr std::array<BoxChars, 4> box_chars{{
    {0xB3, 0xC4, 0xDA, 0xBF, 0xC0, 0xD9}, // single
    {0xBA, 0xCD, 0xC9, 0xBB, 0xC8, 0xBC}, // double
    {0xB3, 0xCD, 0xD5, 0xB8, 0xD4, 0xBE}, // single sides, double top and bottom
    {0xBA, 0xC4, 0xD6, 0xB7, 0xD3, 0xBD}, // double sides, single top and bottom
}};

struct LineChars {
    uint8_t line, first_end, last_end; // ends 0: none
};
constexpr std::array<LineChars, 4> hline_chars{
    {{0xC4, 0, 0}, {0xCD, 0, 0}, {0xC4, 0xC3, 0xB4}, {0xCD, 0xCC, 0xB9}}};
constexpr std::array<LineChars, 4> vline_chars{
    {{0xB3, 0, 0}, {0xBA, 0, 0}, {0xB3, 0xC2, 0xC1}, {0xBA, 0xCB, 0xCA}}};

// The size of each slot's buffer in cells, so a restore never reads past it.
std::array<uint16_t, TV_AREA_SLOTS> area_cells{};

struct Rect {
    int16_t top, left, bottom, right;
    int16_t rows() const { return static_cast<int16_t>(bottom - top + 1); }
    int16_t cols() const { return static_cast<int16_t>(right - left + 1); }
};

Rect make_rect(int16_t top, int16_t left, int16_t bottom, int16_t right) {
    return {tv_coord(top), tv_coord(left), tv_coord(bottom), tv_coord(right)};
}

// Every row in 0-24, every column in 0-79 and left < right; with rows_ordered also top <= bottom.
bool rect_ok(const Rect& r, bool rows_ordered) {
    if (!tv_row_ok(r.top) || !tv_row_ok(r.bottom)) return false;
    if (!tv_col_ok(r.left) || !tv_col_ok(r.right)) return false;
    if (r.left >= r.right) return false;
    return !rows_ordered || r.top <= r.bottom;
}

bool kind_ok(int16_t kind) {
    return kind >= 1 && kind <= 4;
}

[[noreturn]] void out_of_memory() {
    crt::fputs(out_of_memory_text, crt::stdout_stream());
    crt::exit(1);
}

void set_cell(uint8_t* cells, int16_t row, int16_t col, uint8_t ch, uint8_t attr) {
    const std::size_t at = tv_cell_offset(row, col);
    cells[at] = ch;
    cells[at + 1] = attr;
}

void draw_frame(uint8_t* cells, const BoxChars& c, const Rect& r, uint8_t attr) {
    for (int16_t row = static_cast<int16_t>(r.top + 1); row < r.bottom; ++row) {
        set_cell(cells, row, r.left, c.vertical, attr);
        set_cell(cells, row, r.right, c.vertical, attr);
    }
    for (int16_t col = static_cast<int16_t>(r.left + 1); col < r.right; ++col) {
        set_cell(cells, r.top, col, c.horizontal, attr);
        set_cell(cells, r.bottom, col, c.horizontal, attr);
    }
    set_cell(cells, r.top, r.left, c.top_left, attr);
    set_cell(cells, r.top, r.right, c.top_right, attr);
    set_cell(cells, r.bottom, r.left, c.bottom_left, attr);
    set_cell(cells, r.bottom, r.right, c.bottom_right, attr);
}

// One edge of a growing box: step from now towards the wanted edge, never past it.
int16_t grow_towards(int16_t now, int16_t wanted, int16_t step) {
    if (now > wanted) return static_cast<int16_t>(now - step < wanted ? wanted : now - step);
    if (now < wanted) return static_cast<int16_t>(now + step > wanted ? wanted : now + step);
    return now;
}

bool same_rect(const Rect& a, const Rect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

bool screen_args_ok(int16_t k) {
    return tv_screens_ready != 0 && tv_screen_count > 0 && k >= 0 && k <= tv_screen_count;
}

} // namespace

int16_t tv_screen_count = 0;
std::array<crt::FarPtr, TV_MAX_SCREENS> tv_screen_buffers{};
int16_t tv_screen_top = -1;
uint8_t tv_screens_ready = 0;
std::array<crt::FarPtr, TV_AREA_SLOTS> tv_area_slots{};

void tv_reset_boxes() {
    tv_screen_count = 0;
    tv_screen_buffers.fill(crt::FarPtr{});
    tv_screen_top = -1;
    tv_screens_ready = 0;
    tv_area_slots.fill(crt::FarPtr{});
    area_cells.fill(0);
}

int16_t tv_box(int16_t kind, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attr,
               int16_t explode) {
    const Rect want = make_rect(top, left, bottom, right);
    if (!kind_ok(kind) || (explode != 0 && explode != 1)) return 0;
    if (!rect_ok(want, true) || want.top >= want.bottom) return 0;
    const BoxChars& c = box_chars[static_cast<std::size_t>(kind - 1)];
    const uint8_t a = tv_low_byte(attr);
    uint8_t* cells = tv_screen_cells();
    if (cells == nullptr) return 0;

    if (explode == 0) {
        draw_frame(cells, c, want, a);
        return 1;
    }
    const auto h = static_cast<int16_t>((want.bottom - want.top) / 2);
    const auto w = static_cast<int16_t>((want.right - want.left) / 2);
    Rect now{static_cast<int16_t>(want.top + h), static_cast<int16_t>(want.left + w),
             static_cast<int16_t>(want.bottom - h), static_cast<int16_t>(want.right - w)};
    for (;;) {
        tv_clear_area(now.top, now.left, now.bottom, now.right, attr); // refused while 1 wide
        draw_frame(cells, c, now, a);
        tv_delay(explode_delay);
        if (same_rect(now, want)) return 1;
        now.top = grow_towards(now.top, want.top, 1);
        now.bottom = grow_towards(now.bottom, want.bottom, 1);
        now.left = grow_towards(now.left, want.left, explode_col_step);
        now.right = grow_towards(now.right, want.right, explode_col_step);
    }
}

int16_t tv_hline(int16_t kind, int16_t row, int16_t first_col, int16_t last_col, int16_t attr) {
    row = tv_coord(row);
    first_col = tv_coord(first_col);
    last_col = tv_coord(last_col);
    if (!kind_ok(kind) || !tv_row_ok(row) || !tv_col_ok(first_col) || !tv_col_ok(last_col))
        return 0;
    if (first_col >= last_col) return 0;
    uint8_t* cells = tv_screen_cells();
    if (cells == nullptr) return 0;
    const LineChars& c = hline_chars[static_cast<std::size_t>(kind - 1)];
    const uint8_t a = tv_low_byte(attr);
    for (int16_t col = first_col; col <= last_col; ++col)
        set_cell(cells, row, col, c.line, a);
    if (c.first_end != 0) {
        set_cell(cells, row, first_col, c.first_end, a);
        set_cell(cells, row, last_col, c.last_end, a);
    }
    return 1;
}

int16_t tv_vline(int16_t kind, int16_t first_row, int16_t col, int16_t last_row, int16_t attr) {
    first_row = tv_coord(first_row);
    col = tv_coord(col);
    last_row = tv_coord(last_row);
    if (!kind_ok(kind) || !tv_row_ok(first_row) || !tv_row_ok(last_row) || !tv_col_ok(col))
        return 0;
    if (first_row >= last_row) return 0;
    uint8_t* cells = tv_screen_cells();
    if (cells == nullptr) return 0;
    const LineChars& c = vline_chars[static_cast<std::size_t>(kind - 1)];
    const uint8_t a = tv_low_byte(attr);
    for (int16_t row = first_row; row <= last_row; ++row)
        set_cell(cells, row, col, c.line, a);
    if (c.first_end != 0) {
        set_cell(cells, first_row, col, c.first_end, a);
        set_cell(cells, last_row, col, c.last_end, a);
    }
    return 1;
}

int16_t tv_fill_area(int16_t ch, int16_t top, int16_t left, int16_t bottom, int16_t right,
                     int16_t attr) {
    const Rect r = make_rect(top, left, bottom, right);
    if (!rect_ok(r, true)) return 0;
    uint8_t* cells = tv_screen_cells();
    if (cells == nullptr) return 0;
    const uint8_t c = tv_low_byte(ch);
    const uint8_t a = tv_low_byte(attr);
    for (int16_t row = r.top; row <= r.bottom; ++row) {
        for (int16_t col = r.left; col <= r.right; ++col)
            set_cell(cells, row, col, c, a);
    }
    return 1;
}

int16_t tv_clear_area(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attr) {
    return tv_fill_area(blank, top, left, bottom, right, attr);
}

int16_t tv_clear_screen(int16_t attr) {
    return tv_fill_area(blank, 0, 0, TV_ROWS - 1, TV_COLS - 1, attr);
}

int16_t tv_color_area(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attr) {
    const Rect r = make_rect(top, left, bottom, right);
    if (!rect_ok(r, false)) return 0;
    uint8_t* cells = tv_screen_cells();
    if (cells == nullptr) return 0;
    const uint8_t a = tv_low_byte(attr);
    for (int16_t row = r.top; row <= r.bottom; ++row) {
        for (int16_t col = r.left; col <= r.right; ++col)
            cells[tv_cell_offset(row, col) + 1] = a;
    }
    return 1;
}

int16_t tv_init_screens(int16_t n) {
    if (tv_screens_ready != 0) return 0;
    if (n < 0 || n > TV_MAX_SCREENS) return 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        const crt::FarPtr p = crt::farmalloc(TV_SCREEN_BYTES);
        if (crt::is_null(p)) out_of_memory();
        tv_screen_buffers[i] = p;
    }
    tv_screen_count = n;
    tv_screen_top = -1;
    tv_screens_ready = 1;
    return 1;
}

int16_t tv_save_screen(int16_t k) {
    if (!screen_args_ok(k)) return 0;
    int16_t index = static_cast<int16_t>(k - 1);
    if (k == TV_SCREEN_STACK) {
        if (tv_screen_top + 1 >= tv_screen_count) return 0;
        index = static_cast<int16_t>(tv_screen_top + 1);
    }
    uint8_t* buffer =
        crt::far_bytes(tv_screen_buffers[static_cast<std::size_t>(index)], TV_SCREEN_BYTES);
    const uint8_t* cells = tv_screen_cells();
    if (buffer == nullptr || cells == nullptr) return 0;
    std::memcpy(buffer, cells, TV_SCREEN_BYTES);
    if (k == TV_SCREEN_STACK) tv_screen_top = index;
    return 1;
}

int16_t tv_restore_screen(int16_t k) {
    if (!screen_args_ok(k)) return 0;
    int16_t index = static_cast<int16_t>(k - 1);
    if (k == TV_SCREEN_STACK) {
        if (tv_screen_top < 0) return 0;
        index = tv_screen_top;
    }
    const uint8_t* buffer =
        crt::far_bytes(tv_screen_buffers[static_cast<std::size_t>(index)], TV_SCREEN_BYTES);
    uint8_t* cells = tv_screen_cells();
    if (buffer == nullptr || cells == nullptr) return 0;
    std::memcpy(cells, buffer, TV_SCREEN_BYTES);
    if (k == TV_SCREEN_STACK) --tv_screen_top;
    return 1;
}

int16_t tv_save_area(int16_t slot, int16_t top, int16_t left, int16_t bottom, int16_t right) {
    const Rect r = make_rect(top, left, bottom, right);
    if (!rect_ok(r, true) || slot < 0 || slot >= TV_AREA_SLOTS) return 0;
    const auto row_bytes = static_cast<std::size_t>(r.cols()) * 2;
    const auto cell_count = static_cast<uint16_t>(r.rows() * r.cols());
    const crt::FarPtr p = crt::farmalloc(uint32_t{cell_count} * 2);
    if (crt::is_null(p)) out_of_memory();
    const auto s = static_cast<std::size_t>(slot);
    tv_area_slots[s] = p;
    area_cells[s] = cell_count;
    uint8_t* buffer = crt::far_bytes(p, std::size_t{cell_count} * 2);
    const uint8_t* cells = tv_screen_cells();
    if (buffer == nullptr || cells == nullptr) return 0;
    for (int16_t row = r.top; row <= r.bottom; ++row) {
        std::memcpy(buffer, cells + tv_cell_offset(row, r.left), row_bytes);
        buffer += row_bytes;
    }
    return 1;
}

int16_t tv_restore_area(int16_t slot, int16_t mode, int16_t top, int16_t left, int16_t bottom,
                        int16_t right) {
    const Rect r = make_rect(top, left, bottom, right);
    if (!rect_ok(r, true) || slot < 0 || slot >= TV_AREA_SLOTS) return 0;
    const auto s = static_cast<std::size_t>(slot);
    const crt::FarPtr p = tv_area_slots[s];
    if (crt::is_null(p)) return 0;
    if (mode != 2) {
        const auto cell_count = static_cast<uint16_t>(r.rows() * r.cols());
        if (cell_count > area_cells[s]) return 0;
        const uint8_t* buffer = crt::far_bytes(p, std::size_t{cell_count} * 2);
        uint8_t* cells = tv_screen_cells();
        if (buffer == nullptr || cells == nullptr) return 0;
        const auto row_bytes = static_cast<std::size_t>(r.cols()) * 2;
        for (int16_t row = r.top; row <= r.bottom; ++row) {
            std::memcpy(cells + tv_cell_offset(row, r.left), buffer, row_bytes);
            buffer += row_bytes;
        }
        if (mode != 3) return 1;
    }
    crt::farfree(p);
    tv_area_slots[s] = crt::FarPtr{};
    area_cells[s] = 0;
    return 1;
}
