/*
 * Draws PC text screens with the Renderer, feeds the bytes to a libvterm terminal in process and
 * checks what that terminal then shows. A TextScreen goes through frame into a string, the string
 * into Vt, and compare reads the cells back against the same screen. The renderer writes only what
 * changed since its last frame, so a Renderer and its Vt belong together: each frame's output must
 * reach that Vt, in order. The remaining tests check the plain functions for colour depth, nearest
 * colour, cursor shape and closing text.
 */
#include "platform/frontend/terminal/render.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdio>
#include <random>
#include <string>

#include "platform/frontend/cp437.h"
#include "platform/frontend/palette.h"
#include "platform/frontend/terminal/colours.h"

namespace pc::term {
namespace {

// A terminal emulator in process: feeds it what the renderer wrote and reads back every cell.
class Vt {
  public:
    // UTF-8 is switched on first because the glyphs arrive in that form. The callbacks are set
    // before the reset, so the cursor properties the reset announces are recorded too.
    explicit Vt(int rows = screen_rows, int cols = screen_cols) : vt_(vterm_new(rows, cols)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.settermprop = &Vt::on_prop;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }
    ~Vt() { vterm_free(vt_); }
    // A copy would free the same terminal twice, and the callbacks hold the address of this
    // object.
    Vt(const Vt&) = delete;
    Vt& operator=(const Vt&) = delete;

    void write(const std::string& s) {
        vterm_input_write(vt_, s.data(), s.size());
        vterm_screen_flush_damage(screen_);
    }
    VTermScreenCell cell(int row, int col) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
        return c;
    }
    VTermPos cursor() const {
        VTermPos p{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return p;
    }
    bool cursor_visible = true;
    int cursor_shape = 0;
    bool cursor_blink = false;

  private:
    // Static because libvterm calls it as a plain C function; user is the this pointer given at
    // registration. Returning 1 reports the property as handled, including those not recorded
    // here.
    static int on_prop(VTermProp prop, VTermValue* val, void* user) {
        Vt* self = static_cast<Vt*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = val->boolean != 0;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape = val->number;
        if (prop == VTERM_PROP_CURSORBLINK) self->cursor_blink = val->boolean != 0;
        return 1;
    }
    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
};

// ANSI colour indexes of the PC's colours: blue is ANSI 4, cyan 6, red 1, brown 3 ...
constexpr int pc_to_ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// A colour that is not a palette index gives -1, which equals no entry of pc_to_ansi. compare
// therefore suits only a renderer that writes the 16 ANSI colours.
int colour_index(const VTermColor& c) {
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1;
}

// Checks every cell of the terminal against the PC screen; returns the first mismatch or "".
std::string compare(const Vt& vt, const TextScreen& s) {
    char buf[160];
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0; c < screen_cols; ++c) {
            const VTermScreenCell cell = vt.cell(r, c);
            const auto ch = static_cast<uint8_t>(s.at(r, c) & 0xFF);
            const auto attr = static_cast<uint8_t>(s.at(r, c) >> 8);
            // What the attribute means depends on the screen's blink and mono settings, so the
            // expected style is worked out for this screen and not from the attribute alone.
            const CellStyle st = cell_style(attr, s.blink, s.mono);
            const uint32_t want = cp437_unicode[ch];
            // The emulator reports a cell with nothing written in it as 0; it looks like a space
            // and is counted as one.
            const uint32_t got = cell.chars[0] == 0 ? 0x20 : cell.chars[0];
            if (got != want || colour_index(cell.fg) != pc_to_ansi[st.fg] ||
                colour_index(cell.bg) != pc_to_ansi[st.bg] || (cell.attrs.blink != 0) != st.blink ||
                (cell.attrs.underline != 0) != st.underline) {
                std::snprintf(
                    buf, sizeof buf,
                    "cell %d,%d char %02X attr %02X: got U+%04X fg %d bg %d blink %u ul %u", r, c,
                    ch, attr, got, colour_index(cell.fg), colour_index(cell.bg), cell.attrs.blink,
                    cell.attrs.underline);
                return buf;
            }
        }
    }
    return "";
}

// The low byte runs through all 256 characters. As 37 is odd, 256 cells in a row also run through
// all 256 attributes, and i / 256 shifts the pairing each time round: character 00h has attribute
// 00h at cell 0 and 25h at cell 256, from 257 * 37 = 9509.
TextScreen every_glyph_and_attribute() {
    TextScreen s;
    for (int i = 0; i < screen_rows * screen_cols; ++i)
        s.cells[static_cast<std::size_t>(i)] =
            static_cast<uint16_t>((i & 0xFF) | (((i / 256 + i) * 37) & 0xFF) << 8);
    return s;
}

TEST(Renderer, EveryGlyphAndColourReachesTheTerminal) {
    for (bool blink : {true, false}) {
        TextScreen s = every_glyph_and_attribute();
        s.blink = blink;
        Vt vt;
        Renderer r;
        std::string out;
        r.frame(s, out);
        vt.write(out);
        EXPECT_EQ(compare(vt, s), "") << (blink ? "blink mode" : "bright backgrounds");
    }
}

// With more than 16 colours the terminal is given the VGA's own colours: exactly in 24 bits,
// the nearest cube or grey entry in 256; read back from the emulator for every pair of colours.
TEST(Renderer, TheVgaPaletteReachesTheTerminalInEveryDepth) {
    TextScreen s;
    // One cell for each attribute, filling rows 0 to 2 and 16 cells of row 3.
    for (int i = 0; i < 256; ++i)
        s.put(i / 80, i % 80, 'x', static_cast<uint8_t>(i));
    s.blink = false; // bit 7 brightens the background: all 16 backgrounds
    for (const ColourDepth depth : {ColourDepth::truecolor, ColourDepth::indexed256}) {
        Vt vt;
        Renderer r(depth);
        std::string out;
        r.frame(s, out);
        vt.write(out);
        for (int i = 0; i < 256; ++i) {
            const VTermScreenCell cell = vt.cell(i / 80, i % 80);
            // The low four bits are the foreground and the high four the background: attribute 4Eh
            // is checked as colour 14 on colour 4.
            for (const auto& [colour, pc] :
                 {std::pair{cell.fg, i & 15}, std::pair{cell.bg, i >> 4}}) {
                const uint32_t want = vga_palette[static_cast<std::size_t>(pc)];
                if (depth == ColourDepth::truecolor) {
                    ASSERT_TRUE(VTERM_COLOR_IS_RGB(&colour)) << "attribute " << i;
                    EXPECT_EQ(uint32_t{colour.rgb.red} << 16 | uint32_t{colour.rgb.green} << 8 |
                                  colour.rgb.blue,
                              want)
                        << "attribute " << i;
                } else {
                    EXPECT_EQ(colour_index(colour), nearest_256(want)) << "attribute " << i;
                }
            }
        }
    }
}

// The nearest entries, worked out by hand from the cube's levels 0, 95, 135, 175, 215, 255 and
// the greys 8, 18 ... 238.
TEST(Renderer, NearestOf256) {
    // A cube entry is 16 + 36r + 6g + b with levels counted from 0, a grey 232 + n for level 8 +
    // 10n. AA5500h is 170, 85, 0, nearest to levels 3, 1, 0: 16 + 108 + 6 = 130. AAAAAAh is 2 away
    // from grey 168 but 5 from cube level 175, so it takes the grey, 232 + 16 = 248.
    const std::pair<uint32_t, int> cases[] = {
        {0x000000, 16},  {0xFFFFFF, 231}, {0x0000AA, 19},  {0xAA5500, 130},
        {0xAAAAAA, 248}, {0x555555, 240}, {0xFF5555, 203}, {0xFFFF55, 227},
    };
    for (const auto& [rgb, index] : cases)
        EXPECT_EQ(nearest_256(rgb), index) << std::hex << rgb;
}

TEST(ColourDepth, FromTheEnvironmentAndTheTerminfoEntry) {
    struct Case {
        const char* pc_colors;
        const char* colorterm;
        int colours;
        bool rgb;
        ColourDepth want;
    };
    // The order of precedence: pc_colors overrides the rest, upwards or downwards; then colorterm
    // counts if it is truecolor or 24bit, while another word such as yes is ignored; then the rgb
    // flag or 1000000h colours give truecolor, and 256 gives indexed256. A count of 8 or -1 falls
    // back to ansi16.
    const Case cases[] = {
        {nullptr, nullptr, 8, false, ColourDepth::ansi16},
        {nullptr, nullptr, -1, false, ColourDepth::ansi16},
        {nullptr, nullptr, 256, false, ColourDepth::indexed256},
        {nullptr, "truecolor", 8, false, ColourDepth::truecolor},
        {nullptr, "24bit", 256, false, ColourDepth::truecolor},
        {nullptr, "yes", 256, false, ColourDepth::indexed256},
        {nullptr, nullptr, 0x1000000, false, ColourDepth::truecolor},
        {nullptr, nullptr, 256, true, ColourDepth::truecolor},
        {"16", "truecolor", 0x1000000, true, ColourDepth::ansi16},
        {"256", nullptr, 8, false, ColourDepth::indexed256},
        {"truecolor", nullptr, -1, false, ColourDepth::truecolor},
        {"", "truecolor", 8, false, ColourDepth::truecolor},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_colour_depth(c.pc_colors, c.colorterm, c.colours, c.rgb), c.want)
            << (c.pc_colors ? c.pc_colors : "-") << " " << (c.colorterm ? c.colorterm : "-") << " "
            << c.colours << " " << c.rgb;
}

TEST(Renderer, ControlCodeGlyphsAreDrawnNotObeyed) {
    TextScreen s;
    s.fill(' ', 0x07);
    // Sent raw, several of these would move the cursor, ring the bell or open an escape sequence.
    // The renderer must write the Unicode glyph instead.
    const uint8_t glyphs[] = {0x01, 0x07, 0x08, 0x0A, 0x0D, 0x1B, 0x7F, 0x00, 0xFF};
    for (int i = 0; i < 9; ++i)
        s.put(3, 10 + i, glyphs[i], 0x1E);
    Vt vt;
    Renderer r;
    std::string out;
    r.frame(s, out);
    vt.write(out);
    EXPECT_EQ(compare(vt, s), "");
    // Literal code points, so these two do not rest on the cp437_unicode table that compare uses.
    // Column 16 is 10 plus index 6, the 7Fh entry.
    EXPECT_EQ(vt.cell(3, 10).chars[0], 0x263Au); // smiley
    EXPECT_EQ(vt.cell(3, 16).chars[0], 0x2302u); // house, 7Fh
}

TEST(Renderer, MonoAttributes) {
    TextScreen s;
    s.mono = true;
    s.fill(' ', 0x07);
    // The checks below pick cells by their index here: 1 is 0Fh, 2 is 01h, 4 is 70h and 6 is 87h.
    // The last needs blink to be on, which is the screen's default.
    const uint8_t attrs[] = {0x07, 0x0F, 0x01, 0x09, 0x70, 0x00, 0x87};
    for (int i = 0; i < 7; ++i)
        s.put(0, i, 'X', attrs[i]);
    Vt vt;
    Renderer r;
    std::string out;
    r.frame(s, out);
    vt.write(out);
    EXPECT_EQ(compare(vt, s), "");
    EXPECT_TRUE(vt.cell(0, 2).attrs.underline);
    EXPECT_EQ(colour_index(vt.cell(0, 4).bg), 7);  // reverse
    EXPECT_EQ(colour_index(vt.cell(0, 1).fg), 15); // intense
    EXPECT_TRUE(vt.cell(0, 6).attrs.blink);
}

TEST(Renderer, CursorPositionAndShapeFollowTheScreen) {
    struct C {
        int row, col;
        CursorShape shape;
        bool visible;
        int vt_shape;
    };
    // One renderer takes all the steps, so each tests a change from the one before, including
    // hiding the cursor and showing it again. The shape given for the hidden step is never
    // compared; the position is.
    const C steps[] = {
        {0, 0, CursorShape::underline, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
        {24, 79, CursorShape::block, true, VTERM_PROP_CURSORSHAPE_BLOCK},
        {12, 40, CursorShape::hidden, false, VTERM_PROP_CURSORSHAPE_BLOCK},
        {5, 3, CursorShape::underline, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
    };
    TextScreen s;
    s.fill(' ', 0x07);
    Vt vt;
    Renderer r;
    for (const C& c : steps) {
        s.cursor_row = c.row;
        s.cursor_col = c.col;
        s.cursor = c.shape;
        std::string out;
        r.frame(s, out);
        vt.write(out);
        EXPECT_EQ(vt.cursor().row, c.row);
        EXPECT_EQ(vt.cursor().col, c.col);
        EXPECT_EQ(vt.cursor_visible, c.visible) << c.row;
        if (c.visible) {
            EXPECT_EQ(vt.cursor_shape, c.vt_shape) << c.row;
            EXPECT_TRUE(vt.cursor_blink);
        }
    }
}

TEST(Renderer, OneChangedCellCostsOneCellOfBytes) {
    TextScreen s = every_glyph_and_attribute();
    s.cursor_row = 24;
    s.cursor_col = 0;
    Vt vt;
    Renderer r;
    std::string out;
    r.frame(s, out);
    vt.write(out);

    std::string again;
    r.frame(s, again);
    EXPECT_EQ(again, "") << "an unchanged screen writes nothing";

    s.put(12, 40, 'Q', 0x4E);
    std::string one;
    r.frame(s, one);
    vt.write(one);
    EXPECT_EQ(compare(vt, s), "");
    // Move there, one colour change, the glyph, and the cursor back: about 25 bytes, where a full
    // redraw is some 20 000.
    EXPECT_LE(one.size(), 28u) << one.size() << " bytes";
    // Shows that the first frame was a full redraw, so the small limit above measures a real
    // saving.
    EXPECT_GT(out.size(), 8000u);
    EXPECT_EQ(vt.cursor().row, 24);
    EXPECT_EQ(vt.cursor().col, 0);
}

TEST(Renderer, RandomChangesKeepTheTerminalInStep) {
    // The fixed seed gives the same screens on every run, so a failing frame number can be
    // reproduced.
    std::mt19937 rng(12345);
    TextScreen s;
    s.fill(' ', 0x07);
    Vt vt;
    Renderer r;
    for (int frame = 0; frame < 60; ++frame) {
        const int changes = static_cast<int>(rng() % 40);
        for (int i = 0; i < changes; ++i)
            s.cells[rng() % s.cells.size()] = static_cast<uint16_t>(rng());
        // Flipping blink changes how cells with attribute bit 7 look although their stored values
        // stay the same, so comparing cells alone would miss them.
        if (frame % 7 == 0) s.blink = !s.blink;
        s.cursor_row = static_cast<int>(rng() % screen_rows);
        s.cursor_col = static_cast<int>(rng() % screen_cols);
        // Dropping what the renderer knows of the terminal midway must not alter the picture.
        if (frame == 30) r.invalidate();
        std::string out;
        r.frame(s, out);
        vt.write(out);
        ASSERT_EQ(compare(vt, s), "") << "frame " << frame;
        ASSERT_EQ(vt.cursor().row, s.cursor_row);
        ASSERT_EQ(vt.cursor().col, s.cursor_col);
    }
}

TEST(Renderer, LastColumnOfLastRowDoesNotScroll) {
    TextScreen s;
    s.fill(' ', 0x07);
    s.put(0, 0, 'T', 0x07);
    s.put(24, 79, 'Z', 0x07);
    Vt vt;
    Renderer r;
    std::string out;
    r.frame(s, out);
    vt.write(out);
    // Writing the bottom right cell could make a terminal wrap and scroll; the T would then have
    // left the top row.
    EXPECT_EQ(vt.cell(0, 0).chars[0], static_cast<uint32_t>('T'));
    EXPECT_EQ(vt.cell(24, 79).chars[0], static_cast<uint32_t>('Z'));
}

TEST(CursorShape, FromTheBiosStartAndEndLines) {
    struct C {
        uint8_t start, end;
        int height;
        CursorShape want;
    };
    const C cases[] = {
        {6, 7, 8, CursorShape::underline},    {0, 7, 8, CursorShape::block},
        {12, 13, 14, CursorShape::underline}, {0, 13, 14, CursorShape::block},
        {0x20, 0x07, 8, CursorShape::hidden}, {0x26, 0x07, 8, CursorShape::hidden},
        {7, 6, 8, CursorShape::hidden},       {4, 7, 8, CursorShape::underline},
        {3, 7, 8, CursorShape::block},
    };
    for (const C& c : cases)
        EXPECT_EQ(cursor_shape(c.start, c.end, c.height), c.want)
            << int{c.start} << "," << int{c.end};
}

TEST(ClosingText, RowsDownToTheCursorTrimmed) {
    TextScreen s;
    s.fill(' ', 0x07);
    const char* line0 = "C:\\>dir";
    for (int i = 0; line0[i] != 0; ++i)
        s.put(0, i, static_cast<uint8_t>(line0[i]), 0x07);
    s.put(1, 0, 0xC9, 0x1F); // double-line corner
    s.put(1, 1, 0xCD, 0x1F);
    s.put(5, 0, 'x', 0x07); // below the cursor: not printed
    s.cursor_row = 2;       // on a blank row, after a closing CR LF: no empty line below the text
    EXPECT_EQ(closing_text(s), "C:\\>dir\n\xe2\x95\x94\xe2\x95\x90\n");
    s.put(2, 3, 'y', 0x07); // text on the cursor's row stays
    EXPECT_EQ(closing_text(s), "C:\\>dir\n\xe2\x95\x94\xe2\x95\x90\n   y\n");
    s.cursor_row = 3; // a blank row above the cursor's is kept
    EXPECT_EQ(closing_text(s), "C:\\>dir\n\xe2\x95\x94\xe2\x95\x90\n   y\n");
    // Row 3 is now above the cursor and gives an empty line; row 4, blank and holding the cursor,
    // gives none.
    s.cursor_row = 4;
    EXPECT_EQ(closing_text(s), "C:\\>dir\n\xe2\x95\x94\xe2\x95\x90\n   y\n\n");
}

} // namespace
} // namespace pc::term
