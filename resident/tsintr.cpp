// The busy-tracking wrappers of the BIOS video and disk services and DOS's absolute disk read
// and write: each counts the call as in progress around the previous handler and returns the
// way that service returns.
#include "kernel.h"

namespace resident {

namespace {

// The previous handlers, kept with the code so the wrappers need not reach the data.
FarPtr chain_10;
FarPtr chain_13;
FarPtr chain_25;
FarPtr chain_26;

void tracked(FarPtr previous, Regs& r) {
    _TS_unsafe_enter();
    (void)crt::chain_interrupt(previous, r);
    _TS_unsafe_leave();
}

} // namespace

void _TS_init_intr() {
    const TsData& t = ts();
    chain_10 = t._TS_old_int_10;
    chain_13 = t._TS_old_int_13;
    chain_25 = t._TS_old_int_25;
    chain_26 = t._TS_old_int_26;
}

// The caller's flags come back.
void _TS_int_10(Regs& r) {
    tracked(chain_10, r);
    crt::set_interrupt_return(pc::ReturnKind::iret);
}

// The BIOS's flags reach the caller (the carry flag reports an error).
void _TS_int_13(Regs& r) {
    tracked(chain_13, r);
    crt::set_interrupt_return(pc::ReturnKind::retf2);
}

// As DOS returns from 25h and 26h: the caller's flags stay on its stack, under the flags that
// report the result. The flags word the previous handler left is the wrapper's own push, which
// it drops; the carry flag it holds in r is untouched by that.
void _TS_int_25(Regs& r) {
    tracked(chain_25, r);
    crt::set_interrupt_return(pc::ReturnKind::retf_keep);
}

void _TS_int_26(Regs& r) {
    tracked(chain_26, r);
    crt::set_interrupt_return(pc::ReturnKind::retf_keep);
}

void reset_kernel() {
    _TS_ds = 0;
    _TS_code_ds = 0;
    chain_10 = chain_13 = chain_25 = chain_26 = FarPtr{};
}

} // namespace resident
