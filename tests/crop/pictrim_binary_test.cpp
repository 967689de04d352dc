// The built programs as outside tests drive them: pictrim stand-alone, and from pcshell on a dump
// of the prompt's test picture taken with a raw snapshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pictrim_run.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using test_support::run_program;
using test_support::slurp;

class Programs : public ::testing::Test {
  protected:
    pictrim_test::ScratchDir scratch;
    std::vector<std::string> env(const std::string& keys) {
        return {"PC_KEYS=" + keys, "PC_DISPLAY=headless", "PC_AUDIO=none", "PC_EXEC_LOG=exec.log"};
    }
};

TEST_F(Programs, StandAloneExitCodesAndOutput) {
    // These four bytes read as a header of width 0x3231 and height 0x3433 with no picture behind
    // it, so the file is refused and the empty key script is enough.
    pictrim_test::write_file("odd.img", "1234");
    const auto refused = run_program(PICTRIM_PATH, {"odd.img", "out.img"}, env(""), scratch.path());
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_EQ(refused.out, "Incompatible image file");

    pictrim_test::write_file("pic.img", pictrim_test::random_screen(350, 9).bytes());
    // Space answers the banner, x is the spare key, and Enter saves with the frame still around
    // the whole screen, so the output must equal the input byte for byte.
    const auto saved =
        run_program(PICTRIM_PATH, {"pic.img", "out.img"}, env("Space x Enter"), scratch.path());
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(slurp(scratch.path() / "out.img"), slurp(scratch.path() / "pic.img"));
}

TEST_F(Programs, FromPcshellOnADumpOfThePattern) {
    const auto r =
        run_program(PCSHELL_PATH, {"mode 18", "pattern", "pictrim dump.img crop.img"},
                    env("snap:dump.img Space Space x t PgDn b Up Enter"), scratch.path());
    EXPECT_EQ(r.status, 0) << r.err;
    const pictrim_test::Image dump = pictrim_test::read_image(scratch.path() / "dump.img");
    // Stops here if the dump is missing or short, since crop() below reads rows 8 to 478, which an
    // empty Image does not hold. PgDn took the top down 8 rows and Up took the bottom up 1, which
    // leaves 480 - 8 - 1 = 471.
    ASSERT_EQ(dump.height, 480);
    EXPECT_TRUE(pictrim_test::read_image(scratch.path() / "crop.img") ==
                pictrim_test::crop(dump, 0, 8, 80, 471));
    EXPECT_NE(slurp(scratch.path() / "exec.log").find(" pictrim exit 0\n"), std::string::npos);
}

} // namespace
