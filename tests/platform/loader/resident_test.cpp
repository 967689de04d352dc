// Resident programs: a program that keeps part of its memory with 31h stays in the arena under its
// PSP with its vectors hooked while later programs run, and is run again on its own stack from
// inside an interrupt handler of the program in the foreground.
#include "../crt/machine_fixture.h"
#include "platform/crt/crt.h"
#include "platform/crt/runtime.h"

namespace {

using pc_test::MachineTest;

struct Block {
    uint16_t segment; // the memory after the MCB
    uint16_t owner;
    uint16_t size;
};

std::vector<Block> arena(pc::Machine& m, uint16_t first_mcb) {
    std::vector<Block> blocks;
    for (uint16_t mcb = first_mcb;;) {
        const uint8_t type = m.mem.read8(pc::FarPtr{mcb, 0});
        const uint16_t size = m.mem.read16(pc::FarPtr{mcb, 3});
        blocks.push_back({static_cast<uint16_t>(mcb + 1), m.mem.read16(pc::FarPtr{mcb, 1}), size});
        if (type != 'M') break;
        mcb = static_cast<uint16_t>(mcb + size + 1);
    }
    return blocks;
}

class Resident : public MachineTest {
  protected:
    void SetUp() override { boot(); }
};

// What the resident program of the tests saw and did, for the checks outside it.
struct Seen {
    uint16_t psp = 0;
    int resumes = 0;
    bool own_psp_inside = false;
    bool if_on_first_resume = false;
    bool if_on_second_resume = true;
    int depth_inside = -1;
    int foreground_calls = 0;
};
Seen seen;

void resident_service(pc::Regs& r) {
    ++seen.foreground_calls;
    r.ax = 0x1234;
}

// Hooks vector 60h, keeps 500h paragraphs and, each time it is resumed, notes what it finds and
// yields; the second time with interrupts disabled.
int tsr_main(int, char**) {
    seen.psp = crt::psp_segment();
    crt::setvect(0x60, *pc::machine().handlers.add(resident_service, "test resident service"));
    crt::keep(5, 0x500);
    for (;;) {
        ++seen.resumes;
        seen.own_psp_inside = crt::psp_segment() == seen.psp;
        seen.depth_inside = pc::machine().cpu.depth();
        if (seen.resumes == 1) seen.if_on_first_resume = pc::machine().cpu.interrupts_enabled();
        if (seen.resumes == 2) seen.if_on_second_resume = pc::machine().cpu.interrupts_enabled();
        if (seen.resumes == 1) crt::disable();
        crt::yield_resident();
    }
}

TEST_F(Resident, KeepsItsBlocksUnderItsPspAndItsVectorsWhileTheNextProgramRuns) {
    seen = {};
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    loader->set_exec_log(log);
    pc::ProgramRun tsr{"tsr", tsr_main, {}};
    const pc::RunResult r = loader->run(tsr);
    EXPECT_EQ(r.outcome, pc::RunOutcome::resident);
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(loader->resident_programs(), 1u);
    EXPECT_EQ(dos->current_psp(), dos->root_psp());
    EXPECT_EQ(dos->indos(), 0);

    // The program's block is cut to the paragraphs it kept; its environment stays; both are its.
    int owned = 0;
    for (const Block& b : arena(m, dos->first_mcb())) {
        if (b.owner != seen.psp) continue;
        ++owned;
        if (b.segment == seen.psp) {
            EXPECT_EQ(b.size, 0x500);
        }
    }
    EXPECT_EQ(owned, 2);

    static uint16_t answer = 0;
    EXPECT_EQ(run([] {
                  pc::Regs regs;
                  crt::int86(0x60, regs);
                  answer = regs.ax;
                  return 0;
              }).code,
              0);
    EXPECT_EQ(answer, 0x1234);
    EXPECT_EQ(seen.foreground_calls, 1);

    std::rewind(log);
    char text[128] = {};
    const std::string s(text, std::fread(text, 1, sizeof text - 1, log));
    std::fclose(log);
    EXPECT_NE(s.find(" tsr resident\n"), std::string::npos) << s;
    EXPECT_NE(s.find(" test exit 0\n"), std::string::npos) << s;
}

TEST_F(Resident, KeepingLessThanItsDataStillKeepsTheRunTimesTransferBuffer) {
    static uint16_t psp = 0, transfer = 0;
    const auto r = run([] {
        psp = crt::psp_segment();
        transfer = crt::runtime().transfer_segment;
        crt::keep(0, 0x20);
        return 1;
    });
    ASSERT_EQ(r.outcome, pc::RunOutcome::resident);
    ASSERT_GT(transfer, psp);
    for (const Block& b : arena(m, dos->first_mcb())) {
        if (b.segment == psp) {
            EXPECT_EQ(b.size, transfer - psp + crt::transfer_paragraphs);
        }
    }
}

TEST_F(Resident, FreeingItsBlocksWorksOnceAndThenIsRefused) {
    seen = {};
    pc::ProgramRun tsr{"tsr", tsr_main, {}};
    ASSERT_EQ(loader->run(tsr).outcome, pc::RunOutcome::resident);
    const uint16_t env = m.mem.read16(pc::FarPtr{seen.psp, 0x2C});
    static std::array<uint16_t, 3> errors{};
    static uint16_t psp = 0, environment = 0;
    psp = seen.psp;
    environment = env;
    run([] {
        const std::array<uint16_t, 3> blocks{environment, psp, psp};
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            pc::Regs regs;
            regs.ah() = 0x49;
            regs.es = blocks[i];
            crt::intdos(regs);
            errors[i] = regs.cf() ? regs.ax : 0;
        }
        return 0;
    });
    EXPECT_EQ(errors, (std::array<uint16_t, 3>{0, 0, 9}));
    for (const Block& b : arena(m, dos->first_mcb()))
        EXPECT_NE(b.owner, seen.psp);
}

// The foreground's timer handler resumes the resident program at every tick until it has been
// resumed twice, checking that it finds itself where it was.
struct Foreground {
    bool frames_kept = true;
    bool if_kept = true;
    bool resumed_ok = true;
    bool refused_unknown = false;
};
Foreground fg;
pc::VectorHook timer_hook;

void foreground_timer(pc::Regs& r) {
    pc::Machine& m = pc::machine();
    const int depth = m.cpu.depth();
    const int vector = m.cpu.frame().vector;
    if (seen.resumes < 2) {
        fg.refused_unknown = !crt::resume_resident(0x1234);
        // Once with interrupts off as the IRQ entered, once with them on.
        if (seen.resumes == 1) crt::enable();
        const bool before = m.cpu.interrupts_enabled();
        fg.resumed_ok = crt::resume_resident(seen.psp) && fg.resumed_ok;
        fg.if_kept = fg.if_kept && m.cpu.interrupts_enabled() == before;
        fg.frames_kept = fg.frames_kept && m.cpu.depth() == depth && m.cpu.frame().vector == vector;
        crt::disable();
    }
    (void)timer_hook.chain(r);
}

TEST_F(Resident, ResumedInsideATimerHandlerAndBackToTheExactPointOfTheForeground) {
    seen = {};
    fg = {};
    pc::ProgramRun tsr{"tsr", tsr_main, {}};
    ASSERT_EQ(loader->run(tsr).outcome, pc::RunOutcome::resident);
    static uint16_t own_psp = 0, psp_after = 0;
    static int attribute_after = 0;
    const auto r = run([] {
        own_psp = crt::psp_segment();
        crt::textattr(0x1E);
        if (!timer_hook.install(0x08, foreground_timer, "test foreground timer")) return 1;
        crt::delay(200);
        psp_after = crt::psp_segment();
        attribute_after = crt::runtime().attribute;
        return timer_hook.unhook() ? 0 : 2;
    });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(seen.resumes, 2);
    EXPECT_TRUE(fg.resumed_ok);
    EXPECT_TRUE(fg.refused_unknown);
    EXPECT_TRUE(seen.own_psp_inside);
    EXPECT_EQ(seen.depth_inside,
              0); // back in its main after its 31h call, not in the handler's frames
    EXPECT_TRUE(seen.if_on_first_resume);
    EXPECT_FALSE(seen.if_on_second_resume); // as it left itself
    EXPECT_TRUE(fg.if_kept);
    EXPECT_TRUE(fg.frames_kept);
    EXPECT_EQ(psp_after, own_psp);
    EXPECT_EQ(attribute_after, 0x1E);
    EXPECT_EQ(dos->indos(), 0);
}

TEST_F(Resident, YieldOutsideAResumedProgramAndResumeOfItselfDoNothing) {
    static bool self_refused = false;
    crt::yield_resident(); // on the host's stack
    EXPECT_EQ(run([] {
                  crt::yield_resident();
                  self_refused = !crt::resume_resident(crt::psp_segment());
                  return 4;
              }).code,
              4);
    EXPECT_TRUE(self_refused);
}

} // namespace

namespace {

pc::Loader* ending_loader = nullptr;
uint16_t ender_psp = 0;
bool foreground_went_on = false;

int ender_main(int, char**) {
    ender_psp = crt::psp_segment();
    crt::keep(0, 0x40);
    ending_loader->end_session(124); // as an exhausted key script does
    return 0;
}

TEST_F(Resident, ASessionEndingInsideAResumedProgramUnwindsTheForegroundToo) {
    ending_loader = loader.get();
    foreground_went_on = false;
    ASSERT_EQ(loader->run({"ender", ender_main, {}}).outcome, pc::RunOutcome::resident);
    const auto r = run([] {
        const auto at = pc::machine().handlers.add(
            [](pc::Regs&) { (void)crt::resume_resident(ender_psp); }, "resumes");
        crt::setvect(0x62, *at);
        pc::Regs regs;
        crt::int86(0x62, regs);
        foreground_went_on = true;
        return 0;
    });
    EXPECT_EQ(r.outcome, pc::RunOutcome::session_ended);
    EXPECT_EQ(r.code, 124);
    EXPECT_FALSE(foreground_went_on);
    EXPECT_EQ(loader->resident_programs(), 0u);
    EXPECT_EQ(m.cpu.depth(), 0);
}

} // namespace
