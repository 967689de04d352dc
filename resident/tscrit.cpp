// The break and critical-error handlers in force while the application is switched in: a break
// key only raises a flag, and a critical error is answered without asking, never with abort.
#include "kernel.h"

namespace resident {

namespace {
constexpr uint8_t action_ignore = 0;
constexpr uint8_t action_retry = 1;
constexpr uint8_t action_fail = 3;
} // namespace

void _TS_break_int(Regs&) {
    DataScope ds(DataScope::handler);
    ts()._TS_break_flag = 1;
}

void _TS_crit_int(Regs& r) {
    DataScope ds(DataScope::handler);
    const CritHandlerFn hook = ts().crit_handler;
    uint8_t action = 0;
    if (hook != nullptr) {
        crt::enable();
        const int answer = hook(r.di, r.ax, r.bp, r.si);
        action = answer == action_ignore || answer == action_retry ? static_cast<uint8_t>(answer)
                                                                   : action_ignore;
    } else {
        action = dos_major() >= 3 ? action_fail : action_ignore;
    }
    r.ax = action;
}

} // namespace resident
