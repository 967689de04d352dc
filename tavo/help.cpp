// Help facility: the index of the help file, the help window and its moves.
#include "help.h"

#include <cstdio>
#include <cstring>

#include "boxes.h"
#include "keyboard.h"
#include "platform/crt/crt.h"
#include "video.h"

namespace {

constexpr const char* initial_help_file = "tavo.hlp";
constexpr int16_t initial_row = 4;
constexpr int16_t initial_col = 19;
constexpr int16_t initial_width = 40;
constexpr int16_t initial_attr = 0x70;
constexpr int16_t initial_box = 2;

// fgets with this size takes at most 99 characters of a line at a time.
constexpr int line_size = 100;
constexpr int16_t help_screen_buffers = 3;
constexpr int16_t last_text_row = 23; // no text line and no bottom border below it
constexpr int16_t restore_keep = 1;
constexpr int16_t restore_discard = 2;

struct Rect {
    int16_t top, left, bottom, right;
};

// A decimal number as atoi reads it: leading white space, an optional sign, then digits up to the
// first other character. Saturates instead of overflowing; such a number is out of range anyway.
int32_t read_number(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    int32_t value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        if (value < 100000) value = value * 10 + (*s - '0');
    }
    return negative ? -value : value;
}

bool ends_screen(const char* line) {
    return line[0] == '>' || line[0] == '<';
}

// Reads the next text line of the screen that starts at the file's position into line; false at
// the screen's end. The first line of a defined screen is text whatever it begins with.
bool next_text_line(crt::FILE* f, char* line, bool first, bool defined) {
    if (crt::fgets(line, line_size, f) == nullptr) return false;
    return (first && defined) || !ends_screen(line);
}

} // namespace

char tv_help_file[TV_HELP_FILE_SIZE] = "tavo.hlp";
int16_t tv_help_row = initial_row;
int16_t tv_help_col = initial_col;
int16_t tv_help_width = initial_width;
int16_t tv_help_attr = initial_attr;
int16_t tv_help_screen_attr = 0;
int16_t tv_help_box = initial_box;
int16_t tv_help_explode = 1;
int16_t tv_help_movable = 1;
uint8_t tv_help_loaded = 0;
std::array<int32_t, TV_HELP_SCREENS> tv_help_index{};

void tv_reset_help() {
    std::memset(tv_help_file, 0, sizeof tv_help_file);
    std::memcpy(tv_help_file, initial_help_file, std::strlen(initial_help_file));
    tv_help_row = initial_row;
    tv_help_col = initial_col;
    tv_help_width = initial_width;
    tv_help_attr = initial_attr;
    tv_help_screen_attr = 0;
    tv_help_box = initial_box;
    tv_help_explode = 1;
    tv_help_movable = 1;
    tv_help_loaded = 0;
    tv_help_index.fill(0);
}

int16_t tv_load_help_index() {
    tv_help_loaded = 1; // a missing file is not looked for again
    crt::FILE* f = crt::fopen(tv_help_file, "rt");
    if (f == nullptr) return 0;
    tv_help_index.fill(0);
    char line[line_size];
    while (crt::fgets(line, line_size, f) != nullptr) {
        if (line[0] != '>') continue;
        const int32_t n = read_number(line + 1);
        const long at = crt::ftell(f); // the start of the line after the marker
        if (n >= 0 && n < TV_HELP_SCREENS) {
            tv_help_index[static_cast<std::size_t>(n)] = static_cast<int32_t>(at);
        }
        // The line after a marker is text, even when it begins with ">".
        if (crt::fgets(line, line_size, f) == nullptr) break;
    }
    return static_cast<int16_t>(crt::fclose(f));
}

void tv_help_redraw(int16_t top, int16_t left, int16_t bottom, int16_t right) {
    // Taking the screen off the stack and putting it back removes the window from the picture
    // and keeps the saved copy.
    tv_restore_screen(TV_SCREEN_STACK);
    tv_save_screen(TV_SCREEN_STACK);
    if (tv_help_screen_attr != 0) {
        tv_color_area(0, 0, TV_ROWS - 1, TV_COLS - 1, tv_help_screen_attr);
    }
    tv_restore_area(TV_HELP_SLOT, restore_keep, top, left, bottom, right);
}

int16_t tv_help(int16_t n) {
    if (n < 1 || n >= TV_HELP_SCREENS) return 0; // 0 means no help screen
    // The title's ends join a single or a double top border.
    char title[] = "\xB4 Help \xC3";
    if (tv_help_box % 2 == 0) {
        title[0] = '\xB5';
        title[7] = '\xC6';
    }
    if (tv_screens_ready == 0) tv_init_screens(help_screen_buffers);
    if (tv_help_loaded == 0) tv_load_help_index();

    if (tv_save_screen(TV_SCREEN_STACK) == 0) return 0;
    crt::FILE* f = crt::fopen(tv_help_file, "rt");
    if (f == nullptr) {
        tv_restore_screen(TV_SCREEN_STACK);
        return 0;
    }
    const auto fail = [f] {
        crt::fclose(f);
        tv_restore_screen(TV_SCREEN_STACK);
        return int16_t{0};
    };
    if (tv_help_screen_attr != 0) {
        tv_color_area(0, 0, TV_ROWS - 1, TV_COLS - 1, tv_help_screen_attr);
    }

    const int32_t offset = tv_help_index[static_cast<std::size_t>(n)];
    const bool defined = offset != 0;
    char line[line_size];
    int16_t count = 0;
    crt::fseek(f, offset, SEEK_SET);
    while (next_text_line(f, line, count == 0, defined))
        ++count;

    // Fit the window: move it up when its bottom border would pass row 23.
    auto bottom = static_cast<int16_t>(tv_help_row + count);
    if (bottom > last_text_row) {
        tv_help_row = static_cast<int16_t>(tv_help_row - (bottom - last_text_row));
        bottom = last_text_row;
        if (tv_help_row < 1) tv_help_row = 1;
    }
    Rect frame{static_cast<int16_t>(tv_help_row - 1), static_cast<int16_t>(tv_help_col - 2), bottom,
               static_cast<int16_t>(tv_help_col + tv_help_width + 1)};
    if (tv_help_explode == 0) {
        tv_clear_area(frame.top, frame.left, frame.bottom, frame.right, tv_help_attr);
    }
    tv_box(tv_help_box, frame.top, frame.left, frame.bottom, frame.right, tv_help_attr,
           tv_help_explode);
    tv_put_string(frame.top, static_cast<int16_t>(frame.left + (tv_help_width - 6) / 2), title,
                  tv_help_attr);

    crt::fseek(f, offset, SEEK_SET);
    for (int16_t i = 0; next_text_line(f, line, i == 0, defined); ++i) {
        const auto row = static_cast<int16_t>(tv_help_row + i);
        if (row > last_text_row) return fail();
        char* newline = std::strchr(line, '\n');
        if (newline != nullptr) *newline = '\0';
        tv_clear_area(row, tv_help_col, row, static_cast<int16_t>(tv_help_col + tv_help_width - 1),
                      tv_help_attr);
        tv_put_string(row, tv_help_col, line, tv_help_attr);
    }
    crt::fclose(f);
    tv_save_area(TV_HELP_SLOT, frame.top, frame.left, frame.bottom, frame.right);

    for (;;) {
        const uint16_t key = tv_get_key(); // the key that closes the window is consumed
        if (tv_help_movable == 0 || tv_key_char(key) != 0) break;
        const uint8_t scan = tv_key_scan(key);
        int16_t rows = 0;
        int16_t cols = 0;
        if (scan == TV_SCAN_UP) {
            if (frame.top > 0) rows = -1;
        } else if (scan == TV_SCAN_DOWN) {
            if (frame.bottom < TV_ROWS - 1) rows = 1;
        } else if (scan == TV_SCAN_LEFT) {
            if (frame.left > 0) cols = -1;
        } else if (scan == TV_SCAN_RIGHT) {
            if (frame.right < TV_COLS - 1) cols = 1;
        } else {
            break;
        }
        if (rows == 0 && cols == 0) continue; // at the edge of the screen
        frame.top = static_cast<int16_t>(frame.top + rows);
        frame.bottom = static_cast<int16_t>(frame.bottom + rows);
        frame.left = static_cast<int16_t>(frame.left + cols);
        frame.right = static_cast<int16_t>(frame.right + cols);
        tv_help_row = static_cast<int16_t>(tv_help_row + rows);
        tv_help_col = static_cast<int16_t>(tv_help_col + cols);
        tv_help_redraw(frame.top, frame.left, frame.bottom, frame.right);
    }
    tv_restore_area(TV_HELP_SLOT, restore_discard, frame.top, frame.left, frame.bottom,
                    frame.right);
    tv_restore_screen(TV_SCREEN_STACK);
    return 1;
}
