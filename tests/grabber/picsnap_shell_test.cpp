// picsnap as its users run it: from pcshell and stand-alone, headless, driven by key scripts as
// outside tests drive it. Each dump is compared with the raw snapshot of the same screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

using Outcome = test_support::ProgramOutcome;
using test_support::slurp;

class PicsnapShell : public ::testing::Test {
  protected:
    test_support::ScratchDir scratch{"picsnap_shell"};
    const fs::path dir = scratch.path();

    Outcome run(const char* program, const std::string& keys, std::vector<std::string> args,
                std::vector<std::string> env = {}) {
        return test_support::run_headless(program, keys, args, std::move(env), dir);
    }
};

TEST_F(PicsnapShell, ADumpOfThePatternInMode18IsTheRawSnapshotOfTheScreen) {
    const Outcome r = run(PCSHELL_PATH, "C-A-. wait:1000 snap:screen.img Enter \"exit\" Enter",
                          {"picsnap 480", "mode 18", "pattern"}, {"PC_EXEC_LOG=exec.log"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("** PICSNAP Version 1.0 **"), std::string::npos) << r.out;
    const std::string dump = slurp(dir / "picdump.0");
    EXPECT_EQ(dump.size(), 153604u);
    EXPECT_EQ(dump, slurp(dir / "screen.img"));
    EXPECT_FALSE(fs::exists(dir / "picdump.1"));
    EXPECT_NE(slurp(dir / "exec.log").find(" picsnap resident\n"), std::string::npos);
}

TEST_F(PicsnapShell, StandAloneInMode16DumpsAreNumberedAndShowTheScreen) {
    const Outcome r = run(PICSNAP_PATH,
                          "\"mode 16\" Enter \"pattern\" Enter C-A-. wait:1000 C-A-. wait:1000 "
                          "snap:screen.img Enter \"exit\" Enter",
                          {"350"}, {"PC_EXEC_LOG=exec.log"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("C:\\>"), std::string::npos) << r.out; // the prompt after going resident
    // Named in the exec log as pcshell names it.
    EXPECT_NE(slurp(dir / "exec.log").find(" picsnap resident\n"), std::string::npos);
    const std::string screen = slurp(dir / "screen.img");
    EXPECT_EQ(screen.size(), 112004u);
    EXPECT_EQ(slurp(dir / "picdump.0"), screen);
    EXPECT_EQ(slurp(dir / "picdump.1"), screen);
    EXPECT_FALSE(fs::exists(dir / "picdump.2"));
}

TEST_F(PicsnapShell, AHotKeyDuringACopyMakesADumpAndTheCopyIsWhole) {
    std::string big(1 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31 + i / 4096);
    std::ofstream(dir / "big.dat", std::ios::binary) << big;
    const Outcome r =
        run(PCSHELL_PATH, "\"copy big.dat out.dat\" Enter wait:300 C-A-. wait:5000 \"exit\" Enter",
            {"picsnap 480"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(dir / "out.dat"), big);
    EXPECT_EQ(fs::file_size(dir / "picdump.0"), 153604u);
}

TEST_F(PicsnapShell, ADumpOnAWriteProtectedDiskIsAnsweredWithoutAsking) {
    const Outcome r =
        run(PCSHELL_PATH,
            "disk:writeprotect C-A-. wait:1000 disk:ok C-A-. wait:1000 snap:screen.img Enter "
            "\"exit\" Enter",
            {"picsnap 480", "mode 18", "pattern"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Abort"), std::string::npos) << r.out;
    // The failed dump left no file and kept its number for the next.
    EXPECT_EQ(slurp(dir / "picdump.0"), slurp(dir / "screen.img"));
    EXPECT_FALSE(fs::exists(dir / "picdump.1"));
}

TEST_F(PicsnapShell, AtThePromptTheHotKeyPopsUpThroughTheIdleInterruptAndCtxIsUnchanged) {
    const Outcome r =
        run(PCSHELL_PATH, "\"ctx\" Enter C-A-. wait:1000 \"ctx\" Enter \"exit\" Enter",
            {"picsnap 480"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(dir / "picdump.0"), 153604u);
    // Both ctx listings, each from its PSP= line to the prompt after it.
    const std::size_t first = r.out.find("PSP=");
    const std::size_t second = r.out.find("PSP=", first + 1);
    ASSERT_NE(second, std::string::npos) << r.out;
    const std::size_t first_end = r.out.find("C:\\>", first);
    const std::size_t second_end = r.out.find("C:\\>", second);
    EXPECT_EQ(r.out.substr(first, first_end - first), r.out.substr(second, second_end - second));
}

} // namespace
