// The command interpreter on a session of its own, observed as a program would observe it: INT
// 13h and 08h hooked around copy, the files it leaves, what DOS hands standard output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/crt/crt.h"
#include "platform/shell/shell.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class Interpreter : public ::testing::Test {
  protected:
    // The current directory, drive C:.
    test_support::ScratchDir scratch{"pc_shell", test_support::ScratchDir::Enter::yes};
    const fs::path dir = scratch.path();
    std::unique_ptr<pc::Session> session;
    std::string out;

    void TearDown() override { session.reset(); }

    void open(const std::string& keys) {
        pc::SessionConfig config;
        config.display = "headless";
        config.clock = pc::ClockMode::virtual_time;
        config.audio = "none";
        config.keys = keys;
        std::string error;
        auto frontend = pc::choose_frontend("headless", error);
        ASSERT_NE(frontend, nullptr) << error;
        session = pc::Session::open(config, std::move(frontend), error);
        ASSERT_NE(session, nullptr) << error;
        session->dos().set_output_hook(
            [this](pc::dos::OutputStream, const uint8_t* p, std::size_t n) {
                out.append(reinterpret_cast<const char*>(p), n);
            });
    }
    int run(const std::vector<std::string>& commands) { return pc::shell::run(*session, commands); }
    static void write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// INT 13h and 08h hooked as a program hooks them: disk calls, and ticks inside them.
pc::VectorHook disk_hook, timer_hook;
int disk_depth = 0, ticks_inside = 0, writes_of_a_block = 0;
void disk_spy(pc::Regs& r) {
    if (r.ah() == 0x03 && r.al() == 16) ++writes_of_a_block;
    ++disk_depth;
    pc::machine().cpu.frame().ret = disk_hook.chain(r);
    --disk_depth;
}
void timer_spy(pc::Regs& r) {
    if (disk_depth > 0) ++ticks_inside;
    pc::machine().cpu.frame().ret = timer_hook.chain(r);
}

TEST_F(Interpreter, CopyIsByteForByteWithTicksInsideItsDiskCalls) {
    std::string bytes(200000, '\0');
    std::mt19937 random(7);
    for (char& c : bytes)
        c = static_cast<char>(random());
    bytes[1000] = 0x1A; // a Ctrl-Z is data to copy
    write("big.bin", bytes);
    open("");
    disk_depth = ticks_inside = writes_of_a_block = 0;
    ASSERT_TRUE(disk_hook.install(session->machine(), 0x13, disk_spy, "disk spy"));
    ASSERT_TRUE(timer_hook.install(session->machine(), 0x08, timer_spy, "timer spy"));
    EXPECT_EQ(run({"copy big.bin COPY.BIN"}), 0);
    (void)timer_hook.unhook();
    (void)disk_hook.unhook();
    EXPECT_EQ(read("COPY.BIN"), bytes);
    EXPECT_NE(out.find("        1 file(s) copied"), std::string::npos) << out;
    EXPECT_EQ(writes_of_a_block, 200000 / 8192); // whole blocks; the rest is one smaller write
    EXPECT_GT(ticks_inside, 5);
}

TEST_F(Interpreter, CopyRefusesAFileOntoItself) {
    write("a.txt", "keep me");
    open("");
    EXPECT_EQ(run({"copy a.txt C:\\A.TXT"}), 0);
    EXPECT_EQ(read("a.txt"), "keep me");
    EXPECT_NE(out.find("File cannot be copied onto itself"), std::string::npos) << out;
}

// The prompt waits in DOS's buffered input, which calls the idle interrupt with InDOS at 1.
pc::VectorHook idle_hook;
int idle_calls = 0, idle_busy = 0;
pc::dos::Dos* idle_dos = nullptr;
void idle_spy(pc::Regs& r) {
    ++idle_calls;
    if (idle_dos->indos() != 1) ++idle_busy;
    pc::machine().cpu.frame().ret = idle_hook.chain(r);
}

TEST_F(Interpreter, ThePromptWaitsCallingTheIdleInterrupt) {
    open("wait:500 \"exit\" Enter");
    idle_calls = idle_busy = 0;
    idle_dos = &session->dos();
    ASSERT_TRUE(idle_hook.install(session->machine(), 0x28, idle_spy, "idle spy"));
    EXPECT_EQ(run({}), 0);
    (void)idle_hook.unhook();
    EXPECT_GT(idle_calls, 9); // at least one a tick for half a second
    EXPECT_EQ(idle_busy, 0);
    EXPECT_FALSE(session->loader().session_ended()); // exit, not the end of the script
}

// A program that changes what ctx shows in the ways DOS puts back when it ends: vectors 23h and
// 24h, the DTA, a failed call's extended error... all but the last.
int changer_main(int argc, char** argv) {
    static pc::VectorHook own;
    (void)own.install(
        0x23, [](pc::Regs&) {}, "changer's Ctrl-C");
    crt::setvect(0x24, own.address());
    pc::Regs dta;
    dta.ah() = 0x1A;
    dta.ds = crt::psp_segment();
    dta.dx = 0x00C0;
    (void)crt::intdos(dta);
    crt::printf("changer %s\n", argc > 1 ? argv[1] : "");
    if (argc > 1) crt::keep(0, 0x800);
    return 3;
}

// A resident program that keeps nearly all of memory: the next program does not fit.
int hog_main(int, char**) {
    crt::keep(0, 0x9C00);
    return 0;
}

TEST_F(Interpreter, AProgramThatDoesNotFitIsRefusedAndThePromptGoesOn) {
    open("");
    session->loader().disk().add("hog", hog_main);
    session->loader().disk().add("changer", changer_main);
    EXPECT_EQ(run({"hog", "changer", "nothere"}), 0);
    EXPECT_NE(out.find("C:\\>changer\r\nProgram too big to fit in memory\r\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("C:\\>nothere\r\nBad command or file name\r\n"), std::string::npos) << out;
}

std::vector<std::string> ctx_blocks(const std::string& out) {
    std::vector<std::string> blocks;
    for (std::size_t at = out.find("PSP="); at != std::string::npos; at = out.find("PSP=", at + 1))
        blocks.push_back(out.substr(at, out.find("INT1B=", at) + 16 - at));
    return blocks;
}

TEST_F(Interpreter, CtxIsUnchangedAroundAProgramAndAResidentOne) {
    open("");
    session->loader().disk().add("changer", changer_main);
    EXPECT_EQ(run({"ctx", "changer", "ctx", "C:\\CHANGER.EXE stay", "ctx", "cls", "ctx"}), 0);
    EXPECT_NE(out.find("changer \r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("changer stay\r\n"), std::string::npos) << out;
    EXPECT_EQ(session->loader().resident_programs(), 1u);
    const std::vector<std::string> blocks = ctx_blocks(out);
    ASSERT_EQ(blocks.size(), 4u) << out;
    for (const std::string& b : blocks)
        EXPECT_EQ(b, blocks[0]);
    EXPECT_NE(blocks[0].find("DTA=" + blocks[0].substr(4, 4) + ":0080"), std::string::npos)
        << blocks[0];
}

} // namespace
