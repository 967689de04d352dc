#include "cpu.h"

#include "machine.h"

namespace pc {

namespace {

// The flags image of interrupted program code: IF set, bit 1 always one on the 8086.
constexpr uint16_t program_flags = flag_if | 0x0002;

// Virtual time a wait may pass with no interrupt delivered before the machine gives up: ten
// minutes of machine time, far beyond any wait a program makes on purpose.
constexpr uint64_t hopeless_wait_clocks = 600 * pit_hz;

} // namespace

Cpu::Cpu(Machine& m) : m_(m), clock_(m.clock) {}

void Cpu::reset() {
    if_ = true;
    check_needed_ = true;
    depth_ = 0;
    current_ = nullptr;
}

void Cpu::sti() {
    if_ = true;
    check_needed_ = true;
    checkpoint();
}

bool Cpu::save_and_cli() {
    const bool was = if_;
    if_ = false;
    return was;
}

void Cpu::restore(bool saved_if) {
    if (saved_if)
        sti();
    else
        cli();
}

void Cpu::service() {
    check_needed_ = false;
    seen_attention_ = clock_.attention();
    const uint64_t due = clock_.ticks_due();
    if (due > ticks_accounted_) {
        m_.pic.add_ticks(due - ticks_accounted_);
        ticks_accounted_ = due;
    }
    if (!in_alarm_ && clock_.take_alarm()) {
        in_alarm_ = true;
        m_.notify_alarm();
        in_alarm_ = false;
    }
    if (!in_poll_ && m_.take_poll_request()) {
        in_poll_ = true;
        m_.notify_poll();
        in_poll_ = false;
        // A request made while the poll ran is taken at the next checkpoint, even when one inside
        // the poll has already seen the attention it raised.
        if (m_.poll_requested()) check_needed_ = true;
    }
    while (if_ && deliver_one()) {
    }
}

bool Cpu::deliver_one() {
    const int line = m_.pic.next_line();
    if (line < 0) return false;
    const uint8_t vector = m_.pic.acknowledge(static_cast<uint8_t>(line));
    ++deliveries_;
    Regs regs;
    enter(m_.getvect(vector), vector, true, true, program_flags, regs);
    return true;
}

ReturnKind Cpu::enter(FarPtr target, int vector, bool hardware, bool clear_if, uint16_t pushed,
                      Regs& regs) {
    if (depth_ >= max_depth) m_.fatal("interrupt nesting too deep");
    Frame frame{pushed, ReturnKind::iret, target, vector, hardware};
    Frame* const outer = current_;
    const int outer_depth = depth_;
    current_ = &frame;
    depth_ = outer_depth + 1;
    if (clear_if) if_ = false;
    regs.flags = static_cast<uint16_t>((pushed & ~(flag_if | flag_tf)) | (if_ ? flag_if : 0));

    {
        // A handler reaches its machine through pc::machine(), whoever called it.
        MachineScope scope(m_);
        const HandlerEntry* h = m_.handlers.find(target);
        if (h != nullptr && h->fn != nullptr)
            h->fn(regs);
        else
            m_.handlers.note_stray(target);
    }

    current_ = outer;
    depth_ = outer_depth;
    if (frame.ret == ReturnKind::iret) {
        regs.flags = frame.stacked_flags;
        if_ = (frame.stacked_flags & flag_if) != 0;
    } else {
        // RETF leaves FLAGS as the handler had them; IF is the CPU's.
        regs.flags = static_cast<uint16_t>((regs.flags & ~flag_if) | (if_ ? flag_if : 0));
    }
    if (if_) check_needed_ = true;
    return frame.ret;
}

ReturnKind Cpu::int86(uint8_t n, Regs& regs) {
    checkpoint();
    const uint16_t pushed = static_cast<uint16_t>((regs.flags & ~flag_if) | (if_ ? flag_if : 0));
    const ReturnKind how = enter(m_.getvect(n), n, false, true, pushed, regs);
    checkpoint();
    return how;
}

ReturnKind Cpu::call_as_interrupt(FarPtr target, Regs& regs) {
    const uint16_t pushed = static_cast<uint16_t>((regs.flags & ~flag_if) | (if_ ? flag_if : 0));
    return enter(target, -1, false, false, pushed, regs);
}

bool Cpu::idle_wait(uint64_t deadline) {
    const uint64_t before = deliveries_;
    const uint64_t started = clock_.now();
    for (;;) {
        if_ = true;
        check_needed_ = true;
        checkpoint();
        if (deliveries_ != before) return true;
        if (clock_.now() >= deadline) return false;
        m_.notify_idle();
        checkpoint();
        if (deliveries_ != before) return true;
        if (clock_.mode() == ClockMode::virtual_time && deadline == no_deadline &&
            clock_.now() - started > hopeless_wait_clocks)
            m_.fatal("the machine waits for an interrupt that cannot come");
        clock_.wait(seen_attention_, deadline);
    }
}

void Cpu::wait_for_interrupt() {
    idle_wait(no_deadline);
}

bool Cpu::wait_until(uint64_t deadline) {
    return idle_wait(deadline);
}

} // namespace pc
