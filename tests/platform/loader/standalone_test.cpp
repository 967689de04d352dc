// The demonstration program as a stand-alone executable, driven only through its environment:
// exit status, standard output, snapshots and logs, and the same bytes on every virtual run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

using Outcome = test_support::ProgramOutcome;
using test_support::slurp;

uint32_t le32(const std::string& s, std::size_t at) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= uint32_t{static_cast<uint8_t>(s[at + i])} << (8 * i);
    return v;
}

class Standalone : public ::testing::Test {
  protected:
    test_support::ScratchDir scratch{"pc_standalone"};
    const fs::path dir = scratch.path();

    // Runs the demo in dir with exactly env as its environment.
    Outcome demo(std::vector<std::string> env, std::vector<std::string> args = {}) {
        env.insert(env.end(), {"PC_DISPLAY=headless", "PC_AUDIO=none"}); // getenv takes the first
        return test_support::run_program(PC_DEMO_PATH, args, std::move(env), dir);
    }
    std::vector<std::string> lines(const std::string& name) {
        std::vector<std::string> v;
        std::ifstream in(dir / name);
        for (std::string l; std::getline(in, l);)
            v.push_back(l);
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
        if (l.find(" pit2 ") != std::string::npos || l.find(" spk ") != std::string::npos)
            tone.push_back(l);
    ASSERT_EQ(tone.size(), 3u);
    EXPECT_EQ(tone[0].substr(tone[0].find(' ')), " pit2 1331");
    EXPECT_EQ(tone[1].substr(tone[1].find(' ')), " spk 3");
    EXPECT_EQ(tone[2].substr(tone[2].find(' ')), " spk 0");
    EXPECT_EQ(std::stoull(tone[2]) - std::stoull(tone[1]), 298295u); // 250 ms of PIT clocks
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
    const std::vector<std::string> env{
        "PC_KEYS=snap:start.state wait:300 a snap:mid.txt b wait:100 Enter snap:mid.state",
        "PC_START=1991-03-04T12:30:15", "PC_SNAP_AT_EXIT=end.state", "PC_SPEAKER_LOG=speaker.log",
        "PC_EXEC_LOG=exec.log"};
    std::vector<std::string> first;
    for (int run = 0; run < 2; ++run) {
        const Outcome r = demo(env);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> files{r.out,
                                       slurp(dir / "mid.txt"),
                                       slurp(dir / "start.state"),
                                       slurp(dir / "mid.state"),
                                       slurp(dir / "end.state"),
                                       slurp(dir / "speaker.log"),
                                       slurp(dir / "exec.log")};
        if (run == 0)
            first = files;
        else
            EXPECT_EQ(files, first);
    }
    EXPECT_NE(first[1].find("keys: a"), std::string::npos);
    EXPECT_EQ(first[1].find("keys: ab"), std::string::npos) << "the snap shows the screen before b";
    // 12:30:15 is 45015 s into the day: 45015 * 1573040 / 86400 ticks.
    EXPECT_NE(first[2].find("\nticks=819564\n"), std::string::npos) << first[2];
}

TEST_F(Standalone, StartFixesDosDateAndTimeAndTheRunTimesClock) {
    const Outcome r = demo({"PC_START=2000-02-29T23:59:58"}, {"clock"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::time_t expected = [] {
        std::tm tm{};
        tm.tm_year = 100;
        tm.tm_mon = 1;
        tm.tm_mday = 29;
        tm.tm_hour = 23;
        tm.tm_min = 59;
        tm.tm_sec = 58;
        tm.tm_isdst = -1;
        return std::mktime(&tm);
    }();
    EXPECT_EQ(r.out, "demo: 2000-02-29 23:59:58 time " + std::to_string(expected) + "\r\n");
}

// A key script's wait that ends between two ticks ends there for a program that polls for a key
// and for one that waits in a read: the directive after it runs at the wait's end, not at the
// next tick.
TEST_F(Standalone, AProgramAskingForAKeyRunsWhenAWaitEndsBetweenTicks) {
    const struct {
        std::vector<std::string> args;
        int status;
        int wait_ms;
    } cases[] = {{{"poll"}, 0, 5}, {{"poll"}, 0, 70}, {{}, 27, 5}, {{}, 27, 70}};
    for (const auto& c : cases) {
        const std::string what =
            (c.args.empty() ? "read" : "poll") + std::string(" wait:") + std::to_string(c.wait_ms);
        const std::string keys =
            "PC_KEYS=x wait:" + std::to_string(c.wait_ms) + " snap:at.state Esc";
        const Outcome r = demo({keys, "PC_SPEAKER_LOG=speaker.log"}, c.args);
        ASSERT_EQ(r.status, c.status) << what << ": " << r.err;
        uint64_t typed = 0;
        for (const std::string& l : lines("speaker.log"))
            if (l.find(" key AD") != std::string::npos) typed = std::stoull(l);
        uint64_t snapped = 0;
        for (const std::string& l : lines("at.state"))
            if (l.rfind("time=", 0) == 0) snapped = std::stoull(l.substr(5));
        EXPECT_EQ(snapped - typed, static_cast<uint64_t>(c.wait_ms) * 1193182 / 1000) << what;
    }
}

// A runaway program ends the run with 125, and the session still finishes: the snapshot at exit,
// the exec log's line and the whole WAV.
TEST_F(Standalone, ARunawayProgramEndsWith125AndTheSessionFinishes) {
    const struct {
        const char* mode;
        const char* message;
    } runaways[] = {
        {"nest", "pc: interrupt nesting too deep\n"},
        {"hang", "pc: the machine waits for an interrupt that cannot come\n"},
    };
    for (const auto& c : runaways) {
        fs::remove(dir / "end.txt");
        const Outcome r = demo({"PC_KEYS=x", "PC_SNAP_AT_EXIT=end.txt", "PC_EXEC_LOG=exec.log",
                                "PC_AUDIO=wav:run.wav"},
                               {c.mode});
        EXPECT_EQ(r.status, 125) << c.mode;
        EXPECT_EQ(r.err, c.message) << c.mode << " status " << r.status << ": " << r.out;
        EXPECT_EQ(lines("end.txt").size(), 25u) << c.mode;
        const auto exec = lines("exec.log");
        ASSERT_EQ(exec.size(), 1u) << c.mode;
        EXPECT_EQ(exec[0].substr(exec[0].find(' ')), " pc_demo exit 125");
        const std::string wav = slurp(dir / "run.wav");
        ASSERT_GE(wav.size(), 44u) << c.mode;
        EXPECT_EQ(le32(wav, 40), wav.size() - 44) << "the WAV's data size is written";
        const uint64_t samples = std::stoull(exec[0]) * 44100 / 1193182;
        const uint64_t data = (wav.size() - 44) / 2;
        EXPECT_LE(data > samples ? data - samples : samples - data, 2u) << c.mode;
    }
}

TEST_F(Standalone, TextSnapshotInGraphicsModeEndsWith125) {
    const Outcome r = demo({"PC_VIDEO_MODE=0x12", "PC_KEYS=Enter", "PC_SNAP_AT_EXIT=end.txt"});
    EXPECT_EQ(r.status, 125);
    EXPECT_NE(r.err.find("graphics"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "end.txt"));
}

TEST_F(Standalone, BadEnvironmentIsRefusedWith125) {
    const char* bad[] = {
        "PC_MEMORY_KB=10", "PC_CLOCK=fast", "PC_VIDEO_MODE=5",   "PC_DOS_VERSION=9.1",
        "PC_KEYS=Nokey",   "PC_DISPLAY=tv", "PC_DISK_FAULT=wet", "PC_START=1991-02-29T12:00:00"};
    for (const char* e : bad) {
        const Outcome r = demo({e});
        EXPECT_EQ(r.status, 125) << e;
        EXPECT_EQ(r.err.substr(0, 4), "pc: ") << e << ": " << r.err;
    }
    EXPECT_EQ(demo({"PC_VIDEO_MODE=0x11"}).err,
              "pc: PC_VIDEO_MODE='0x11': 2, 3, 7, 16 or 18 (0x10, 0x12) expected, decimal or "
              "0x-hex\n");
}

TEST_F(Standalone, ARefusedSessionTakesNoSnapshotAtExit) {
    const Outcome r = demo(
        {"PC_SPEAKER_LOG=no/such/dir/speaker.log", "PC_SNAP_AT_EXIT=end.txt", "PC_KEYS=Enter"});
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
    EXPECT_EQ(aborted.status, 123) << aborted.err; // DOS's code 0, but the run failed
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

// A program DOS ends for a Ctrl-C or Ctrl+Break (DOS's own INT 23h, when the program next writes
// to the console) gives DOS's code 0 in the exec log but a failed status to the host.
TEST_F(Standalone, CtrlCEndsTheRunWithAFailedStatus) {
    for (const char* key : {"C-c", "C-Break"}) {
        SCOPED_TRACE(key);
        const Outcome r =
            demo({std::string("PC_KEYS=h i Enter wait:1 ") + key, "PC_EXEC_LOG=exec.log"}, {"7"});
        EXPECT_EQ(r.status, 122) << r.err;
        EXPECT_EQ(r.out.find("demo: read back"), std::string::npos) << r.out;
        const auto exec = lines("exec.log");
        ASSERT_EQ(exec.size(), 1u);
        EXPECT_EQ(exec[0].substr(exec[0].find(' ')), " pc_demo exit 0");
    }
}

// A program that goes resident leaves the machine at the command prompt, with nothing else on
// its disk; an exhausted script there ends the run with 0.
TEST_F(Standalone, AResidentProgramIsFollowedByThePrompt) {
    const Outcome r =
        demo({"PC_KEYS=\"dir demo.txt\" Enter \"tv_demo\" Enter", "PC_EXEC_LOG=exec.log"}, {"tsr"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("demo: staying resident\r\nC:\\>\r\n Volume in drive C"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("File not found\r\n\r\nC:\\>\r\nBad command or file name\r\n"),
              std::string::npos)
        << r.out;
    const auto exec = lines("exec.log");
    ASSERT_EQ(exec.size(), 1u);
    EXPECT_EQ(exec[0].substr(exec[0].find(' ')), " pc_demo resident");
}

TEST_F(Standalone, MemoryKbLimitsTheFarHeap) {
    const Outcome small = demo({"PC_KEYS=Enter", "PC_MEMORY_KB=128"});
    const Outcome full = demo({"PC_KEYS=Enter"});
    EXPECT_NE(small.out.find("demo: 5 far blocks of 16 KiB"), std::string::npos) << small.out;
    EXPECT_NE(full.out.find("demo: 37 far blocks of 16 KiB"), std::string::npos) << full.out;
}

} // namespace

namespace {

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
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
        sound = sound || wav[i] != 0 || wav[i + 1] != 0;
    EXPECT_TRUE(sound);
}

TEST_F(Standalone, AudioAutoLeavesStandardErrorToTheRun) {
    // Whether or not a sound device opens here, the sound library's own diagnostics stay out.
    const Outcome r = demo({"PC_AUDIO=auto", "PC_KEYS=h"});
    EXPECT_EQ(r.status, 124);
    EXPECT_EQ(r.err, "pc: key script exhausted\n");
}

// A signal that ends the process ends the session first, as an exit does: the exit snapshot,
// the WAV header and both logs are written; then the process ends by that signal.
TEST_F(Standalone, ASignalEndsTheSessionAsAnExitDoesThenTheProcessByIt) {
    for (const int sig : {SIGTERM, SIGHUP, SIGUSR1, SIGPIPE, SIGXFSZ}) {
        SCOPED_TRACE(sig);
        fs::remove_all(dir);
        fs::create_directories(dir);
        // up.txt shows that the program waits for a key, the session up.
        const int pid = test_support::start_program(
            PC_DEMO_PATH, {},
            {"PC_KEYS=snap:up.txt wait:600000 x", "PC_CLOCK=real", "PC_AUDIO=wav:run.wav",
             "PC_SPEAKER_LOG=speaker.log", "PC_EXEC_LOG=exec.log", "PC_SNAP_AT_EXIT=end.txt",
             "PC_DISPLAY=headless"},
            dir);
        bool waiting = false;
        for (int i = 0; i < 1000 && !waiting; ++i) {
            waiting = slurp(dir / "up.txt").size() == 25 * 81;
            if (!waiting) usleep(10000);
        }
        ASSERT_TRUE(waiting) << slurp(dir / ".stderr");
        ASSERT_EQ(kill(pid, sig), 0);
        const Outcome r = test_support::finish_program(pid, dir);
        EXPECT_EQ(r.status, 128 + sig) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string wav = slurp(dir / "run.wav");
        ASSERT_GT(wav.size(), 44u);
        EXPECT_EQ(le32(wav, 4), wav.size() - 8);
        EXPECT_EQ(le32(wav, 40), wav.size() - 44);
        EXPECT_TRUE(fs::exists(dir / "speaker.log"));
        EXPECT_EQ(lines("end.txt").size(), 25u);
        const auto exec = lines("exec.log");
        ASSERT_EQ(exec.size(), 1u);
        EXPECT_EQ(exec[0].substr(exec[0].find(' ')), " pc_demo exit " + std::to_string(128 + sig));
    }
}

// Every output that cannot be written says which and why, and the run ends with 125.
TEST_F(Standalone, AFullDiskNamesTheOutputAndTheReason) {
    struct Case {
        const char* setting;
        const char* message;
    };
    const Case cases[] = {
        {"PC_EXEC_LOG=/dev/full",
         "pc: cannot write PC_EXEC_LOG /dev/full: No space left on device\n"},
        {"PC_SPEAKER_LOG=/dev/full",
         "pc: cannot write PC_SPEAKER_LOG /dev/full: No space left on device\n"},
        {"PC_SNAP_AT_EXIT=/dev/full",
         "pc: cannot write the snapshot /dev/full: No space left on device\n"},
        {"PC_AUDIO=wav:/dev/full",
         "pc: cannot create the sound file /dev/full: No space left on device\n"},
    };
    for (const Case& c : cases) {
        const Outcome r = demo({c.setting, "PC_KEYS=h i Enter"});
        EXPECT_EQ(r.status, 125) << c.setting;
        EXPECT_EQ(r.err, c.message);
    }
}

TEST_F(Standalone, AWindowWithNoDisplayEndsAtOnceSayingWhatToUse) {
    const Outcome r = demo({"PC_DISPLAY=window", "PC_KEYS=Enter"});
    EXPECT_EQ(r.status, 125);
    EXPECT_EQ(r.err, "pc: no display for the window (DISPLAY is unset); use PC_DISPLAY=terminal or "
                     "headless\n");
    EXPECT_EQ(r.out, "");
}

TEST_F(Standalone, AudioFileThatCannotBeWrittenIsRefusedWith125) {
    const Outcome r = demo({"PC_AUDIO=wav:no/such/dir/run.wav", "PC_KEYS=Enter"});
    EXPECT_EQ(r.status, 125);
    EXPECT_EQ(r.err.substr(0, 4), "pc: ") << r.err;
}

} // namespace
