#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace {

using pc::FarPtr;
using pc::Regs;
using pc::ReturnKind;

std::vector<std::string> calls;
pc::VectorHook lower_hook;
pc::VectorHook upper_hook;

void original(Regs& r) {
    calls.push_back("original");
    r.ax = 0x1111;
}
void lower(Regs& r) {
    calls.push_back("lower");
    lower_hook.chain(r);
    r.bx = 0x2222;
}
void upper(Regs& r) {
    calls.push_back("upper");
    upper_hook.chain(r);
}

struct HookFixture : testing::Test {
    pc::Machine m;
    pc::MachineScope scope{m};
    void SetUp() override {
        calls.clear();
        lower_hook = {};
        upper_hook = {};
        m.setvect(0x60, m.handlers.add(original, "original").value());
    }
};

TEST_F(HookFixture, ChainingCallsThePreviousHandlerAndUnhookingRestoresIt) {
    const FarPtr before = m.getvect(0x60);
    ASSERT_TRUE(lower_hook.install(0x60, lower, "lower"));
    EXPECT_EQ(lower_hook.previous(), before);
    EXPECT_EQ(m.getvect(0x60), lower_hook.address());
    EXPECT_EQ(m.getvect(0x60).segment, pc::handler_segment);
    EXPECT_STREQ(m.handlers.describe(m.getvect(0x60)), "lower");

    Regs r;
    m.cpu.int86(0x60, r);
    EXPECT_EQ(calls, (std::vector<std::string>{"lower", "original"}));
    EXPECT_EQ(r.ax, 0x1111); // the previous handler's result comes back through the chain
    EXPECT_EQ(r.bx, 0x2222);

    ASSERT_TRUE(lower_hook.unhook());
    EXPECT_EQ(m.getvect(0x60), before);
    EXPECT_FALSE(lower_hook.installed());
    EXPECT_FALSE(lower_hook.unhook());
}

TEST_F(HookFixture, UnhookIsRefusedWhileAnotherHandlerSitsOnTop) {
    const FarPtr before = m.getvect(0x60);
    ASSERT_TRUE(lower_hook.install(0x60, lower, "lower"));
    pc::VectorHook twice;
    EXPECT_FALSE(twice.install(0x60, lower, "lower again")); // it would chain to itself
    EXPECT_FALSE(twice.installed());
    ASSERT_TRUE(upper_hook.install(0x60, upper, "upper"));
    EXPECT_EQ(upper_hook.previous(), lower_hook.address());

    Regs r;
    m.cpu.int86(0x60, r);
    EXPECT_EQ(calls, (std::vector<std::string>{"upper", "lower", "original"}));

    EXPECT_FALSE(lower_hook.unhook());
    EXPECT_EQ(m.getvect(0x60), upper_hook.address());
    ASSERT_TRUE(upper_hook.unhook());
    ASSERT_TRUE(lower_hook.unhook());
    EXPECT_EQ(m.getvect(0x60), before);
}

TEST_F(HookFixture, EachHandlerHasOneAddressHoldingAnIret) {
    const FarPtr a = m.handlers.add(lower, "lower").value();
    const FarPtr b = m.handlers.add(upper, "upper").value();
    EXPECT_NE(a, b);
    EXPECT_EQ(m.handlers.add(lower, "lower again").value(), a);
    EXPECT_EQ(m.mem.read8(a), 0xCF);
}

TEST_F(HookFixture, CallThroughAStrayVectorDoesNothing) {
    m.setvect(0x61, FarPtr{0x1234, 0x0000});
    Regs r;
    r.ax = 0x4242;
    m.cpu.int86(0x61, r);
    EXPECT_EQ(r.ax, 0x4242);
    EXPECT_EQ(m.handlers.stray_calls(), 1u);
    EXPECT_EQ(m.handlers.last_stray(), (FarPtr{0x1234, 0x0000}));
    EXPECT_TRUE(m.cpu.interrupts_enabled());
}

// Return conventions: what the caller of INT n sees of a handler that sets CF one way or another.
ReturnKind ret_kind;
bool set_cf_in_regs;
bool set_cf_in_stacked;
bool enable_interrupts;
bool if_inside;
uint16_t flags_inside;
uint16_t stacked_inside;

void convention_handler(Regs& r) {
    pc::Cpu& cpu = pc::machine().cpu;
    if_inside = cpu.interrupts_enabled();
    flags_inside = r.flags;
    stacked_inside = cpu.frame().stacked_flags;
    if (set_cf_in_regs) r.set_cf(true);
    if (set_cf_in_stacked) cpu.frame().stacked_flags |= pc::flag_cf;
    if (enable_interrupts) cpu.sti();
    cpu.frame().ret = ret_kind;
}

TEST(ReturnConventions, FlagsTheCallerSeesAfterEachReturn) {
    struct Case {
        const char* name;
        ReturnKind ret;
        bool cf_in_regs, cf_in_stacked, sti;
        bool caller_cf, caller_if;
    };
    const Case cases[] = {
        {"iret drops the handler's flags", ReturnKind::iret, true, false, false, false, true},
        {"iret returns the changed stacked copy", ReturnKind::iret, false, true, false, true, true},
        {"iret restores IF from the stack", ReturnKind::iret, false, false, true, false, true},
        {"retf 2 keeps the handler's CF", ReturnKind::retf2, true, false, true, true, true},
        {"retf 2 leaves IF as the handler had it", ReturnKind::retf2, true, false, false, true,
         false},
        {"retf 2 drops the stacked copy", ReturnKind::retf2, false, true, true, false, true},
        {"retf keeps the handler's flags", ReturnKind::retf_keep, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::Machine m;
        m.setvect(0x62, m.handlers.add(convention_handler, "convention").value());
        ret_kind = c.ret;
        set_cf_in_regs = c.cf_in_regs;
        set_cf_in_stacked = c.cf_in_stacked;
        enable_interrupts = c.sti;
        Regs r;
        r.flags = pc::flag_zf; // the caller's flags; IF comes from the CPU
        EXPECT_EQ(m.cpu.int86(0x62, r), c.ret);
        EXPECT_FALSE(if_inside); // INT clears IF
        EXPECT_EQ(flags_inside & pc::flag_if, 0);
        EXPECT_EQ(stacked_inside, pc::flag_zf | pc::flag_if);
        EXPECT_EQ(r.cf(), c.caller_cf);
        EXPECT_EQ(m.cpu.interrupts_enabled(), c.caller_if);
        EXPECT_EQ((r.flags & pc::flag_if) != 0, c.caller_if);
        EXPECT_EQ(m.cpu.depth(), 0);
    }
}

bool chained_if;
void if_probe(Regs&) {
    chained_if = pc::machine().cpu.interrupts_enabled();
}

TEST(ReturnConventions, ChainingLeavesTheInterruptFlagAlone) {
    pc::Machine m;
    const FarPtr probe = m.handlers.add(if_probe, "probe").value();
    Regs r;
    chained_if = false;
    m.cpu.call_as_interrupt(probe, r); // PUSHF; CALL FAR with IF set
    EXPECT_TRUE(chained_if);
    m.cpu.int86(0x00, r);
    m.setvect(0x63, probe);
    m.cpu.int86(0x63, r);
    EXPECT_FALSE(chained_if);
}

TEST(Regs, HalvesAreViewsOfTheWords) {
    Regs r;
    r.ax = 0x1234;
    EXPECT_EQ(r.ah(), 0x12);
    EXPECT_EQ(r.al(), 0x34);
    r.ah() = 0x0E;
    r.dl() = 0x80;
    EXPECT_EQ(r.ax, 0x0E34);
    EXPECT_EQ(r.dx, 0x0080);
    const Regs& c = r;
    EXPECT_EQ(c.dl(), 0x80);
}

} // namespace
