// DOS on the PC stand-in: INT 21h and its companions (20h, 22h, 23h, 24h, 25h, 26h, 28h, 29h,
// 2Fh), as native handlers installed on a Machine. DOS reaches the devices only through the BIOS:
// console output through INT 10h 0Eh, console input through INT 16h, file data inside INT 13h
// calls.
//
// Console input waits by polling: while no key is waiting DOS calls the idle interrupt INT 28h
// (InDOS at 1) and tests the BIOS again, the test letting machine time pass. A Ctrl-C (or the
// 0000h Ctrl+Break leaves) met by a console call, or by any call with BREAK ON (33h), prints
// "^C" and calls INT 23h: its IRET, or RETF with CF clear, lets the call go on (a line being
// read starts again), RETF with CF set ends the program; DOS's own handler ends it (4Dh: type 1,
// code 0).
//
// Everything a DOS program can look at is in the machine's memory where DOS keeps it: the
// InDOS and critical-error bytes, the swappable data area (current DTA, current PSP, the
// extended error state, the last return code), the list of lists, the system file table, the
// memory arena of memory control blocks ("M"/"Z", owner, size in paragraphs) and the PSPs with
// their 20-entry handle tables. Only what has no place on a PC stays on the host: the host file
// behind each system file table entry and the hooks below.
//
// The DOS drive is C: and it is a host directory (the host's current directory unless
// DosConfig::drive_root says otherwise). Names are taken as the program gives them, relative
// to it: "C:" is dropped, "\" and "/" both separate, an open finds an existing file whose name
// differs only in case, nothing leaves the directory.
//
// Errors: DOS calls report as DOS does (CF set, AX = error code, the extended error state
// set for 59h); the host-side API below returns [[nodiscard]] results. Nothing throws.
//
// How a loader runs a program on DOS:
//   1. dos = pc::dos::install(machine, config): DOS's data, the arena and the vectors; a root
//      process (the command interpreter's place) owns handles 0-4 and is the current PSP.
//   2. created = dos->create_process({name, tail, environment, paragraphs}): allocates the
//      environment block and the program's memory block from the arena, builds the PSP at the
//      start of the block (CD 20, top of memory, vectors 22h-24h, the handle table inherited
//      from the current PSP, the command tail at 80h), and, as exec does, makes it the current
//      PSP with its DTA at PSP:0080.
//   3. The program runs; its run-time ends it with INT 21h 4Ch (or 00h): DOS closes the
//      process's handles, frees every block it owns, restores vectors 22h-24h from the PSP,
//      makes the parent current again, keeps the code for 4Dh, brings InDOS back down, and
//      then calls the terminate handler set with set_terminate_handler(). The loader's handler
//      switches back to the loader and never returns to the program. A handler that returns
//      (or none) lets the INT 21h call return to its caller; last_termination() then tells what
//      happened, so a test can drive a process without a coroutine.
//
// Exec (4Bh 00h): DOS reads the program's name, its command tail and the environment to copy
// (the caller's block, or the parent's), and hands them to the exec handler set with
// set_exec_handler(): the loader finds the program on the machine's disk, creates its process
// (create_process, with the caller as parent) and runs it on a stack of its own until it ends
// or stays resident. The caller then finds its PSP, DTA and vectors 22h-24h as they were, and
// the child's code for 4Dh. While the child runs, the caller's 4Bh call is not counted in InDOS.
// Terminate and stay resident (31h) cuts the program's block to the paragraphs in DX (at least
// 6) and ends the process without freeing its memory or closing its files; the loader keeps its
// stack.
//
// Critical errors: a create (also over an existing file), write or delete whose BIOS disk write
// fails (the drive's fault, pc::bios::set_disk_fault) calls INT 24h with AH = bit 0 write,
// bits 1-2 the area (2 directory for create and delete, 3 data for a write), from 3.0 bits 3-5
// fail, retry and ignore allowed; AL = 2 (drive C:), DI = 0 write protect or 2 not ready, BP:SI
// the drive's device header, the critical-error byte at 1 and InDOS down while it runs. Its
// answer in AL: 0 ignore (DOS goes on as if the disk had done it), 1 retry (the disk call is
// made again), 2 abort (the program ends as with 4Ch, return code 0, termination type 2),
// 3 fail (the call returns error 83). Before 3.0 any answer above 1 aborts; from 3.0 an answer
// the flags do not allow is turned into fail (fail itself into abort). A critical error met
// while INT 24h runs fails that call (error 83) without calling INT 24h again, in every version,
// so a handler that writes cannot recurse. DOS's own INT 24h handler is
// the command interpreter's: it prints "Write protect error writing drive C" (or "Not ready
// error ...") and "Abort, Retry, Fail?" ("Abort, Retry, Ignore?" before 3.0) on the console and
// reads the answer with the BIOS, A R F I in either case, other keys ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace pc::dos {

struct DosVersion {
    uint8_t major = 5;
    uint8_t minor = 0; // as DOS reports it: 3.10 is {3, 10}
    friend constexpr bool operator==(DosVersion, DosVersion) = default;
};

// PC_DOS_VERSION: "MAJOR.MINOR" with major 2 to 6; the minor in two digits as DOS reports it,
// so "3.1" is 3.10 and "6.22" is 6.22. std::nullopt for anything else.
std::optional<DosVersion> parse_dos_version(std::string_view text);

// A read-only file the drive's root offers when the drive has none of that name: an open for
// reading of exactly `dos_name` in the root (case ignored, "C:" allowed) opens `host_path`
// instead. Only the whole name is compared, so nothing a program passes reaches another host
// file; creates, writes, deletes and directory searches never see it.
struct FallbackFile {
    std::string dos_name;  // "TV_DEMO.HLP"
    std::string host_path; // fixed by the host program, never taken from the machine
};

struct DosConfig {
    DosVersion version{};
    uint16_t memory_kb = 640; // conventional memory, 64 to 640: the arena ends at memory_kb * 64
    std::string drive_root;   // host directory of drive C:; empty: the host's current directory
};

// Error codes as DOS returns them in AX (and 59h reports).
enum class DosError : uint16_t {
    none = 0,
    invalid_function = 1,
    file_not_found = 2,
    path_not_found = 3,
    too_many_open_files = 4,
    access_denied = 5,
    invalid_handle = 6,
    arena_trashed = 7,
    insufficient_memory = 8,
    invalid_block = 9,
    invalid_environment = 10,
    invalid_format = 11,
    invalid_access_code = 12,
    invalid_data = 13,
    invalid_drive = 15,
    current_directory = 16,
    not_same_device = 17,
    no_more_files = 18,
    write_protect = 19, // the critical errors, as 59h reports them: 19 + the INT 24h code
    not_ready = 21,
    file_exists = 80,
    fail_on_int24 = 83, // INT 24h answered fail
};

struct NewProgram {
    std::string name; // program file name, "PICSNAP.EXE"; goes after the environment
    std::string
        command_tail; // what follows the name on the command line, " 480" (126 bytes at most)
    std::vector<std::string> environment; // "NAME=VALUE" strings
    uint16_t paragraphs =
        0; // block for PSP and program, at least 16; 0: the largest free block,
           // as DOS gives it to an EXE that asks for all (a run-time shrinks it with 4Ah)
    uint16_t min_paragraphs = 0; // with paragraphs 0: what the image needs at least, or no memory
};

// What exec hands the loader: the name as the caller gave it ("C:\TV_DEMO.EXE", "tunlab") and
// the process to create (its name, tail and environment filled in; paragraphs 0).
struct ExecRequest {
    std::string path;
    NewProgram program;
};

struct CreatedProcess {
    uint16_t psp = 0;                // the PSP's paragraph (its memory block begins here)
    uint16_t environment = 0;        // the environment block's paragraph (PSP:002C)
    DosError error = DosError::none; // insufficient_memory, invalid_environment (too large)
    bool ok() const { return error == DosError::none; }
};

enum class TerminationKind : uint8_t { normal = 0, ctrl_c = 1, critical_error = 2, resident = 3 };

struct Termination {
    uint16_t psp = 0; // the process that ended
    uint8_t code = 0; // its return code (AL of 4Ch)
    TerminationKind kind = TerminationKind::normal;
};

// The stream DOS's standard output and standard error bytes belong to.
enum class OutputStream : uint8_t { standard_output = 1, standard_error = 2 };

class Dos {
  public:
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    const DosConfig& config() const;
    Machine& machine() const;
    // Offers one more read-only file in the root (see FallbackFile).
    void add_fallback_file(FallbackFile file);

    // The process side, for the loader (see the top of this file).
    [[nodiscard]] CreatedProcess create_process(const NewProgram& program);
    uint16_t current_psp() const;
    void set_current_psp(uint16_t psp); // as 50h does
    uint16_t root_psp() const;
    // Ends the current process as 4Ch does (used by 4Ch, 00h, INT 20h and the Ctrl-C default).
    void terminate_process(uint8_t code, TerminationKind kind);
    void set_terminate_handler(std::function<void(const Termination&)> handler);
    // Runs a program for 4Bh 00h; returns none once it has ended or gone resident, or the error
    // for the caller (file_not_found: not on the disk; insufficient_memory). Without one, every
    // exec fails with file_not_found.
    void set_exec_handler(std::function<DosError(const ExecRequest&)> handler);
    std::optional<Termination> last_termination() const;

    // Every byte the program hands DOS for standard output (handle 1 on CON, functions 02h,
    // 06h, 09h) or standard error (handle 2 on CON), as DOS received it, after it went to CON.
    // Echoes of console input are not included.
    void set_output_hook(std::function<void(OutputStream, const uint8_t*, std::size_t)> hook);

    // DOS's bytes, for tests and the front ends (the same addresses 34h, 52h and 5D06h give).
    FarPtr indos_address() const;
    FarPtr critical_error_address() const;
    FarPtr list_of_lists() const;
    FarPtr swappable_data_area() const;
    uint8_t indos() const;
    uint16_t first_mcb() const;

    struct State; // DOS's host-side state (dos.cpp)

  private:
    friend std::unique_ptr<Dos> install(Machine& m, const DosConfig& config);
    explicit Dos(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Installs DOS on m: its data in low memory, the memory arena up to config.memory_kb, the root
// process, and the vectors 20h-24h, 28h, 29h and 2Fh (21h: the services). DOS stays installed while
// the returned object lives; destroying it (before its machine) puts back the vectors that still
// point at DOS.
// nullptr when memory_kb is out of range or the machine has no handler address left.
[[nodiscard]] std::unique_ptr<Dos> install(Machine& m, const DosConfig& config);

// The DOS installed on m, nullptr if none.
Dos* installed(Machine& m);

// How file data passes through the BIOS disk service: every transfer of a DOS read or write is
// one INT 13h call made through vector 13h on the first fixed disk (DL = 80h) with AL = the
// transfer's length in 512-byte sectors, rounded up: function 03h (write sectors) for a write,
// 04h (verify sectors) for a read; creating and deleting a file is one 03h call of one sector,
// opening and closing one 04h call of one sector. The BIOS's disk service
// charges 1 ms of machine time a sector with interrupts enabled, so a disk call is in progress
// (and ticks fall inside it) while the data moves.
inline constexpr uint8_t disk_function = 0x04;
inline constexpr uint8_t disk_write_function = 0x03;
inline constexpr uint8_t disk_drive = 0x80;
inline constexpr uint16_t disk_sector_bytes = 512;

} // namespace pc::dos
