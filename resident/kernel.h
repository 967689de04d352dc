// The kernel's own data and routines, shared by its modules.
//
// The data segment. Each copy of a program that links the kernel has one data segment in its
// own memory block, ts_data_paragraphs after its PSP: the kernel's variables (TsData) at offset
// 0, the application's data from app_data_offset on. A second copy of the program therefore has
// data of its own, and resident_tsr finds a resident copy's signature at the same offset of that
// copy's data segment. Kernel code reaches its data through _TS_ds, the segment it stands for
// DS: the application's calls load it from the program's own PSP, the interrupt handlers from
// _TS_code_ds, the copy that went resident (kept with the code, as a handler's DS is on the PC).
// Each entry point puts back the _TS_ds it found when it returns, as a handler pops DS.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/crt/crt.h"
#include "resident.h"

namespace resident {

using crt::FarPtr;
using crt::Regs;

// The program's stack as DOS's arena sees it: its top at this offset of the data segment (the
// end of the program's image), and the depth the kernel counts as in use when it goes resident.
inline constexpr uint16_t stack_top_offset = 0x3F00;
inline constexpr uint16_t stack_in_use_bytes = 0x200;

// The interrupted program's context while the application is switched in.
struct TsSave {
    FarPtr int24;
    FarPtr int1b;
    FarPtr int23;
    FarPtr dta;
    std::array<uint16_t, 3> xerr{}; // AX, BX, CX as DOS 59h gives them
    uint16_t psp = 0;
    FarPtr stack;
};

struct TsData {
    KeypressedFn keypressed = nullptr;
    CritHandlerFn crit_handler = nullptr;
    uint16_t hotkey_table = 0; // offsets in the data segment of the application's two items
    uint16_t signature = 0;

    int16_t _TS_tsr_state = 0;
    int16_t _TS_resume_state = 0;
    int16_t _TS_hotkey_flag = 0;
    int16_t key_number = 0;
    uint16_t _TS_tic_count = 0;
    uint16_t _TS_fg_limit = 18;
    uint16_t _TS_fg_tics = 18;
    uint16_t _TS_bg_limit = 1;
    uint16_t _TS_bg_tics = 1;
    uint8_t _TS_force = 0;
    int16_t _TS_int28_active = 0;
    int16_t _TS_unsafe_flag = 0;
    FarPtr _TS_indos_ptr;
    FarPtr _TS_crit_err_ptr;
    uint16_t _TS_mcbseg = 0;
    uint16_t _TS_interval = 0;
    int16_t _TS__state = 0;
    uint16_t _TS__delay = 0;
    uint16_t _TS_tsrss = 0;
    uint16_t _TS_tsrsp = 0;
    int16_t _TS_active = 0;
    int16_t _TS_waiting = 0;
    int16_t _TS_unload_flag = 0;
    FarPtr _TS_old_timer_int;
    FarPtr _TS_old_key_int;
    FarPtr _TS_old_int28;
    FarPtr _TS_old_int_10;
    FarPtr _TS_old_int_13;
    FarPtr _TS_old_int_25;
    FarPtr _TS_old_int_26;
    // Scratch for DOS calls: an 11-word register block (5D0Ah reads one) and the segments.
    std::array<uint16_t, 11> _TS_rg{};
    std::array<uint16_t, 4> _TS_sr{}; // ES, CS, SS, DS

    FarPtr _TS_mydta;
    std::array<uint16_t, 3> _TS_xerr{};
    TsSave _TS_save;
    int16_t _TS_break_flag = 0;
};
static_assert(sizeof(TsData) <= app_data_offset);

// DS for the kernel's code, and the resident copy's, kept for the handlers.
extern uint16_t _TS_ds;
extern uint16_t _TS_code_ds;

// The kernel's data in the data segment _TS_ds, and the application's bytes there.
TsData& ts();
uint8_t* ds_bytes(uint16_t offset, std::size_t len);

// Loads _TS_ds for the scope of an entry point and puts the one before back at its end.
class DataScope {
  public:
    enum Source { program, handler };
    explicit DataScope(Source from);
    ~DataScope() { _TS_ds = saved_; }
    DataScope(const DataScope&) = delete;
    DataScope& operator=(const DataScope&) = delete;

  private:
    uint16_t saved_;
};

// The handlers and what they call (one module each, as named).
void _TS_init_tsr();         // tsresdnt
int _TS_dos_busy(int level); // tsdbusy
void _TS_unsafe_enter();     // tsdbusy: the two far routines around a BIOS/DOS call
void _TS_unsafe_leave();
int _TS_test_hotkey(uint8_t scan);  // tskytest
uint16_t _TS_get_psp();             // tsgetpsp
void _TS_set_psp(uint16_t psp);     // tssetpsp
void _TS_get_exterr(uint16_t* buf); // tsgetxer
void _TS_set_exterr(const uint16_t* buf);
void _TS_init_intr(); // tsintr
void _TS_int_10(Regs& r);
void _TS_int_13(Regs& r);
void _TS_int_25(Regs& r);
void _TS_int_26(Regs& r);
void _TS_key_int(Regs& r);   // tskeyint
void _TS_timer_int(Regs& r); // tstimer
void _TS_switch_in_rest();   // tstimer: what follows the stack exchange on the way in
void _TS_pass_tick(Regs& r); // tstimer: the timer handler's end after any switch
void _TS_int28(Regs& r);     // tsint28
void _TS_crit_int(Regs& r);  // tscrit
void _TS_break_int(Regs& r);
void _TS_run_tsr(Regs& r); // tsgotsr
void _TS_unload_tsr();     // tsunload

// The far address of one of the kernel's handlers (the same one for the machine's life).
FarPtr _TS_address(pc::Handler fn);

// The DOS major and minor version (INT 21h 30h).
uint8_t dos_major();
uint8_t dos_minor();

// Back to the state of a program that has not started, for tests: the handlers' data segment
// and the previous vectors the wrappers keep.
void reset_kernel();

} // namespace resident
