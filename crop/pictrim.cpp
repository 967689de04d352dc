// pictrim's main program: the checks in text mode, the banner, the two frame lines captured as
// images, the image loaded, and the key loop that XOR-draws the frame until Enter saves it.
#include "pictrim.h"

#include <cstdio> // EOF, which the run-time shares

#include "getkey.h"
#include "imagefile.h"
#include "platform/crt/crt.h"
#include "platform/graphics/graphics.h"
#include "screen.h"

namespace pictrim {

// The colours of the text helpers.
int16_t c_prompt = 15;
int16_t c_title = 15;
int16_t c_text = 0;
int16_t c_back = 7;
int16_t c_bold = 14;
int16_t c_line = 14;
int16_t c_page_title = 1;
int16_t title_line = 1;

namespace {

namespace g = gfx;

const char* const ver_no = "1.0";

constexpr int16_t key_tab = 9;
constexpr int16_t key_enter = 13;
constexpr int16_t key_up = 0x4800;
constexpr int16_t key_down = 0x5000;
constexpr int16_t key_pgup = 0x4900;
constexpr int16_t key_pgdn = 0x5100;
constexpr int16_t key_left = 0x4B00;
constexpr int16_t key_right = 0x4D00;
constexpr int16_t key_ctrl_left = 0x7300;
constexpr int16_t key_ctrl_right = 0x7400;
constexpr int16_t key_home = 0x4700;
constexpr int16_t key_end = 0x4F00;

constexpr int16_t line_colour = 15;
constexpr uint16_t save_failed_hz = 300;
constexpr uint16_t saved_hz = 700;

// The cursor keys: how far each moves, and along which axis.
struct cursor_key {
    int16_t key;
    int16_t step; // negative: up or left
    bool vertical;
};

constexpr cursor_key cursor_keys[] = {
    {key_up, -1, true},          {key_down, 1, true},         {key_pgup, -8, true},
    {key_pgdn, 8, true},         {key_left, -8, false},       {key_right, 8, false},
    {key_ctrl_left, -16, false}, {key_ctrl_right, 16, false},
};

// Moves value by step when it stays within [low, high]; true when it moved.
bool move_within(int16_t& value, int16_t step, int16_t low, int16_t high) {
    const int moved = value + step;
    if (moved < low || moved > high) return false;
    value = static_cast<int16_t>(moved);
    return true;
}

// The whole frame moves as one while both edges stay within [0, limit].
bool move_both(int16_t& low_edge, int16_t& high_edge, int16_t step, int16_t limit) {
    if (step < 0 ? low_edge + step < 0 : high_edge + step > limit) return false;
    low_edge = static_cast<int16_t>(low_edge + step);
    high_edge = static_cast<int16_t>(high_edge + step);
    return true;
}

// A frame edge never passes its opposite: horizontal edges may meet (one row), vertical ones
// stay a byte apart since left and right are the first and last pixels of whole bytes.
bool move_cursor(frame_state& s, const cursor_key& k, int16_t maxx, int16_t maxy) {
    frame& f = s.f;
    if (k.vertical) {
        if (s.move_mode) return move_both(f.top, f.bottom, k.step, maxy);
        if (s.active_edge == edge::top) return move_within(f.top, k.step, 0, f.bottom);
        if (s.active_edge == edge::bottom) return move_within(f.bottom, k.step, f.top, maxy);
        return false;
    }
    if (s.move_mode) return move_both(f.left, f.right, k.step, maxx);
    if (s.active_edge == edge::left)
        return move_within(f.left, k.step, 0, static_cast<int16_t>(f.right - 7));
    if (s.active_edge == edge::right)
        return move_within(f.right, k.step, static_cast<int16_t>(f.left + 7), maxx);
    return false;
}

void draw_frame(const frame& f, const void* hline_image, const void* vline_image) {
    g::putimage(0, f.top, hline_image, g::XOR_PUT);
    g::putimage(0, f.bottom, hline_image, g::XOR_PUT);
    g::putimage(f.left, 0, vline_image, g::XOR_PUT);
    g::putimage(f.right, 0, vline_image, g::XOR_PUT);
}

// A line drawn in white across the screen, captured into a block of DOS memory of its own.
crt::FarPtr capture_line(int16_t right, int16_t bottom) {
    g::line(0, 0, right, bottom);
    const unsigned size = g::imagesize(0, 0, right, bottom);
    const crt::FarPtr block = crt::farmalloc(size);
    if (!crt::is_null(block)) g::getimage(0, 0, right, bottom, crt::far_bytes(block, size));
    return block;
}

// Waits for one key and takes all of it: the scan code of an extended key too, which would
// otherwise be the next key read.
void discard_key() {
    if (crt::getch() == 0) (void)crt::getch();
}

[[noreturn]] void fail_in_graphics(const char* message) {
    g::closegraph();
    crt::printf("%s", message);
    crt::exit(1);
}

} // namespace

key_result apply_key(frame_state& s, int16_t key, int16_t maxx, int16_t maxy) {
    frame& f = s.f;
    for (const cursor_key& k : cursor_keys)
        if (k.key == key)
            return move_cursor(s, k, maxx, maxy) ? key_result::moved : key_result::ignored;
    switch (key) {
    case key_home:
        if (s.move_mode) f.bottom = static_cast<int16_t>(f.bottom - f.top);
        f.top = 0;
        return key_result::moved;
    case key_end:
        if (s.move_mode) f.top = static_cast<int16_t>(maxy - (f.bottom - f.top));
        f.bottom = maxy;
        return key_result::moved;
    case key_tab: s.move_mode = !s.move_mode; return key_result::changed;
    case key_enter: return key_result::save;
    case 't':
    case 'T': s.active_edge = edge::top; return key_result::changed;
    case 'b':
    case 'B': s.active_edge = edge::bottom; return key_result::changed;
    case 'l':
    case 'L': s.active_edge = edge::left; return key_result::changed;
    case 'r':
    case 'R': s.active_edge = edge::right; return key_result::changed;
    default: return key_result::ignored;
    }
}

int pictrim_main(int argc, char** argv) {
    if (argc != 3) {
        crt::printf("Usage: pictrim imagename outputname");
        return 1;
    }
    const char* imagename = argv[1];
    const char* outputname = argv[2];
    const int registered = g::registerbgidriver(g::EGAVGA_driver);
    if (registered < 0) {
        crt::printf("Graphics error: %s\n", g::grapherrormsg(registered));
        crt::printf("Press any key to halt:");
        discard_key();
        return 1;
    }
    crt::ffblk file_info{};
    // A file the program may not read is as good as missing: nothing of it could be shown.
    crt::FILE* readable =
        crt::findfirst(imagename, &file_info, 0) == 0 ? crt::fopen(imagename, "rb") : nullptr;
    if (readable == nullptr) {
        crt::printf("File not found");
        return 1;
    }
    (void)crt::fclose(readable);
    const int32_t file_len = file_info.ff_fsize;
    char vga_hi[] = "VGAHI";
    char ega_hi[] = "EGAHI";
    if (file_len == imagefile::dump_480_bytes) {
        (void)grafmode(vga_hi);
    } else if (file_len == imagefile::dump_350_bytes) {
        (void)grafmode(ega_hi);
    } else {
        crt::printf("Incompatible image file");
        return 1;
    }
    crt::printf("\t\t\t   ** PICTRIM Version %s **\n", ver_no);
    crt::printf("\n\n\t\t\tPress any key to continue");
    discard_key();
    g::cleardevice();

    const auto maxx = static_cast<int16_t>(g::getmaxx());
    const auto maxy = static_cast<int16_t>(g::getmaxy());
    frame_state s{{0, 0, maxx, maxy}};
    frame old = s.f;
    g::setcolor(line_colour);
    const crt::FarPtr hline = capture_line(maxx, 0);
    if (crt::is_null(hline)) fail_in_graphics("Not enough memory");
    const crt::FarPtr vline = capture_line(0, maxy);
    if (crt::is_null(vline)) fail_in_graphics("Not enough memory");
    const void* hline_image = crt::far_bytes(hline, g::imagesize(0, 0, maxx, 0));
    const void* vline_image = crt::far_bytes(vline, g::imagesize(0, 0, 0, maxy));
    (void)imagefile::load_image(0, 0, imagename);

    draw_frame(s.f, hline_image, vline_image);
    for (;;) {
        const key_result r = apply_key(s, getkey(), maxx, maxy);
        if (r == key_result::moved) {
            draw_frame(old, hline_image, vline_image);
            draw_frame(s.f, hline_image, vline_image);
            old = s.f;
        } else if (r == key_result::save) {
            break;
        }
    }
    // The saved picture holds no frame lines.
    draw_frame(old, hline_image, vline_image);
    const int16_t saved =
        imagefile::save_image(s.f.left, s.f.top, s.f.right, s.f.bottom, outputname);
    crt::farfree(vline);
    crt::farfree(hline);
    if (saved == 0) {
        beep(save_failed_hz);
        fail_in_graphics("Error in saving file");
    }
    beep(saved_hz);
    g::closegraph();
    return 0;
}

} // namespace pictrim
