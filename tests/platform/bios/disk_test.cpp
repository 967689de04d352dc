#include "bios_fixture.h"

namespace {

using bios_test::Booted;

uint16_t seen_in_progress = 0;
int timer_hook_calls = 0;
void note_tick(pc::Regs&) {
    ++timer_hook_calls;
    seen_in_progress = pc::bios::calls_in_progress(pc::machine());
}

TEST(DiskService, VerifyTakesAMillisecondASectorWithTicksInsideTheCall) {
    Booted b;
    timer_hook_calls = 0;
    pc::VectorHook user_tick;
    ASSERT_TRUE(user_tick.install(0x1C, note_tick, "test tick"));
    pc::Regs r;
    r.ax = 0x0480; // 128 sectors: 64 KiB, 128 ms
    r.dx = 0x0080;
    r.flags = pc::flag_if | pc::flag_cf;
    EXPECT_EQ(pc::int86(0x13, r), pc::ReturnKind::retf2);
    EXPECT_FALSE(r.cf());
    EXPECT_EQ(r.ah(), 0);
    EXPECT_EQ(r.al(), 0x80);
    EXPECT_EQ(b.m.now(), pc::ms_to_clocks(128));
    EXPECT_EQ(timer_hook_calls, 2); // ticks at 65536 and 131072 clocks fell inside the call
    EXPECT_EQ(seen_in_progress, 1);
    EXPECT_EQ(pc::bios::calls_in_progress(b.m), 0);
}

TEST(DiskService, AnswersAsTheBiosDoes) {
    struct Case {
        const char* name;
        uint16_t ax, dx;
        bool cf;
        uint8_t ah;
        uint64_t clocks;
    };
    const Case cases[] = {
        {"verify nothing", 0x0400, 0x0080, false, 0x00, 0},
        {"verify one sector", 0x0401, 0x0080, false, 0x00, pc::ms_to_clocks(1)},
        {"verify on a diskette drive", 0x0401, 0x0000, true, 0x80, 0},
        {"reset", 0x0000, 0x0080, false, 0x00, 0},
        {"read sectors: no sectors here", 0x0201, 0x0080, true, 0x01, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Booted b;
        pc::Regs r = b.call(0x13, c.ax, 0, 0, c.dx);
        EXPECT_EQ(r.cf(), c.cf);
        EXPECT_EQ(r.ah(), c.ah);
        EXPECT_EQ(b.m.now(), c.clocks);
        r = b.call(0x13, 0x0100, 0, 0, 0x0080);
        EXPECT_EQ(r.al(), c.ah); // the status of the last operation
        EXPECT_FALSE(r.cf());
    }
}

int tick_hooks = 0;
void count_tick(pc::Regs&) {
    ++tick_hooks;
}

TEST(TimerInterrupt, CountsTicksWrapsAtMidnightAndEndsTheInterrupt) {
    Booted b;
    tick_hooks = 0;
    pc::VectorHook user_tick;
    ASSERT_TRUE(user_tick.install(0x1C, count_tick, "test tick"));
    b.m.mem.write32(pc::bda::linear(pc::bda::tick_count), pc::bios::ticks_per_day - 2);
    b.m.cpu.wait_for_interrupt();
    EXPECT_EQ(b.m.mem.read32(pc::bda::linear(pc::bda::tick_count)), pc::bios::ticks_per_day - 1);
    EXPECT_EQ(b.bda8(pc::bda::tick_overflow), 0);
    b.m.cpu.wait_for_interrupt();
    EXPECT_EQ(b.m.mem.read32(pc::bda::linear(pc::bda::tick_count)), 0u);
    EXPECT_EQ(b.bda8(pc::bda::tick_overflow), 1);
    EXPECT_EQ(tick_hooks, 2);
    EXPECT_EQ(b.m.pic.in_service(), 0);
}

TEST(TimerInterrupt, BootCountStartsAtTheTimeOfDay) {
    EXPECT_EQ(pc::bios::ticks_at(0), 0u);
    EXPECT_EQ(pc::bios::ticks_at(12 * 3600), pc::bios::ticks_per_day / 2);
    EXPECT_EQ(pc::bios::ticks_at(86399), 1573021u);
    EXPECT_EQ(pc::bios::ticks_at(86400), 0u);

    // 1970-01-02 13:00:00 UTC with the time of day read in UTC.
    setenv("TZ", "UTC", 1);
    tzset();
    pc::Machine m{pc::MachineConfig{pc::ClockMode::virtual_time, int64_t{86400 + 13 * 3600}}};
    pc::MachineScope scope(m);
    ASSERT_TRUE(pc::bios::install(m));
    EXPECT_EQ(m.mem.read32(pc::bda::linear(pc::bda::tick_count)), pc::bios::ticks_at(13 * 3600));
}

} // namespace
