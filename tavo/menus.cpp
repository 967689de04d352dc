// Bar menu and box menu: layout, drawing and the key loops.
#include "menus.h"

#include <array>
#include <cstring>

#include "boxes.h"
#include "help.h"
#include "video.h"

namespace {

constexpr int16_t initial_menu_attr = 0x70;
constexpr int16_t initial_bar_attr = 0x0C;
constexpr int16_t initial_hot_attr = 0x7F;
constexpr int16_t initial_hot_bar_attr = 0x0F;
constexpr int16_t initial_shadow_attr = 0x07;

constexpr int16_t box_single = 1;
constexpr int16_t box_double = 2;
constexpr int16_t line_single_ends = 3;
constexpr int16_t line_double_ends = 4;
constexpr int16_t choice_gap = 5; // from the end of one box menu choice to the next one's text

// A null text counts as empty, so a record with a missing string draws nothing there.
int16_t length(const char* s) {
    return s == nullptr ? 0 : static_cast<int16_t>(std::strlen(s));
}

void put_text(int16_t row, int16_t col, const char* s, int16_t attr) {
    if (s != nullptr) tv_put_string(row, col, s, attr);
}

uint8_t upper(uint8_t ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 'a' + 'A') : ch;
}

bool is_separator(const tv_menu_item& item) {
    return item.text == nullptr;
}

// The index of the item's hot letter in its text, or -1 when it has none (a separator, or an
// index outside the text).
int16_t hot_index(const tv_menu_item& item) {
    if (is_separator(item)) return -1;
    const int16_t hot = tv_coord(item.hot);
    return hot >= 0 && hot < length(item.text) ? hot : -1;
}

void put_hot_letter(const tv_menu_item& item, int16_t row, int16_t col, int16_t attr) {
    const int16_t hot = hot_index(item);
    if (hot < 0) return;
    tv_put_char(row, static_cast<int16_t>(col + hot),
                static_cast<uint8_t>(item.text[static_cast<std::size_t>(hot)]), attr);
}

// The first item, from item 0 on, whose hot letter is the key's character (either case);
// -1 when none is.
int16_t find_hot_letter(const tv_menu_item* items, int16_t count, uint16_t key) {
    const uint8_t ch = upper(tv_key_char(key));
    for (int16_t i = 0; i < count; ++i) {
        const tv_menu_item& item = items[i];
        const int16_t hot = hot_index(item);
        if (hot >= 0 && upper(static_cast<uint8_t>(item.text[static_cast<std::size_t>(hot)])) == ch)
            return i;
    }
    return -1;
}

// The drop shadow: the row below the box and the two columns right of it, attributes only.
void draw_shadow(int16_t top, int16_t left, int16_t bottom, int16_t right) {
    if (tv_shadow_attr == 0) return;
    const auto below = static_cast<int16_t>(bottom + 1);
    tv_color_area(below, static_cast<int16_t>(left + 1), below, static_cast<int16_t>(right + 1),
                  tv_shadow_attr);
    tv_color_area(static_cast<int16_t>(top + 1), static_cast<int16_t>(right + 1), below,
                  static_cast<int16_t>(right + 2), tv_shadow_attr);
}

// F1 shows the help screen of the current choice, else that of the menu; true when one was
// shown.
bool show_help(int16_t item_help, int16_t menu_help) {
    if (item_help != 0) {
        tv_help(item_help);
        return true;
    }
    if (menu_help != 0) {
        tv_help(menu_help);
        return true;
    }
    return false;
}

// An extended key in either menu: F1 shows help, the arrows move (Up and Down end the menu when
// their exit flag is set), an exit key ends it. Returns true when the menu ends with *result.
template <class Menu>
bool extended_key(uint16_t key, const tv_exit_keys& keys, Menu& m, int16_t item_help,
                  int16_t menu_help, int16_t* result) {
    const uint8_t scan = tv_key_scan(key);
    if (scan == TV_SCAN_F1) {
        *result = 1;
        return !show_help(item_help, menu_help) && keys.f1 != 0;
    }
    if (scan == TV_SCAN_UP || scan == TV_SCAN_LEFT) {
        *result = -1;
        if (scan == TV_SCAN_UP && keys.up != 0) return true;
        m.step(false);
        return false;
    }
    if (scan == TV_SCAN_DOWN || scan == TV_SCAN_RIGHT) {
        *result = -2;
        if (scan == TV_SCAN_DOWN && keys.down != 0) return true;
        m.step(true);
        return false;
    }
    *result = tv_exit_key_result(keys, key);
    return *result != 0;
}

// --- Bar menu ---------------------------------------------------------------------------------

struct BarMenu {
    tv_bar_menu_def* def;
    const tv_menu_item* items;
    int16_t row, col, count;
    int16_t width; // text width; the bar covers col - 1 ... col + width

    int16_t current() const { return def->current; }
    int16_t item_row(int16_t i) const { return static_cast<int16_t>(row + i); }

    // The line of the current item, with the bar or without it.
    void paint_line(bool bar) const {
        const int16_t i = current();
        tv_color_area(item_row(i), static_cast<int16_t>(col - 1), item_row(i),
                      static_cast<int16_t>(col + width), bar ? tv_bar_attr : tv_menu_attr);
        if (tv_hot_keys != 0)
            put_hot_letter(items[i], item_row(i), col, bar ? tv_hot_bar_attr : tv_hot_attr);
    }

    // Moves the bar one item down (forward) or up, past separators, wrapping at either end; the
    // item reached by a wrap may itself be a separator.
    void step(bool forward) const {
        paint_line(false);
        int16_t i = current();
        if (forward) {
            do
                ++i;
            while (i < count && is_separator(items[i]));
            if (i >= count) i = 0;
        } else {
            do
                --i;
            while (i >= 0 && is_separator(items[i]));
            if (i < 0) i = static_cast<int16_t>(count - 1);
        }
        def->current = static_cast<int8_t>(i);
    }

    void move_to(int16_t i) const {
        paint_line(false);
        def->current = static_cast<int8_t>(i);
        paint_line(true);
    }
};

void draw_bar_menu(const BarMenu& m) {
    const tv_bar_menu_def& d = *m.def;
    const int16_t lines = tv_menu_height != 0 ? tv_menu_height : m.count;
    const auto top = static_cast<int16_t>(m.row - 2);
    const auto left = static_cast<int16_t>(m.col - 3);
    const auto bottom = static_cast<int16_t>(m.row + lines + 1);
    const auto right = static_cast<int16_t>(m.col + m.width + 2);
    if (d.explode == 0) tv_clear_area(top, left, bottom, right, tv_menu_attr);
    tv_box(d.box, top, left, bottom, right, tv_menu_attr, d.explode);
    put_text(top, static_cast<int16_t>(m.col + (m.width - length(d.title)) / 2), d.title,
             tv_menu_attr);
    draw_shadow(top, left, bottom, right);
    // Separators are lines with ends that join the box sides: single sides for the odd kinds,
    // double for the even ones.
    const int16_t separator = d.box % 2 != 0 ? line_single_ends : line_double_ends;
    for (int16_t i = 0; i < m.count; ++i) {
        const tv_menu_item& item = m.items[i];
        if (is_separator(item)) {
            tv_hline(separator, m.item_row(i), left, right, tv_menu_attr);
            continue;
        }
        tv_put_string(m.item_row(i), m.col, item.text, tv_menu_attr);
        if (tv_hot_keys != 0) put_hot_letter(item, m.item_row(i), m.col, tv_hot_attr);
    }
}

// --- Box menu ---------------------------------------------------------------------------------

struct BoxMenu {
    tv_box_menu_def* def;
    const tv_menu_item* items;
    int16_t row, col, count;

    // Column of choice i's text.
    int16_t text_col(int16_t i) const {
        int16_t t = col;
        for (int16_t k = 0; k < i; ++k)
            t = static_cast<int16_t>(t + length(items[k].text) + choice_gap);
        return t;
    }

    void draw_choice_box(int16_t i, int16_t kind) const {
        const int16_t t = text_col(i);
        tv_box(kind, static_cast<int16_t>(row - 1), static_cast<int16_t>(t - 2),
               static_cast<int16_t>(row + 1), static_cast<int16_t>(t + length(items[i].text) + 1),
               tv_menu_attr, 0);
    }

    void step(bool forward) const {
        draw_choice_box(def->current, box_single);
        int16_t i = def->current;
        i = forward ? static_cast<int16_t>(i + 1) : static_cast<int16_t>(i - 1);
        if (i >= count) i = 0;
        if (i < 0) i = static_cast<int16_t>(count - 1);
        def->current = static_cast<int8_t>(i);
    }
};

void draw_box_menu(const BoxMenu& m) {
    const tv_box_menu_def& d = *m.def;
    const std::array<const char*, 3> titles{d.title1, d.title2, d.title3};
    const auto last = static_cast<int16_t>(m.count - 1);
    auto left = static_cast<int16_t>(m.col - 4);
    auto right = static_cast<int16_t>(m.text_col(last) + length(m.items[last].text) + 3);
    const auto bottom = static_cast<int16_t>(m.row + 2);
    auto top = static_cast<int16_t>(m.row - 3);
    for (const char* t : titles) {
        if (length(t) != 0) --top;
    }
    // A message line longer than the inside of the box widens it on both sides.
    auto width = static_cast<int16_t>(right - left + 1);
    for (const char* t : titles) {
        const int16_t len = length(t);
        if (len > width - 2) {
            const auto e = static_cast<int16_t>((len - width) / 2 + 3);
            left = static_cast<int16_t>(left - e);
            right = static_cast<int16_t>(right + e);
            width = static_cast<int16_t>(right - left + 1);
        }
    }
    if (d.explode == 0) tv_clear_area(top, left, bottom, right, tv_menu_attr);
    tv_box(box_single, top, left, bottom, right, tv_menu_attr, d.explode);
    for (std::size_t k = 0; k < titles.size(); ++k) {
        const char* t = titles[k];
        if (length(t) == 0) continue;
        tv_put_string(static_cast<int16_t>(top + 1 + static_cast<int16_t>(k)),
                      static_cast<int16_t>(left + (width - length(t)) / 2), t, tv_menu_attr);
    }
    draw_shadow(top, left, bottom, right);
    for (int16_t i = 0; i < m.count; ++i) {
        m.draw_choice_box(i, box_single);
        put_text(m.row, m.text_col(i), m.items[i].text, tv_menu_attr);
        if (tv_hot_keys != 0) put_hot_letter(m.items[i], m.row, m.text_col(i), tv_hot_attr);
    }
}

} // namespace

int16_t tv_menu_attr = initial_menu_attr;
int16_t tv_bar_attr = initial_bar_attr;
int16_t tv_hot_attr = initial_hot_attr;
int16_t tv_hot_bar_attr = initial_hot_bar_attr;
int16_t tv_shadow_attr = initial_shadow_attr;
int16_t tv_hot_keys = 1;
int16_t tv_menu_width = 0;
int16_t tv_menu_height = 0;

void tv_reset_menus() {
    tv_menu_attr = initial_menu_attr;
    tv_bar_attr = initial_bar_attr;
    tv_hot_attr = initial_hot_attr;
    tv_hot_bar_attr = initial_hot_bar_attr;
    tv_shadow_attr = initial_shadow_attr;
    tv_hot_keys = 1;
    tv_menu_width = 0;
    tv_menu_height = 0;
}

int16_t tv_bar_menu(tv_bar_menu_def* menu, const tv_menu_item* items, tv_exit_keys keys) {
    BarMenu m{menu, items, menu->row, menu->col, menu->count, tv_menu_width};
    if (m.count < 1) return 0;
    if (menu->current < 0 || menu->current >= m.count) menu->current = 0;
    if (m.width == 0) {
        for (int16_t i = 0; i < m.count; ++i) {
            if (!is_separator(items[i]) && length(items[i].text) > m.width)
                m.width = length(items[i].text);
        }
    }
    draw_bar_menu(m);

    for (;;) {
        m.paint_line(true);
        tv_goto(m.item_row(m.current()), m.col);
        const uint16_t key = tv_get_key();
        if (tv_check_special_key(key) != 0) return tv_special_result;
        if (tv_key_char(key) == 0) {
            int16_t result = 0;
            if (extended_key(key, keys, m, items[m.current()].help, menu->help, &result))
                return result;
            continue;
        }
        const uint8_t ch = tv_key_char(key);
        if (ch == TV_CHAR_ENTER) return 0;
        if (ch == TV_CHAR_ESC) return TV_ESC;
        if (ch == TV_CHAR_SPACE) m.step(true);
        if (tv_hot_keys == 0) continue;
        const int16_t chosen = find_hot_letter(items, m.count, key);
        if (chosen >= 0) {
            m.move_to(chosen);
            return 0;
        }
    }
}

int16_t tv_box_menu(tv_box_menu_def* menu, const tv_menu_item* items, tv_exit_keys keys) {
    const BoxMenu m{menu, items, menu->row, menu->col, menu->count};
    if (m.count < 1) return 0;
    if (menu->current < 0 || menu->current >= m.count) menu->current = 0;
    draw_box_menu(m);

    for (;;) {
        m.draw_choice_box(menu->current, box_double);
        tv_goto(m.row, m.text_col(menu->current));
        const uint16_t key = tv_get_key();
        if (tv_check_special_key(key) != 0) return tv_special_result;
        if (tv_key_char(key) == 0) {
            int16_t result = 0;
            if (extended_key(key, keys, m, items[menu->current].help, menu->help, &result))
                return result;
            continue;
        }
        const uint8_t ch = tv_key_char(key);
        if (ch == TV_CHAR_ENTER) return 0;
        if (ch == TV_CHAR_ESC) return TV_ESC;
        if (ch == TV_CHAR_TAB || ch == TV_CHAR_SPACE) m.step(true);
        // Box menus take hot letters whatever tv_hot_keys holds.
        const int16_t chosen = find_hot_letter(items, m.count, key);
        if (chosen >= 0) {
            m.draw_choice_box(menu->current, box_single);
            menu->current = static_cast<int8_t>(chosen);
            m.draw_choice_box(menu->current, box_double);
            return 0;
        }
    }
}
