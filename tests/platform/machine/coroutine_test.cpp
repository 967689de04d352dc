// A program that switches stacks inside a handler (the resident kernel's switch into its
// application) finds its own interrupt frames again on each stack.
#include <gtest/gtest.h>

#include <boost/context/fiber.hpp>

#include "platform/machine/machine.h"

namespace {

namespace ctx = boost::context;
using pc::Regs;

ctx::fiber to_other;
ctx::fiber to_main;
pc::Cpu::StackContext main_stack;
pc::Cpu::StackContext other_stack;
const pc::Frame* main_frame = nullptr;
const pc::Frame* other_frame = nullptr;
bool main_frame_kept = false;
bool other_frame_kept = false;

// Runs on the main stack, entered by INT 70h: switches to the other stack twice.
void main_handler(Regs&) {
    pc::Cpu& cpu = pc::machine().cpu;
    main_frame = &cpu.frame();
    for (int i = 0; i < 2; ++i) {
        main_stack = cpu.stack_context();
        cpu.set_stack_context({});
        to_other = std::move(to_other).resume();
        cpu.set_stack_context(main_stack);
    }
    main_frame_kept = &cpu.frame() == main_frame && cpu.depth() == 1 && cpu.frame().vector == 0x70;
}

// Runs on the other stack, entered by INT 71h: switches back to the main stack from inside.
void other_handler(Regs&) {
    pc::Cpu& cpu = pc::machine().cpu;
    other_frame = &cpu.frame();
    other_stack = cpu.stack_context();
    to_main = std::move(to_main).resume();
    cpu.set_stack_context(other_stack);
    other_frame_kept =
        &cpu.frame() == other_frame && cpu.depth() == 1 && cpu.frame().vector == 0x71;
}

TEST(Coroutines, EachStackKeepsItsOwnInterruptFrames) {
    pc::Machine m;
    pc::MachineScope scope(m);
    m.setvect(0x70, m.handlers.add(main_handler, "main stack").value());
    m.setvect(0x71, m.handlers.add(other_handler, "other stack").value());
    to_other = ctx::fiber([](ctx::fiber&& back) {
        to_main = std::move(back);
        Regs r;
        pc::int86(0x71, r);
        return std::move(to_main);
    });
    Regs r;
    m.cpu.int86(0x70, r);
    EXPECT_TRUE(main_frame_kept);
    EXPECT_TRUE(other_frame_kept);
    EXPECT_NE(main_frame, other_frame);
    EXPECT_EQ(m.cpu.depth(), 0);
    EXPECT_FALSE(to_other); // the other stack ran to its end
}

} // namespace
