// The console through the BIOS: output to the screen with tabs expanded, the bytes handed to
// standard output and standard error, keyboard input with DOS's line editing, Ctrl-C.
#include "dos_fixture.h"

namespace {

using dos_test::Booted;
using pc::dos::OutputStream;

// Scan codes, set 1.
constexpr uint8_t key_a = 0x1E, key_b = 0x30, key_h = 0x23, key_i = 0x17, key_x = 0x2D,
                  key_c = 0x2E;
constexpr uint8_t key_enter = 0x1C, key_backspace = 0x0E, key_esc = 0x01, key_f1 = 0x3B,
                  key_ctrl = 0x1D;

void press(Booted& b, uint8_t scan) {
    ASSERT_TRUE(b.m.feed(scan));
    b.m.cpu.checkpoint();
    ASSERT_TRUE(b.m.feed(static_cast<uint8_t>(scan | 0x80)));
    b.m.cpu.checkpoint();
}
void type(Booted& b, std::initializer_list<uint8_t> scans) {
    for (const uint8_t s : scans)
        press(b, s);
}
void ctrl_c(Booted& b) {
    ASSERT_TRUE(b.m.feed(key_ctrl));
    b.m.cpu.checkpoint();
    press(b, key_c);
    ASSERT_TRUE(b.m.feed(key_ctrl | 0x80));
    b.m.cpu.checkpoint();
}

struct Copied {
    std::string out, err;
    explicit Copied(Booted& b) {
        b.dos->set_output_hook([this](OutputStream s, const uint8_t* p, std::size_t n) {
            (s == OutputStream::standard_output ? out : err)
                .append(reinterpret_cast<const char*>(p), n);
        });
    }
};

struct KeyAsks : pc::MachineObserver {
    int reads = 0, tests = 0;
    void on_key_request(pc::KeyAsk how) override { (how == pc::KeyAsk::read ? reads : tests)++; }
};

TEST(ConsoleOutput, TabsGoToTheNextMultipleOfEightColumns) {
    Booted b;
    Copied copied(b);
    b.put("A\tB\tC.......\tD\r\n\tE$");
    b.call(0x0900, 0, 0, 0);
    EXPECT_EQ(b.screen_row(0), "A       B       C.......        D");
    EXPECT_EQ(b.screen_row(1), "        E");
    EXPECT_EQ(copied.out, "A\tB\tC.......\tD\r\n\tE"); // the bytes as DOS received them
    EXPECT_EQ(b.call(0x0200, 0, 0, '\t').al(), ' ');
}

TEST(ConsoleOutput, HandlesOneAndTwoReachConAndTheirStreams) {
    Booted b;
    Copied copied(b);
    EXPECT_EQ(b.write(1, "out\r\n"), 5);
    EXPECT_EQ(b.write(2, "err\r\n"), 5);
    b.call(0x0200, 0, 0, '!');
    b.call(0x0600, 0, 0, '?');
    EXPECT_EQ(b.write(4, "printer"), 7); // PRN takes it, nothing shows
    EXPECT_EQ(b.screen_row(0), "out");
    EXPECT_EQ(b.screen_row(1), "err");
    EXPECT_EQ(b.screen_row(2), "!?");
    EXPECT_EQ(copied.out, "out\r\n!?");
    EXPECT_EQ(copied.err, "err\r\n");
}

TEST(ConsoleOutput, LookingForCtrlCIsNotAskingForAKey) {
    Booted b;
    KeyAsks asks;
    b.m.add_observer(&asks);
    type(b, {key_a}); // a key waits: DOS sees it is no Ctrl-C and leaves it
    EXPECT_EQ(b.write(1, "some output\r\n"), 13);
    b.put("more$");
    b.call(0x0900);
    b.m.remove_observer(&asks);
    EXPECT_EQ(asks.reads + asks.tests, 0);
    EXPECT_EQ(b.call(0x0700).al(), 'a');
}

TEST(ConsoleOutput, CtrlCWhileWritingEndsTheProgramThroughInt23) {
    Booted b;
    const pc::dos::CreatedProcess p = b.dos->create_process({"P.EXE", "", {}, 0x100});
    ASSERT_TRUE(p.ok());
    int indos_at_exit = -1;
    b.dos->set_terminate_handler([&](const pc::dos::Termination&) { indos_at_exit = b.indos(); });
    ctrl_c(b);
    EXPECT_EQ(b.write(1, "never shown"), 11);
    ASSERT_TRUE(b.dos->last_termination());
    EXPECT_EQ(b.dos->last_termination()->kind, pc::dos::TerminationKind::ctrl_c);
    EXPECT_EQ(b.dos->last_termination()->psp, p.psp);
    EXPECT_EQ(indos_at_exit, 0);
    EXPECT_EQ(b.indos(), 0);
    EXPECT_EQ(b.screen_row(0), "^C");
    EXPECT_EQ(b.call(0x4D00).ax, 0x0100); // ended by Ctrl-C
}

TEST(ConsoleInput, BufferedInputEditsTheLine) {
    Booted b;
    type(b, {key_h, key_x, key_backspace, key_i, key_enter});
    b.m.mem.write8(pc::FarPtr{dos_test::scratch, 0x100}, 10);
    b.call(0x0A00, 0, 0, 0x100);
    EXPECT_EQ(b.m.mem.read8(pc::FarPtr{dos_test::scratch, 0x101}), 2);
    EXPECT_EQ(b.get(dos_test::scratch, 0x102, 3), "hi\r");
    EXPECT_EQ(b.screen_row(0), "hi");
}

TEST(ConsoleInput, BufferedInputStopsAtItsSizeAndStartsAgainOnEsc) {
    Booted b;
    type(b, {key_x, key_esc, key_a, key_b, key_h, key_i, key_enter});
    b.m.mem.write8(pc::FarPtr{dos_test::scratch, 0x100}, 3); // two characters and the CR
    b.call(0x0A00, 0, 0, 0x100);
    EXPECT_EQ(b.m.mem.read8(pc::FarPtr{dos_test::scratch, 0x101}), 2);
    EXPECT_EQ(b.get(dos_test::scratch, 0x102, 3), "ab\r");
    EXPECT_EQ(b.screen_row(0), "x\\");
    EXPECT_EQ(b.screen_row(1), "ab");
}

TEST(ConsoleInput, ReadingHandleZeroGivesTheLineWithCrLf) {
    Booted b;
    type(b, {key_a, key_b, key_enter});
    EXPECT_EQ(b.read(0, 3), "ab\r");
    EXPECT_EQ(b.read(0, 10), "\n");
    EXPECT_EQ(b.screen_row(0), "ab");
}

TEST(ConsoleInput, CharacterFunctionsEchoAndTestAsDosDoes) {
    Booted b;
    EXPECT_EQ(b.call(0x0B00).al(), 0x00);
    pc::Regs r = b.call(0x06FF, 0, 0, 0xFF);
    EXPECT_TRUE(r.zf());
    type(b, {key_a, key_b, key_f1, key_x});
    EXPECT_EQ(b.call(0x0B00).al(), 0xFF);
    EXPECT_EQ(b.call(0x0100).al(), 'a'); // with echo
    EXPECT_EQ(b.call(0x0800).al(), 'b'); // without
    EXPECT_EQ(b.call(0x0700).al(), 0);   // F1: 0, then its scan code
    EXPECT_EQ(b.call(0x0700).al(), key_f1);
    r = b.call(0x0600, 0, 0, 0xFF);
    EXPECT_FALSE(r.zf());
    EXPECT_EQ(r.al(), 'x');
    EXPECT_EQ(b.screen_row(0), "a");
}

// Types one key when the program first asks for one, as a key script does.
struct TypeOnAsk : pc::MachineObserver {
    pc::Machine& m;
    uint8_t scan;
    bool typed = false;
    TypeOnAsk(pc::Machine& machine, uint8_t s) : m(machine), scan(s) {}
    void on_key_request(pc::KeyAsk) override {
        if (typed) return;
        typed = m.feed(scan) && m.feed(static_cast<uint8_t>(scan | 0x80));
    }
};

TEST(ConsoleInput, FlushThrowsAwayWhatWasTypedBeforeTheRead) {
    Booted b;
    type(b, {key_a, key_b});
    TypeOnAsk later(b.m, key_x);
    b.m.add_observer(&later);
    EXPECT_EQ(b.call(0x0C08).al(), 'x');
    b.m.remove_observer(&later);
    type(b, {key_a});
    EXPECT_EQ(b.call(0x0C00).al(), 0);
    EXPECT_EQ(b.call(0x0B00).al(), 0);
}

} // namespace

namespace {

// An idle handler that notes InDOS and the machine time at each call and, at its third call,
// types a and Enter.
struct Idle {
    static Idle*& current() {
        static Idle* p = nullptr;
        return p;
    }
    Booted& b;
    std::vector<int> indos;
    std::vector<uint64_t> times;
    explicit Idle(Booted& booted) : b(booted) {
        current() = this;
        b.m.setvect(0x28, *b.m.handlers.add(
                              [](pc::Regs&) {
                                  Idle& self = *current();
                                  self.indos.push_back(self.b.indos());
                                  self.times.push_back(self.b.m.now());
                                  if (self.times.size() == 3) type(self.b, {key_a, key_enter});
                              },
                              "test idle"));
    }
};

TEST(ConsoleInput, DosCallsTheIdleInterruptWithInDosAtOneWhileItWaitsForAKey) {
    for (const uint16_t ax : {uint16_t{0x0100}, uint16_t{0x0800}, uint16_t{0x0A00}}) {
        Booted b;
        Idle idle(b);
        b.m.mem.write8(pc::FarPtr{dos_test::scratch, 0x100}, 10);
        const pc::Regs r = b.call(ax, 0, 0, 0x100);
        if (ax == 0x0A00)
            EXPECT_EQ(b.get(dos_test::scratch, 0x102, 2), "a\r");
        else
            EXPECT_EQ(r.al(), 'a') << std::hex << ax;
        ASSERT_EQ(idle.times.size(), 3u) << std::hex << ax;
        EXPECT_EQ(idle.indos, (std::vector<int>{1, 1, 1})) << std::hex << ax;
        // Machine time passes between two calls (the key test waits for the next tick).
        EXPECT_LT(idle.times[0], idle.times[1]) << std::hex << ax;
        EXPECT_LT(idle.times[1], idle.times[2]) << std::hex << ax;
        EXPECT_EQ(b.indos(), 0);
    }
}

// What the test's INT 23h handler does: return with IRET, or with RETF and CF clear or set.
enum class BreakAnswer { iret, retf_go_on, retf_end };
BreakAnswer break_answer = BreakAnswer::iret;
int break_calls = 0;

void test_break(pc::Regs& r) {
    ++break_calls;
    if (break_answer == BreakAnswer::iret) return;
    pc::machine().cpu.frame().ret = pc::ReturnKind::retf2;
    r.set_cf(break_answer == BreakAnswer::retf_end);
}

TEST(CtrlC, AtAReadTheHandlersAnswerEndsTheProgramOrLetsTheCallStartAgain) {
    const struct {
        BreakAnswer answer;
        bool ends;
    } cases[] = {{BreakAnswer::iret, false},
                 {BreakAnswer::retf_go_on, false},
                 {BreakAnswer::retf_end, true}};
    for (const auto& c : cases) {
        Booted b;
        const pc::dos::CreatedProcess p = b.dos->create_process({"P.EXE", "", {}, 0x100});
        ASSERT_TRUE(p.ok());
        break_answer = c.answer;
        break_calls = 0;
        b.m.setvect(0x23, *b.m.handlers.add(test_break, "test break"));
        type(b, {key_x});
        ctrl_c(b);
        type(b, {key_a, key_enter});
        b.m.mem.write8(pc::FarPtr{dos_test::scratch, 0x100}, 10);
        b.call(0x0A00, 0, 0, 0x100);
        const int kind = static_cast<int>(c.answer);
        EXPECT_EQ(break_calls, 1) << kind;
        EXPECT_EQ(b.screen_row(0), "x^C") << kind;
        EXPECT_EQ(b.indos(), 0) << kind;
        if (c.ends) {
            ASSERT_TRUE(b.dos->last_termination()) << kind;
            EXPECT_EQ(b.dos->last_termination()->kind, pc::dos::TerminationKind::ctrl_c);
            EXPECT_EQ(b.call(0x4D00).ax, 0x0100);
        } else {
            EXPECT_FALSE(b.dos->last_termination()) << kind;
            // The line typed before Ctrl-C is given up.
            EXPECT_EQ(b.m.mem.read8(pc::FarPtr{dos_test::scratch, 0x101}), 1) << kind;
            EXPECT_EQ(b.get(dos_test::scratch, 0x102, 2), "a\r") << kind;
            EXPECT_EQ(b.screen_row(1), "a") << kind;
        }
    }
}

TEST(CtrlC, CtrlBreakCallsInt1BhAndReachesInt23hAtTheNextRead) {
    Booted b;
    break_answer = BreakAnswer::iret;
    break_calls = 0;
    static int int1b_calls = 0;
    int1b_calls = 0;
    b.m.setvect(0x23, *b.m.handlers.add(test_break, "test break"));
    b.m.setvect(0x1B, *b.m.handlers.add([](pc::Regs&) { ++int1b_calls; }, "test 1Bh"));
    ASSERT_TRUE(b.m.feed(key_ctrl));
    b.m.cpu.checkpoint();
    press(b, 0x46); // Scroll Lock under Ctrl: Break
    ASSERT_TRUE(b.m.feed(key_ctrl | 0x80));
    b.m.cpu.checkpoint();
    EXPECT_EQ(int1b_calls, 1);
    type(b, {key_b});
    EXPECT_EQ(b.call(0x0100).al(), 'b');
    EXPECT_EQ(break_calls, 1);
}

TEST(CtrlC, WithBreakOnEveryCallLooksForItAndWithBreakOffOnlyConsoleCalls) {
    Booted b;
    break_answer = BreakAnswer::iret;
    break_calls = 0;
    b.m.setvect(0x23, *b.m.handlers.add(test_break, "test break"));
    EXPECT_EQ(b.call(0x3300).dl(), 0);
    ctrl_c(b);
    b.call(0x3000); // BREAK OFF: the version call leaves the key where it is
    EXPECT_EQ(break_calls, 0);
    EXPECT_EQ(b.call(0x3302, 0, 0, 1).dl(), 0); // on; it was off
    EXPECT_EQ(break_calls, 0);                  // the call that turned it on did not look
    const pc::Regs v = b.call(0x3000);
    EXPECT_EQ(break_calls, 1);
    EXPECT_EQ(v.al(), 5); // and the call goes on after an IRET
    EXPECT_EQ(b.call(0x3300).dl(), 1);
    b.call(0x3301, 0, 0, 0);
    EXPECT_EQ(b.call(0x3300).dl(), 0);
}

} // namespace
