// The DOS idle interrupt: while DOS waits for console input (InDOS at 1) a pending pop-up may
// be made, through the timer handler's own decision with InDOS level 1 counted as safe.
#include "kernel.h"

namespace resident {

namespace {

bool popup_due(TsData& t) {
    if (t._TS_unsafe_flag != 0 || _TS_dos_busy(1) != 0) return false;
    switch (t._TS_tsr_state) {
    case 0: return t._TS_hotkey_flag != 0;
    case 1:
        if (t._TS_hotkey_flag != 0) {
            t._TS_tic_count = t._TS_fg_limit;
            return true;
        }
        return t._TS_tic_count >= t._TS_fg_limit;
    default: return false;
    }
}

} // namespace

void _TS_int28(Regs& r) {
    DataScope ds(DataScope::handler);
    TsData& t = ts();
    if (popup_due(t)) {
        t._TS_int28_active = 1;
        t._TS_force = 1;
        Regs timer;
        (void)crt::chain_interrupt(_TS_address(_TS_timer_int), timer);
        // No switch was made: a later tick makes the pop-up while DOS stays idle, and its
        // switch-out clears the flag.
        if ((t._TS_tsr_state == 0 || t._TS_tsr_state == 1) && t._TS_int28_active != 0)
            while (t._TS_int28_active != 0)
                crt::halt();
    }
    (void)crt::chain_interrupt(t._TS_old_int28, r);
}

} // namespace resident
