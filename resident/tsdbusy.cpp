// Whether DOS and the BIOS may be entered now, and the count of BIOS and DOS calls in progress.
#include "kernel.h"

namespace resident {

int _TS_dos_busy(int level) {
    const TsData& t = ts();
    if (t._TS_unsafe_flag != 0 || crt::is_null(t._TS_indos_ptr) || crt::is_null(t._TS_crit_err_ptr))
        return -1;
    const auto crit =
        static_cast<uint8_t>(crt::peekb(t._TS_crit_err_ptr.segment, t._TS_crit_err_ptr.offset));
    const auto indos =
        static_cast<uint8_t>(crt::peekb(t._TS_indos_ptr.segment, t._TS_indos_ptr.offset));
    return crit != 0 || indos > level ? 1 : 0;
}

// The two reach the data themselves, so the wrappers around them change nothing else.
void _TS_unsafe_enter() {
    DataScope ds(DataScope::handler);
    ++ts()._TS_unsafe_flag;
}

void _TS_unsafe_leave() {
    DataScope ds(DataScope::handler);
    --ts()._TS_unsafe_flag;
}

} // namespace resident
