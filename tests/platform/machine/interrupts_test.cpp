#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace {

using pc::Regs;

std::vector<std::string> trace;
int ticks_seen;
int depth_max;
bool tick_sends_eoi;
bool tick_enables_early; // EOI then STI at the start, then a key arrives
bool tick_sti_without_eoi;
std::vector<uint8_t> keys_seen;

void note_depth() {
    depth_max = std::max(depth_max, pc::machine().cpu.depth());
}

void tick_handler(Regs&) {
    pc::Machine& m = pc::machine();
    ++ticks_seen;
    trace.push_back("tick");
    note_depth();
    if (tick_enables_early) {
        m.out8(0x20, pc::eoi_nonspecific);
        m.cpu.sti();
        (void)m.feed(0x1E);
        (void)m.in8(0x61); // any platform call is a checkpoint
        trace.push_back("tick end");
        return;
    }
    if (tick_sti_without_eoi) {
        m.cpu.sti();
        (void)m.feed(0x1E);
        (void)m.in8(0x61);
        trace.push_back("tick end");
        m.out8(0x20, pc::eoi_nonspecific);
        return;
    }
    if (tick_sends_eoi) m.out8(0x20, pc::eoi_nonspecific);
}

bool key_enables_and_waits;
void key_handler(Regs&) {
    pc::Machine& m = pc::machine();
    const uint8_t scan = m.in8(0x60);
    keys_seen.push_back(scan);
    trace.push_back("key");
    note_depth();
    if (key_enables_and_waits) {
        m.cpu.sti();
        const uint64_t ticks_before = m.pic.delivered(pc::irq_timer);
        while (m.pic.delivered(pc::irq_timer) == ticks_before)
            m.cpu.wait_for_interrupt();
        trace.push_back("key end");
    }
    m.out8(0x20, pc::eoi_specific | pc::irq_keyboard);
}

struct Interrupts : testing::Test {
    pc::Machine m;
    pc::MachineScope scope{m};
    uint64_t period = 0;
    void SetUp() override {
        trace.clear();
        keys_seen.clear();
        ticks_seen = 0;
        depth_max = 0;
        tick_sends_eoi = true;
        tick_enables_early = false;
        tick_sti_without_eoi = false;
        key_enables_and_waits = false;
        m.setvect(0x08, m.handlers.add(tick_handler, "test timer").value());
        m.setvect(0x09, m.handlers.add(key_handler, "test keyboard").value());
        period = m.clock.tick_period();
    }
};

TEST_F(Interrupts, TicksDueWhileInterruptsAreOffComeAfterSti) {
    m.cpu.cli();
    m.clock.charge(3 * period);
    m.cpu.checkpoint();
    (void)m.in8(0x61);
    EXPECT_EQ(ticks_seen, 0);
    m.cpu.sti();
    EXPECT_EQ(ticks_seen, 3); // counted, none lost
    EXPECT_EQ(m.pic.pending_ticks(), 0u);
}

TEST_F(Interrupts, SaveAndRestoreKeepTheFlag) {
    const bool was = m.cpu.save_and_cli();
    EXPECT_TRUE(was);
    const bool inner = m.cpu.save_and_cli();
    EXPECT_FALSE(inner);
    m.clock.charge(period);
    m.cpu.restore(inner);
    m.cpu.checkpoint();
    EXPECT_EQ(ticks_seen, 0);
    m.cpu.restore(was);
    EXPECT_EQ(ticks_seen, 1);
}

TEST_F(Interrupts, ASecondTickWaitsForTheEndOfInterrupt) {
    tick_sends_eoi = false;
    m.clock.charge(2 * period);
    m.cpu.checkpoint();
    EXPECT_EQ(ticks_seen, 1);
    EXPECT_EQ(m.pic.in_service(), 1u << pc::irq_timer);
    (void)m.in8(0x61);
    m.cpu.checkpoint();
    EXPECT_EQ(ticks_seen, 1);
    m.out8(0x20, pc::eoi_specific | 1); // the wrong line's EOI ends nothing
    EXPECT_EQ(ticks_seen, 1);
    m.out8(0x20, pc::eoi_specific | 0);
    EXPECT_EQ(ticks_seen, 2);
    m.out8(0x20, pc::eoi_nonspecific);
    EXPECT_EQ(m.pic.in_service(), 0u);
}

TEST_F(Interrupts, KeyNestsInATimerHandlerThatEndedItsInterruptAndEnabled) {
    tick_enables_early = true;
    m.clock.charge(period);
    m.cpu.checkpoint();
    EXPECT_EQ(trace, (std::vector<std::string>{"tick", "key", "tick end"}));
    EXPECT_EQ(depth_max, 2);
    EXPECT_EQ(keys_seen, (std::vector<uint8_t>{0x1E}));
}

TEST_F(Interrupts, KeyWaitsForTheTimersEndOfInterruptEvenWithSti) {
    tick_sti_without_eoi = true; // line 0 in service holds back line 1, as on the 8259
    m.clock.charge(period);
    m.cpu.checkpoint();
    EXPECT_EQ(trace, (std::vector<std::string>{"tick", "tick end", "key"}));
    EXPECT_EQ(depth_max, 2); // the key came in the EOI's checkpoint, still inside the tick
}

TEST_F(Interrupts, TickNestsInAKeyboardHandlerThatEnables) {
    key_enables_and_waits = true;
    ASSERT_TRUE(m.feed(0x1C));
    m.cpu.checkpoint();
    EXPECT_EQ(trace, (std::vector<std::string>{"key", "tick", "key end"}));
    EXPECT_EQ(depth_max, 2);
    EXPECT_EQ(m.now(), period); // the wait moved the virtual clock to the tick
}

TEST_F(Interrupts, MaskedLineWaitsUntilUnmasked) {
    m.out8(0x21, 0x01);
    m.clock.charge(period);
    m.cpu.checkpoint();
    EXPECT_EQ(ticks_seen, 0);
    EXPECT_EQ(m.in8(0x21), 0x01);
    m.out8(0x21, 0x00);
    EXPECT_EQ(ticks_seen, 1);
}

TEST_F(Interrupts, ScanCodesReachPortSixtyOneInterruptEach) {
    for (uint8_t s : {uint8_t{0xE0}, uint8_t{0x48}, uint8_t{0xE0}, uint8_t{0xC8}})
        ASSERT_TRUE(m.feed(s));
    m.cpu.checkpoint();
    EXPECT_EQ(keys_seen, (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0xC8}));
    EXPECT_EQ(m.pic.delivered(pc::irq_keyboard), 4u);
    EXPECT_EQ(m.kbd.queued(), 0u);
}

TEST_F(Interrupts, PortSixtyHoldsTheCodeUntilAcknowledged) {
    m.cpu.cli();
    ASSERT_TRUE(m.feed(0x10));
    ASSERT_TRUE(m.feed(0x90));
    EXPECT_EQ(m.in8(0x60), 0x10);
    EXPECT_EQ(m.in8(0x60), 0x10); // reading does not move on: a chained handler reads it again
    EXPECT_EQ(m.in8(0x64) & 1, 1);
    m.out8(0x61, 0x80); // the XT acknowledge
    m.out8(0x61, 0x00);
    EXPECT_EQ(m.in8(0x60), 0x90);
}

TEST_F(Interrupts, AFullControllerDropsCodes) {
    m.cpu.cli();
    for (std::size_t i = 0; i < pc::KeyboardController::capacity + 1; ++i)
        ASSERT_TRUE(m.feed(0x1E));
    EXPECT_FALSE(m.feed(0x9E));
    m.cpu.sti();
    EXPECT_EQ(keys_seen.size(), pc::KeyboardController::capacity + 1);
}

TEST_F(Interrupts, DefaultVectorsEndTheirInterrupts) {
    pc::Machine fresh;
    fresh.clock.charge(2 * fresh.clock.tick_period());
    ASSERT_TRUE(fresh.feed(0x1E));
    ASSERT_TRUE(fresh.feed(0x9E));
    fresh.cpu.checkpoint();
    EXPECT_EQ(fresh.pic.delivered(pc::irq_timer), 2u);
    EXPECT_EQ(fresh.pic.delivered(pc::irq_keyboard), 2u);
    EXPECT_EQ(fresh.pic.in_service(), 0u);
}

TEST_F(Interrupts, WaitForInterruptMovesVirtualTimeToTheNextTick) {
    m.clock.charge(10);
    m.cpu.cli();
    m.cpu.wait_for_interrupt(); // sti + hlt
    EXPECT_TRUE(m.cpu.interrupts_enabled());
    EXPECT_EQ(ticks_seen, 1);
    EXPECT_EQ(m.now(), period);
    ASSERT_TRUE(m.feed(0x1E));
    m.cpu.cli();
    m.cpu.wait_for_interrupt(); // the key is pending: no time passes
    EXPECT_EQ(m.now(), period);
    EXPECT_EQ(keys_seen.size(), 1u);
}

TEST_F(Interrupts, WaitUntilEndsAtItsDeadline) {
    m.out8(0x21, 0x01); // no ticks
    EXPECT_FALSE(m.cpu.wait_until(1000));
    EXPECT_EQ(m.now(), 1000u);
    m.out8(0x21, 0x00);
    EXPECT_TRUE(m.cpu.wait_until(10 * period));
    EXPECT_EQ(m.now(), period);
}

TEST_F(Interrupts, IntCallsDeliverPendingTicksFirst) {
    m.clock.charge(period);
    Regs r;
    m.cpu.int86(0x80, r);
    EXPECT_EQ(ticks_seen, 1);
}

} // namespace
