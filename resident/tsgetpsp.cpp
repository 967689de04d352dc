// The current PSP. DOS 2 serves 51h on the stack it also uses for console calls; with the
// critical-error byte set it takes the other one, so the call is safe from an interrupt.
#include "kernel.h"

namespace resident {

uint16_t _TS_get_psp() {
    TsData& t = ts();
    Regs r;
    if (dos_major() == 2) {
        if (crt::is_null(t._TS_crit_err_ptr)) return 0;
        crt::pokeb(t._TS_crit_err_ptr.segment, t._TS_crit_err_ptr.offset, static_cast<char>(0xFF));
        r.ah() = 0x51;
        crt::intdos(r);
        crt::pokeb(t._TS_crit_err_ptr.segment, t._TS_crit_err_ptr.offset, 0);
        return r.bx;
    }
    r.ah() = 0x62;
    crt::intdos(r);
    return r.bx;
}

} // namespace resident
