// The terminal renderer: a text screen of PC cells in, the escape sequences that make a terminal
// show it out. Pure: it writes into a string and keeps what it believes the terminal shows, so a
// frame redraws only the cells that changed since the last one.
//
// Characters are code page 437 shown as Unicode (the glyphs of 01h-1Fh and 7Fh included).
// Colours go out as the terminal can show them (ColourDepth): the VGA palette's own colours as
// 24-bit SGR, or the nearest entries of the 256-colour cube and grey ramp, or the terminal's 16
// colours in PC order mapped to ANSI (bright foregrounds 90-97, bright backgrounds 100-107); SGR 5
// when attribute bit 7 is blink. The mono mode's attributes become underline, intensity and
// reverse. The cursor's shape goes out as DECSCUSR.
//
// Errors: none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc::term {

inline constexpr int screen_cols = 80;
inline constexpr int screen_rows = 25;

enum class CursorShape : uint8_t { hidden, underline, block };

struct TextScreen {
    std::array<uint16_t, screen_cols * screen_rows> cells{}; // character | attribute << 8
    int cursor_row = 0;
    int cursor_col = 0;
    CursorShape cursor = CursorShape::underline;
    bool blink = true; // attribute bit 7 blinks; false: it brightens the background
    bool mono = false; // mode 7 attributes

    uint16_t& at(int row, int col) {
        return cells[static_cast<std::size_t>(row * screen_cols + col)];
    }
    uint16_t at(int row, int col) const {
        return cells[static_cast<std::size_t>(row * screen_cols + col)];
    }
    void put(int row, int col, uint8_t ch, uint8_t attr) {
        at(row, col) = static_cast<uint16_t>(ch | attr << 8);
    }
    void fill(uint8_t ch, uint8_t attr);
};

// The cursor shape a BIOS cursor start/end pair shows: start bit 5 or start after end hides it;
// a cursor starting in the lower half of the character cell is an underline, else a block.
CursorShape cursor_shape(uint8_t start, uint8_t end, int char_height);

// What a cell looks like on a terminal.
struct CellStyle {
    uint8_t fg = 7; // PC colour 0-15
    uint8_t bg = 0; // PC colour 0-15
    bool blink = false;
    bool underline = false;
    friend bool operator==(const CellStyle&, const CellStyle&) = default;
};
CellStyle cell_style(uint8_t attr, bool blink_mode, bool mono);

enum class ColourDepth : uint8_t { ansi16, indexed256, truecolor };

// The 256-colour index nearest a VGA colour, among the 6 x 6 x 6 cube (16-231) and the grey
// ramp (232-255), whose values every terminal agrees on.
uint8_t nearest_256(uint32_t rgb);

class Renderer {
  public:
    explicit Renderer(ColourDepth depth = ColourDepth::ansi16) : depth_(depth) {}
    // The next frame draws every cell (after start, a resize or a message over the screen).
    void invalidate() { valid_ = false; }
    // Appends to out what brings the terminal from the last frame to s.
    void frame(const TextScreen& s, std::string& out);

  private:
    void set_style(const CellStyle& st, std::string& out);
    void move_to(int row, int col, std::string& out);
    void colour(uint8_t pc_colour, bool background, std::string& out) const;

    ColourDepth depth_;
    TextScreen shown_{};
    bool valid_ = false;
    CellStyle style_{};
    int row_ = -1; // where the terminal's cursor is after the last write, -1: unknown
    int col_ = -1;
    bool style_known_ = false;
    CursorShape shape_ = CursorShape::underline;
};

// The screen's rows from the top down to the cursor row, as UTF-8 text with trailing blanks
// trimmed, each ended by a line feed: what stays on the normal screen after the run. The cursor
// row is left out when it is blank (a program whose last line ended with CR LF).
std::string closing_text(const TextScreen& s);
// The same written into out (closing_text_max bytes at most) without allocating, so that a
// signal handler can use it; returns its length.
inline constexpr std::size_t closing_text_max = screen_rows * (screen_cols * 3 + 1);
std::size_t closing_text(const TextScreen& s, char* out);

} // namespace pc::term
