// The data segment: how the kernel's code reaches its data, the application's start-up of it,
// the far addresses of the handlers, and the DOS version.
#include <new>

#include "kernel.h"

namespace resident {

uint16_t _TS_ds = 0;
uint16_t _TS_code_ds = 0;

namespace {

struct Named {
    pc::Handler fn;
    const char* description;
};

constexpr std::array<Named, 10> handler_names{{
    {_TS_timer_int, "kernel timer"},
    {_TS_key_int, "kernel keyboard"},
    {_TS_int28, "kernel DOS idle"},
    {_TS_int_10, "kernel BIOS video"},
    {_TS_int_13, "kernel BIOS disk"},
    {_TS_int_25, "kernel absolute read"},
    {_TS_int_26, "kernel absolute write"},
    {_TS_crit_int, "kernel critical error"},
    {_TS_break_int, "kernel break"},
    {_TS_run_tsr, "kernel installation"},
}};

uint16_t own_data_segment() {
    return static_cast<uint16_t>(crt::psp_segment() + ts_data_paragraphs);
}

} // namespace

uint8_t* ds_bytes(uint16_t offset, std::size_t len) {
    return crt::far_bytes(crt::MK_FP(_TS_ds, offset), len);
}

TsData& ts() {
    return *crt::far_as<TsData>(crt::MK_FP(_TS_ds, 0));
}

DataScope::DataScope(Source from) : saved_(_TS_ds) {
    _TS_ds = from == handler ? _TS_code_ds : own_data_segment();
}

void _TS_startup(uint16_t hotkey_table, uint16_t signature) {
    _TS_ds = own_data_segment();
    TsData* const t = new (crt::far_bytes(crt::MK_FP(_TS_ds, 0), sizeof(TsData))) TsData{};
    t->hotkey_table = hotkey_table;
    t->signature = signature;
}

FarPtr _TS_address(pc::Handler fn) {
    for (const Named& n : handler_names)
        if (n.fn == fn) return crt::handler_address(fn, n.description);
    return crt::handler_address(fn, "kernel");
}

uint8_t dos_major() {
    Regs r;
    r.ah() = 0x30;
    crt::intdos(r);
    return r.al();
}

uint8_t dos_minor() {
    Regs r;
    r.ah() = 0x30;
    crt::intdos(r);
    return r.ah();
}

int16_t key_number() {
    DataScope ds(DataScope::program);
    return ts().key_number;
}

int16_t& _TS_break_flag() {
    DataScope ds(DataScope::program);
    return ts()._TS_break_flag;
}

uint16_t _TS_interval() {
    DataScope ds(DataScope::program);
    return ts()._TS_interval;
}

uint16_t& _TS_bg_tics() {
    DataScope ds(DataScope::program);
    return ts()._TS_bg_tics;
}

void set_keypressed(KeypressedFn fn) {
    DataScope ds(DataScope::program);
    ts().keypressed = fn;
}

void set_crit_handler(CritHandlerFn fn) {
    DataScope ds(DataScope::program);
    ts().crit_handler = fn;
}

} // namespace resident
