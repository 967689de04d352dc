// A program's own interrupt handlers: hooked through DOS, chained to the handler they replaced,
// and returning by the convention they choose.
#include <vector>

#include "machine_fixture.h"
#include "platform/crt/crt.h"

namespace {

using pc_test::MachineTest;

class Interrupts : public MachineTest {
  protected:
    void SetUp() override { boot(); }
};

// What INT 21h was asked, seen by a program that hooked it first.
std::vector<uint16_t> dos_calls;
crt::FarPtr dos_before{};
void dos_spy(pc::Regs& r) {
    dos_calls.push_back(r.ax);
    crt::set_interrupt_return(crt::chain_interrupt(dos_before, r));
}

// The handler on vector 60h before the program's: adds 1 to BX and returns a carry.
void previous_handler(pc::Regs& r) {
    r.bx = static_cast<uint16_t>(r.bx + 1);
    r.set_cf(true);
    crt::set_interrupt_return(pc::ReturnKind::retf2);
}

crt::FarPtr chained_to{};
pc::ReturnKind chain_result = pc::ReturnKind::iret;
void program_handler(pc::Regs& r) {
    r.bx = static_cast<uint16_t>(r.bx + 10);
    chain_result = crt::chain_interrupt(chained_to, r);
    r.bx = static_cast<uint16_t>(r.bx * 2);
    crt::set_interrupt_return(chain_result);
}

TEST_F(Interrupts, AHandlerIsHookedThroughDosAndChainsToTheOneItReplaced) {
    dos_before = crt::getvect(0x21);
    crt::setvect(0x21, crt::handler_address(dos_spy, "DOS spy"));
    dos_calls.clear();

    crt::setvect(0x60, crt::handler_address(previous_handler, "previous"));
    chained_to = crt::getvect(0x60);
    const crt::FarPtr mine = crt::handler_address(program_handler, "mine");
    ASSERT_FALSE(crt::is_null(mine));
    EXPECT_EQ(crt::handler_address(program_handler, "again"), mine);
    EXPECT_STREQ(m.handlers.describe(mine), "mine");
    crt::setvect(0x60, mine);
    EXPECT_EQ(crt::getvect(0x60), mine);
    EXPECT_EQ(dos_calls, (std::vector<uint16_t>{0x2560, 0x3560, 0x2560, 0x3560}));

    pc::Regs r;
    r.bx = 1;
    crt::int86(0x60, r);
    EXPECT_EQ(r.bx, (1 + 10 + 1) * 2); // the previous handler ran inside the program's
    EXPECT_EQ(chain_result, pc::ReturnKind::retf2);
    EXPECT_TRUE(r.cf()); // its carry came back through both
    crt::enable();

    crt::setvect(0x21, dos_before);
}

pc::ReturnKind chosen = pc::ReturnKind::iret;
void carry_setter(pc::Regs& r) {
    r.set_cf(true);
    crt::set_interrupt_return(chosen);
}

TEST_F(Interrupts, TheChosenReturnDecidesWhetherTheHandlersFlagsComeBack) {
    crt::setvect(0x61, crt::handler_address(carry_setter, "sets carry"));
    const struct {
        pc::ReturnKind kind;
        bool carry_back;
        bool interrupts_back; // a far return leaves IF as the handler had it: cleared
    } cases[] = {
        {pc::ReturnKind::iret, false, true},
        {pc::ReturnKind::retf2, true, false},
        {pc::ReturnKind::retf_keep, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        chosen = c.kind;
        pc::Regs r;
        r.set_cf(false);
        crt::int86(0x61, r);
        EXPECT_EQ(r.cf(), c.carry_back);
        EXPECT_EQ(m.cpu.interrupts_enabled(), c.interrupts_back);
        crt::enable();
    }
    crt::set_interrupt_return(pc::ReturnKind::retf2); // outside a handler: nothing to change
    pc::Regs r;
    crt::int86(0x61, r);
    EXPECT_TRUE(r.cf());
}

TEST_F(Interrupts, ChainingToANullVectorDoesNothing) {
    const uint32_t strays = m.handlers.stray_calls();
    pc::Regs r;
    r.ax = 0x1234;
    EXPECT_EQ(crt::chain_interrupt(crt::FarPtr{}, r), pc::ReturnKind::iret);
    EXPECT_EQ(r.ax, 0x1234);
    EXPECT_EQ(m.handlers.stray_calls(), strays + 1);
    EXPECT_TRUE(crt::is_null(crt::handler_address(nullptr, "none")));
}

} // namespace
