// DOS's installation, its entry point INT 21h (the 20 us entry charge, InDOS, the dispatch by
// AH, CF and ZF back through the caller's flags) and the small services: version, vectors,
// DTA, date and time, the InDOS pointer, the list of lists, the swappable data area and the
// extended error state.
#include <algorithm>
#include <cstring>
#include <ctime>

#include <unistd.h>

#include "state.h"

namespace pc::dos {

namespace {

constexpr uint64_t entry_charge_us = 20; // every INT 21h call, before InDOS rises

// The DOS installed on each machine. Handlers are plain functions: they find their DOS here
// through the current machine.
struct Installed {
    Machine* machine;
    Dos* dos;
    Dos::State* state;
};
std::vector<Installed>& registry() {
    static std::vector<Installed> table;
    return table;
}

struct ErrorInfo {
    uint8_t error_class;
    uint8_t action;
    uint8_t locus;
};

// Class, suggested action and locus as 59h reports them for each code.
constexpr ErrorInfo error_info(DosError e) {
    switch (e) {
    case DosError::file_not_found:
    case DosError::path_not_found:
    case DosError::no_more_files:
    case DosError::invalid_drive: return {8, 3, 2};       // not found, re-enter, block device
    case DosError::too_many_open_files: return {1, 4, 1}; // out of resource, abort, unknown
    case DosError::access_denied:
    case DosError::current_directory: return {3, 3, 2}; // authorization
    case DosError::arena_trashed: return {7, 5, 5};     // application, immediate abort, memory
    case DosError::insufficient_memory: return {1, 4, 5};
    case DosError::invalid_block: return {7, 4, 5};
    case DosError::not_same_device: return {13, 3, 2};
    case DosError::file_exists: return {12, 3, 2}; // already exists
    case DosError::write_protect:
    case DosError::not_ready: return {11, 7, 2};     // media, retry after the user acts
    case DosError::fail_on_int24: return {13, 4, 2}; // unknown, abort
    default: return {7, 4, 1};                       // application error, abort
    }
}

void write_device_header(Dos::State& st, uint16_t off, FarPtr next, uint16_t attribute,
                         const char* name) {
    st.w32(layout::data_segment, off, next.raw());
    st.w16(layout::data_segment, static_cast<uint16_t>(off + 4), attribute);
    for (uint16_t i = 0; i < 8; ++i) {
        const char c = name[std::min<std::size_t>(i, std::strlen(name))];
        st.w8(layout::data_segment, static_cast<uint16_t>(off + 10 + i),
              static_cast<uint8_t>(c == '\0' ? ' ' : c));
    }
}

void build_data(Dos::State& st) {
    const uint16_t ds = layout::data_segment;
    for (uint16_t off = 0; off < layout::data_paragraphs * 16u; ++off)
        st.w8(ds, off, 0);
    const FarPtr end{0xFFFF, 0xFFFF};
    // Device chain: NUL (in the list of lists) -> CON -> CLOCK$.
    // Drive C:'s block device (attribute 0: a block device of one unit), which INT 24h names.
    write_device_header(st, layout::disk_device, end, 0x0000, "");
    for (uint16_t i = 0; i < 8; ++i)
        st.w8(ds, static_cast<uint16_t>(layout::disk_device + 10 + i), i == 0 ? 1 : 0);
    write_device_header(st, layout::clock_device, FarPtr{ds, layout::disk_device}, 0x8008,
                        "CLOCK$");
    write_device_header(st, layout::con_device, FarPtr{ds, layout::clock_device}, 0x8013, "CON");
    const uint16_t lol = layout::list_of_lists;
    const layout::ListOfLists& f = layout::lol_layout(st.config.version);
    const auto at = [lol](uint16_t field) { return static_cast<uint16_t>(lol + field); };
    st.w16(ds, static_cast<uint16_t>(lol - 2), layout::first_mcb);
    st.w32(ds, at(f.sft), FarPtr{ds, layout::sft}.raw());
    st.w32(ds, at(f.clock), FarPtr{ds, layout::clock_device}.raw());
    st.w32(ds, at(f.con), FarPtr{ds, layout::con_device}.raw());
    st.w16(ds, at(f.max_sector), disk_sector_bytes);
    if (f.cds != 0) st.w32(ds, at(f.cds), FarPtr{ds, layout::cds}.raw());
    st.w8(ds, at(f.block_devices), layout::last_drive);
    if (f.last_drive != 0) st.w8(ds, at(f.last_drive), layout::last_drive);
    write_device_header(st, at(f.nul_device), FarPtr{ds, layout::con_device}, 0x8004, "NUL");
    // System file table: one table, no next.
    st.w32(ds, layout::sft, end.raw());
    st.w16(ds, layout::sft + 4, layout::sft_entries);
    // Current directory structure: "C:\" for each drive letter up to C.
    for (uint8_t d = 0; d < layout::last_drive; ++d) {
        const uint16_t e = static_cast<uint16_t>(layout::cds + d * layout::cds_entry_size);
        st.w8(ds, e, static_cast<uint8_t>('A' + d));
        st.w8(ds, e + 1, ':');
        st.w8(ds, e + 2, '\\');
        st.w16(ds, e + 0x43, d == 2 ? 0x4000 : 0); // physical drive flag for C: only
        st.w16(ds, e + 0x4F, 2);                   // the root's backslash
    }
    st.w8(ds, layout::sda + layout::sda_error_drive, 0xFF);
    st.w8(ds, layout::sda + layout::sda_drive, 2); // C:
}

// Local time of day as DOS's clock has it.
std::tm local_now(Dos::State& st) {
    const std::time_t t = static_cast<std::time_t>(st.m.unix_time() + st.clock_offset_s);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

bool valid_date(int year, int month, int day) {
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
    static constexpr std::array<int, 12> days{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && !leap) return day <= 28;
    return day <= days[static_cast<std::size_t>(month - 1)];
}

// Moves DOS's clock so that local time reads tm from now on.
void set_clock_to(Dos::State& st, std::tm tm) {
    tm.tm_isdst = -1;
    const std::time_t wanted = std::mktime(&tm);
    st.clock_offset_s = static_cast<int64_t>(wanted) - st.m.unix_time();
}

void disk_reset(Dos::State&, Regs&) {} // DOS keeps no buffers
void select_disk(Dos::State&, Regs& r) {
    r.al() = layout::last_drive;
} // C: stays the drive
void current_drive(Dos::State&, Regs& r) {
    r.al() = 2;
} // C:
void set_dta(Dos::State& st, Regs& r) {
    st.set_dta(FarPtr{r.ds, r.dx});
}

void get_dta(Dos::State& st, Regs& r) {
    const FarPtr dta = st.dta();
    r.es = dta.segment;
    r.bx = dta.offset;
}

void set_vector(Dos::State& st, Regs& r) {
    st.m.setvect(r.al(), FarPtr{r.ds, r.dx});
}

void get_vector(Dos::State& st, Regs& r) {
    const FarPtr v = st.m.getvect(r.al());
    r.es = v.segment;
    r.bx = v.offset;
}

void get_date(Dos::State& st, Regs& r) {
    const std::tm tm = local_now(st);
    r.cx = static_cast<uint16_t>(tm.tm_year + 1900);
    r.dh() = static_cast<uint8_t>(tm.tm_mon + 1);
    r.dl() = static_cast<uint8_t>(tm.tm_mday);
    r.al() = static_cast<uint8_t>(tm.tm_wday);
}

void set_date(Dos::State& st, Regs& r) {
    if (!valid_date(r.cx, r.dh(), r.dl())) {
        r.al() = 0xFF;
        return;
    }
    std::tm tm = local_now(st);
    tm.tm_year = r.cx - 1900;
    tm.tm_mon = r.dh() - 1;
    tm.tm_mday = r.dl();
    set_clock_to(st, tm);
    r.al() = 0;
}

void get_time(Dos::State& st, Regs& r) {
    const std::tm tm = local_now(st);
    r.ch() = static_cast<uint8_t>(tm.tm_hour);
    r.cl() = static_cast<uint8_t>(tm.tm_min);
    r.dh() = static_cast<uint8_t>(tm.tm_sec);
    r.dl() = static_cast<uint8_t>(st.m.now() % pit_hz * 100 / pit_hz);
}

void set_time(Dos::State& st, Regs& r) {
    if (r.ch() > 23 || r.cl() > 59 || r.dh() > 59 || r.dl() > 99) {
        r.al() = 0xFF;
        return;
    }
    std::tm tm = local_now(st);
    tm.tm_hour = r.ch();
    tm.tm_min = r.cl();
    tm.tm_sec = r.dh();
    set_clock_to(st, tm);
    r.al() = 0;
}

void version(Dos::State& st, Regs& r) {
    // BH: the OEM (Microsoft); from 5.0, AL = 01h asks for the version flags instead:
    // neither in ROM nor in the HMA.
    r.bh() = st.config.version.major >= 5 && r.al() == 0x01 ? 0x00 : 0xFF;
    r.bl() = 0;
    r.cx = 0;
    r.al() = st.config.version.major;
    r.ah() = st.config.version.minor;
}

// 33h: BREAK, the boot drive and (from 5.0) the true version.
void break_and_boot(Dos::State& st, Regs& r) {
    switch (r.al()) {
    case 0: r.dl() = st.break_check ? 1 : 0; break;
    case 1: st.break_check = r.dl() != 0; break;
    case 2: { // set, and give the state before
        const bool was = st.break_check;
        st.break_check = r.dl() != 0;
        r.dl() = was ? 1 : 0;
        break;
    }
    case 5: r.dl() = 3; break; // boot drive C:
    case 6:                    // the true version, from 5.0: revision A, in low memory
        if (st.config.version.major < 5) {
            r.al() = 0xFF;
            break;
        }
        r.bl() = st.config.version.major;
        r.bh() = st.config.version.minor;
        r.dx = 0;
        break;
    default: r.al() = 0xFF; break;
    }
}

void indos_address(Dos::State& st, Regs& r) {
    r.es = layout::data_segment;
    r.bx = st.indos_offset();
}

void list_of_lists(Dos::State&, Regs& r) {
    r.es = layout::data_segment;
    r.bx = layout::list_of_lists;
}

void extended_error(Dos::State& st, Regs& r) {
    const uint16_t ds = layout::data_segment;
    const uint16_t sda = layout::sda;
    r.ax = st.r16(ds, sda + layout::sda_error_code);
    r.bh() = st.d8(sda + layout::sda_error_class);
    r.bl() = st.d8(sda + layout::sda_error_action);
    r.ch() = st.d8(sda + layout::sda_error_locus);
    const FarPtr p = FarPtr::from_raw(st.r32(ds, sda + layout::sda_error_pointer));
    r.es = p.segment;
    r.di = p.offset;
}

// 5Dh: of the server functions, the swappable data area (06h) and set extended error (0Ah).
void server_call(Dos::State& st, Regs& r) {
    const uint16_t ds = layout::data_segment;
    const uint16_t sda = layout::sda;
    if (r.al() == 0x06) {
        r.ds = ds;
        r.si = sda;
        r.cx = layout::sda_size;
        r.dx = layout::sda_always_size;
        Dos::State::succeed(r);
    } else if (r.al() == 0x0A) {
        // DS:DX: a parameter block of eleven words, AX BX CX DX SI DI DS ES ...
        const uint16_t bx = st.r16(r.ds, static_cast<uint16_t>(r.dx + 2));
        const uint16_t cx = st.r16(r.ds, static_cast<uint16_t>(r.dx + 4));
        const uint16_t di = st.r16(r.ds, static_cast<uint16_t>(r.dx + 10));
        const uint16_t es = st.r16(r.ds, static_cast<uint16_t>(r.dx + 14));
        st.w16(ds, sda + layout::sda_error_code, st.r16(r.ds, r.dx));
        st.w8(ds, sda + layout::sda_error_class, static_cast<uint8_t>(bx >> 8));
        st.w8(ds, sda + layout::sda_error_action, static_cast<uint8_t>(bx));
        st.w8(ds, sda + layout::sda_error_locus, static_cast<uint8_t>(cx >> 8));
        st.w32(ds, sda + layout::sda_error_pointer, FarPtr{es, di}.raw());
        Dos::State::succeed(r);
    } else {
        st.fail(r, DosError::invalid_function);
    }
}

// The FCB functions are not there: each reports its failure as an FCB call does.
void fcb_absent(Dos::State&, Regs& r) {
    r.al() = 0xFF;
}

using Service = void (*)(Dos::State&, Regs&);

struct ServiceEntry {
    Service fn = nullptr;
    uint8_t since_major = 2; // the first DOS version that has it
};

// INT 21h, from AH to the service module that answers it.
constexpr std::array<ServiceEntry, 256> services = [] {
    std::array<ServiceEntry, 256> t{};
    const auto put = [&t](uint8_t first, uint8_t last, Service fn, uint8_t since = 2) {
        for (int ah = first; ah <= last; ++ah)
            t[static_cast<std::size_t>(ah)] = {fn, since};
    };
    put(0x00, 0x00, int21_process);
    put(0x01, 0x0C, int21_console);
    put(0x0D, 0x0D, disk_reset);
    put(0x0E, 0x0E, select_disk);
    put(0x0F, 0x17, fcb_absent);
    put(0x19, 0x19, current_drive);
    put(0x1A, 0x1A, set_dta);
    put(0x21, 0x24, fcb_absent);
    put(0x25, 0x25, set_vector);
    put(0x27, 0x28, fcb_absent);
    put(0x2A, 0x2A, get_date);
    put(0x2B, 0x2B, set_date);
    put(0x2C, 0x2C, get_time);
    put(0x2D, 0x2D, set_time);
    put(0x2F, 0x2F, get_dta);
    put(0x30, 0x30, version);
    put(0x31, 0x31, int21_process);
    put(0x33, 0x33, break_and_boot);
    put(0x34, 0x34, indos_address);
    put(0x35, 0x35, get_vector);
    put(0x36, 0x36, int21_files);
    put(0x39, 0x3A, int21_files);
    put(0x3C, 0x44, int21_files);
    put(0x45, 0x46, int21_process);
    put(0x47, 0x47, int21_files);
    put(0x48, 0x4A, int21_memory);
    put(0x4B, 0x4D, int21_process);
    put(0x4E, 0x4F, int21_files);
    put(0x50, 0x51, int21_process);
    put(0x52, 0x52, list_of_lists);
    put(0x56, 0x57, int21_files);
    put(0x58, 0x58, int21_memory);
    put(0x59, 0x59, extended_error, 3);
    put(0x5A, 0x5B, int21_files);
    put(0x5D, 0x5D, server_call, 3);
    put(0x62, 0x62, int21_process, 3);
    return t;
}();

// The last function number of each DOS: 2.x ends at 57h, 3.x (as 3.30) at 68h, 4.0 and later
// at 6Ch.
uint8_t last_function(DosVersion v) {
    if (v.major < 3) return 0x57;
    if (v.major < 4) return 0x68;
    return 0x6C;
}

// A function this machine does not have answers as DOS answers one it does not have: beyond
// the version's last function and among the old (CP/M-style) functions below 2Fh with AL = 0,
// the registers otherwise untouched; a handle-era function with CF set and error 1.
void absent(Dos::State& st, Regs& r) {
    const uint8_t ah = r.ah();
    if (ah < 0x2F || ah > last_function(st.config.version)) {
        r.al() = 0;
        return;
    }
    st.fail(r, DosError::invalid_function);
}

void dispatch(Dos::State& st, Regs& r) {
    const ServiceEntry& e = services[r.ah()];
    // With BREAK ON every call past the console functions (which look themselves) first looks
    // for a Ctrl-C typed.
    if (st.break_check && r.ah() > 0x0C && check_ctrl_c(st)) return;
    if (e.fn == nullptr || st.config.version.major < e.since_major) return absent(st, r);
    e.fn(st, r);
}

// One INT 21h call as DOS counts it: InDOS up and the call innermost while it runs. It ends when
// the call returns, and also when a program's stack is unwound through it (a session that ends
// inside a DOS call), so DOS never keeps a call of a stack that is gone. A call that a
// termination has already left (st.call no longer it) is not ended twice.
class CallInProgress {
  public:
    explicit CallInProgress(Dos::State& st) : st_(st) {
        call_.outer = st.call;
        st.call = &call_;
        st.raise_indos();
    }
    ~CallInProgress() {
        if (st_.call != &call_) return;
        if (!call_.indos_lowered) st_.lower_indos();
        st_.call = call_.outer;
    }
    CallInProgress(const CallInProgress&) = delete;
    CallInProgress& operator=(const CallInProgress&) = delete;

  private:
    Dos::State& st_;
    Dos::State::Call call_;
};

// INT 21h. DOS enables interrupts on entry, as the real one does after its stack switch, so
// ticks fall between and inside DOS calls; its IRET gives the caller back its own IF.
void int21(Regs& r) {
    Machine& m = machine();
    Dos::State* st = current_state();
    if (st == nullptr) {
        r.al() = 0;
        return;
    }
    Frame& frame = m.cpu.frame();
    m.cpu.sti();
    m.clock.charge_us(entry_charge_us);
    m.cpu.checkpoint();

    {
        const CallInProgress in_call(*st);
        dispatch(*st, r);
    }

    // Results in CF (and ZF for 06h and 0Bh's kin) reach the caller through the flags its
    // INT pushed, which DOS's IRET pops.
    constexpr uint16_t result_flags = flag_cf | flag_zf;
    frame.stacked_flags =
        static_cast<uint16_t>((frame.stacked_flags & ~result_flags) | (r.flags & result_flags));
    frame.ret = ReturnKind::iret;
}

void int20(Regs&) {
    if (Dos::State* st = current_state()) terminate_process(*st, 0, TerminationKind::normal);
}

// The terminate address of a process started by the loader: nothing to return to.
void int22(Regs&) {}

// Ctrl-C and Ctrl-Break: DOS's own handler ends the program, as COMMAND.COM's does.
void int23(Regs&) {
    if (Dos::State* st = current_state()) terminate_process(*st, 0, TerminationKind::ctrl_c);
}

// Absolute disk read and write (INT 25h, 26h, AL = drive, 0 for A:): drive C: is a directory of
// the host, with no sectors to reach, and A: and B: hold no diskette, so both fail with CF set
// and AX the error (AH the BIOS's status, AL the critical-error code): A: and B: not ready (80h,
// 02h), C: an unknown command (01h, 03h), any other an unknown unit (01h, 01h). They return with
// RETF and leave the caller's flags on its stack, as DOS does: the caller drops the word itself.
void absolute_disk(Regs& r) {
    const uint8_t drive = r.al();
    r.ax = drive < 2 ? 0x8002 : drive == 2 ? 0x0103 : 0x0101;
    r.set_cf(true);
    machine().cpu.frame().ret = ReturnKind::retf_keep;
}
void int25(Regs& r) {
    absolute_disk(r);
}
void int26(Regs& r) {
    absolute_disk(r);
}

// The idle interrupt: nothing resident listens by default.
void int28(Regs&) {}

// The multiplex interrupt: nothing answers, so every AL comes back as it went (00h: not
// installed). A handler of its own, so that vectors 28h and 2Fh are told apart.
void int2f(Regs&) {}

// Fast console output (the CON driver's INT 29h): AL to CON.
void int29(Regs& r) {
    if (Dos::State* st = current_state()) {
        const uint8_t c = r.al();
        con_write(*st, &c, 1);
    }
}

struct VectorEntry {
    uint8_t vector;
    Handler fn;
    const char* description;
};

constexpr std::array<VectorEntry, 10> dos_vectors{{
    {0x20, int20, "DOS terminate"},
    {0x21, int21, "DOS services"},
    {0x22, int22, "DOS terminate address"},
    {0x23, int23, "DOS Ctrl-C"},
    {0x24, critical_error_default, "DOS critical error"},
    {0x25, int25, "DOS absolute disk read"},
    {0x26, int26, "DOS absolute disk write"},
    {0x28, int28, "DOS idle"},
    {0x29, int29, "DOS fast console output"},
    {0x2F, int2f, "DOS multiplex"},
}};

} // namespace

std::optional<DosVersion> parse_dos_version(std::string_view text) {
    if (text.size() < 3 || text.size() > 4 || text[1] != '.') return std::nullopt;
    if (text[0] < '2' || text[0] > '6') return std::nullopt;
    const std::string_view minor = text.substr(2);
    int value = 0;
    for (const char c : minor) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (minor.size() == 1) value *= 10; // "3.1" is 3.10
    return DosVersion{static_cast<uint8_t>(text[0] - '0'), static_cast<uint8_t>(value)};
}

Dos::State* current_state() {
    Machine* m = current_machine();
    if (m == nullptr) return nullptr;
    for (const Installed& e : registry())
        if (e.machine == m) return e.state;
    return nullptr;
}

void Dos::State::raise_indos() {
    const uint16_t off = indos_offset();
    dw8(off, static_cast<uint8_t>(d8(off) + 1));
}

void Dos::State::lower_indos() {
    const uint16_t off = indos_offset();
    if (d8(off) > 0) dw8(off, static_cast<uint8_t>(d8(off) - 1));
}

void Dos::State::set_extended_error(DosError e) {
    const ErrorInfo info = error_info(e);
    const uint16_t ds = layout::data_segment;
    w16(ds, layout::sda + layout::sda_error_code, static_cast<uint16_t>(e));
    w8(ds, layout::sda + layout::sda_error_class, info.error_class);
    w8(ds, layout::sda + layout::sda_error_action, info.action);
    w8(ds, layout::sda + layout::sda_error_locus, info.locus);
}

void Dos::State::fail(Regs& r, DosError e) {
    r.ax = static_cast<uint16_t>(e);
    r.set_cf(true);
    set_extended_error(e);
}

std::unique_ptr<Dos> install(Machine& m, const DosConfig& config) {
    if (config.memory_kb < 64 || config.memory_kb > 640) return nullptr;
    if (installed(m) != nullptr) return nullptr;
    auto state = std::make_unique<Dos::State>(m, config);
    if (!config.drive_root.empty()) {
        state->root = config.drive_root;
        if (state->root.back() != '/') state->root += '/';
    }
    std::vector<Dos::State::InstalledVector> vectors;
    for (const VectorEntry& v : dos_vectors) {
        const std::optional<FarPtr> at = m.handlers.add(v.fn, v.description);
        if (!at) return nullptr;
        vectors.push_back({v.vector, *at, m.getvect(v.vector)});
    }
    MachineScope scope(m);
    build_data(*state);
    for (const Dos::State::InstalledVector& v : vectors)
        m.setvect(v.vector, v.handler);
    state->installed_vectors = std::move(vectors);
    arena_init(*state);
    state->root_psp = build_root_process(*state);
    state->set_current_psp(state->root_psp);
    state->set_dta(FarPtr{state->root_psp, psp::tail});
    Dos::State* raw = state.get();
    std::unique_ptr<Dos> dos(new Dos(std::move(state)));
    registry().push_back({&m, dos.get(), raw});
    return dos;
}

Dos::Dos(std::unique_ptr<State> state) : state_(std::move(state)) {}

Dos::~Dos() {
    auto& table = registry();
    table.erase(std::remove_if(table.begin(), table.end(),
                               [this](const Installed& e) { return e.dos == this; }),
                table.end());
    for (HostFile& f : state_->files) {
        if (f.fd >= 0) ::close(f.fd);
        f = HostFile{};
    }
    for (const State::InstalledVector& v : state_->installed_vectors)
        if (state_->m.getvect(v.vector) == v.handler) state_->m.setvect(v.vector, v.previous);
}

const DosConfig& Dos::config() const {
    return state_->config;
}
void Dos::add_fallback_file(FallbackFile file) {
    state_->fallback_files.push_back(std::move(file));
}
Machine& Dos::machine() const {
    return state_->m;
}

CreatedProcess Dos::create_process(const NewProgram& program) {
    MachineScope scope(state_->m);
    return dos::create_process(*state_, program);
}

uint16_t Dos::current_psp() const {
    return state_->current_psp();
}
void Dos::set_current_psp(uint16_t seg) {
    state_->set_current_psp(seg);
}
uint16_t Dos::root_psp() const {
    return state_->root_psp;
}

void Dos::terminate_process(uint8_t code, TerminationKind kind) {
    MachineScope scope(state_->m);
    dos::terminate_process(*state_, code, kind);
}

void Dos::set_terminate_handler(std::function<void(const Termination&)> handler) {
    state_->terminate_handler = std::move(handler);
}

void Dos::set_exec_handler(std::function<DosError(const ExecRequest&)> handler) {
    state_->exec_handler = std::move(handler);
}

std::optional<Termination> Dos::last_termination() const {
    return state_->last_termination;
}

void Dos::set_output_hook(std::function<void(OutputStream, const uint8_t*, std::size_t)> hook) {
    state_->output_hook = std::move(hook);
}

FarPtr Dos::indos_address() const {
    return {layout::data_segment, state_->indos_offset()};
}
FarPtr Dos::critical_error_address() const {
    return {layout::data_segment, state_->crit_offset()};
}
FarPtr Dos::list_of_lists() const {
    return {layout::data_segment, layout::list_of_lists};
}
FarPtr Dos::swappable_data_area() const {
    return {layout::data_segment, layout::sda};
}
uint8_t Dos::indos() const {
    return state_->d8(state_->indos_offset());
}
uint16_t Dos::first_mcb() const {
    return state_->r16(layout::data_segment, layout::list_of_lists - 2);
}

Dos* installed(Machine& m) {
    for (const Installed& e : registry())
        if (e.machine == &m) return e.dos;
    return nullptr;
}

} // namespace pc::dos
