// Programs on their own stacks: exit codes by return and by exit from any depth, the DOS process
// around them, the exec log, a stack as deep as a program may need, and an ended session.
#include "../crt/machine_fixture.h"
#include "platform/crt/crt.h"
#include "platform/loader/coroutine.h"

namespace {

using pc_test::MachineTest;

class Loader : public MachineTest {
  protected:
    void SetUp() override { boot(); }
};

// Uses one stack frame per level, so exit_deep(50, 300) reaches crt::exit in the 51st nested call.
// The depth must not be negative, as the recursion stops only at 0.
[[noreturn]] void exit_deep(int depth, int code) {
    if (depth == 0) crt::exit(code);
    exit_deep(depth - 1, code);
}

TEST_F(Loader, ReturnFromMainAndExitFromAnyDepthGiveTheCode) {
    EXPECT_EQ(run([] { return 7; }).code, 7);
    const auto r = run([]() -> int { exit_deep(50, 300); });
    EXPECT_EQ(r.outcome, pc::RunOutcome::exited);
    // Only the low byte of an exit code survives: 300 & 0xFF is 44.
    EXPECT_EQ(r.code, 300 & 0xFF);
    EXPECT_EQ(run([] { return 0; }).code, 0);
}

TEST_F(Loader, TheProgramHasItsOwnPspAndDosIsBackAfterIt) {
    static uint16_t psp = 0;
    static uint8_t first_bytes[2] = {};
    const uint16_t root = dos->current_psp();
    run([] {
        psp = crt::psp_segment();
        first_bytes[0] = static_cast<uint8_t>(crt::peekb(psp, 0));
        first_bytes[1] = static_cast<uint8_t>(crt::peekb(psp, 1));
        return 0;
    });
    EXPECT_NE(psp, root);
    // CD 20 is the machine code of INT 20h, which DOS places at the start of a PSP.
    EXPECT_EQ(first_bytes[0], 0xCD);
    EXPECT_EQ(first_bytes[1], 0x20);
    EXPECT_EQ(dos->current_psp(), root);
    EXPECT_EQ(dos->indos(), 0);
    EXPECT_EQ(m.cpu.depth(), 0);
    EXPECT_TRUE(m.cpu.interrupts_enabled());
}

TEST_F(Loader, ExitFromInsideAnInterruptHandlerUnwindsToTheLoader) {
    static bool after = false;
    const auto r = run([] {
        // The handler exits while the interrupt is still being served, so int86 must not return
        // and the CPU's depth has to be brought back to 0.
        const crt::FarPtr at = crt::handler_address([](pc::Regs&) { crt::exit(9); }, "exits");
        crt::setvect(0x60, at);
        pc::Regs regs;
        crt::int86(0x60, regs);
        after = true;
        return 0;
    });
    EXPECT_EQ(r.code, 9);
    EXPECT_FALSE(after);
    EXPECT_EQ(m.cpu.depth(), 0);
    EXPECT_TRUE(m.cpu.interrupts_enabled());
    EXPECT_EQ(run([] { return 1; }).code, 1); // the machine goes on
}

// Counts the levels whose pad[0] is not zero. Reading pad after the inner call keeps all frames
// live at once: recurse(180) holds 181 pads of 1 KiB and returns 180. From n = 256 the cast to
// char gives 0 for some levels and the count falls short.
int recurse(int n) {
    volatile char pad[1024];
    pad[0] = static_cast<char>(n);
    return n == 0 ? pad[0] : recurse(n - 1) + (pad[0] != 0 ? 1 : 0);
}

TEST_F(Loader, AProgramHasAtLeast200KiBOfStack) {
    EXPECT_EQ(run([] { return recurse(180) == 180 ? 0 : 1; }).code, 0);
}

TEST_F(Loader, ExecLogHasALinePerProgram) {
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    loader->set_exec_log(log);
    run([] { return 3; }, "first");
    run(
        [] {
            crt::delay(10);
            return 0;
        },
        "second");
    std::rewind(log);
    char text[256] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, log);
    std::fclose(log);
    const std::string s(text, n);
    const std::size_t nl = s.find('\n');
    ASSERT_NE(nl, std::string::npos);
    const std::string line1 = s.substr(0, nl);
    // The line starts with a clock value that the test can't fix in advance, so the comparison
    // begins at the first space.
    EXPECT_EQ(line1.substr(line1.find(' ')), " first exit 3");
    const std::string line2 = s.substr(nl + 1);
    EXPECT_EQ(line2.substr(line2.find(' ')), " second exit 0\n");
    // stoull stops at the space after the leading number, which must cover at least the 10 ms the
    // second program waited.
    EXPECT_GE(std::stoull(line2), pc::ms_to_clocks(10));
}

TEST_F(Loader, EndingTheSessionUnwindsTheProgram) {
    static bool after = false;
    const auto r = run([this] {
        loader->end_session(124);
        after = true;
        return 0;
    });
    EXPECT_EQ(r.outcome, pc::RunOutcome::session_ended);
    EXPECT_EQ(r.code, 124);
    EXPECT_FALSE(after);
    // The end of the session is lasting: a program run later gets the same outcome instead of its
    // own exit.
    EXPECT_EQ(run([] { return 0; }).outcome, pc::RunOutcome::session_ended);
}

// Ends the session when the program first asks for a key, as an exhausted key script does.
struct EndOnKeyAsk : pc::MachineObserver {
    pc::Loader& loader;
    explicit EndOnKeyAsk(pc::Loader& l) : loader(l) {}
    // Called from within the DOS call that asks for the key, so the unwinding has to pass through
    // DOS while InDOS is set.
    void on_key_request(pc::KeyAsk) override { loader.end_session(124); }
};

TEST_F(Loader, ASessionEndingInsideADosCallLeavesDosOutOfIt) {
    EndOnKeyAsk ender(*loader);
    m.add_observer(&ender);
    const auto r = run([] {
        pc::Regs regs;
        regs.ah() = 0x08; // DOS waits for a key, with InDOS at 1
        crt::intdos(regs);
        return 0;
    });
    // The observer lives on this test's stack, so it must be removed before the test returns.
    m.remove_observer(&ender);
    EXPECT_EQ(r.outcome, pc::RunOutcome::session_ended);
    EXPECT_EQ(dos->indos(), 0);
    pc::Regs later;
    // Function 30h returns the DOS version with the major number in AL. It shows that DOS still
    // answers calls from the host after the session ended.
    later.ah() = 0x30;
    pc::int86(0x21, later);
    EXPECT_EQ(later.al(), 5);
    EXPECT_EQ(dos->indos(), 0);
}

TEST(Coroutine, SuspendResumeAndCancelUnwinds) {
    int steps = 0;
    bool unwound = false;
    {
        struct Guard {
            bool& flag;
            ~Guard() { flag = true; }
        };
        // The body needs the coroutine to suspend it, but the object exists only once its
        // constructor is done. The pointer is therefore captured by reference and must be set
        // before the first resume.
        pc::Coroutine* self = nullptr;
        pc::Coroutine c([&] {
            Guard g{unwound};
            ++steps;
            self->suspend();
            ++steps;
            self->suspend();
            ++steps;
        });
        self = &c;
        EXPECT_FALSE(c.resume());
        EXPECT_EQ(pc::Coroutine::current(), nullptr);
        EXPECT_FALSE(c.resume());
        // Each resume ran the body up to its next suspend, so the third increment is never
        // reached.
        EXPECT_EQ(steps, 2);
        EXPECT_FALSE(unwound);
    }
    EXPECT_TRUE(unwound); // destroyed while suspended: its stack was unwound
    EXPECT_EQ(steps, 2);
}

} // namespace
