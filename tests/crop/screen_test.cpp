// The text grid helpers on a booted machine: cells to pixels and back, graphics modes by name,
// paragraphs with their marks, the stroked font fitted to the grid, tones, and getkey's codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "getkey.h"
#include "pictrim_run.h"
#include "platform/crt/crt.h"
#include "platform/crt/machine_fixture.h"
#include "platform/graphics/graphics.h"
#include "screen.h"

namespace {

using namespace pictrim;

class Grid : public pc_test::MachineTest {
  protected:
    // Graphics state is cleared before the machine boots and again in TearDown, so a mode or font
    // set by one test does not carry over to the next.
    void SetUp() override {
        gfx::reset();
        boot();
    }
    void TearDown() override {
        gfx::reset();
        MachineTest::TearDown();
    }
    // Runs body in the graphics mode of that name.
    void in_mode(const char* mode, std::function<void()> body) {
        // The exit code tells which step failed: 90 for registering the driver, 91 for setting the
        // mode, 0 when the body has run.
        const auto r = run([mode, body = std::move(body)] {
            if (gfx::registerbgidriver(gfx::EGAVGA_driver) < 0) return 90;
            // grafmode upper-cases the name in place, so it gets a writable copy and not the
            // literal.
            std::string name = mode;
            if (grafmode(name.data()) != gfx::grOk) return 91;
            body();
            return 0;
        });
        // A failure here returns from in_mode alone; the calling test goes on to its own checks.
        ASSERT_EQ(r.code, 0) << mode;
    }
};

struct Point {
    int x, y;
    friend bool operator==(Point, Point) = default;
};

Point here() {
    return {gfx::getx(), gfx::gety()};
}

TEST_F(Grid, CellsAndTheirPixels) {
    struct Case {
        const char* mode;
        int16_t column, row;
        Point at; // where at() goes from (5, 6)
    };
    // A cell is 8 pixels wide and a row is the screen height / 25, 19 lines in VGAHI and 14 in
    // EGAHI. The pen goes to ((column - 1) * 8, (row - 1) * lines - 3), so cell (80, 25) in VGAHI
    // is (632, 24 * 19 - 3 = 453). A cell outside the grid leaves the pen at (5, 6).
    static const Case cases[] = {
        {"VGAHI", 1, 1, {0, -3}}, {"VGAHI", 80, 25, {632, 453}}, {"VGAHI", 81, 1, {5, 6}},
        {"VGAHI", 1, 0, {5, 6}},  {"VGAHI", 0, 1, {5, 6}},       {"VGAHI", 1, 26, {5, 6}},
        {"EGAHI", 2, 2, {8, 11}}, {"EGAHI", 1, 25, {0, 333}},
    };
    for (const Case& c : cases) {
        static Point got;
        // The lambda captures nothing, so the case and the result pass through static variables.
        static const Case* now;
        now = &c;
        in_mode(c.mode, [] {
            gfx::moveto(5, 6);
            at(now->column, now->row);
            got = here();
        });
        EXPECT_EQ(got, c.at) << c.mode << " cell " << c.column << "," << c.row;
    }
}

TEST_F(Grid, PixelsAndTheirCells) {
    struct Case {
        const char* mode;
        int16_t x, y;
        int16_t column, row;
    };
    // Cells count from 1: (8, 19) gives 8 / 8 + 1 = 2 and 19 / 19 + 1 = 2. If either coordinate is
    // off the screen, both stay as they were, as with (640, 0).
    static const Case cases[] = {
        {"VGAHI", 0, 0, 1, 1},       {"VGAHI", 8, 19, 2, 2},    {"VGAHI", 7, 18, 1, 1},
        {"VGAHI", 639, 479, 80, 26}, // 25 rows of 19 lines cover only 475
        {"VGAHI", 640, 0, 640, 0},   {"VGAHI", -1, 3, -1, 3},   {"VGAHI", 3, 480, 3, 480},
        {"EGAHI", 0, 349, 1, 25},    {"EGAHI", 0, 350, 0, 350},
    };
    for (const Case& c : cases) {
        // convert_xy overwrites its arguments, so the same two variables carry the pixel in and
        // the cell out.
        static int16_t x, y;
        x = c.x;
        y = c.y;
        in_mode(c.mode, [] { convert_xy(x, y); });
        EXPECT_EQ(x, c.column) << c.mode << " " << c.x << "," << c.y;
        EXPECT_EQ(y, c.row) << c.mode << " " << c.x << "," << c.y;
    }
}

TEST_F(Grid, ModesByName) {
    struct Case {
        const char* name;
        int16_t result;
        const char* upper;
        int maxy;     // after the call
        uint8_t bios; // the video mode
    };
    static const Case cases[] = {
        {"vgahi", gfx::grOk, "VGAHI", 479, 0x12},
        {"EgaHi", gfx::grOk, "EGAHI", 349, 0x10},
        {"vgamed", gfx::grOk, "VGAMED", 349, 0x10},
        {"nonsense", gfx::grOk, "NONSENSE", 479, 0x12}, // the adapter detected
        {"egalo", gfx::grInvalidMode, "EGALO", -1, 3},
        {"VGALO", gfx::grInvalidMode, "VGALO", -1, 3},
        {"cgahi", gfx::grFileNotFound, "CGAHI", -1, 3},
        {"CGALO", gfx::grFileNotFound, "CGALO", -1, 3},
    };
    for (const Case& c : cases) {
        static int16_t result;
        static std::string name;
        static int maxy;
        name = c.name;
        // Drops the driver and mode of the previous case, so that each name starts from the same
        // state.
        gfx::reset();
        run([] {
            // Starting in mode 3 makes a refused name visible: the BIOS mode must still be 3
            // afterwards.
            crt::Regs r;
            r.ax = 0x0003; // a text mode to start from
            crt::int86(0x10, r);
            (void)gfx::registerbgidriver(gfx::EGAVGA_driver);
            result = grafmode(name.data());
            // The height is asked for only once a graphics mode is set; -1 stands for a refused
            // name.
            maxy = result == gfx::grOk ? gfx::getmaxy() : -1;
            return 0;
        });
        EXPECT_EQ(result, c.result) << c.name;
        // The name comes back in upper case even when the mode is refused.
        EXPECT_EQ(name, c.upper);
        EXPECT_EQ(maxy, c.maxy) << c.name;
        EXPECT_EQ(m.mem.read8(pc::bda::linear(pc::bda::video_mode)), c.bios) << c.name;
    }
}

TEST_F(Grid, ParagraphMarksBreakLinesAndSwitchColours) {
    static Point start, end;
    static int step, end_colour;
    static std::vector<std::vector<int>> colours; // the colours drawn in each run's box
    in_mode("VGAHI", [] {
        erase();
        // Text before the first ^ must keep this colour, so it is set to one the marks do not
        // choose: "one" and "two" stay 15, the first ^ switches to c_bold and the second to
        // c_text.
        gfx::setcolor(15);
        at(3, 5);
        start = here();
        // A ~ moves the pen down by the text height and 3 lines more.
        step = gfx::textheight("Mq") + 3;
        show_para("one~two^three^four");
        end = here();
        end_colour = gfx::getcolor();
        const auto colours_in = [](int x0, int y0, const char* run) {
            std::vector<int> seen;
            for (int y = y0; y < y0 + gfx::textheight(run); ++y)
                for (int x = x0; x < x0 + gfx::textwidth(run); ++x) {
                    const int c = static_cast<int>(gfx::getpixel(x, y));
                    // Each colour is listed once and the background is left out, so a run drawn in
                    // one colour gives a single entry.
                    if (c != c_back && std::find(seen.begin(), seen.end(), c) == seen.end())
                        seen.push_back(c);
                }
            return seen;
        };
        const int y2 = start.y + step;
        // The second line holds three runs side by side, so each box starts where the widths of
        // the runs before it end.
        const int x_three = start.x + gfx::textwidth("two");
        colours = {colours_in(start.x, start.y, "one"), colours_in(start.x, y2, "two"),
                   colours_in(x_three, y2, "three"),
                   colours_in(x_three + gfx::textwidth("three"), y2, "four")};
    });
    EXPECT_EQ(start, (Point{16, 73}));
    // The pen ends after the 12 letters of "twothreefour", 8 pixels each, one line below the
    // start.
    EXPECT_EQ(end, (Point{16 + 8 * 12, 73 + step}));
    EXPECT_EQ(end_colour, c_text);
    const std::vector<std::vector<int>> expected{{15}, {15}, {c_bold}, {c_text}};
    EXPECT_EQ(colours, expected);
}

TEST_F(Grid, ParagraphsAndRunsTooLongAreNotDrawn) {
    static Point start, after_long, after_run;
    static bool untouched;
    in_mode("VGAHI", [this] {
        at(1, 2);
        start = here();
        // A copy is needed because the plane is live screen memory, which any drawing would
        // change.
        const std::vector<uint8_t> before(m.vga.plane(0).begin(), m.vga.plane(0).end());
        const std::string too_long(1001, 'x');
        show_para(too_long.c_str());
        after_long = here();
        untouched = std::equal(before.begin(), before.end(), m.vga.plane(0).begin());
        // The run of 256 characters is skipped, but the ~ after it still breaks the line and "ab"
        // is drawn. The pen therefore ends 2 * 8 = 16 pixels right and 8 + 3 lines down.
        const std::string long_run = std::string(256, 'x') + "~ab";
        show_para(long_run.c_str());
        after_run = here();
    });
    EXPECT_TRUE(untouched);
    EXPECT_EQ(after_long, start);
    EXPECT_EQ(after_run, (Point{start.x + 16, start.y + 8 + 3}));
}

TEST_F(Grid, CentredText) {
    static Point end;
    in_mode("EGAHI", [] {
        centre(3, "centre"); // 48 pixels wide
        end = here();
    });
    // The text starts at (639 - 48 + 1) / 2 = 296 and leaves the pen at its right end, 344. Row 3
    // begins at 2 * 14 - 3 = 25.
    EXPECT_EQ(end, (Point{(639 - 48 + 1) / 2 + 48, 2 * 14 - 3}));
}

TEST_F(Grid, TheStrokedFontFitsTheGridAt350Lines) {
    static int height, width, plain_height, vga_height;
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    in_mode("EGAHI", [] {
        init_graftext(gfx::SANS_SERIF_FONT);
        height = gfx::textheight(alphabet);
        width = gfx::textwidth("M");
        // Going back to the default font in the same mode must also undo the fitted size, hence
        // the plain height of 8.
        init_graftext(gfx::DEFAULT_FONT);
        plain_height = gfx::textheight(alphabet);
    });
    in_mode("VGAHI", [] {
        init_graftext(gfx::SANS_SERIF_FONT); // 480 lines: the built-in font
        vga_height = gfx::textheight(alphabet);
    });
    // A text row of 350 / 25 = 14 lines keeps 3 free, and 640 / 80 columns gives the M its 8
    // pixels.
    EXPECT_EQ(height, 14 - 3);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(plain_height, 8);
    EXPECT_EQ(vga_height, 8);
}

TEST_F(Grid, SetSizeMeetsTheTargetsOfOtherGrids) {
    struct Case {
        const char* mode;
        int16_t columns, rows;
        int width, height; // of "M" and of a text row
    };
    // The targets are 640 / columns for the M and the lines of a row less 3 for the height. For 20
    // x 5 in EGAHI that is 640 / 20 = 32 and 350 / 5 - 3 = 67.
    static const Case cases[] = {
        {"VGAHI", 80, 25, 8, 16},  // the natural height, a narrower M
        {"VGAHI", 40, 25, 16, 16}, //
        {"EGAHI", 80, 43, 8, 5},   // 350 / 43 = 8 lines a row
        {"EGAHI", 20, 5, 32, 67},  //
    };
    for (const Case& c : cases) {
        static int width, height;
        static const Case* now;
        now = &c;
        in_mode(c.mode, [] {
            // The stroked font takes a free scale only with USER_CHAR_SIZE, so the style comes
            // before set_size.
            gfx::settextstyle(gfx::SANS_SERIF_FONT, gfx::HORIZ_DIR, gfx::USER_CHAR_SIZE);
            set_size(now->columns, now->rows);
            width = gfx::textwidth("M");
            height = gfx::textheight("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        });
        EXPECT_EQ(width, c.width) << c.mode << " " << c.columns << " x " << c.rows;
        EXPECT_EQ(height, c.height) << c.mode << " " << c.columns << " x " << c.rows;
    }
}

TEST_F(Grid, AGridWithoutColumnsOrRowsLeavesTheFont) {
    static std::vector<std::pair<int, int>> sizes;
    // The list is static and would keep its entries if the test ran again in the same process.
    sizes.clear();
    in_mode("EGAHI", [] {
        init_graftext(gfx::SANS_SERIF_FONT);
        for (const auto& [columns, rows] :
             {std::pair{0, 25}, std::pair{80, 0}, std::pair{-1, -1}}) {
            set_size(static_cast<int16_t>(columns), static_cast<int16_t>(rows));
            sizes.emplace_back(gfx::textwidth("M"), gfx::textheight("M"));
        }
    });
    // This is the size init_graftext fitted for 80 x 25. A zero or negative count gives no cell to
    // aim at, so all three calls must leave it alone.
    const std::pair<int, int> fitted{8, 11};
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>(3, fitted)));
}

TEST_F(Grid, BeepIsAToneOfAQuarterSecond) {
    struct Tones : pc::MachineObserver {
        std::vector<pc::MachineEvent> events;
        void on_event(const pc::MachineEvent& e) override {
            if (e.kind == pc::EventKind::pit2 || e.kind == pc::EventKind::spk) events.push_back(e);
        }
    } tones;
    m.add_observer(&tones);
    in_mode("VGAHI", [] { beep(700); });
    m.remove_observer(&tones);
    // The events must be the divisor, speaker on and speaker off; a different count stops the test
    // before the indexing below.
    ASSERT_EQ(tones.events.size(), 3u);
    EXPECT_EQ(tones.events[0].value, pc::pit_hz / 700);
    EXPECT_EQ(tones.events[1].value, 3u);
    EXPECT_EQ(tones.events[2].value, 0u);
    // Event times count timer ticks, so a quarter of a second is pit_hz / 4, within a millisecond.
    EXPECT_NEAR(static_cast<double>(tones.events[2].time - tones.events[1].time), pc::pit_hz * 0.25,
                pc::pit_hz * 0.001);
}

// getkey on a session with a key script: each key as the loop would read it.
std::vector<int> keys_read;
// Has the signature of a main so that run_main can run it. It appends to keys_read, which the test
// therefore empties first.
int read_five(int, char**) {
    for (int i = 0; i < 5; ++i)
        keys_read.push_back(pictrim::getkey());
    return 0;
}

TEST(GetKey, CharactersAndExtendedKeys) {
    pictrim_test::ScratchDir scratch;
    keys_read.clear();
    // The first look at the empty buffer takes the script's first key, and the flush throws it
    // away.
    const auto run = pictrim_test::run_main(read_five, {}, "x Enter Tab Up C-Left a");
    EXPECT_EQ(run.status, 0);
    // A character key gives its code, such as 13 for Enter. An extended key gives its scan code in
    // the high byte with a low byte of 0, so Up (0x48) is 0x4800 and cannot be mistaken for a
    // letter.
    EXPECT_EQ(keys_read, (std::vector<int>{13, 9, 0x4800, 0x7300, 'a'}));
}

} // namespace
