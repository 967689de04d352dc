// tunlab's panel: the screen, the key loop, field editing in place and tunlab.ini.
//
// Everything goes through the run-time: the conio text console for the screen (1-based columns
// and rows, a current attribute), the BIOS keyboard for keys (whole 16-bit key codes), the
// shift-state byte at 0040:0017 for the Insert state, and buffered files for tunlab.ini.
#include "tunlab.h"

#include <array>
#include <cstdio> // EOF, which the run-time shares
#include <cstring>

#include "platform/crt/crt.h"
#include "quib.h"

namespace tunlab {

namespace {

using quib::SndNote;

// Attributes.
constexpr int attr_background = 0x71; // blue on light grey: background and effect lines
constexpr int attr_frame = 0x78;      // dark grey on light grey
constexpr int attr_title = 0x74;      // red on light grey: region titles
constexpr int attr_value = 0x7E;      // yellow on light grey: values
constexpr int attr_current = 0x0E;    // yellow on black: the current field
constexpr int attr_title_line = 0x30; // black on cyan: row 25
constexpr int attr_dos = 0x07;

// Key codes, compared whole: scan code in the high byte, character in the low byte.
constexpr uint16_t key_esc = 0x011B;
constexpr uint16_t key_f1 = 0x3B00;
constexpr uint16_t key_f2 = 0x3C00;
constexpr uint16_t key_f3 = 0x3D00;
constexpr uint16_t key_f4 = 0x3E00;
constexpr uint16_t key_f5 = 0x3F00;
constexpr uint16_t key_f6 = 0x4000;
constexpr uint16_t key_f7 = 0x4100;
constexpr uint16_t key_f8 = 0x4200;
constexpr uint16_t key_f9 = 0x4300;
constexpr uint16_t key_f10 = 0x4400;
constexpr uint16_t key_tab = 0x0F09;
constexpr uint16_t key_enter = 0x1C0D;
constexpr uint16_t key_down = 0x5000;
constexpr uint16_t key_shift_tab = 0x0F00;
constexpr uint16_t key_up = 0x4800;
constexpr uint16_t key_pgup = 0x4900;
constexpr uint16_t key_pgdn = 0x5100;
constexpr uint16_t key_home = 0x4700;
constexpr uint16_t key_end = 0x4F00;
constexpr uint16_t key_left = 0x4B00;
constexpr uint16_t key_backspace = 0x0E08;
constexpr uint16_t key_right = 0x4D00;
constexpr uint16_t key_space = 0x3920;
constexpr uint16_t key_del = 0x5300;

constexpr uint8_t insert_on = 0x80; // bit 7 of the BIOS shift-state byte
constexpr uint16_t bios_data_segment = 0x0040;
constexpr uint16_t shift_state_offset = 0x0017;

constexpr char ini_name[] = "tunlab.ini";
constexpr char new_ini_name[] = "tunlab.new"; // written first, then renamed to ini_name
constexpr uint16_t queue_size = 1023;         // 1020 bytes: 255 entries
constexpr uint8_t start_time_base = 3;
constexpr int ms_field = 17;

// One octave of a major scale, 12 ticks a note.
constexpr std::array<SndNote, 8> scale{
    {{262, 12}, {294, 12}, {330, 12}, {349, 12}, {392, 12}, {440, 12}, {494, 12}, {524, 12}}};

constexpr std::array<const char*, 4> time_base_names{"ultra ", " high ", "medium", " low  "};
constexpr std::array<const char*, 2> hold_names{"OFF", "ON "};

struct effect_line {
    int16_t row;
    const char* text;
};
constexpr std::array<effect_line, 7> effect_lines{{
    {3, "F1 - SndTone  (     ,    )                              SndLen() =  "},
    {6, "F2 - SndPause (    )"},
    {9, "F3 - SndString(scale,   8,    )                     F7  - SndFlush()"},
    {12, "F4 - SndSlide (     ,    ,    ,    )                F8  - SndTbase(      )"},
    {15, "F5 - SndTrill (     ,     ,    ,    ,    )          F9  - SndHold(   )"},
    {18, "F6 - SndPulse (     ,    ,    ,    )                F10 - SndTerm() "},
    {21, "         SndMs(      ) =                            ESC- Quit"},
}};
constexpr int effect_col = 5;

// Where the values outside the fields go.
constexpr int len_col = 72, len_row = 3;
constexpr int tbase_col = 72, tbase_row = 12;
constexpr int hold_col = 71, hold_row = 15;
constexpr int ms_col = 30, ms_row = 21;

// Box characters of code page 437.
constexpr char box_down_right = '\xD5'; // top left
constexpr char box_down_left = '\xB8';  // top right
constexpr char box_up_right = '\xD4';   // bottom left
constexpr char box_up_left = '\xBE';    // bottom right
constexpr char box_horizontal = '\xCD';
constexpr char box_vertical = '\xB3';
constexpr char box_tee_down = '\xD1';
constexpr char box_tee_up = '\xCF';
constexpr char box_tee_right = '\xC6';
constexpr char box_tee_left = '\xB5';

constexpr char library_title[] = "Quib sound library version 1.0";
constexpr std::size_t title_width = 77;

constexpr std::array<char, title_width + 1> centred_title() {
    std::array<char, title_width + 1> line{};
    const std::size_t len = sizeof library_title - 1;
    const std::size_t left = (title_width - len) / 2;
    for (std::size_t i = 0; i < title_width; ++i)
        line[i] = i >= left && i < left + len ? library_title[i - left] : ' ';
    line[title_width] = '\0';
    return line;
}
constexpr std::array<char, title_width + 1> title_text = centred_title();

constexpr panel_field field(uint16_t value, int16_t row, int16_t col, int16_t width, int index,
                            const char* format = format_unsigned) {
    return {value,
            format,
            row,
            col,
            static_cast<int16_t>(index == field_count - 1 ? 0 : index + 1),
            static_cast<int16_t>(index == 0 ? field_count - 1 : index - 1),
            width};
}

// The panel's state.
std::array<panel_field, field_count> fields{};
int time_base_index = start_time_base;
int hold_state = 0;
int current = 0;             // the current field
int pos = 0;                 // the cursor position p within it
std::array<char, 18> edit{}; // the edit text: at most 17 characters
int cursor_x = 1;
int cursor_y = 1;
uint32_t shown_len = 1; // the queue length last shown; 1 so that the first poll shows it

// The BIOS keyboard services (INT 16h). The enhanced functions tell the keypad Enter (E00Dh)
// apart from Enter (1C0Dh), so that it does not act as Enter; they give the grey cursor keys
// E0h in the low byte, and those are taken as their keypad twins (low byte 00h), which is how
// the key table and the standard functions know them.
constexpr uint8_t bios_keyboard = 0x16;
constexpr uint8_t kbd_read_enhanced = 0x10;
constexpr uint8_t kbd_test_enhanced = 0x11;
constexpr uint8_t grey_key_mark = 0xE0;

bool key_waiting() {
    pc::Regs r;
    r.ah() = kbd_test_enhanced;
    crt::int86(bios_keyboard, r);
    return !r.zf(); // a waiting key code of 0000h (Ctrl+Break) counts too
}

uint16_t read_key() {
    pc::Regs r;
    r.ah() = kbd_read_enhanced;
    crt::int86(bios_keyboard, r);
    if (r.al() == grey_key_mark && r.ah() != 0) r.al() = 0;
    return r.ax;
}

bool is_signed(const panel_field& f) {
    return f.format == format_signed;
}

bool insert_is_on() {
    return (static_cast<uint8_t>(crt::peekb(bios_data_segment, shift_state_offset)) & insert_on) !=
           0;
}

// The value printed with the field's format and width into buf (right-aligned, blank-filled on
// the left; a value with more digits than width comes out in full), as "%*u" or "%*d" give it.
void format_value(const panel_field& f, char* buf, std::size_t size) {
    std::array<char, 8> digits{};
    std::size_t n = 0;
    const bool negative = is_signed(f) && static_cast<int16_t>(f.value) < 0;
    uint32_t v = negative ? 0x10000u - f.value : f.value;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative) digits[n++] = '-';
    const std::size_t width = static_cast<std::size_t>(f.width) > n ? f.width : n;
    std::size_t out = 0;
    for (std::size_t i = n; i < width && out + 1 < size; ++i)
        buf[out++] = ' ';
    while (n > 0 && out + 1 < size)
        buf[out++] = digits[--n];
    buf[out] = '\0';
}

void draw_field(int index) {
    const panel_field& f = fields[static_cast<std::size_t>(index)];
    crt::gotoxy(f.col, f.row);
    crt::textattr(index == current ? attr_current : attr_value);
    std::array<char, 18> text{};
    format_value(f, text.data(), text.size());
    crt::cputs(text.data());
    crt::textattr(attr_current);
    crt::gotoxy(f.col, f.row);
    cursor_x = f.col;
    cursor_y = f.row;
}

// Leading blanks, an optional sign and the decimal digits up to the first other character, as
// a 32-bit number (wrapping); the field keeps its low 16 bits.
uint16_t convert(const char* text) {
    const char* s = text;
    while (*s == ' ')
        ++s;
    bool negative = false;
    if (*s == '-' || *s == '+') {
        negative = *s == '-';
        ++s;
    }
    uint32_t n = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        n = n * 10u + static_cast<uint32_t>(*s - '0');
    if (negative) n = 0u - n;
    return static_cast<uint16_t>(n);
}

panel_field& current_field() {
    return fields[static_cast<std::size_t>(current)];
}

int edit_length() {
    return static_cast<int>(std::strlen(edit.data()));
}

void store_edit() {
    current_field().value = convert(edit.data());
}

void move_cursor() {
    cursor_x = current_field().col + pos;
    cursor_y = current_field().row;
}

// Prints the edit text from p to its end, leaving the cursor at p.
void print_edit_from_p() {
    const panel_field& f = current_field();
    crt::gotoxy(f.col + pos, f.row);
    crt::cputs(edit.data() + pos);
    move_cursor();
}

void make_current(int index) {
    current = index;
    format_value(current_field(), edit.data(), edit.size());
    draw_field(index);
    pos = 0;
    move_cursor();
}

void go_to_field(int target, bool convert_again) {
    if (convert_again) store_edit();
    const int leaving = current;
    current = target; // so that the field left is drawn as not current
    draw_field(leaving);
    make_current(target);
}

void type_char(char c) {
    while (pos > 0 && edit[static_cast<std::size_t>(pos - 1)] == ' ')
        --pos;
    const int len = edit_length();
    const auto p = static_cast<std::size_t>(pos);
    if (insert_is_on()) {
        for (int i = len - 1; i > pos; --i)
            edit[static_cast<std::size_t>(i)] = edit[static_cast<std::size_t>(i - 1)];
    }
    edit[p] = c;
    if (pos + 1 < len && edit[p + 1] == ' ') {
        for (int i = pos + 2; i < len; ++i)
            edit[static_cast<std::size_t>(i)] = ' ';
    }
    store_edit();
    print_edit_from_p();
    if (pos < current_field().width - 1) ++pos;
    move_cursor();
}

void delete_char() {
    const int len = edit_length();
    if (len == 0) return;
    for (int i = pos; i < len - 1; ++i)
        edit[static_cast<std::size_t>(i)] = edit[static_cast<std::size_t>(i + 1)];
    edit[static_cast<std::size_t>(len - 1)] = ' ';
    print_edit_from_p();
    store_edit();
}

void put_at(int x, int y, const char* text) {
    crt::gotoxy(x, y);
    crt::cputs(text);
}

void put_run(int x, int y, char c, int count) {
    std::array<char, 81> run{};
    for (int i = 0; i < count && i < 80; ++i)
        run[static_cast<std::size_t>(i)] = c;
    put_at(x, y, run.data());
}

void put_char(int x, int y, char c) {
    const std::array<char, 2> one{c, '\0'};
    put_at(x, y, one.data());
}

void draw_frame() {
    crt::textattr(attr_frame);
    // Row 1: the top edge with the Sound Generation and Status title brackets.
    put_char(2, 1, box_down_right);
    put_char(3, 1, '[');
    put_run(4, 1, ' ', 18);
    put_char(22, 1, ']');
    put_run(23, 1, box_horizontal, 30);
    put_char(53, 1, box_tee_down);
    put_char(54, 1, '[');
    put_run(55, 1, ' ', 8);
    put_char(63, 1, ']');
    put_run(64, 1, box_horizontal, 15);
    put_char(79, 1, box_down_left);
    for (int row = 2; row <= 23; ++row) {
        if (row == 7) continue;
        put_char(2, row, box_vertical);
        put_char(53, row, box_vertical);
        put_char(79, row, box_vertical);
    }
    // Row 7: the Control region's top edge on the right.
    put_char(2, 7, box_vertical);
    put_run(3, 7, ' ', 50);
    put_char(53, 7, box_tee_right);
    put_char(54, 7, '[');
    put_run(55, 7, ' ', 9);
    put_char(64, 7, ']');
    put_run(65, 7, box_horizontal, 14);
    put_char(79, 7, box_tee_left);
    // Row 24: the bottom edge.
    put_char(2, 24, box_up_right);
    put_run(3, 24, box_horizontal, 50);
    put_char(53, 24, box_tee_up);
    put_run(54, 24, box_horizontal, 25);
    put_char(79, 24, box_up_left);

    crt::textattr(attr_title);
    put_at(5, 1, "Sound Generation");
    put_at(56, 1, "Status");
    put_at(56, 7, "Control");

    crt::textattr(attr_title_line);
    put_at(2, 25, title_text.data());
}

void show_time_base() {
    crt::textattr(attr_value);
    put_at(tbase_col, tbase_row, time_base_names[static_cast<std::size_t>(time_base_index)]);
}

void show_hold() {
    crt::textattr(attr_value);
    put_at(hold_col, hold_row, hold_names[static_cast<std::size_t>(hold_state)]);
}

void show_ms() {
    crt::textattr(attr_value);
    crt::gotoxy(ms_col, ms_row);
    crt::cprintf("%-4u", static_cast<unsigned>(quib::SndMs(fields[ms_field].value)));
}

// The values of the fields, field 17 first, as little-endian words; a word the file does not
// hold in full reads as FFFFh.
void read_ini() {
    crt::FILE* f = crt::fopen(ini_name, "rb");
    if (f == nullptr) return;
    for (int i = field_count - 1; i >= 0; --i) {
        const int lo = crt::fgetc(f);
        const int hi = lo == EOF ? EOF : crt::fgetc(f);
        fields[static_cast<std::size_t>(i)].value =
            hi == EOF ? uint16_t{0xFFFF} : static_cast<uint16_t>(lo | (hi << 8));
    }
    crt::fclose(f);
}

// The values go into a new file beside tunlab.ini, which replaces it only when every byte was
// written, so a full disk leaves the old values. A file that cannot be written is skipped and
// nothing is said.
void write_ini() {
    crt::FILE* f = crt::fopen(new_ini_name, "wb");
    if (f == nullptr) return;
    bool written = true;
    for (int i = field_count - 1; i >= 0; --i) {
        const uint16_t v = fields[static_cast<std::size_t>(i)].value;
        written = crt::fputc(v & 0xFF, f) != EOF && written;
        written = crt::fputc(v >> 8, f) != EOF && written;
    }
    written = crt::fclose(f) == 0 && written;
    if (written) {
        (void)crt::remove(ini_name); // DOS renames only to a name that is free
        written = crt::rename(new_ini_name, ini_name) == 0;
    }
    if (!written) (void)crt::remove(new_ini_name);
}

void start() {
    fields = default_fields;
    time_base_index = start_time_base;
    hold_state = 0;
    current = 0;
    pos = 0;
    shown_len = 1;

    (void)quib::SndOpen(queue_size, start_time_base);
    read_ini();

    crt::textattr(attr_background);
    crt::clrscr();
    for (const effect_line& line : effect_lines)
        put_at(effect_col, line.row, line.text);

    show_time_base(); // leaves 0x7E for the fields and the hold state
    for (int i = 1; i < field_count; ++i)
        draw_field(i);
    show_hold();

    draw_field(0);
    draw_frame();
    make_current(0);
}

void finish() {
    crt::textattr(attr_dos);
    crt::clrscr();
    quib::SndClose();
    write_ini();
    crt::puts(title_text.data());
    crt::_setcursortype(crt::_NORMALCURSOR);
}

// Acts on one key; returns false for Esc.
bool act(uint16_t key) {
    panel_field& f = current_field();
    switch (key) {
    case key_esc: return false;
    case key_f1: quib::SndTone(fields[0].value, fields[1].value); break;
    case key_f2: quib::SndPause(fields[2].value); break;
    case key_f3:
        quib::SndString(scale.data(), static_cast<uint16_t>(scale.size()), fields[3].value);
        break;
    case key_f4:
        quib::SndSlide(fields[4].value, static_cast<int16_t>(fields[5].value), fields[6].value,
                       fields[7].value);
        break;
    case key_f5:
        quib::SndTrill(fields[8].value, fields[9].value, fields[10].value, fields[11].value,
                       fields[12].value);
        break;
    case key_f6:
        quib::SndPulse(fields[13].value, fields[14].value, fields[15].value, fields[16].value);
        break;
    case key_f7: quib::SndFlush(); break;
    case key_f8:
        time_base_index = (time_base_index + 3) & 3;
        show_time_base();
        (void)quib::SndTbase(static_cast<uint8_t>(time_base_index));
        break;
    case key_f9:
        hold_state ^= 1;
        (void)quib::SndHold(static_cast<uint8_t>(hold_state));
        show_hold();
        break;
    case key_f10: quib::SndTerm(); break;
    case key_tab:
    case key_enter:
    case key_down: go_to_field(f.next, true); break;
    case key_shift_tab:
    case key_up: go_to_field(f.prev, true); break;
    case key_pgup: go_to_field(0, false); break;
    case key_pgdn: go_to_field(field_count - 1, false); break;
    case key_home:
        pos = 0;
        move_cursor();
        break;
    case key_end:
        pos = f.width - 1;
        move_cursor();
        break;
    case key_left:
        if (pos > 0) --pos;
        move_cursor();
        break;
    case key_backspace:
        if (pos > 0) {
            --pos;
            move_cursor();
            if (insert_is_on()) delete_char();
        }
        break;
    case key_right:
    case key_space:
        if (pos < f.width - 1) ++pos;
        move_cursor();
        break;
    case key_del: delete_char(); break;
    default: {
        const char c = static_cast<char>(key & 0xFF);
        if ((c >= '0' && c <= '9') || (c == '-' && is_signed(f))) type_char(c);
        break;
    }
    }
    return true;
}

} // namespace

const std::array<panel_field, field_count> default_fields{{
    field(100, 3, 21, 4, 0),
    field(3, 3, 27, 3, 1),
    field(23, 6, 21, 3, 2),
    field(1, 9, 32, 3, 3),
    field(100, 12, 21, 4, 4),
    field(static_cast<uint16_t>(-3), 12, 27, 3, 5, format_signed),
    field(18, 12, 32, 3, 6),
    field(1, 12, 37, 3, 7),
    field(1400, 15, 21, 4, 8),
    field(600, 15, 27, 4, 9),
    field(1, 15, 33, 3, 10),
    field(1, 15, 38, 3, 11),
    field(18, 15, 43, 3, 12),
    field(1100, 18, 21, 4, 13),
    field(2, 18, 27, 3, 14),
    field(9, 18, 32, 3, 15),
    field(8, 18, 37, 3, 16),
    field(1000, 21, 21, 5, 17),
}};

const char* panel_title() {
    return title_text.data();
}

int tunlab_main(int /*argc*/, char** /*argv*/) {
    start();
    for (;;) {
        show_ms();
        // The poll runs once before the first key test, so that what a key has just queued
        // shows before the next tick starts it.
        do {
            const uint32_t len = quib::SndLen();
            if (len != shown_len) {
                crt::_setcursortype(crt::_NOCURSOR);
                crt::gotoxy(len_col, len_row);
                crt::cprintf("%-7lu", static_cast<unsigned long>(len));
                shown_len = len;
            }
            crt::gotoxy(cursor_x, cursor_y);
            crt::_setcursortype(insert_is_on() ? crt::_SOLIDCURSOR : crt::_NORMALCURSOR);
        } while (!key_waiting());
        crt::textattr(attr_current);
        crt::_setcursortype(crt::_NOCURSOR);
        const uint16_t key = read_key();
        if (!act(key)) break;
    }
    finish();
    return 0;
}

} // namespace tunlab
