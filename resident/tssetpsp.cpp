// Setting the current PSP, with the critical-error byte raised around 50h for the same reason
// as reading it.
#include "kernel.h"

namespace resident {

void _TS_set_psp(uint16_t psp) {
    TsData& t = ts();
    if (crt::is_null(t._TS_crit_err_ptr)) return;
    crt::pokeb(t._TS_crit_err_ptr.segment, t._TS_crit_err_ptr.offset, static_cast<char>(0xFF));
    Regs r;
    r.ah() = 0x50;
    r.bx = psp;
    crt::intdos(r);
    crt::pokeb(t._TS_crit_err_ptr.segment, t._TS_crit_err_ptr.offset, 0);
}

} // namespace resident
