// Interrupt vectors and a program's own interrupt handlers.
#include "crt.h"
#include "platform/machine/machine.h"

namespace crt {

FarPtr getvect(int n) {
    Regs r;
    // The mask keeps n inside AL, so a large or negative number can't alter the function code in
    // AH.
    r.ax = static_cast<uint16_t>(0x3500 | (n & 0xFF));
    (void)intdos(r);
    return {r.es, r.bx};
}

void setvect(int n, FarPtr handler) {
    Regs r;
    r.ax = static_cast<uint16_t>(0x2500 | (n & 0xFF));
    r.ds = handler.segment;
    r.dx = handler.offset;
    (void)intdos(r);
}

FarPtr handler_address(pc::Handler fn, const char* description) {
    if (fn == nullptr) return {};
    // When no address can be given out, the caller gets the same default FarPtr as for a null fn.
    return pc::machine().handlers.add(fn, description).value_or(FarPtr{});
}

pc::ReturnKind chain_interrupt(FarPtr previous, Regs& regs) {
    return pc::machine().cpu.call_as_interrupt(previous, regs);
}

void set_interrupt_return(pc::ReturnKind kind) {
    pc::Cpu& cpu = pc::machine().cpu;
    // Outside any call there is no frame to mark, so the request is dropped.
    if (cpu.depth() > 0) cpu.frame().ret = kind;
}

void halt() {
    pc::machine().cpu.wait_for_interrupt();
}

} // namespace crt
