// The graphics library a DOS program of the machine links: the EGA/VGA driver for the 16-colour
// planar screens (640 x 350, mode 10h; 640 x 480, mode 12h), in the names and calling
// conventions of the compiler's graphics library that such programs were written for.
//
// Everything it draws goes into the adapter's four bit planes through the adapter's own
// registers (sequencer Map Mask, graphics controller set/reset, data rotate/function, bit mask,
// read map select, write mode) and the A000 window, through the run-time (crt::outport, which
// writes an index and its data as one word, crt::peekb, crt::pokeb); modes are set through
// INT 10h 00h. So whatever it draws is exactly
// what a screen dump or getimage reads back. After every call the adapter is left as programs
// expect it: write mode 0, no rotation, replace, set/reset disabled, bit mask FFh, map mask 0Fh,
// read map 0.
//
// A program first registers the linked-in driver (registerbgidriver(EGAVGA_driver)), then calls
// initgraph. Driver and mode numbers, colours, fill styles, fonts and put operations are the
// numbers such programs pass. Drivers:
//   DETECT   the adapter found: VGA, mode VGAHI (640 x 480)
//   EGA      EGAHI (640 x 350); VGA: VGAMED (640 x 350), VGAHI (640 x 480)
//   EGALO and VGALO are 640 x 200 modes this adapter does not offer: grInvalidMode
//   EGA64 and EGAMONO: grNotDetected, the adapter is a VGA
//   CGA and every other driver: not linked in, and driver files are not loaded from disk:
//   grFileNotFound; grInvalidDriver for a number the library does not know.
// EGA and VGA too give grFileNotFound until the driver is registered.
// A failed initgraph leaves the screen, the video mode and the library's state as they were.
//
// Coordinates are pixels of the whole screen, 0..getmaxx() across and 0..getmaxy() down;
// drawing is clipped to the screen. Text: the built-in 8 x 8 bitmap font (DEFAULT_FONT: the
// code page 437 glyphs of the 8-line console font the BIOS uses too; sizes 1-10 scale each
// pixel to a square of that side) and one stroked font, SANS_SERIF_FONT (vector strokes on a grid
// 16 units high: capitals 12 units above the baseline, descenders 4 below; size 4 is 1 unit per
// pixel, size n n/4 of that, USER_CHAR_SIZE (0) the factors of setusercharsize, 1/1 at the start).
// The other stroked fonts are not linked in: settextstyle with them sets grFontNotFound and keeps
// the current style.
//
// Error convention, as in the library of the time: functions return nothing or a value; a failure
// is recorded and graphresult() returns it once (and resets it to grOk). Negative codes are
// errors; grapherrormsg(code) gives the text. Drawing before initgraph (or after closegraph)
// does nothing and records grNoInitGraph.
#pragma once

#include <cstdint>

namespace gfx {

// Drivers (the first argument of initgraph).
inline constexpr int DETECT = 0;
inline constexpr int CGA = 1;
inline constexpr int MCGA = 2;
inline constexpr int EGA = 3;
inline constexpr int EGA64 = 4;
inline constexpr int EGAMONO = 5;
inline constexpr int IBM8514 = 6;
inline constexpr int HERCMONO = 7;
inline constexpr int ATT400 = 8;
inline constexpr int VGA = 9;
inline constexpr int PC3270 = 10;

// Modes (the second argument).
inline constexpr int CGAC0 = 0;
inline constexpr int CGAC1 = 1;
inline constexpr int CGAC2 = 2;
inline constexpr int CGAC3 = 3;
inline constexpr int CGAHI = 4;
inline constexpr int EGALO = 0;  // 640 x 200
inline constexpr int EGAHI = 1;  // 640 x 350
inline constexpr int VGALO = 0;  // 640 x 200
inline constexpr int VGAMED = 1; // 640 x 350
inline constexpr int VGAHI = 2;  // 640 x 480

// Result codes (graphresult, registerbgidriver, and the driver argument initgraph hands back).
inline constexpr int grOk = 0;
inline constexpr int grNoInitGraph = -1;
inline constexpr int grNotDetected = -2;
inline constexpr int grFileNotFound = -3;
inline constexpr int grInvalidDriver = -4;
inline constexpr int grNoLoadMem = -5;
inline constexpr int grNoScanMem = -6;
inline constexpr int grNoFloodMem = -7;
inline constexpr int grFontNotFound = -8;
inline constexpr int grNoFontMem = -9;
inline constexpr int grInvalidMode = -10;
inline constexpr int grError = -11;
inline constexpr int grIOerror = -12;
inline constexpr int grInvalidFont = -13;
inline constexpr int grInvalidFontNum = -14;
inline constexpr int grInvalidVersion = -18;

// Colours of the default palette.
enum colors : int {
    BLACK,
    BLUE,
    GREEN,
    CYAN,
    RED,
    MAGENTA,
    BROWN,
    LIGHTGRAY,
    DARKGRAY,
    LIGHTBLUE,
    LIGHTGREEN,
    LIGHTCYAN,
    LIGHTRED,
    LIGHTMAGENTA,
    YELLOW,
    WHITE
};

// Fill styles (setfillstyle).
enum fill_patterns : int {
    EMPTY_FILL,      // the background colour
    SOLID_FILL,      // the fill colour
    LINE_FILL,       // horizontal lines
    LTSLASH_FILL,    // thin /
    SLASH_FILL,      // thick /
    BKSLASH_FILL,    // thick backslash
    LTBKSLASH_FILL,  // thin backslash
    HATCH_FILL,      // a light grid
    XHATCH_FILL,     // a diagonal grid
    INTERLEAVE_FILL, // interleaved lines
    WIDE_DOT_FILL,   // sparse dots
    CLOSE_DOT_FILL,  // dense dots
    USER_FILL        // the pattern of setfillpattern
};

// Operations of putimage and setwritemode. COPY_PUT and XOR_PUT also apply to lines.
enum putimage_ops : int { COPY_PUT, XOR_PUT, OR_PUT, AND_PUT, NOT_PUT };

// Fonts, directions, sizes and justification of text.
inline constexpr int DEFAULT_FONT = 0;    // the 8 x 8 bitmap font
inline constexpr int TRIPLEX_FONT = 1;    // not linked in
inline constexpr int SMALL_FONT = 2;      // not linked in
inline constexpr int SANS_SERIF_FONT = 3; // the stroked font
inline constexpr int GOTHIC_FONT = 4;     // not linked in
inline constexpr int HORIZ_DIR = 0;
inline constexpr int VERT_DIR = 1;
inline constexpr int USER_CHAR_SIZE = 0;
inline constexpr int LEFT_TEXT = 0;
inline constexpr int CENTER_TEXT = 1;
inline constexpr int RIGHT_TEXT = 2;
inline constexpr int BOTTOM_TEXT = 0;
inline constexpr int TOP_TEXT = 2;

// ---------------------------------------------------------------------------------------------
// Drivers and modes

// The EGA/VGA driver linked into the program; pass it to registerbgidriver.
void EGAVGA_driver();
// Registers a linked-in driver: its driver number (VGA) when it is known, grInvalidDriver for
// any other function (also recorded for graphresult).
int registerbgidriver(void (*driver)());

// Enters graphics mode. *graphdriver DETECT picks the adapter and its best mode, and both are
// written back; path is where driver files that are not linked in would be looked for. On failure
// *graphdriver is set to the error code, graphresult() gives it, and the screen is unchanged.
void initgraph(int* graphdriver, int* graphmode, const char* path);
// The last error (grOk when none), reset to grOk by reading it.
int graphresult();
// The message for an error code, e.g. "No error" for grOk.
const char* grapherrormsg(int errorcode);
// Back to the video mode in use before initgraph; closegraph also ends the library's graphics
// state (drawing then records grNoInitGraph until the next initgraph), restorecrtmode keeps it
// so that setgraphmode can return to graphics.
void closegraph();
void restorecrtmode();
void setgraphmode(int mode);
int getgraphmode();
int getmaxmode();
void detectgraph(int* graphdriver, int* graphmode);
const char* getdrivername();
const char* getmodename(int mode);

// The largest coordinates: 639 and 349 or 479.
int getmaxx();
int getmaxy();
int getmaxcolor(); // 15

// ---------------------------------------------------------------------------------------------
// Colours and styles

void setcolor(int color); // the drawing colour, 0-15
int getcolor();
// The colour that pixels of colour 0 show. This adapter's palette is fixed, so it is only kept.
void setbkcolor(int color);
int getbkcolor();
// The fill used by bar: pattern is a fill_patterns value below USER_FILL (others record
// grError), color 0-15.
void setfillstyle(int pattern, int color);
// An 8 x 8 pattern (8 rows, most significant bit leftmost) as USER_FILL, with that colour.
void setfillpattern(const char* upattern, int color);
// COPY_PUT or XOR_PUT for line, lineto, linerel and rectangle.
void setwritemode(int mode);

// ---------------------------------------------------------------------------------------------
// Drawing

void cleardevice(); // the whole screen in colour 0, current position (0, 0)
void putpixel(int x, int y, int color);
unsigned getpixel(int x, int y);
// Lines in the drawing colour, both ends included.
void line(int x1, int y1, int x2, int y2);
void lineto(int x, int y); // from the current position, which moves to (x, y)
void linerel(int dx, int dy);
void moveto(int x, int y);
void moverel(int dx, int dy);
int getx();
int gety();
void rectangle(int left, int top, int right, int bottom); // the outline, in the drawing colour
void bar(int left, int top, int right, int bottom);       // filled with the fill style, no outline

// ---------------------------------------------------------------------------------------------
// Images
//
// An image is a small header (width and height in pixels, 16 bits each) followed by its rows, top
// first, each row four plane slices of (width + 7) / 8 bytes, plane 0 first, the leftmost pixel
// in the most significant bit of the first byte.

// The bytes getimage needs for that rectangle; 0xFFFF when it would be 64 KiB or more.
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
// Puts the image with its top-left pixel at (left, top), combined by op (putimage_ops).
void putimage(int left, int top, const void* bitmap, int op);

// ---------------------------------------------------------------------------------------------
// Text

// font DEFAULT_FONT or SANS_SERIF_FONT, direction HORIZ_DIR (VERT_DIR is drawn horizontally),
// charsize 1-10 (0 for the bitmap font is 1; for the stroked font USER_CHAR_SIZE).
void settextstyle(int font, int direction, int charsize);
// The scale of the stroked font at USER_CHAR_SIZE: multx/divx across, multy/divy down.
void setusercharsize(int multx, int divx, int multy, int divy);
// Where the text's box (textwidth x textheight; for the stroked font from the top of its
// capitals to the bottom of its descenders) lies against the reference point: LEFT_TEXT,
// CENTER_TEXT, RIGHT_TEXT across; BOTTOM_TEXT, CENTER_TEXT, TOP_TEXT down. The start is
// LEFT_TEXT, TOP_TEXT.
void settextjustify(int horiz, int vert);
// Extent of a text in pixels in the current style. The bitmap font: 8 x size per character
// across, 8 x size down. The stroked font: the sum of the characters' advance widths, and its
// 16-unit height, each scaled (units x mult / div, rounded down). Both are held to 32767.
int textwidth(const char* textstring);
int textheight(const char* textstring);
// Draws at the current position; with LEFT_TEXT the position then moves past the text.
void outtext(const char* textstring);
// Draws at (x, y); the current position does not move.
void outtextxy(int x, int y, const char* textstring);

// ---------------------------------------------------------------------------------------------
// For tests and the platform: the library back to the state of a program that has not yet called
// it (no graphics, nothing registered). The screen is not touched.
void reset();

} // namespace gfx
