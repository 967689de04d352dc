// Unloading: the check that the seven vectors still lead to the kernel, and giving them and the
// program's memory back.
#include "kernel.h"

namespace resident {

namespace {

constexpr uint8_t mcb_middle = 0x4D;

struct Taken {
    uint8_t vector;
    pc::Handler handler;
    FarPtr TsData::*previous;
};

} // namespace

int can_unload() {
    constexpr std::array<Taken, 7> checked{{
        {0x13, _TS_int_13, nullptr},
        {0x28, _TS_int28, nullptr},
        {0x08, _TS_timer_int, nullptr},
        {0x10, _TS_int_10, nullptr},
        {0x25, _TS_int_25, nullptr},
        {0x26, _TS_int_26, nullptr},
        {0x09, _TS_key_int, nullptr},
    }};
    for (const Taken& v : checked)
        if (crt::getvect(v.vector) != _TS_address(v.handler)) return 0;
    return 1;
}

void _TS_unload_tsr() {
    TsData& t = ts();
    if (can_unload() == 0) {
        Regs bell;
        bell.ax = 0x0E07;
        bell.bx = 0;
        crt::int86(0x10, bell);
        return;
    }
    constexpr std::array<Taken, 7> restored{{
        {0x28, nullptr, &TsData::_TS_old_int28},
        {0x08, nullptr, &TsData::_TS_old_timer_int},
        {0x10, nullptr, &TsData::_TS_old_int_10},
        {0x13, nullptr, &TsData::_TS_old_int_13},
        {0x25, nullptr, &TsData::_TS_old_int_25},
        {0x26, nullptr, &TsData::_TS_old_int_26},
        {0x09, nullptr, &TsData::_TS_old_key_int},
    }};
    for (const Taken& v : restored)
        crt::setvect(v.vector, t.*v.previous);

    // A later copy's resident_tsr no longer finds this one.
    crt::pokeb(_TS_ds, t.signature, 0);

    const auto psp = static_cast<uint16_t>(_TS_ds - ts_data_paragraphs);
    uint16_t mcb = t._TS_mcbseg;
    while (static_cast<uint8_t>(crt::peekb(mcb, 0)) == mcb_middle) {
        const uint16_t next =
            static_cast<uint16_t>(mcb + static_cast<uint16_t>(crt::peek(mcb, 3)) + 1);
        if (static_cast<uint16_t>(crt::peek(mcb, 1)) == psp) {
            Regs r;
            r.ah() = 0x49;
            r.es = static_cast<uint16_t>(mcb + 1);
            crt::intdos(r);
        }
        mcb = next;
    }
}

} // namespace resident
