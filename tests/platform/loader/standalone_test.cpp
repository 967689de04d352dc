// The demonstration program as a stand-alone executable, driven only through its environment:
// exit status, standard output, snapshots and logs, and the same bytes on every virtual run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

using Outcome = test_support::ProgramOutcome;
using test_support::slurp;

class Standalone : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              (std::string("pc_standalone_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the demo in dir with exactly env as its environment.
    Outcome demo(std::vector<std::string> env, std::vector<std::string> args = {}) {
        env.insert(env.end(), {"PC_DISPLAY=headless", "PC_AUDIO=none"});  // getenv takes the first
        return test_support::run_program(PC_DEMO_PATH, args, std::move(env), dir);
    }
    std::vector<std::string> lines(const std::string& name) {
        std::vector<std::string> v;
        std::ifstream in(dir / name);
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
};

TEST_F(Standalone, ExitCodeScreenFileAndLogsPassThrough) {
    const Outcome r = demo({"PC_KEYS=h i Enter", "PC_SNAP_AT_EXIT=end.txt", "PC_EXEC_LOG=exec.log",
                            "PC_SPEAKER_LOG=speaker.log"},
                           {"7"});
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("demo: hello from C:\\PC_DEMO.EXE\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("demo: read back hi\r\n\a"), std::string::npos) << r.out;
    EXPECT_EQ(slurp(dir / "DEMO.TXT"), "hi\r\n");
    const auto screen = lines("end.txt");
    ASSERT_EQ(screen.size(), 25u);
    EXPECT_EQ(screen[0].substr(0, 31), "demo: hello from C:\\PC_DEMO.EXE");
    EXPECT_EQ(screen[2].substr(0, 8), "keys: hi");
    const auto exec = lines("exec.log");
    ASSERT_EQ(exec.size(), 1u);
    EXPECT_EQ(exec[0].substr(exec[0].find(' ')), " pc_demo exit 7");
    // The bell: one pit2 line and one spk 3, spk 0 pair, 250 ms apart.
    const auto speaker = lines("speaker.log");
    std::vector<std::string> tone;
    for (const auto& l : speaker)
        if (l.find(" pit2 ") != std::string::npos || l.find(" spk ") != std::string::npos) tone.push_back(l);
    ASSERT_EQ(tone.size(), 3u);
    EXPECT_EQ(tone[0].substr(tone[0].find(' ')), " pit2 1331");
    EXPECT_EQ(tone[1].substr(tone[1].find(' ')), " spk 3");
    EXPECT_EQ(tone[2].substr(tone[2].find(' ')), " spk 0");
    EXPECT_EQ(std::stoull(tone[2]) - std::stoull(tone[1]), 298295u);  // 250 ms of PIT clocks
}

TEST_F(Standalone, EscEndsWithItsOwnCode) {
    EXPECT_EQ(demo({"PC_KEYS=a Esc"}).status, 27);
}

TEST_F(Standalone, ExhaustedScriptEndsWith124AndStillSnapshots) {
    const Outcome r = demo({"PC_KEYS=h", "PC_SNAP_AT_EXIT=end.bin", "PC_EXEC_LOG=exec.log"});
    EXPECT_EQ(r.status, 124);
    EXPECT_EQ(r.err, "pc: key script exhausted\n");
    EXPECT_EQ(fs::file_size(dir / "end.bin"), 4000u);
    const auto exec = lines("exec.log");
    ASSERT_EQ(exec.size(), 1u);
    EXPECT_EQ(exec[0].substr(exec[0].find(' ')), " pc_demo exit 124");
}

TEST_F(Standalone, NoScriptAtAllIsExhaustedAtTheFirstAsk) {
    EXPECT_EQ(demo({}).status, 124);
}

TEST_F(Standalone, VirtualRunsGiveTheSameBytesEveryTime) {
    const std::vector<std::string> env{"PC_KEYS=snap:start.state wait:300 a snap:mid.txt b wait:100 Enter snap:mid.state",
                                       "PC_SNAP_AT_EXIT=end.state", "PC_SPEAKER_LOG=speaker.log",
                                       "PC_EXEC_LOG=exec.log"};
    // The BIOS tick count starts from the host's time of day, so two runs agree on the ticks
    // that passed, not on the count itself: each .state's ticks line is kept relative to the
    // count at the start of the run.
    auto relative_ticks = [this](const char* name, uint64_t start) {
        std::string text;
        for (const std::string& l : lines(name))
            text += l.rfind("ticks=", 0) == 0 ? "ticks+" + std::to_string(std::stoull(l.substr(6)) - start) : l;
        return text;
    };
    std::vector<std::string> first;
    for (int run = 0; run < 2; ++run) {
        const Outcome r = demo(env);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string start_state = slurp(dir / "start.state");
        const std::size_t at = start_state.find("ticks=");
        ASSERT_NE(at, std::string::npos) << start_state;
        const uint64_t start = std::stoull(start_state.substr(at + 6));
        std::vector<std::string> files{r.out,
                                       slurp(dir / "mid.txt"),
                                       relative_ticks("start.state", start),
                                       relative_ticks("mid.state", start),
                                       relative_ticks("end.state", start),
                                       slurp(dir / "speaker.log"),
                                       slurp(dir / "exec.log")};
        if (run == 0)
            first = files;
        else
            EXPECT_EQ(files, first);
    }
    EXPECT_NE(first[1].find("keys: a"), std::string::npos);
    EXPECT_EQ(first[1].find("keys: ab"), std::string::npos) << "the snap shows the screen before b";
}

TEST_F(Standalone, TextSnapshotInGraphicsModeEndsWith125) {
    const Outcome r = demo({"PC_VIDEO_MODE=0x12", "PC_KEYS=Enter", "PC_SNAP_AT_EXIT=end.txt"});
    EXPECT_EQ(r.status, 125);
    EXPECT_NE(r.err.find("graphics"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "end.txt"));
}

TEST_F(Standalone, BadEnvironmentIsRefusedWith125) {
    const char* bad[] = {"PC_MEMORY_KB=10", "PC_CLOCK=fast", "PC_VIDEO_MODE=5", "PC_DOS_VERSION=9.1",
                         "PC_KEYS=Nokey", "PC_DISPLAY=tv", "PC_DISK_FAULT=wet"};
    for (const char* e : bad) {
        const Outcome r = demo({e});
        EXPECT_EQ(r.status, 125) << e;
        EXPECT_EQ(r.err.substr(0, 4), "pc: ") << e << ": " << r.err;
    }
}

TEST_F(Standalone, ARefusedSessionTakesNoSnapshotAtExit) {
    const Outcome r = demo({"PC_SPEAKER_LOG=no/such/dir/speaker.log", "PC_SNAP_AT_EXIT=end.txt", "PC_KEYS=Enter"});
    EXPECT_EQ(r.status, 125);
    EXPECT_EQ(r.err.substr(0, 4), "pc: ") << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir / "end.txt"));
}

// The drive's fault from the environment or the script meets DOS's own critical-error handler,
// which takes its answer from the key script.
TEST_F(Standalone, DiskFaultsAskAbortRetryFail) {
    const Outcome aborted =
        demo({"PC_DISK_FAULT=writeprotect", "PC_KEYS=h i Enter a", "PC_EXEC_LOG=exec.log"}, {"7"});
    EXPECT_EQ(aborted.status, 0) << aborted.err;
    EXPECT_NE(
        aborted.out.find("\r\nWrite protect error writing drive C\r\nAbort, Retry, Fail?a\r\n"),
        std::string::npos)
        << aborted.out;
    EXPECT_FALSE(fs::exists(dir / "DEMO.TXT"));
    const auto exec = lines("exec.log");
    ASSERT_EQ(exec.size(), 1u);
    EXPECT_EQ(exec[0].substr(exec[0].find(' ')), " pc_demo exit 0");

    const Outcome retried =
        demo({"PC_DOS_VERSION=2.11", "PC_KEYS=disk:notready h i Enter r disk:ok R"}, {"7"});
    EXPECT_EQ(retried.status, 7) << retried.err;
    const std::string asked = "Not ready error writing drive C\r\nAbort, Retry, Ignore?";
    const std::size_t first = retried.out.find(asked + "r");
    ASSERT_NE(first, std::string::npos) << retried.out;
    EXPECT_NE(retried.out.find(asked + "R", first), std::string::npos) << retried.out;
    EXPECT_EQ(slurp(dir / "DEMO.TXT"), "hi\r\n");
}

TEST_F(Standalone, MemoryKbLimitsTheFarHeap) {
    const Outcome small = demo({"PC_KEYS=Enter", "PC_MEMORY_KB=128"});
    const Outcome full = demo({"PC_KEYS=Enter"});
    EXPECT_NE(small.out.find("demo: 5 far blocks of 16 KiB"), std::string::npos) << small.out;
    EXPECT_NE(full.out.find("demo: 37 far blocks of 16 KiB"), std::string::npos) << full.out;
}

}  // namespace

namespace {

uint32_t le32(const std::string& s, std::size_t at) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(s[at + i])} << (8 * i);
    return v;
}

TEST_F(Standalone, AudioWavRendersTheWholeRunWithItsBell) {
    const Outcome r = demo({"PC_AUDIO=wav:run.wav", "PC_KEYS=Enter", "PC_EXEC_LOG=exec.log"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string wav = slurp(dir / "run.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    EXPECT_EQ(le32(wav, 24), 44100u);
    // As long as the run's machine time, which the exec log gives at the program's exit.
    const auto exec = lines("exec.log");
    ASSERT_EQ(exec.size(), 1u);
    const uint64_t samples = std::stoull(exec[0]) * 44100 / 1193182;
    const uint64_t data = (wav.size() - 44) / 2;
    EXPECT_LE(data > samples ? data - samples : samples - data, 2u) << data << " vs " << samples;
    // The bell sounds: some samples are not silence.
    bool sound = false;
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2) sound = sound || wav[i] != 0 || wav[i + 1] != 0;
    EXPECT_TRUE(sound);
}

TEST_F(Standalone, AudioAutoLeavesStandardErrorToTheRun) {
    // Whether or not a sound device opens here, the sound library's own diagnostics stay out.
    const Outcome r = demo({"PC_AUDIO=auto", "PC_KEYS=h"});
    EXPECT_EQ(r.status, 124);
    EXPECT_EQ(r.err, "pc: key script exhausted\n");
}

TEST_F(Standalone, AudioFileThatCannotBeWrittenIsRefusedWith125) {
    const Outcome r = demo({"PC_AUDIO=wav:no/such/dir/run.wav", "PC_KEYS=Enter"});
    EXPECT_EQ(r.status, 125);
    EXPECT_EQ(r.err.substr(0, 4), "pc: ") << r.err;
}

}  // namespace
