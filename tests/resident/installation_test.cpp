// Installation and its undoing: DOS's bytes found for each version, the resident check by
// signature, a second copy refused, the busy test, the busy-tracking wrappers' returns, the
// critical-error answers, and unloading with and without the vectors still the kernel's.
#include <gtest/gtest.h>

#include <new>

#include "kernel_fixture.h"
#include "platform/crt/crt.h"

namespace kernel_test {
namespace {

using pc::dos::DosVersion;

class Installation : public KernelTest {
  protected:
    void SetUp() override { boot(); }
};

// A foreground program with the test program's data (or another signature) in its own data
// segment, as a copy of it would have before going resident.
void start_copy(const char* signature = "KTEST") {
    using namespace resident;
    _TS_startup(app_data_offset,
                static_cast<uint16_t>(app_data_offset + offsetof(TestData, signature)));
    auto* d = new (crt::far_bytes(
        crt::MK_FP(static_cast<uint16_t>(crt::psp_segment() + ts_data_paragraphs), app_data_offset),
        sizeof(TestData))) TestData{};
    std::fill(d->signature.begin(), d->signature.end(), 0);
    for (std::size_t i = 0; signature[i] != 0 && i + 1 < d->signature.size(); ++i)
        d->signature[i] = signature[i];
}

TEST_F(Installation, TheCriticalErrorByteIsWhereEachDosVersionKeepsIt) {
    struct Case {
        DosVersion version;
        int from_indos; // -1, +1, or 0 for the swappable data area's first byte
    };
    for (const Case c : {Case{{2, 11}, +1}, Case{{3, 0}, -1}, Case{{3, 10}, 0}, Case{{6, 22}, 0}}) {
        SCOPED_TRACE(testing::Message() << int{c.version.major} << "." << int{c.version.minor});
        TearDown();
        boot(c.version);
        resident::TsData seen{};
        run([&] {
            start_copy();
            resident::DataScope ds(resident::DataScope::program);
            resident::_TS_init_tsr();
            seen = resident::ts();
            return 0;
        });
        const pc::FarPtr indos = dos->indos_address();
        EXPECT_EQ(seen._TS_indos_ptr, indos);
        EXPECT_EQ(seen._TS_crit_err_ptr.linear(), c.from_indos == 0
                                                      ? dos->swappable_data_area().linear()
                                                      : indos.linear() + c.from_indos);
        EXPECT_EQ(seen._TS_crit_err_ptr, dos->critical_error_address());
        EXPECT_EQ(seen._TS_mcbseg, dos->first_mcb());
    }
}

TEST_F(Installation, TheBusyTestAnswersByTheCountTheCriticalErrorByteAndTheInDosLevel) {
    struct Case {
        int16_t unsafe;
        uint8_t indos, crit;
        int level, expected;
    };
    const std::vector<Case> cases{
        {0, 0, 0, 0, 0}, {1, 0, 0, 0, -1}, {0, 1, 0, 0, 1}, {0, 1, 0, 1, 0},
        {0, 2, 0, 1, 1}, {0, 0, 1, 0, 1},  {0, 1, 1, 1, 1},
    };
    run([&] {
        start_copy();
        resident::DataScope ds(resident::DataScope::program);
        resident::_TS_init_tsr();
        resident::TsData& t = resident::ts();
        const pc::FarPtr indos = t._TS_indos_ptr, crit = t._TS_crit_err_ptr;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.unsafe << " " << int{c.indos} << " " << int{c.crit}
                                            << " " << c.level);
            t._TS_unsafe_flag = c.unsafe;
            m.mem.write8(indos, c.indos);
            m.mem.write8(crit, c.crit);
            EXPECT_EQ(resident::_TS_dos_busy(c.level), c.expected);
        }
        m.mem.write8(indos, 0);
        m.mem.write8(crit, 0);
        t._TS_unsafe_flag = 0;
        t._TS_crit_err_ptr = {};
        EXPECT_EQ(resident::_TS_dos_busy(0), -1);
        return 0;
    });
}

TEST_F(Installation, ASecondCopyFindsTheFirstByItsSignatureAndIsNotInstalled) {
    EXPECT_EQ(install(TsrSetup{}).outcome, pc::RunOutcome::resident);
    const pc::FarPtr timer = m.getvect(0x08);
    static int same = -1, other = -1;
    run([&] {
        start_copy("KTEST");
        same = resident::resident_tsr();
        return 0;
    });
    run([&] {
        start_copy("OTHER");
        other = resident::resident_tsr();
        return 0;
    });
    EXPECT_EQ(same, 1);
    EXPECT_EQ(other, 0);
    // go_tsr itself refuses too, with exit code 1, hooking nothing.
    const pc::RunResult r = run([&] {
        start_copy("KTEST");
        (void)resident::go_tsr(1, 1);
        return 0;
    });
    EXPECT_EQ(r.outcome, pc::RunOutcome::exited);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(m.getvect(0x08), timer);
    EXPECT_EQ(loader->resident_programs(), 1u);
}

TEST_F(Installation, GoingResidentHooksSevenVectorsClosesTheHandlesAndKeepsTheImageUpToTheStack) {
    std::array<pc::FarPtr, 7> before{};
    constexpr std::array<uint8_t, 7> vectors{0x08, 0x09, 0x10, 0x13, 0x25, 0x26, 0x28};
    for (std::size_t i = 0; i < vectors.size(); ++i)
        before[i] = m.getvect(vectors[i]);
    ASSERT_EQ(install(TsrSetup{}).outcome, pc::RunOutcome::resident);
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        SCOPED_TRACE(int{vectors[i]});
        EXPECT_NE(m.getvect(vectors[i]), before[i]);
        EXPECT_NE(std::string(m.handlers.describe(m.getvect(vectors[i]))).find("kernel"),
                  std::string::npos);
    }
    const uint16_t psp = resident_psp();
    // The handles 0, 1, 3 and 4 are closed; standard error stays.
    for (const int h : {0, 1, 3, 4})
        EXPECT_EQ(m.mem.read8(pc::FarPtr{psp, static_cast<uint16_t>(0x18 + h)}), 0xFF) << h;
    EXPECT_NE(m.mem.read8(pc::FarPtr{psp, 0x18 + 2}), 0xFF);
    // Its environment is released; the program's block ends 288 bytes beyond the stack position.
    const uint16_t env = m.mem.read16(pc::FarPtr{psp, 0x2C});
    EXPECT_EQ(m.mem.read16(pc::FarPtr{static_cast<uint16_t>(env - 1), 1}), 0);
    const uint32_t stack = (uint32_t{psp} + resident::ts_data_paragraphs) * 16 +
                           resident::stack_top_offset - resident::stack_in_use_bytes;
    EXPECT_EQ(m.mem.read16(pc::FarPtr{static_cast<uint16_t>(psp - 1), 3}), stack / 16 + 18 - psp);
}

// Behind the kernel's wrappers: what the previous handler saw of the busy count, and a result.
int16_t unsafe_seen = -1;
void previous_service(pc::Regs& r) {
    const uint16_t data =
        static_cast<uint16_t>(KernelTest::resident_psp() + resident::ts_data_paragraphs);
    unsafe_seen = crt::far_as<resident::TsData>(crt::MK_FP(data, 0))->_TS_unsafe_flag;
    r.set_cf(true);
    r.ax = 0x0C00;
    crt::set_interrupt_return(pc::ReturnKind::retf2);
}

TEST_F(Installation, TheWrappersCountTheCallAndReturnAsEachServiceDoes) {
    struct Case {
        uint8_t vector;
        pc::ReturnKind ret;
        bool carry_reaches_caller;
    };
    const pc::FarPtr previous = *m.handlers.add(previous_service, "test previous service");
    for (const uint8_t v : std::array<uint8_t, 4>{0x10, 0x13, 0x25, 0x26})
        m.setvect(v, previous);
    ASSERT_EQ(install(hot_keys_only()).outcome, pc::RunOutcome::resident);
    for (const Case c :
         {Case{0x10, pc::ReturnKind::iret, false}, Case{0x13, pc::ReturnKind::retf2, true},
          Case{0x25, pc::ReturnKind::retf_keep, true},
          Case{0x26, pc::ReturnKind::retf_keep, true}}) {
        SCOPED_TRACE(int{c.vector});
        unsafe_seen = -1;
        pc::Regs r;
        r.set_cf(false);
        EXPECT_EQ(m.cpu.int86(c.vector, r), c.ret);
        EXPECT_EQ(unsafe_seen, 1);
        EXPECT_EQ(r.cf(), c.carry_reaches_caller);
        EXPECT_EQ(r.ax, 0x0C00);
    }
}

int crit_calls = 0;
std::array<uint16_t, 4> crit_args{};
int crit_answer = 0;
int crit_hook(uint16_t error, uint16_t ax, uint16_t bp, uint16_t si) {
    ++crit_calls;
    crit_args = {error, ax, bp, si};
    return crit_answer;
}

int fg_crit_calls = 0;
void fg_crit(pc::Regs& r) {
    ++fg_crit_calls;
    r.al() = 2; // abort: would end the foreground program
}

TEST_F(Installation, ACriticalErrorWhileSwitchedInIsAnsweredWithoutAsking) {
    struct Case {
        DosVersion version;
        bool hook;
        int answer;
        uint8_t action;
    };
    const std::vector<Case> cases{
        {{5, 0}, false, 0, 3}, {{3, 10}, false, 0, 3}, {{2, 11}, false, 0, 0}, {{5, 0}, true, 1, 1},
        {{5, 0}, true, 0, 0},  {{5, 0}, true, 3, 0},   {{2, 11}, true, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int{c.version.major} << " hook " << c.hook << " answer " << c.answer);
        TearDown();
        boot(c.version);
        crit_calls = 0;
        crit_answer = c.answer;
        fg_crit_calls = 0;
        static uint8_t action = 0xFF;
        action = 0xFF;
        TsrSetup s = hot_keys_only();
        s.crit_handler = c.hook ? crit_hook : nullptr;
        s.on_wake = [&](int) {
            pc::Regs r;
            r.ax = 0x3A02;
            r.di = 0;
            r.bp = 0x1234;
            r.si = 0x5678;
            crt::int86(0x24, r);
            action = r.al();
        };
        ASSERT_EQ(install(s).outcome, pc::RunOutcome::resident);
        const pc::RunResult r = run([&] {
            crt::setvect(0x24, crt::handler_address(fg_crit, "test fg critical error"));
            hot_key();
            wait_ticks(3);
            return 9;
        });
        EXPECT_EQ(r.code, 9);
        EXPECT_EQ(action, c.action);
        EXPECT_EQ(fg_crit_calls, 0);
        EXPECT_EQ(crit_calls, c.hook ? 1 : 0);
        if (c.hook) {
            EXPECT_EQ(crit_args, (std::array<uint16_t, 4>{0, 0x3A02, 0x1234, 0x5678}));
        }
    }
}

TEST_F(Installation, AWriteOnAWriteProtectedDiskDuringAPopUpFailsAndTheForegroundGoesOn) {
    static int created = 0;
    static int error = 0;
    TsrSetup s = hot_keys_only();
    s.on_wake = [&](int) {
        pc::bios::set_disk_fault(m, pc::bios::DiskFault::write_protect);
        created = crt::creat("dump.bin");
        error = crt::doserrno();
        pc::bios::set_disk_fault(m, pc::bios::DiskFault::none);
    };
    ASSERT_EQ(install(s).outcome, pc::RunOutcome::resident);
    fg_crit_calls = 0;
    const pc::RunResult r = run([&] {
        crt::setvect(0x24, crt::handler_address(fg_crit, "test fg critical error"));
        hot_key();
        wait_ticks(3);
        return 4;
    });
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(created, -1);
    EXPECT_EQ(error, 83); // fail
    EXPECT_EQ(fg_crit_calls, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "dump.bin"));
}

std::vector<uint16_t> owned_blocks(pc::Machine& m, uint16_t first_mcb, uint16_t owner) {
    std::vector<uint16_t> out;
    for (uint16_t mcb = first_mcb; m.mem.read8(pc::FarPtr{mcb, 0}) == 'M';
         mcb = static_cast<uint16_t>(mcb + m.mem.read16(pc::FarPtr{mcb, 3}) + 1))
        if (m.mem.read16(pc::FarPtr{mcb, 1}) == owner)
            out.push_back(static_cast<uint16_t>(mcb + 1));
    return out;
}

TEST_F(Installation, UnloadingGivesTheVectorsAndMemoryBackSoANewCopyInstalls) {
    constexpr std::array<uint8_t, 7> vectors{0x08, 0x09, 0x10, 0x13, 0x25, 0x26, 0x28};
    std::array<pc::FarPtr, 7> before{};
    for (std::size_t i = 0; i < vectors.size(); ++i)
        before[i] = m.getvect(vectors[i]);
    TsrSetup s;
    s.type = 4;
    ASSERT_EQ(install(s).outcome, pc::RunOutcome::resident);
    const uint16_t psp = resident_psp();
    ASSERT_FALSE(owned_blocks(m, dos->first_mcb(), psp).empty());
    run([&] {
        wait_ticks(3);
        return 0;
    });
    ASSERT_EQ(wakes().size(), 1u); // woken once, then unloaded at its switch-out
    for (std::size_t i = 0; i < vectors.size(); ++i)
        EXPECT_EQ(m.getvect(vectors[i]), before[i]) << int{vectors[i]};
    EXPECT_TRUE(owned_blocks(m, dos->first_mcb(), psp).empty());
    EXPECT_EQ(loader->resident_programs(), 0u); // it never runs again
    wakes().clear();
    ASSERT_EQ(install(TsrSetup{}).outcome, pc::RunOutcome::resident);
    EXPECT_EQ(resident_psp(), psp); // the new copy is given the memory the first gave back
    EXPECT_EQ(loader->resident_programs(), 1u);
    run([&] {
        wait_ticks(3);
        return 0;
    });
    ASSERT_FALSE(wakes().empty());
    // The new copy's go_tsr returns at its first wake, not the first copy's suspend_tsr.
    for (const Wake& w : wakes())
        EXPECT_EQ(w.copy, 2);
}

int copy_main(int, char**) {
    start_copy("KTEST");
    return resident::resident_tsr();
}

TEST_F(Installation, AfterUnloadingNoCopyIsFoundInTheProgramGivenItsMemory) {
    TsrSetup s;
    s.type = 4;
    ASSERT_EQ(install(s).outcome, pc::RunOutcome::resident);
    const uint16_t psp = resident_psp();
    run([&] {
        wait_ticks(3);
        return 0;
    });
    ASSERT_EQ(loader->resident_programs(), 0u);
    static uint16_t given = 0;
    static int found = -1;
    run([&] {
        // The memory comes as the unloaded copy left it, its data included.
        given = crt::psp_segment();
        found = loader->run({"ktest", copy_main, {}}).code;
        return 0;
    });
    EXPECT_EQ(given, psp);
    EXPECT_EQ(found, 0);
}

int bells(const std::vector<pc::MachineEvent>& events) {
    int n = 0;
    for (const pc::MachineEvent& e : events)
        if (e.kind == pc::EventKind::pit2 && e.value == pc::bios::bell_divisor) ++n;
    return n;
}

struct Events : pc::MachineObserver {
    std::vector<pc::MachineEvent> all;
    void on_event(const pc::MachineEvent& e) override { all.push_back(e); }
};

pc::FarPtr key_before;
void other_keyboard(pc::Regs& r) {
    (void)crt::chain_interrupt(key_before, r);
}

TEST_F(Installation, UnloadingAfterAnotherProgramTookAVectorRingsTheBellAndStaysResident) {
    TsrSetup s;
    s.type = 4;
    ASSERT_EQ(install(s).outcome, pc::RunOutcome::resident);
    Events events;
    m.add_observer(&events);
    run([&] {
        key_before = crt::getvect(0x09);
        crt::setvect(0x09, crt::handler_address(other_keyboard, "test other keyboard"));
        wait_ticks(12);
        hot_key();
        wait_ticks(3);
        return 0;
    });
    m.remove_observer(&events);
    const std::size_t n = wakes().size();
    ASSERT_GE(n, 3u);
    EXPECT_EQ(wakes().back().result, 3); // the hot key still works through the other handler
    // A bell at every switch-out after the first wake.
    EXPECT_GE(bells(events.all), static_cast<int>(n) - 1);
    EXPECT_EQ(loader->resident_programs(), 1u);
    EXPECT_FALSE(owned_blocks(m, dos->first_mcb(), resident_psp()).empty());
}

} // namespace
} // namespace kernel_test
