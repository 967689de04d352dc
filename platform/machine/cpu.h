// The one CPU: the interrupt flag, checkpoints, the idle wait, and the calling conventions of
// interrupts on the register set.
//
// Program code and handlers never run at the same time. Pending interrupts are delivered only at
// checkpoints, and only while the interrupt flag is set: every port access, int86, sti, time query
// and wait is one. An IRQ handler is entered as on a PC: flags pushed, IF cleared, far call
// through vector 08h + line; it receives a fresh register set.
//
// Errors: calls through a vector that holds no native handler do nothing (see HandlerTable).
// Nesting deeper than max_depth interrupt frames, and a virtual-time wait of ten machine minutes
// with nothing that could end it, are a runaway program: a fatal error of the machine
// (Machine::fatal), "pc: interrupt nesting too deep" and the like, and status 125.
#pragma once

#include <cstdint>

#include "clock.h"
#include "memory.h"
#include "regs.h"

namespace pc {

class Machine;

// What a handler can see of the call that entered it, and how it will return.
struct Frame {
    uint16_t stacked_flags = 0;        // the flags image the call pushed; writable, as [BP+6] is
    ReturnKind ret = ReturnKind::iret; // set by the handler before it returns
    FarPtr target{};                   // the handler's far address
    int vector = -1;                   // the vector called through, -1 for a direct far call
    bool hardware = false;             // entered by an IRQ
};

class Cpu {
  public:
    explicit Cpu(Machine& m);

    bool interrupts_enabled() const { return if_; }
    void cli() { if_ = false; }
    // IF as a switch of program stacks puts it back: no checkpoint here (what is pending is
    // delivered at the next one, if IF is set).
    void set_interrupt_flag(bool on) {
        if_ = on;
        if (on) check_needed_ = true;
    }
    void sti();                        // sets IF, then a checkpoint
    [[nodiscard]] bool save_and_cli(); // the previous IF, for restore()
    void restore(bool saved_if);       // a checkpoint when it sets IF

    // Delivers what is pending if IF is set. Nothing pending costs one atomic load and a test.
    void checkpoint() {
        if (clock_.attention() != seen_attention_ || check_needed_) service();
    }
    // Something that may make a line deliverable changed (a request, an EOI, a mask).
    void recheck() { check_needed_ = true; }

    // sti + hlt: blocks until an interrupt has been delivered (virtual: moves the clock to the
    // next due event).
    void wait_for_interrupt();
    // The same, but returns at the deadline (machine time) if nothing came before. Returns true
    // when an interrupt was delivered.
    bool wait_until(uint64_t deadline);

    // INT n: flags pushed (IF as the CPU has it), IF cleared, far call through vector n.
    // Returns how the handler returned; regs hold what the caller sees afterwards.
    ReturnKind int86(uint8_t n, Regs& regs);
    // PUSHF + CALL FAR target: how a handler chains to the one it replaced (IF unchanged).
    ReturnKind call_as_interrupt(FarPtr target, Regs& regs);

    // The innermost frame; only meaningful inside a handler (depth() > 0). Frames live on the
    // host stack of the call that entered the handler and each call puts back the frame and the
    // depth it found, so a program that switches stacks (coroutines) inside a handler finds its
    // own frames again when it returns.
    Frame& frame() { return current_ != nullptr ? *current_ : outside_; }
    int depth() const { return depth_; }
    static constexpr int max_depth = 64;

    // The frames of the stack that is running. A coroutine switch takes the context of the
    // stack it leaves and puts back the one of the stack it enters (a fresh stack: {}).
    struct StackContext {
        Frame* frame = nullptr;
        int depth = 0;
    };
    StackContext stack_context() const { return {current_, depth_}; }
    void set_stack_context(StackContext c) {
        current_ = c.frame;
        depth_ = c.depth;
    }

    uint64_t deliveries() const { return deliveries_; } // IRQs delivered so far

    void reset();

  private:
    void service();
    bool deliver_one();
    ReturnKind enter(FarPtr target, int vector, bool hardware, bool clear_if, uint16_t pushed,
                     Regs& regs);
    bool idle_wait(uint64_t deadline);

    Machine& m_;
    Clock& clock_;
    bool if_ = true;
    bool check_needed_ = true;
    bool in_alarm_ = false;
    bool in_poll_ = false;
    uint32_t seen_attention_ = 0;
    uint64_t ticks_accounted_ = 0;
    uint64_t deliveries_ = 0;
    int depth_ = 0;
    Frame* current_ = nullptr;
    Frame outside_{}; // what frame() gives outside every handler
};

} // namespace pc
