// The timer interrupt: tick counting, the pop-up decision in each state, the switch in and out
// of the application, and suspend_tsr, which hands control back through the same handler.
//
// The application's stack is its own fiber. Switching in, the handler exchanges stacks by
// resuming that fiber (crt::resume_resident), which comes back here only when the application
// is switched out again; switching out, it exchanges them by yielding (crt::yield_resident),
// which comes back at the next switch-in. Whatever follows an exchange runs on the stack then
// in use, as on the PC: the rest of the switch-in on the application's, the end of the handler
// on whichever stack it found itself after the exchange.
#include "kernel.h"

namespace resident {

namespace {

uint16_t resident_psp() {
    return static_cast<uint16_t>(_TS_ds - ts_data_paragraphs);
}

// A program's stack position as DOS's arena sees it (see kernel.h).
FarPtr stack_position(uint16_t psp) {
    return crt::MK_FP(static_cast<uint16_t>(psp + ts_data_paragraphs),
                      static_cast<uint16_t>(stack_top_offset - stack_in_use_bytes));
}

void set_vectors_in() {
    TsData& t = ts();
    t._TS_save.int24 = crt::getvect(0x24);
    t._TS_save.int1b = crt::getvect(0x1B);
    t._TS_save.int23 = crt::getvect(0x23);
    crt::setvect(0x24, _TS_address(_TS_crit_int));
    crt::setvect(0x1B, _TS_address(_TS_break_int));
    crt::setvect(0x23, _TS_address(_TS_break_int));
}

// Makes the pop-up into state, unless the application is not waiting to be resumed (a tick
// that comes while it is still on its way to going resident): then nothing changed.
void switch_in(int16_t state) {
    TsData& t = ts();
    const int16_t state_before = t._TS_tsr_state;
    const int16_t waiting_before = t._TS_waiting;
    if (state == 3) t._TS_hotkey_flag = 0;
    t._TS_tsr_state = state;
    t._TS_waiting = 0;
    t._TS_active = 1;
    t._TS_save.stack = stack_position(crt::psp_segment());
    if (!crt::resume_resident(resident_psp())) {
        t._TS_tsr_state = state_before;
        if (state == 3) t._TS_hotkey_flag = 1;
        t._TS_waiting = waiting_before;
        t._TS_active = 0;
    }
    // Back on the interrupted program's stack: the application has been switched out.
}

void switch_out() {
    TsData& t = ts();
    t._TS_tsr_state = t._TS_resume_state;
    ++t._TS_unsafe_flag; // DOS enables interrupts: no tick may switch in the middle of this
    if (t._TS_unload_flag != 0) _TS_unload_tsr();
    _TS_set_psp(t._TS_save.psp);
    Regs r;
    r.ah() = 0x1A;
    r.ds = t._TS_save.dta.segment;
    r.dx = t._TS_save.dta.offset;
    crt::intdos(r);
    crt::setvect(0x24, t._TS_save.int24);
    crt::setvect(0x1B, t._TS_save.int1b);
    crt::setvect(0x23, t._TS_save.int23);
    _TS_get_exterr(t._TS_xerr.data());
    _TS_set_exterr(t._TS_save.xerr.data());
    t._TS_active = 0;
    t._TS_fg_limit = t._TS_fg_tics;
    t._TS_tic_count = 0;
    t._TS_int28_active = 0;
    --t._TS_unsafe_flag;
    const FarPtr mine = stack_position(resident_psp());
    t._TS_tsrss = mine.segment;
    t._TS_tsrsp = mine.offset;
    crt::yield_resident();
    // Switched in again, on the application's stack.
    _TS_switch_in_rest();
}

} // namespace

void _TS_switch_in_rest() {
    TsData& t = ts();
    ++t._TS_unsafe_flag; // DOS enables interrupts: no tick may switch in the middle of this
    set_vectors_in();
    Regs r;
    r.ah() = 0x2F;
    crt::intdos(r);
    t._TS_save.dta = crt::MK_FP(r.es, r.bx);
    Regs d;
    d.ah() = 0x1A;
    d.ds = t._TS_mydta.segment;
    d.dx = t._TS_mydta.offset;
    crt::intdos(d);
    t._TS_save.psp = _TS_get_psp();
    _TS_set_psp(resident_psp());
    _TS_get_exterr(t._TS_save.xerr.data());
    _TS_set_exterr(t._TS_xerr.data());
    --t._TS_unsafe_flag;
    t._TS_tic_count = 0;
    t._TS_bg_limit = t._TS_bg_tics;
}

// A call made by other code than the timer (the idle handler, suspend_tsr) is no tick, so it
// is not passed on.
void _TS_pass_tick(Regs& r) {
    TsData& t = ts();
    if (t._TS_force != 0)
        t._TS_force = 0;
    else
        (void)crt::chain_interrupt(t._TS_old_timer_int, r);
}

void _TS_timer_int(Regs& r) {
    DataScope ds(DataScope::handler);
    TsData& t = ts();
    ++t._TS_interval;
    ++t._TS_tic_count;
    switch (t._TS_tsr_state) {
    case 0:
        (void)_TS_test_hotkey(0); // hot keys of shift keys alone
        if (t._TS_hotkey_flag != 0 && t._TS_unsafe_flag == 0 &&
            _TS_dos_busy(t._TS_int28_active) == 0)
            switch_in(3); // a hot-key pop-up
        break;
    case 1:
        if (t._TS_unsafe_flag != 0 || _TS_dos_busy(t._TS_int28_active) != 0) break;
        (void)_TS_test_hotkey(0);
        if (t._TS_hotkey_flag != 0) {
            switch_in(3); // a hot-key pop-up
        } else if (t._TS_tic_count >= t._TS_fg_limit) {
            switch_in(2);
        }
        break;
    case 2:
        if (t._TS_unsafe_flag != 0 || t._TS_tic_count < t._TS_bg_limit ||
            _TS_dos_busy(t._TS_int28_active) != 0)
            break;
        switch_out();
        break;
    default:
        // Switched in by a hot key: the timer never switches the application out.
        t._TS_tic_count = 0;
        t._TS_bg_limit = t._TS_bg_tics;
        break;
    }
    _TS_pass_tick(r);
}

int suspend_tsr(int type, uint16_t tics) {
    DataScope ds(DataScope::program);
    TsData& t = ts();
    crt::disable();
    t._TS_tic_count = t._TS_bg_limit; // the switch-out test of state 2 passes at once
    t._TS_waiting = 1;
    t._TS_tsr_state = 2;
    if (type == 1 || type == 4) {
        t._TS_fg_tics = t._TS_fg_limit = tics;
        t._TS_resume_state = 1;
        if (type == 4) t._TS_unload_flag = 1;
    } else {
        t._TS_resume_state = 0;
    }
    t._TS_force = 1;
    Regs r;
    (void)crt::chain_interrupt(_TS_address(_TS_timer_int), r);
    // DOS was busy or a BIOS call ran: a later tick switches the application out from inside
    // this wait, and the switch-in after it ends the wait.
    while (t._TS_waiting != 0)
        crt::halt();
    crt::enable(); // the application goes on with interrupts enabled
    return t._TS_tsr_state;
}

} // namespace resident
