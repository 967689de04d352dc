// DOS's extended error state, as three words (AX, BX, CX of 59h). DOS before 3.0 has none.
#include <algorithm>

#include "kernel.h"

namespace resident {

void _TS_get_exterr(uint16_t* buf) {
    if (dos_major() < 3) return;
    Regs r;
    r.ah() = 0x59;
    r.bx = 0;
    crt::intdos(r);
    buf[0] = r.ax;
    buf[1] = r.bx;
    buf[2] = r.cx;
}

// 5D0Ah reads eleven words; the eight beyond the three kept are zero, so the error's pointer
// (DI, ES) comes back null.
void _TS_set_exterr(const uint16_t* buf) {
    if (dos_major() < 3) return;
    TsData& t = ts();
    t._TS_rg.fill(0);
    std::copy(buf, buf + 3, t._TS_rg.begin());
    Regs r;
    r.ax = 0x5D0A;
    r.bx = 0;
    r.ds = _TS_ds;
    r.dx = static_cast<uint16_t>(offsetof(TsData, _TS_rg));
    crt::intdos(r);
}

} // namespace resident
