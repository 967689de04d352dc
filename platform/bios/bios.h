// The BIOS of the PC stand-in: the firmware's interrupt services as native handlers, reaching the
// devices only through ports and memory, as firmware does.
//
//   INT 08h  timer: tick count at 0040:006C (midnight flag at 0040:0070), INT 1Ch, end of interrupt
//   INT 09h  keyboard: scan code set 1 from port 60h to key codes in the 16-entry buffer at
//            0040:001E, US layout, shift states at 0040:0017/0018/0096, Ctrl+Break to INT 1Bh
//   INT 10h  video: modes 2, 3, 7 (text) and 10h, 12h (EGA/VGA planes); functions 00h-03h, 05h-0Ah,
//            0Eh (teletype, the bell through PIT channel 2 and port 61h), 0Fh
//   INT 13h  disk: the service DOS's file transfers pass through (below)
//   INT 16h  keyboard services: 00h-02h, 05h and the enhanced 10h-12h
//   INT 1Bh  a default Ctrl+Break handler that does nothing
//
// Errors: BIOS calls report as an IBM BIOS does (CF and AH for the disk, ZF for key tests);
// unsupported functions and video modes change nothing. install() returns false when it was
// given a video mode or a memory size the BIOS does not support; it then boots with mode 3 or
// the nearest supported size. Nothing throws.
#pragma once

#include <cstdint>

namespace pc {
class Machine;
}

namespace pc::bios {

// Boots the BIOS on m, as the power-on self test leaves a PC: the BIOS data area (equipment
// word, memory size, key buffer start/end/head/tail, video mode and cursor, tick count from the
// time of day), the vectors 08h, 09h, 10h, 13h, 16h, 1Bh and 43h (the graphics font), PIT channel 0
// at 65536, and video_mode set through INT 10h 00h (cursor at 0,0 with the shape 6,7 in modes 2
// and 3, 12,13 in mode 7). memory_kb is the conventional memory, 64 to 640. Takes no machine time.
[[nodiscard]] bool install(Machine& m, int video_mode = 3, int memory_kb = 640);

// Video modes the BIOS sets.
inline constexpr uint8_t mode_text_grey = 0x02;
inline constexpr uint8_t mode_text_colour = 0x03;
inline constexpr uint8_t mode_text_mono = 0x07;
inline constexpr uint8_t mode_ega_640x350 = 0x10;
inline constexpr uint8_t mode_vga_640x480 = 0x12;
bool supported_mode(int mode);

// Ticks in a day as the BIOS counts them (18.2 a second): at this count INT 08h wraps to 0 and
// sets the midnight flag at 0040:0070.
inline constexpr uint32_t ticks_per_day = 0x1800B0;
// The tick count for a time of day given in seconds since midnight.
constexpr uint32_t ticks_at(uint32_t seconds_of_day) {
    return static_cast<uint32_t>(uint64_t{seconds_of_day % 86400} * ticks_per_day / 86400);
}

// The bell of the teletype (INT 10h 0Eh with AL = 07h): channel 2 loaded with this divisor
// (896 Hz), the speaker on for this much machine time, while the call waits with interrupts
// enabled.
inline constexpr uint16_t bell_divisor = 1331;
inline constexpr uint32_t bell_ms = 250;

// ---------------------------------------------------------------------------------------------
// INT 13h, the disk service DOS's file services pass through.
//
// The DOS drive is a host directory, so no sectors move; but each DOS transfer is one real BIOS
// disk call, made with int86 through vector 13h (so a program that hooks 13h sees it and counts
// it), and machine time passes inside it with interrupts enabled, so timer ticks fall while the
// BIOS disk call is in progress, as they do on a PC.
//
//   AH = 04h  verify sectors, DL = 80h (the first fixed disk), AL = sectors: DOS makes one such
//             call for each read or write it makes on the host with AL = the bytes moved / 512
//             rounded up (0 moves nothing and costs nothing), and one call of AL = 1 for each
//             create, open, close or delete. The call takes 1 ms of machine time for each sector
//             (virtual clock: the clock moves and due ticks are delivered inside the call; real
//             clock: no wait, the host's own I/O took its time). Returns CF clear, AH = 00h,
//             AL = the sectors verified.
//   AH = 03h  write sectors, DL = 80h, AL = sectors: DOS makes one such call for each write it
//             makes on the host (AL = the bytes / 512 rounded up; a write of nothing, which sets
//             the file's end, one sector) and one of AL = 1 for each create and delete. Costs
//             and returns as 04h; no data moves (ES:BX is not read). While the drive has a
//             fault (set_disk_fault) it moves nothing, costs nothing and returns CF set with
//             AH = 03h (write protected) or AAh (drive not ready), as a PC's disk does.
//   AH = 00h  reset: CF clear, AH = 00h.
//   AH = 01h  status of the last operation in AL (0040:0041), AH = 00h.
//   anything else, or a drive other than 80h: CF set, AH = 01h (bad command) or 80h (no such
//             drive, timeout), the status kept at 0040:0041.
//
// It returns as the PC's INT 13h does, with a far return that drops the caller's flags, so CF
// reaches the caller.
inline constexpr uint8_t disk_verify = 0x04;
inline constexpr uint8_t disk_write = 0x03;
inline constexpr uint8_t disk_reset = 0x00;
inline constexpr uint8_t disk_get_status = 0x01;
inline constexpr uint8_t fixed_disk = 0x80;
inline constexpr uint8_t disk_status_ok = 0x00;
inline constexpr uint8_t disk_status_bad_command = 0x01;
inline constexpr uint8_t disk_status_timeout = 0x80;
inline constexpr uint8_t disk_status_write_protected = 0x03;
inline constexpr uint8_t disk_status_not_ready = 0xAA;
inline constexpr uint32_t disk_ms_per_sector = 1;

// The fixed disk's fault, as the driving contract's disk: directive and PC_DISK_FAULT set it:
// while it lasts, every write (03h) fails as above; reads and verifies go on. Kept in the BIOS's
// own data (disk_fault_offset), so it is machine state; the BIOS boots with none.
enum class DiskFault : uint8_t { none = 0, write_protect = 1, not_ready = 2 };
void set_disk_fault(Machine& m, DiskFault fault);
DiskFault disk_fault(const Machine& m);

// BIOS calls in progress inside the BIOS itself: INT 10h and INT 13h calls that have not yet
// returned (a hook sees 1 while the call it chained to runs; the counter is kept in the BIOS's
// own data at F000:E000, so it is machine state).
uint16_t calls_in_progress(const Machine& m);
inline constexpr uint16_t bios_data_segment = 0xF000;
inline constexpr uint16_t calls_in_progress_offset = 0xE000;
inline constexpr uint16_t disk_fault_offset = 0xE002;

// ---------------------------------------------------------------------------------------------
// INT 16h, the keyboard services.
//
// Every read (00h, 10h) and every test (01h, 11h) first enables interrupts and calls
// Machine::ask_for_key (KeyAsk::read or KeyAsk::test), so a key script types there, then takes
// the keys that arrived (a checkpoint) before it looks at the buffer. A read waits while the
// buffer is empty, asking again after each interrupt and when the machine's alarm (the end of a
// key script's wait) runs out. A test that finds the buffer empty lets time pass before it
// answers, so a polling program does not spin: on the virtual clock until the next interrupt or
// the alarm, whichever comes first, on the real clock for at most 1 ms (no wait when an
// interrupt is in service, which could hold the others back). Code that only peeks
// at the buffer without asking for a key or letting time pass (DOS's Ctrl-C check while it
// writes to the console) reads it in the BIOS data area: head 0040:001A, tail 0040:001C, start
// and end 0040:0080/0082.
//
// The standard functions 00h/01h give the codes of the 84-key keyboard: keypad Enter as 1C0Dh
// (10h gives E00Dh), the grey cursor keys with 00h in the low byte (10h gives E0h), and skip the
// keys that keyboard lacks (F11, F12, Ctrl/Alt with the keypad and grey keys ...), as an IBM
// enhanced BIOS does. Key tests return ZF set when no key is waiting.
//
// Buffer full: the key is dropped without a beep.
// Ctrl+Break: the buffer is emptied, bit 7 of 0040:0071 set, INT 1Bh called, then a key code
// 0000h stored, as the IBM BIOS leaves it.

} // namespace pc::bios
