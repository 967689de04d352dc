// pictrim end to end on headless sessions: pseudo-random whole-screen pictures, key scripts, the
// screen seen in raw snapshots and the crops on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pictrim.h"
#include "pictrim_run.h"
#include "platform/crt/crt.h"

namespace {

namespace fs = std::filesystem;
using namespace pictrim_test;

constexpr uint32_t pit_hz = 1193182;
constexpr uint32_t bell = 1331; // the BIOS bell that load_image sounds
// The banner's key, then one to spare: the picture takes machine time to load, so the key the
// script offers when the key loop first empties the keyboard buffer is thrown away.
const std::string start = "Space x ";
const std::string banner =
    "\t\t\t   ** PICTRIM Version 1.0 **\r\n\r\n\r\n\t\t\tPress any key to continue";

// The screen as pictrim shows `picture` under the frame: each line XORed with white.
Image framed(Image picture, int left, int top, int right, int bottom) {
    for (int y : {top, bottom})
        for (int x = 0; x < 640; ++x)
            picture.xor_pixel(x, y, 15);
    for (int x : {left, right})
        for (int y = 0; y < picture.height; ++y)
            picture.xor_pixel(x, y, 15);
    return picture;
}

std::string repeat(const std::string& key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += key + " ";
    return s;
}

// pictrim with DOS memory used up but for a free block of spare_paragraphs.
uint16_t spare_paragraphs = 0;
int pictrim_short_of_memory(int argc, char** argv) {
    const crt::FarPtr spare =
        spare_paragraphs > 0 ? crt::farmalloc(spare_paragraphs * 16u) : crt::FarPtr{};
    while (crt::farcoreleft() > 0 && !crt::is_null(crt::farmalloc(crt::farcoreleft()))) {
    }
    crt::farfree(spare);
    return pictrim::pictrim_main(argc, argv);
}

class Pictrim : public ::testing::Test {
  protected:
    ScratchDir scratch;
};

TEST_F(Pictrim, EnterFirstSavesTheWholeScreen) {
    for (uint16_t rows : {uint16_t{480}, uint16_t{350}}) {
        const Image picture = random_screen(rows, rows);
        write_file("picdump.0", picture.bytes());
        const PictrimRun run =
            run_pictrim({"picdump.0", "whole.img"}, start + "snap:shown.img Enter");
        EXPECT_EQ(run.status, 0) << rows;
        EXPECT_EQ(run.output, banner) << rows;
        EXPECT_TRUE(read_image("shown.img") == framed(picture, 0, 0, 639, rows - 1)) << rows;
        EXPECT_TRUE(read_image("whole.img") == picture) << rows;
        EXPECT_EQ(run.tones, (std::vector<uint32_t>{bell, pit_hz / 700})) << rows;
    }
}

TEST_F(Pictrim, KeysMoveTheEdgesAndTheFrame) {
    const Image picture = random_screen(480, 11);
    write_file("picdump.1", picture.bytes());
    // Top down 9, bottom up 9, left right 3 bytes, right left 1 byte; then the whole frame
    // down 2 rows and right 1 byte.
    const std::string keys = start + "t PgDn Down b PgUp Up l Right C-Right r Left "
                                     "snap:sized.img T "
                                     "Tab Down Down Right Up B L R snap:moved.img Enter";
    const PictrimRun run = run_pictrim({"picdump.1", "crop.img"}, keys);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(read_image("sized.img") == framed(picture, 24, 9, 631, 470));
    EXPECT_TRUE(read_image("moved.img") == framed(picture, 32, 10, 639, 471));
    EXPECT_TRUE(read_image("crop.img") == crop(picture, 4, 10, 76, 462));
    EXPECT_TRUE(read_image("picdump.1") == picture);
}

TEST_F(Pictrim, AnExtendedBannerKeyIsTakenWhole) {
    // The scan codes of Ins and F8 read as "R" and "B": left over, they would make the key loop
    // move another edge than the top.
    const Image picture = random_screen(480, 14);
    write_file("dump", picture.bytes());
    for (const char* key : {"Ins", "F8", "C-Right"}) {
        const PictrimRun run =
            run_pictrim({"dump", "crop"}, std::string(key) + " x PgDn Left Enter");
        EXPECT_EQ(run.status, 0) << key;
        EXPECT_TRUE(read_image("crop") == crop(picture, 0, 8, 80, 472)) << key;
    }
}

TEST_F(Pictrim, HomeAndEndWithTheWholeFrame) {
    const Image picture = random_screen(350, 12);
    write_file("dump", picture.bytes());
    // A frame 100 rows high from row 100, to the top, then to the bottom of the 350 lines.
    const std::string keys = start + repeat("PgDn", 12) + "Down Down Down Down b " +
                             repeat("PgUp", 18) + repeat("Up", 6) +
                             "Tab Home snap:top.img End Enter";
    const PictrimRun run = run_pictrim({"dump", "crop"}, keys);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(read_image("top.img") == framed(picture, 0, 0, 639, 99));
    EXPECT_TRUE(read_image("crop") == crop(picture, 0, 250, 80, 100));
}

TEST_F(Pictrim, TheNarrowestFrameOfOneRow) {
    const Image picture = random_screen(480, 13);
    write_file("dump", picture.bytes());
    // The right edge to pixel 7 (Left then stops), the top edge down to the bottom row.
    const std::string keys = start + "r " + repeat("C-Left", 39) + "Left Left l Right t " +
                             repeat("PgDn", 59) + repeat("Down", 8) + "snap:thin.img Enter";
    const PictrimRun run = run_pictrim({"dump", "thin"}, keys);
    EXPECT_EQ(run.status, 0);
    // The two horizontal lines cancel: only the vertical ones show.
    EXPECT_TRUE(read_image("thin.img") == framed(picture, 0, 479, 7, 479));
    EXPECT_TRUE(read_image("thin") == crop(picture, 0, 479, 1, 1));
}

TEST_F(Pictrim, RefusedInputsLeaveNoFile) {
    fs::create_directory("folder.img");
    write_file("long.img", random_screen(480, 1).bytes() + "x");
    write_file("short.img", random_screen(350, 1).bytes().substr(1));
    write_file("crop.img", crop(random_screen(480, 1), 0, 0, 10, 10).bytes());
    write_file("empty.img", "");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{}, "Usage: pictrim imagename outputname"},
        {{"long.img"}, "Usage: pictrim imagename outputname"},
        {{"long.img", "out.img", "more"}, "Usage: pictrim imagename outputname"},
        {{"missing.img", "out.img"}, "File not found"},
        {{"folder.img", "out.img"}, "File not found"},
        {{"long.img", "out.img"}, "Incompatible image file"},
        {{"short.img", "out.img"}, "Incompatible image file"},
        {{"crop.img", "out.img"}, "Incompatible image file"},
        {{"empty.img", "out.img"}, "Incompatible image file"},
    };
    for (const Case& c : cases) {
        const PictrimRun run = run_pictrim(c.args, "");
        const std::string what = c.args.empty() ? "no arguments" : c.args[0];
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_EQ(run.output, c.message) << what;
        EXPECT_FALSE(fs::exists("out.img")) << what;
    }
}

TEST_F(Pictrim, UnreadableInputIsNotFound) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    write_file("locked.img", random_screen(480, 2).bytes());
    fs::permissions("locked.img", fs::perms::none);
    const PictrimRun run = run_pictrim({"locked.img", "out.img"}, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "File not found");
    EXPECT_FALSE(fs::exists("out.img"));
}

TEST_F(Pictrim, NoMemoryForTheFrameLines) {
    write_file("dump", random_screen(480, 6).bytes());
    // None for the line across; room for it (324 bytes) but not for the line down (1924).
    for (uint16_t spare : {uint16_t{0}, uint16_t{40}}) {
        spare_paragraphs = spare;
        const PictrimRun run = run_main(pictrim_short_of_memory, {"dump", "out"}, "Space");
        EXPECT_EQ(run.status, 1) << spare;
        EXPECT_EQ(run.output, banner + "Not enough memory") << spare;
        EXPECT_EQ(run.video_mode, 3) << spare;
        EXPECT_TRUE(run.tones.empty()) << spare; // nothing loaded
        EXPECT_FALSE(fs::exists("out")) << spare;
    }
}

TEST_F(Pictrim, AnOutputThatCannotBeCreated) {
    const Image picture = random_screen(480, 3);
    write_file("dump", picture.bytes());
    const PictrimRun run = run_pictrim({"dump", "nodir\\out.img"}, start + "Enter");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, banner + "Error in saving file");
    EXPECT_EQ(run.tones, (std::vector<uint32_t>{bell, pit_hz / 300}));
    EXPECT_TRUE(read_image("dump") == picture);
}

TEST_F(Pictrim, AHeaderThatLiesDrawsNoGarbage) {
    // The cleared screen with the two lines captured for the frame: row 0 and column 0 white.
    Image captured = random_screen(480, 0);
    for (uint8_t& b : captured.body)
        b = 0;
    for (int x = 0; x < 640; ++x)
        captured.xor_pixel(x, 0, 15);
    for (int y = 1; y < 480; ++y)
        captured.xor_pixel(0, y, 15);

    Image too_tall = random_screen(480, 4);
    too_tall.height = 481;
    write_file("tall", too_tall.bytes());
    EXPECT_EQ(run_pictrim({"tall", "out"}, start + "Enter").status, 0);
    EXPECT_TRUE(read_image("out") == captured);

    // A 480-line file that says 350 rows: those are drawn, the rest stays as it was.
    Image shorter = random_screen(480, 5);
    shorter.height = 350;
    write_file("shorter", shorter.bytes());
    EXPECT_EQ(run_pictrim({"shorter", "out"}, start + "Enter").status, 0);
    Image expected = captured;
    std::copy(shorter.body.begin(), shorter.body.begin() + 4 * 80 * 350, expected.body.begin());
    EXPECT_TRUE(read_image("out") == expected);
}

} // namespace
