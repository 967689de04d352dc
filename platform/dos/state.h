// DOS's internal seams: where its data lives in low memory, its host-side state, and the helpers
// the service modules (dispatch, memory, process, files, console) share.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dos.h"

namespace pc::dos {

// DOS's data segment and what it holds, as offsets in it. The list of lists is laid out as the
// version lays it out (see lol_layout); the swappable data area keeps the DOS 3.1+ layout
// (critical-error byte first, InDOS second), and a DOS before 3.0 keeps InDOS first with the
// critical-error byte after it.
namespace layout {
inline constexpr uint16_t data_segment = 0x0070;
inline constexpr uint16_t con_device = 0x0010; // 18-byte device headers
inline constexpr uint16_t clock_device = 0x0024;
inline constexpr uint16_t disk_device = 0x00C0;   // the block device of drive C:
inline constexpr uint16_t list_of_lists = 0x0040; // the word before it: first MCB
inline constexpr uint16_t sda = 0x0100;
inline constexpr uint16_t sda_size = 0x0100;
inline constexpr uint16_t sda_always_size = 0x0018; // what must be swapped even when DOS is idle
inline constexpr uint16_t sft = 0x0200;
inline constexpr uint16_t sft_header = 6; // next table (far), entry count
inline constexpr uint16_t sft_entry_size = 0x3B;
inline constexpr uint16_t sft_entries = 40;
inline constexpr uint16_t cds = 0x0C00;
inline constexpr uint16_t cds_entry_size = 0x58;
inline constexpr uint8_t last_drive = 3; // A: to C:
inline constexpr uint16_t data_paragraphs = 0xE0;
inline constexpr uint16_t first_mcb = data_segment + data_paragraphs; // 0150h

// List of lists fields (offsets from it) as each version places them; 0 for a field the version
// lacks (the device chain pointers and the word before the list, the first MCB, are in all).
struct ListOfLists {
    uint16_t dpb = 0x00, sft = 0x04, clock = 0x08, con = 0x0C;
    uint16_t block_devices, max_sector, cds, last_drive, nul_device;
};
inline constexpr ListOfLists lol_v2{
    .block_devices = 0x10, .max_sector = 0x11, .cds = 0, .last_drive = 0, .nul_device = 0x17};
inline constexpr ListOfLists lol_v30{
    .block_devices = 0x10, .max_sector = 0x11, .cds = 0x17, .last_drive = 0x1B, .nul_device = 0x28};
inline constexpr ListOfLists lol_v31{
    .block_devices = 0x20, .max_sector = 0x10, .cds = 0x16, .last_drive = 0x21, .nul_device = 0x22};
constexpr const ListOfLists& lol_layout(DosVersion v) {
    if (v.major < 3) return lol_v2;
    if (v.major == 3 && v.minor < 10) return lol_v30;
    return lol_v31;
}

// Swappable data area fields (offsets from it; 0 and 1 are the two bytes above).
inline constexpr uint16_t sda_error_drive = 0x02;
inline constexpr uint16_t sda_error_locus = 0x03;
inline constexpr uint16_t sda_error_code = 0x04;
inline constexpr uint16_t sda_error_action = 0x06;
inline constexpr uint16_t sda_error_class = 0x07;
inline constexpr uint16_t sda_error_pointer = 0x08;
inline constexpr uint16_t sda_dta = 0x0C;
inline constexpr uint16_t sda_psp = 0x10;
inline constexpr uint16_t sda_return_code = 0x14;
inline constexpr uint16_t sda_drive = 0x16;
inline constexpr uint16_t sda_break_flag = 0x17;

// System file table entry fields (DOS 4+ layout).
inline constexpr uint16_t sft_refs = 0x00;
inline constexpr uint16_t sft_mode = 0x02;
inline constexpr uint16_t sft_attribute = 0x04;
inline constexpr uint16_t sft_device_info = 0x05;
inline constexpr uint16_t sft_device = 0x07;
inline constexpr uint16_t sft_time = 0x0D;
inline constexpr uint16_t sft_date = 0x0F;
inline constexpr uint16_t sft_size = 0x11;
inline constexpr uint16_t sft_position = 0x15;
inline constexpr uint16_t sft_name = 0x20;
inline constexpr uint16_t sft_owner = 0x31;
} // namespace layout

// PSP fields.
namespace psp {
inline constexpr uint16_t int20 = 0x00;      // CD 20
inline constexpr uint16_t memory_top = 0x02; // paragraph just past the program's memory
inline constexpr uint16_t dos_call = 0x05;   // far call to DOS (CP/M style)
inline constexpr uint16_t terminate = 0x0A;  // vector 22h at start
inline constexpr uint16_t ctrl_c = 0x0E;     // vector 23h
inline constexpr uint16_t crit_error = 0x12; // vector 24h
inline constexpr uint16_t parent = 0x16;
inline constexpr uint16_t handles = 0x18; // the handle table: 20 bytes, FFh unused
inline constexpr uint16_t environment = 0x2C;
inline constexpr uint16_t handle_count = 0x32;
inline constexpr uint16_t handle_pointer = 0x34;
inline constexpr uint16_t previous_psp = 0x38;
inline constexpr uint16_t dos_version = 0x40;
inline constexpr uint16_t int21_retf = 0x50; // CD 21 CB
inline constexpr uint16_t fcb1 = 0x5C;
inline constexpr uint16_t fcb2 = 0x6C;
inline constexpr uint16_t tail = 0x80; // length byte, text, CR; the default DTA
inline constexpr uint16_t paragraphs = 0x10;
inline constexpr uint8_t handle_table_size = 20;
inline constexpr uint8_t unused_handle = 0xFF;
} // namespace psp

// MCB fields.
namespace mcb {
inline constexpr uint8_t middle = 'M';
inline constexpr uint8_t last = 'Z';
inline constexpr uint16_t type = 0;
inline constexpr uint16_t owner = 1; // 0: free; 8: DOS
inline constexpr uint16_t size = 3;  // paragraphs after the MCB
inline constexpr uint16_t name = 8;  // 8 bytes, DOS 4+: the owner's program name
inline constexpr uint16_t owner_free = 0;
inline constexpr uint16_t owner_dos = 8;
} // namespace mcb

enum class DeviceKind : uint8_t { none, file, con, aux, prn, nul };

// The host side of one system file table entry.
struct HostFile {
    DeviceKind kind = DeviceKind::none;
    int fd = -1;
    std::string path; // host path of a file
};

struct Dos::State {
    State(Machine& machine, const DosConfig& cfg) : m(machine), config(cfg) {}
    Machine& m;
    DosConfig config;
    std::string root; // host directory of C:, "" for the current directory, else ending in '/'
    std::vector<FallbackFile> fallback_files; // read-only files the root offers (dos.h)
    std::array<HostFile, layout::sft_entries> files{};
    struct InstalledVector {
        uint8_t vector;
        FarPtr handler;  // DOS's
        FarPtr previous; // what the vector held before DOS
    };
    std::vector<InstalledVector> installed_vectors;
    std::function<void(const Termination&)> terminate_handler;
    std::function<DosError(const ExecRequest&)> exec_handler;
    std::function<void(OutputStream, const uint8_t*, std::size_t)> output_hook;
    std::optional<Termination> last_termination;
    uint16_t root_psp = 0;
    uint8_t alloc_strategy = 0;           // 58h: 0 first fit, 1 best fit, 2 last fit
    bool break_check = false;             // 33h: BREAK ON
    bool in_critical_error = false;       // INT 24h is running
    std::optional<uint8_t> pending_scan;  // an extended key's second byte for console input
    std::string con_line;                 // what a read from CON has left of its line
    int64_t clock_offset_s = 0;           // 2Bh/2Dh: set date and time move DOS's clock only
    std::vector<std::string> search_dirs; // host directories find first/next searched, by id
    // The INT 21h call in progress (innermost), so that a termination inside it brings InDOS
    // down once and the call does not run on.
    struct Call {
        bool indos_lowered = false;
        bool terminated = false;
        Call* outer = nullptr; // the call this one runs inside (an exec's, on the parent's stack)
    };
    Call* call = nullptr;

    // Memory access.
    static uint32_t lin(uint16_t seg, uint16_t off) { return uint32_t{seg} * 16 + off; }
    uint8_t r8(uint16_t seg, uint16_t off) { return m.mem.read8(lin(seg, off)); }
    uint16_t r16(uint16_t seg, uint16_t off) { return m.mem.read16(lin(seg, off)); }
    uint32_t r32(uint16_t seg, uint16_t off) { return m.mem.read32(lin(seg, off)); }
    void w8(uint16_t seg, uint16_t off, uint8_t v) { m.mem.write8(lin(seg, off), v); }
    void w16(uint16_t seg, uint16_t off, uint16_t v) { m.mem.write16(lin(seg, off), v); }
    void w32(uint16_t seg, uint16_t off, uint32_t v) { m.mem.write32(lin(seg, off), v); }
    uint8_t d8(uint16_t off) { return r8(layout::data_segment, off); }
    void dw8(uint16_t off, uint8_t v) { w8(layout::data_segment, off, v); }

    bool v3() const { return config.version.major >= 3; }
    uint16_t indos_offset() const { return v3() ? layout::sda + 1 : layout::sda; }
    uint16_t crit_offset() const { return v3() ? layout::sda : layout::sda + 1; }
    uint16_t memory_top() const { return static_cast<uint16_t>(config.memory_kb * 64u); }

    uint16_t current_psp() { return r16(layout::data_segment, layout::sda + layout::sda_psp); }
    void set_current_psp(uint16_t seg) {
        w16(layout::data_segment, layout::sda + layout::sda_psp, seg);
    }
    FarPtr dta() {
        return FarPtr::from_raw(r32(layout::data_segment, layout::sda + layout::sda_dta));
    }
    void set_dta(FarPtr p) { w32(layout::data_segment, layout::sda + layout::sda_dta, p.raw()); }
    void raise_indos();
    void lower_indos();

    // Results of a call: CF clear, or CF set with AX the code and the extended error state set.
    void fail(Regs& r, DosError e);
    static void succeed(Regs& r) { r.set_cf(false); }
    void set_extended_error(DosError e);

    // System file table.
    uint16_t sft_entry(uint8_t index) const {
        return static_cast<uint16_t>(layout::sft + layout::sft_header +
                                     index * layout::sft_entry_size);
    }
    // The system file table index behind handle h of the current PSP, or nullopt.
    std::optional<uint8_t> handle_entry(uint16_t h);
    FarPtr handle_table(uint16_t psp_seg);
    uint16_t handle_table_size(uint16_t psp_seg);
};

// The State of the DOS installed on the current machine (nullptr if none).
Dos::State* current_state();

// Memory arena (memory.cpp).
struct ArenaResult {
    uint16_t segment = 0; // the block's memory (one paragraph after its MCB)
    uint16_t largest = 0; // on insufficient memory: the largest block that would fit
    DosError error = DosError::none;
};
void arena_init(Dos::State& st);
ArenaResult arena_allocate(Dos::State& st, uint16_t paragraphs, uint16_t owner);
DosError arena_free(Dos::State& st, uint16_t segment);
ArenaResult arena_resize(Dos::State& st, uint16_t segment, uint16_t paragraphs);
void arena_set_owner(Dos::State& st, uint16_t segment, uint16_t owner);
void arena_free_owned(Dos::State& st, uint16_t owner);
void arena_set_name(Dos::State& st, uint16_t segment, const std::string& program_name);
void int21_memory(Dos::State& st, Regs& r); // 48h, 49h, 4Ah, 58h

// Processes and handles (process.cpp).
uint16_t build_root_process(Dos::State& st);
CreatedProcess create_process(Dos::State& st, const NewProgram& program);
void terminate_process(Dos::State& st, uint8_t code, TerminationKind kind);
// A free system file table entry with one reference, or nullopt.
std::optional<uint8_t> sft_open(Dos::State& st, DeviceKind kind, int fd, std::string path,
                                uint16_t mode);
void sft_release(Dos::State& st, uint8_t index); // one reference less; closes at zero
// The lowest free handle of the current PSP's table, or nullopt.
std::optional<uint16_t> free_handle(Dos::State& st);
void set_handle(Dos::State& st, uint16_t h, uint8_t index);
// Closes handle h of the current PSP; false when it is not open.
bool close_handle(Dos::State& st, uint16_t h);
void int21_process(Dos::State& st, Regs& r); // 00h, 31h, 4Bh, 4Ch, 4Dh, 50h, 51h, 62h, 45h, 46h

// Files (files.cpp).
void int21_files(Dos::State& st, Regs& r); // 3Ch-43h, 4Eh, 4Fh, 57h, 5Ah, 5Bh, 41h, 44h ...
// One BIOS disk call moving `bytes` (0: nothing to move, no call).
void disk_transfer(Dos::State& st, uint32_t bytes);
// One INT 13h call of `function` on `sectors` (at most 255) of the fixed disk from cylinder 0,
// sector 1; the BIOS's status (0: done).
uint8_t bios_disk(uint8_t function, uint32_t sectors);

// Critical errors (critical.cpp).
enum class DiskArea : uint8_t { system = 0, fat = 1, directory = 2, data = 3 };
enum class DiskWrite : uint8_t {
    done,    // the disk wrote, or INT 24h said ignore: the call goes on
    failed,  // INT 24h said fail: the call returns error 83 (the extended error is set)
    aborted, // the program has been ended: the call returns at once
};
// One BIOS disk write moving `bytes` (0: one sector), through INT 24h when it fails.
DiskWrite disk_write(Dos::State& st, uint32_t bytes, DiskArea area);
void critical_error_default(Regs& r); // DOS's own INT 24h handler

// Console (console.cpp).
void int21_console(Dos::State& st, Regs& r); // 01h-0Ch
// Writes bytes to CON (teletype, tabs expanded, Ctrl-C looked for).
void con_write(Dos::State& st, const uint8_t* bytes, std::size_t n);
// A read from CON through a handle: a line typed and edited, then handed out.
std::size_t con_read(Dos::State& st, uint32_t linear, std::size_t n);
void report_output(Dos::State& st, OutputStream s, const uint8_t* bytes, std::size_t n);
// DOS's look for a Ctrl-C (or Ctrl+Break) typed, answered through INT 23h if one was; true when
// the program has ended.
bool check_ctrl_c(Dos::State& st);

} // namespace pc::dos
