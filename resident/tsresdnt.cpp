// Initialisation (DOS's InDOS and critical-error bytes, the first memory control block, the
// program's DTA) and the check for a resident copy.
#include "kernel.h"

namespace resident {

namespace {
constexpr uint8_t mcb_middle = 0x4D;       // 'M': another block follows; 'Z' ends the arena
constexpr uint16_t psp_signature = 0x20CD; // every PSP begins with INT 20h
} // namespace

void _TS_init_tsr() {
    TsData& t = ts();
    if (!crt::is_null(t._TS_indos_ptr)) return;
    Regs r;
    r.ah() = 0x34;
    crt::intdos(r);
    t._TS_indos_ptr = crt::MK_FP(r.es, r.bx);

    // Where DOS keeps its critical-error byte depends on the version.
    const uint8_t major = dos_major();
    if (major < 3) {
        t._TS_crit_err_ptr = crt::MK_FP(r.es, static_cast<uint16_t>(r.bx + 1));
    } else if (major == 3 && dos_minor() == 0) {
        t._TS_crit_err_ptr = crt::MK_FP(r.es, static_cast<uint16_t>(r.bx - 1));
    } else {
        Regs s;
        s.ax = 0x5D06;
        crt::intdos(s);
        t._TS_crit_err_ptr = crt::MK_FP(s.ds, s.si);
    }

    // The word before the list of lists is the first memory control block.
    Regs l;
    l.ah() = 0x52;
    crt::intdos(l);
    t._TS_mcbseg = static_cast<uint16_t>(crt::peek(l.es, static_cast<uint16_t>(l.bx - 2)));

    Regs d;
    d.ah() = 0x2F;
    crt::intdos(d);
    t._TS_mydta = crt::MK_FP(d.es, d.bx);
}

int resident_tsr() {
    DataScope ds(DataScope::program);
    _TS_init_tsr();
    TsData& t = ts();
    const uint16_t own_psp = crt::psp_segment();
    const char* const sig = reinterpret_cast<const char*>(ds_bytes(t.signature, 1));
    uint16_t mcb = t._TS_mcbseg;
    while (static_cast<uint8_t>(crt::peekb(mcb, 0)) == mcb_middle) {
        const auto owner = static_cast<uint16_t>(crt::peek(mcb, 1));
        if (static_cast<uint16_t>(crt::peek(owner, 0)) == psp_signature && owner != own_psp) {
            const auto their_ds = static_cast<uint16_t>(owner + ts_data_paragraphs);
            uint16_t i = 0;
            while (sig[i] != 0 &&
                   crt::peekb(their_ds, static_cast<uint16_t>(t.signature + i)) == sig[i])
                ++i;
            if (sig[i] == 0) return 1;
        }
        mcb = static_cast<uint16_t>(mcb + static_cast<uint16_t>(crt::peek(mcb, 3)) + 1);
    }
    return 0;
}

} // namespace resident
