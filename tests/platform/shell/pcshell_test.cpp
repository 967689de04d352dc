// pcshell driven headless through its environment and a key script, as outside tests drive it:
// exit status, what reaches standard output, snapshots, the exec log and the files it leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

using Outcome = test_support::ProgramOutcome;
using test_support::slurp;

class Pcshell : public ::testing::Test {
  protected:
    test_support::ScratchDir scratch{"pcshell"};
    const fs::path dir = scratch.path();

    Outcome shell(const std::string& keys, std::vector<std::string> args = {},
                  std::vector<std::string> env = {}) {
        return test_support::run_headless(PCSHELL_PATH, keys, args, std::move(env), dir);
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
};

TEST_F(Pcshell, ArgumentsRunFirstEchoedThenThePromptUntilTheScriptEnds) {
    write("a.txt", "alpha\r\n");
    const Outcome r = shell("\"type a.txt\" Enter", {"type A.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // A typed line's echo is console input, not output; an argument's is written.
    EXPECT_EQ(r.out, "C:\\>type A.TXT\r\nalpha\r\n\r\nC:\\>\r\nalpha\r\n\r\nC:\\>");
}

TEST_F(Pcshell, ExitEndsTheSessionWithZero) {
    const Outcome r = shell("\"exit\" Enter \"dir\" Enter", {}, {"PC_SNAP_AT_EXIT=end.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Volume"), std::string::npos) << r.out;
    EXPECT_EQ(slurp(dir / "end.txt").substr(0, 8), "C:\\>exit");
}

// Each command line, and what its output must hold.
struct CommandCase {
    const char* line;
    const char* expected;
};

TEST_F(Pcshell, BuiltInsAndTheirBadInput) {
    write("a.txt", "one\ttab\r\nbefore\x1A"
                   "after");
    fs::create_directories(dir / "sub");
    write("sub/inner.txt", "in");
    const CommandCase cases[] = {
        {"dir", "A        TXT        21  "},
        {"DIR", "SUB          <DIR>      "},
        {"dir *.none", "File not found"},
        {"dir sub", "Directory of  C:\\SUB\r\n\r\n.            <DIR>"},
        {"dir sub", "INNER    TXT         2  "},
        {"type a.txt", "one\ttab\r\nbefore\r\n"},
        {"type missing.txt", "File not found"},
        {"type sub", "Access denied"},
        {"type", "Required parameter missing"},
        {"copy missing.txt b.txt", "File not found"},
        {"copy a.txt sub", "File creation error"},
        {"copy sub b.txt", "Access denied"},
        {"copy a.txt", "Required parameter missing"},
        {"mode 5", "Video mode 5 (05h) is not available on this machine"},
        {"mode 0x99", "Invalid parameter - 0x99"},
        {"mode three", "Invalid parameter - three"},
        {"pattern", "pattern needs graphics mode 10h or 12h"},
        {"kvad", "Bad command or file name"},
        {"nosuch.exe 480", "Bad command or file name"},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome r = shell("", {c.line});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - 4), "C:\\>"); // and the prompt goes on
    }
    EXPECT_EQ(slurp(dir / "a.txt"), "one\ttab\r\nbefore\x1A"
                                    "after");
    EXPECT_FALSE(fs::exists(dir / "b.txt"));
}

TEST_F(Pcshell, ALineOver127BytesIsRefused) {
    const Outcome r = shell("", {"type " + std::string(123, 'x'), "dir " + std::string(122, 'y')});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Command line too long"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("File not found"), std::string::npos) << r.out; // 127 is a line
}

// Ctrl-C or Ctrl+Break at the prompt gives up the line typed: "^C", a blank line and a new
// prompt, the same after a command as at the first prompt.
TEST_F(Pcshell, CtrlCAtThePromptGivesUpTheLine) {
    for (const char* key : {"C-c", "C-Break"}) {
        for (const bool after_command : {false, true}) {
            SCOPED_TRACE(std::string(key) + (after_command ? " after a command" : " first"));
            std::vector<std::string> before;
            if (after_command) before.push_back("type nosuch");
            const Outcome r =
                shell(std::string("\"dir\" ") + key + " snap:screen.txt \"ctx\" Enter", before);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out.find("Volume"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("PSP="), std::string::npos) << r.out;
            std::string screen = slurp(dir / "screen.txt");
            if (after_command) screen.erase(0, 3 * 81); // the command, its message, a blank line
            EXPECT_EQ(screen.substr(0, 3 * 81), "C:\\>dir^C" + std::string(71, ' ') + "\n" +
                                                    std::string(80, ' ') + "\nC:\\>" +
                                                    std::string(76, ' ') + "\n")
                << screen;
        }
    }
}

TEST_F(Pcshell, ModeSetsTheBiosModeAndClsClears) {
    const Outcome r = shell("\"mode 0x10\" Enter snap:ega.state \"mode 3\" Enter \"dir\" Enter "
                            "\"cls\" Enter snap:cleared.txt",
                            {}, {"PC_SNAP_AT_EXIT=end.state"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(slurp(dir / "ega.state").find("mode=16\n"), std::string::npos);
    EXPECT_NE(slurp(dir / "end.state").find("mode=3\n"), std::string::npos);
    const std::string cleared = slurp(dir / "cleared.txt");
    EXPECT_EQ(cleared.substr(0, 81), "C:\\>" + std::string(76, ' ') + "\n");
    EXPECT_EQ(cleared.find("Volume"), std::string::npos);
}

// The raw snapshot of the picture: a screen image file, 80 bytes a plane row.
void check_pattern(const std::string& image, unsigned rows) {
    ASSERT_EQ(image.size(), 4 + rows * 320u);
    EXPECT_EQ(static_cast<uint8_t>(image[0]), 80);
    EXPECT_EQ(static_cast<uint8_t>(image[2]) | static_cast<uint8_t>(image[3]) << 8, rows);
    const auto slice = [&](unsigned y, unsigned plane) {
        return image.substr(4 + (y * 4 + plane) * 80, 80);
    };
    for (unsigned plane = 0; plane < 4; ++plane) {
        std::set<std::string> seen;
        for (unsigned y = 0; y < rows; ++y)
            seen.insert(slice(y, plane));
        EXPECT_EQ(seen.size(), rows) << "rows alike in plane " << plane;
    }
    std::set<int> colours;
    bool text = false;
    for (unsigned y = 0; y < rows; ++y) {
        const std::set<std::string> planes{slice(y, 0), slice(y, 1), slice(y, 2), slice(y, 3)};
        EXPECT_EQ(planes.size(), 4u) << "planes alike in row " << y;
        for (unsigned x = 0; x < 640; ++x) {
            int c = 0;
            for (unsigned p = 0; p < 4; ++p)
                c |= ((static_cast<uint8_t>(slice(y, p)[x / 8]) >> (7 - x % 8)) & 1) << p;
            colours.insert(c);
        }
        // Text: a byte of a bar that is neither all set nor all clear.
        for (unsigned x = 0; x < 78 && !text; ++x) {
            const auto b = static_cast<uint8_t>(slice(y, 0)[x]);
            text = b != 0x00 && b != 0xFF;
        }
    }
    EXPECT_EQ(colours.size(), 16u);
    EXPECT_TRUE(text);
}

TEST_F(Pcshell, PatternDrawsEveryRowAndPlaneDifferentThenWaitsForAKey) {
    for (const auto& [mode, rows] : {std::pair{"mode 18", 480u}, std::pair{"MODE 0x10", 350u}}) {
        SCOPED_TRACE(mode);
        const Outcome r =
            shell(std::string("\"") + mode + "\" Enter \"pattern\" Enter snap:p.bin x", {},
                  {"PC_SNAP_AT_EXIT=end.state"});
        EXPECT_EQ(r.status, 0) << r.err;
        check_pattern(slurp(dir / "p.bin"), rows);
        EXPECT_NE(slurp(dir / "end.state").find(rows == 480 ? "mode=18\n" : "mode=16\n"),
                  std::string::npos); // the mode stays
    }
    // Out of keys inside pattern's read is not the prompt's.
    const Outcome r = shell("\"mode 18\" Enter \"pattern\" Enter");
    EXPECT_EQ(r.status, 124);
    EXPECT_EQ(r.err, "pc: key script exhausted\n");
}

TEST_F(Pcshell, CriticalErrorsInACopyAskAndAbortGoesBackToThePrompt) {
    write("a.txt", "data");
    const Outcome aborted =
        shell("a", {"copy a.txt b.txt", "dir b.txt"}, {"PC_DISK_FAULT=writeprotect"});
    EXPECT_EQ(aborted.status, 0) << aborted.err;
    EXPECT_NE(aborted.out.find("Write protect error writing drive C\r\nAbort, Retry, Fail?a\r\n"
                               "\r\nC:\\>dir b.txt\r\n"),
              std::string::npos)
        << aborted.out;
    const Outcome failed = shell("F disk:ok \"copy a.txt c.txt\" Enter", {"copy a.txt b.txt"},
                                 {"PC_DISK_FAULT=notready"});
    EXPECT_EQ(failed.status, 0) << failed.err;
    EXPECT_NE(failed.out.find("Abort, Retry, Fail?F\r\nFile creation error\r\n"), std::string::npos)
        << failed.out;
    EXPECT_FALSE(fs::exists(dir / "b.txt"));
    EXPECT_EQ(slurp(dir / "c.txt"), "data");
}

TEST_F(Pcshell, ProgramsOfTheDiskRunByName) {
    const Outcome r =
        shell("Esc Esc Esc y \"TUNLAB.EXE\" Enter Esc", {"tv_demo"}, {"PC_EXEC_LOG=exec.log"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = slurp(dir / "exec.log");
    EXPECT_NE(log.find(" tv_demo exit 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" tunlab exit 0\n"), std::string::npos) << log;
}

// Each run of a program starts from its libraries' state at load: a second tv_demo does not
// write its saved screens into the blocks DOS freed at the end of the first, which would break
// DOS's memory chain so that the next program could not be loaded.
TEST_F(Pcshell, AProgramRunAgainStartsAfresh) {
    const std::string demo = "f F9 Esc Esc Esc y ";
    const Outcome r = shell(demo + demo + "\"TUNLAB.EXE\" Enter Esc", {"tv_demo", "tv_demo"},
                            {"PC_EXEC_LOG=exec.log"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Program too big"), std::string::npos) << r.out;
    EXPECT_NE(slurp(dir / "exec.log").find(" tunlab exit 0\n"), std::string::npos) << r.out;
}

} // namespace
