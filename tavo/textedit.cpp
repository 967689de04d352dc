// String and multi-line text entry: the editing engine and its two callers.
#include "textedit.h"

#include <cstring>

#include "boxes.h"
#include "fields.h"
#include "help.h"
#include "video.h"

namespace {

constexpr int16_t overwrite_mode = 1;
constexpr int16_t insert_mode = 2;
constexpr int16_t cursor_normal = 1;
constexpr int16_t cursor_block = 2;

// Text on its way to the next line: a full line, one blank, and room for a broken word's rest.
constexpr std::size_t carry_size = 2 * TV_TEXT_MAX_WIDTH + 8;

struct Carry {
    std::array<char, carry_size> text{};
    int16_t len = 0;
    void add(char c) {
        if (static_cast<std::size_t>(len) < text.size()) text[static_cast<std::size_t>(len++)] = c;
    }
};

class Editor {
  public:
    Editor(const tv_text_def& def, char* text)
        : row_(def.row), col_(def.col), width_(def.width), lines_(def.lines), text_(text) {}

    char* line(int16_t k) const { return text_ + static_cast<std::ptrdiff_t>(k) * width_; }
    bool has_next(int16_t k) const { return k + 1 < lines_; }

    void draw_line(int16_t k) const {
        const char* l = line(k);
        for (int16_t i = 0; i < width_; ++i)
            tv_put_char(static_cast<int16_t>(row_ + k), static_cast<int16_t>(col_ + i),
                        static_cast<uint8_t>(l[i]), tv_field_attr);
    }
    void draw_all() const {
        tv_clear_area(row_, col_, static_cast<int16_t>(row_ + lines_ - 1),
                      static_cast<int16_t>(col_ + width_ - 1), tv_field_attr);
        for (int16_t k = 0; k < lines_; ++k)
            draw_line(k);
    }

    // The character before the cursor goes, the rest of the line moves left.
    void delete_before() {
        if (c_ == 0) return;
        char* l = line(r_);
        std::memmove(l + c_ - 1, l + c_, static_cast<std::size_t>(width_ - c_));
        l[width_ - 1] = ' ';
        --c_;
    }

    // The character at column at goes, the rest of the line moves left.
    void remove_at(int16_t at) {
        char* l = line(r_);
        std::memmove(l + at, l + at + 1, static_cast<std::size_t>(width_ - at - 1));
        l[width_ - 1] = ' ';
    }

    // The last word of line k and ch, then a blank; the word is blanked on the line. A line
    // without a blank gives ch and a blank and stays as it was.
    Carry cut_last_word(int16_t k, char ch) {
        char* l = line(k);
        Carry out;
        int16_t blank = -1;
        for (int16_t i = static_cast<int16_t>(width_ - 1); i >= 0; --i) {
            if (l[i] == ' ') {
                blank = i;
                break;
            }
        }
        if (blank >= 0) {
            for (int16_t i = static_cast<int16_t>(blank + 1); i < width_; ++i) {
                out.add(l[i]);
                l[i] = ' ';
            }
        }
        out.add(ch);
        out.add(' ');
        return out;
    }

    // t goes in at the start of line k; what no longer fits moves on to the next line, never
    // splitting a word when it can be helped.
    void push(int16_t k, Carry t) {
        char* l = line(k);
        while (t.len > width_ && t.text[static_cast<std::size_t>(t.len - 1)] == ' ')
            --t.len;
        if (t.len == 0) return;
        Carry moved;
        if (t.len > width_) {
            // A word wider than the line: it fills the line, its rest leads the moved text.
            for (int16_t i = width_; i < t.len; ++i)
                moved.add(t.text[static_cast<std::size_t>(i)]);
            const int16_t last = last_nonblank(l, 0);
            if (last >= 0) {
                moved.add(' ');
                for (int16_t i = 0; i <= last; ++i)
                    moved.add(l[i]);
            }
            moved.add(' ');
            std::memcpy(l, t.text.data(), static_cast<std::size_t>(width_));
        } else {
            int16_t s = static_cast<int16_t>(width_ - t.len);
            if (s < width_) {
                const char before = s > 0 ? l[s - 1] : (k > 0 ? line(k - 1)[width_ - 1] : ' ');
                if (l[s] != ' ' && before != ' ')
                    while (s > 0 && l[s - 1] != ' ')
                        --s;
            }
            // The moved text runs from the cut, a blank there included.
            const int16_t last = last_nonblank(l, s);
            if (last >= 0) {
                for (int16_t i = s; i <= last; ++i)
                    moved.add(l[i]);
                moved.add(' ');
            }
            for (int16_t i = s; i < width_; ++i)
                l[i] = ' ';
            std::memmove(l + t.len, l, static_cast<std::size_t>(s));
            std::memcpy(l, t.text.data(), static_cast<std::size_t>(t.len));
        }
        if (moved.len > 0 && has_next(k)) push(static_cast<int16_t>(k + 1), moved);
        draw_line(k);
    }

    // Whole words from the lines below move up into line k, after its text from column from on.
    void pull(int16_t k, int16_t from) {
        for (; has_next(k); ++k, from = 0) {
            char* l = line(k);
            char* next = line(static_cast<int16_t>(k + 1));
            const int16_t last = last_nonblank(l, from);
            const auto room = static_cast<int16_t>(last >= 0 ? width_ - 1 - last : width_ - from);
            if (room <= 0) return;
            int16_t blank = static_cast<int16_t>(room - 1);
            if (next[blank] != ' ') {
                do {
                    --blank;
                } while (blank >= 0 && next[blank] != ' ');
                if (blank < 0) return;
            }
            if (last_nonblank(next, 0) < 0 || blank == 0 || !has_text(next, blank)) return;
            const auto at = static_cast<int16_t>(width_ - room + 1);
            std::memcpy(l + at, next, static_cast<std::size_t>(blank));
            std::memmove(next, next + blank + 1, static_cast<std::size_t>(width_ - blank - 1));
            for (int16_t i = static_cast<int16_t>(width_ - blank - 1); i < width_; ++i)
                next[i] = ' ';
            draw_line(k);
            draw_line(static_cast<int16_t>(k + 1));
            if (!has_next(static_cast<int16_t>(k + 1))) return;
        }
    }

    void type(char ch) {
        char* l = line(r_);
        Carry carry;
        if (mode_ == insert_mode) {
            const char pushed_off = c_ < width_ ? l[width_ - 1] : ch;
            const char under = c_ < width_ ? l[c_] : ' ';
            if (c_ < width_) {
                std::memmove(l + c_ + 1, l + c_, static_cast<std::size_t>(width_ - c_ - 1));
                l[c_] = ch;
            }
            int16_t blank_before = 0;
            for (int16_t i = static_cast<int16_t>(c_ - 1); i >= 1; --i) {
                if (l[i] == ' ') {
                    blank_before = i;
                    break;
                }
            }
            if (pushed_off != ' ' && has_next(r_)) {
                carry = cut_last_word(r_, pushed_off);
                push(static_cast<int16_t>(r_ + 1), carry);
            }
            draw_line(r_);
            // The cursor follows the carried word only when it was typing inside it.
            if (under == ' ') carry.len = 0;
            if (c_ + carry.len >= width_ && has_next(r_)) {
                ++r_;
                c_ = static_cast<int16_t>(c_ - blank_before - 1);
            }
        } else if (c_ >= width_ && has_next(r_)) {
            carry = cut_last_word(r_, ch);
            push(static_cast<int16_t>(r_ + 1), carry);
            c_ = static_cast<int16_t>(carry.len - 2);
            draw_line(r_);
            ++r_;
        } else if (c_ < width_) {
            l[c_] = ch;
            tv_put_char(static_cast<int16_t>(row_ + r_), static_cast<int16_t>(col_ + c_),
                        static_cast<uint8_t>(ch), tv_field_attr);
        }
        if (c_ >= width_) {
            ++r_;
            c_ = static_cast<int16_t>(carry.len - 1);
            if (r_ >= lines_) r_ = 0;
            draw_line(r_);
        }
        if (r_ >= lines_) r_ = 0;
        ++c_;
        if (c_ >= width_ && r_ == lines_ - 1) {
            r_ = 0;
            c_ = 0;
        }
    }

    void backspace() {
        const int16_t pressed_at = c_;
        delete_before();
        draw_line(r_);
        if (mode_ != insert_mode) return;
        bool moved_up = false;
        if (has_next(r_)) {
            if (c_ != 0) {
                pull(r_, c_);
            } else if (r_ != 0) {
                to_end_of_previous_line();
                moved_up = true;
            }
        }
        if (pressed_at == 0 && r_ != 0 && !moved_up) to_end_of_previous_line();
    }

    void del() {
        if (c_ >= width_) return;
        if (mode_ == insert_mode) {
            remove_at(c_);
            draw_line(r_);
            if (has_next(r_)) pull(r_, c_);
        } else if (c_ < width_ - 1) {
            remove_at(c_);
            draw_line(r_);
        } else {
            line(r_)[c_] = ' ';
            draw_line(r_);
        }
    }

    // false on the last line: the edit is done.
    bool enter() {
        if (mode_ == insert_mode && has_next(r_)) {
            Carry rest;
            char* l = line(r_);
            for (int16_t i = c_; i < width_; ++i) {
                rest.add(l[i]);
                l[i] = ' ';
            }
            // A rest that runs to the line's end still needs a blank before the next line's text.
            if (rest.len > 0 && rest.text[static_cast<std::size_t>(rest.len - 1)] != ' ')
                rest.add(' ');
            push(static_cast<int16_t>(r_ + 1), rest);
            draw_line(r_);
        }
        if (!has_next(r_)) return false;
        ++r_;
        c_ = 0;
        return true;
    }

    void toggle_mode() {
        mode_ = mode_ == overwrite_mode ? insert_mode : overwrite_mode;
        tv_cursor(mode_ == insert_mode ? cursor_block : cursor_normal);
    }

    int16_t run(const tv_text_def& def, int16_t help);

  private:
    static int16_t last_nonblank(const char* l, int16_t from, int16_t width) {
        for (int16_t i = static_cast<int16_t>(width - 1); i >= from; --i)
            if (l[i] != ' ') return i;
        return -1;
    }
    int16_t last_nonblank(const char* l, int16_t from) const {
        return last_nonblank(l, from, width_);
    }
    static bool has_text(const char* l, int16_t n) {
        for (int16_t i = 0; i < n; ++i)
            if (l[i] != ' ') return true;
        return false;
    }
    void to_end_of_previous_line() {
        --r_;
        c_ = static_cast<int16_t>(width_ - 1);
    }

    int16_t row_, col_, width_, lines_;
    char* text_;
    int16_t r_ = 0;
    int16_t c_ = 0;
    int16_t mode_ = overwrite_mode;
};

int16_t Editor::run(const tv_text_def& def, int16_t help) {
    draw_all();
    tv_cursor(cursor_normal);
    for (;;) {
        tv_goto(static_cast<int16_t>(row_ + r_), static_cast<int16_t>(col_ + c_));
        const uint16_t key = tv_get_key();
        if (const int16_t special = tv_check_special_key(key); special != 0) return special;
        if (tv_form_active != 0) {
            if (key == tv_prev_field_key) return -1;
            if (key == tv_next_field_key) return -2;
        }
        const uint8_t ch = tv_key_char(key);
        if (ch == 0) {
            const uint8_t scan = tv_key_scan(key);
            if (scan == TV_SCAN_F1) {
                if (help != 0) {
                    tv_help(help);
                } else if (def.exits[0] != 0) {
                    return 1;
                }
                continue;
            }
            if (scan > TV_SCAN_F1 && scan <= TV_SCAN_F10) {
                const auto fn = static_cast<std::size_t>(scan - TV_SCAN_F1);
                if (def.exits[fn] != 0) return static_cast<int16_t>(fn + 1);
                continue;
            }
            switch (scan) {
            case TV_SCAN_F11:
                if (def.exits[10] != 0) return 11;
                break;
            case TV_SCAN_F12:
                if (def.exits[11] != 0) return 12;
                break;
            case TV_SCAN_PGUP:
                if (def.exits[TV_TEXT_EXIT_PGUP] != 0) return -3;
                break;
            case TV_SCAN_PGDN:
                if (def.exits[TV_TEXT_EXIT_PGDN] != 0) return -4;
                break;
            case TV_SCAN_HOME: c_ = 0; break;
            case TV_SCAN_END: c_ = static_cast<int16_t>(width_ - 1); break;
            case TV_SCAN_LEFT:
                if (c_ > 0) --c_;
                break;
            case TV_SCAN_RIGHT:
                if (c_ < width_ - 1) ++c_;
                break;
            case TV_SCAN_UP:
                if (r_ == 0 && def.exits[TV_TEXT_EXIT_UP] != 0) return -1;
                if (r_ > 0) --r_;
                break;
            case TV_SCAN_DOWN:
                if (r_ == lines_ - 1 && def.exits[TV_TEXT_EXIT_DOWN] != 0) return -2;
                if (r_ < lines_ - 1) ++r_;
                break;
            case TV_SCAN_INS: toggle_mode(); break;
            case TV_SCAN_DEL: del(); break;
            default: break;
            }
            continue;
        }
        switch (ch) {
        case TV_CHAR_BACKSPACE: backspace(); break;
        case TV_CHAR_TAB: break;
        case TV_CHAR_ENTER:
            if (!enter()) return 0;
            break;
        case TV_CHAR_ESC: return TV_ESC;
        default: type(static_cast<char>(ch)); break;
        }
    }
}

} // namespace

int16_t tv_edit_text(const tv_text_def* def, char* text, int16_t help) {
    if (def->width < 1 || def->width > TV_TEXT_MAX_WIDTH || def->lines < 1) return 0;
    Editor editor(*def, text);
    return editor.run(*def, help);
}

int16_t tv_enter_text(char* text, int16_t width, int16_t lines, int16_t row, int16_t col,
                      tv_exit_keys keys, int16_t help) {
    tv_text_def def{row, col, width, lines, {}};
    const std::array<uint16_t, TV_TEXT_EXITS> flags = {
        keys.f1, keys.f2,  keys.f3,  keys.f4,  keys.f5,   keys.f6,   keys.f7, keys.f8,
        keys.f9, keys.f10, keys.f11, keys.f12, keys.pgup, keys.pgdn, keys.up, keys.down};
    for (std::size_t i = 0; i < flags.size(); ++i)
        def.exits[i] = flags[i] != 0 ? 1 : 0;
    const int16_t result = tv_edit_text(&def, text, help);
    tv_cursor(cursor_normal);
    for (int16_t k = 0; k < lines; ++k)
        tv_color_cells(static_cast<int16_t>(row + k), col, width, tv_field_done_attr);
    return result;
}

int16_t tv_enter_string(char* text, int16_t width, int16_t row, int16_t col, tv_exit_keys keys,
                        int16_t help) {
    return tv_enter_text(text, width, 1, row, col, keys, help);
}
