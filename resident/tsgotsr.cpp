// Going resident: the kernel's vectors, the handles and the environment given up, and DOS 31h
// keeping the program's memory up to its stack.
#include "kernel.h"

namespace resident {

namespace {

constexpr uint16_t psp_environment = 0x2C;
constexpr uint16_t stack_margin_paragraphs = 18; // 288 bytes beyond the stack position

struct Hooked {
    uint8_t vector;
    pc::Handler handler;
    FarPtr TsData::*previous;
};

// In the order the vectors are set.
constexpr std::array<Hooked, 7> hooked{{
    {0x08, _TS_timer_int, &TsData::_TS_old_timer_int},
    {0x28, _TS_int28, &TsData::_TS_old_int28},
    {0x09, _TS_key_int, &TsData::_TS_old_key_int},
    {0x10, _TS_int_10, &TsData::_TS_old_int_10},
    {0x13, _TS_int_13, &TsData::_TS_old_int_13},
    {0x25, _TS_int_25, &TsData::_TS_old_int_25},
    {0x26, _TS_int_26, &TsData::_TS_old_int_26},
}};

} // namespace

int go_tsr(int state, uint16_t delay) {
    DataScope ds(DataScope::program);
    TsData& t = ts();
    t._TS__state = static_cast<int16_t>(state);
    t._TS__delay = delay;
    Regs r;
    (void)crt::chain_interrupt(_TS_address(_TS_run_tsr), r);
    crt::enable(); // the application goes on with interrupts enabled
    return t._TS_tsr_state;
}

// Entered as an interrupt by go_tsr; its return, at the first switch-in, is the application's
// way back into go_tsr.
void _TS_run_tsr(Regs& r) {
    DataScope ds(DataScope::program);
    TsData& t = ts();
    _TS_init_tsr();
    if (resident_tsr() != 0) crt::exit(1);

    const uint16_t psp = crt::psp_segment();
    t._TS_tsrss = static_cast<uint16_t>(_TS_ds);
    t._TS_tsrsp = static_cast<uint16_t>(stack_top_offset - stack_in_use_bytes);

    for (const Hooked& h : hooked)
        t.*h.previous = crt::getvect(h.vector);
    _TS_init_intr();
    _TS_code_ds = _TS_ds; // the handlers' data from now on
    for (const Hooked& h : hooked)
        crt::setvect(h.vector, _TS_address(h.handler));

    _TS_get_exterr(t._TS_xerr.data());

    for (const int handle : {0, 3, 4, 1})
        (void)crt::close(handle);
    Regs env;
    env.ah() = 0x49;
    env.es = static_cast<uint16_t>(crt::peek(psp, psp_environment));
    crt::intdos(env);

    if (t._TS__state == 1) {
        t._TS_tsr_state = 1;
        t._TS_fg_tics = t._TS_fg_limit = t._TS__delay;
    } else {
        t._TS_tsr_state = 0;
    }
    t._TS_bg_tics = 1;

    // The run-time's start-up takes over no vectors on this machine: nothing to put back.
    const uint32_t stack_linear = uint32_t{t._TS_tsrss} * 16 + t._TS_tsrsp;
    const auto keep = static_cast<uint16_t>(stack_linear / 16 + stack_margin_paragraphs - psp);
    crt::keep(0, keep);

    // Here at the first switch-in, on this stack; a 31h that returned ends the program.
    if (t._TS_active == 0) crt::exit(1);
    _TS_switch_in_rest();
    _TS_pass_tick(r);
}

} // namespace resident
