// The resident-program kernel's application interface: it turns a DOS program into a resident
// one that the timer, keyboard and DOS idle interrupts switch in when a hot key is pressed or a
// number of ticks has passed, at a moment when DOS and the BIOS can safely be entered.
//
// Calling order: resident_tsr() first (as often as wanted; the application reports a resident
// copy itself), then the application's own set-up, then go_tsr() once, then a loop of
// suspend_tsr() calls, doing the application's work whenever the result says that a hot key
// woke it. While switched in, the application runs on its own stack with its own PSP, DTA and
// DOS extended error, with the kernel's Ctrl-Break, Ctrl-C and critical-error handlers in force.
//
// The kernel's data and the application's hotkey_table and signature live in the program's data
// segment in the machine's memory (see kernel.h), where the interrupt handlers and another copy
// of the program find them. The application's start-up calls _TS_startup() with the offsets of
// its two items before anything else.
//
// Errors: the kernel reports nothing; go_tsr ends the program with exit code 1 when another copy
// is resident or DOS refuses to keep it.
#pragma once

#include <cstdint>

namespace resident {

// One entry of hotkey_table: the scan code (0 for a combination of shift keys alone) and the
// bits of the BIOS shift-state byte that must all be set. The first entry whose shift_mask is
// 0 ends the table.
struct HotkeyEntry {
    uint8_t scan_code = 0;
    uint8_t shift_mask = 0;
};

// The program's data segment begins ts_data_paragraphs after its PSP; the kernel's data fills it
// up to app_data_offset, where the application's own data begins.
inline constexpr uint16_t ts_data_paragraphs = 0x410;
inline constexpr uint16_t app_data_offset = 0x200;

// The shift-state bits at 0040:0017.
inline constexpr uint8_t shift_right = 0x01;
inline constexpr uint8_t shift_left = 0x02;
inline constexpr uint8_t shift_ctrl = 0x04;
inline constexpr uint8_t shift_alt = 0x08;

// keypressed(scan code, shift state widened with its sign): 6 takes the key away from the BIOS.
using KeypressedFn = int (*)(int scan, int shift);
// crit_handler(error code, AX, BP, SI): 0 ignore, 1 retry.
using CritHandlerFn = int (*)(uint16_t error, uint16_t ax, uint16_t bp, uint16_t si);

// The start-up's part for the kernel: the kernel's data with its initial values in the program's
// data segment, and where the application's hotkey_table and signature lie in it (offsets).
void _TS_startup(uint16_t hotkey_table, uint16_t signature);

// 1 if a program carrying the same signature is already resident, else 0.
int resident_tsr();
// Goes resident. state 1: woken by a hot key or every delay ticks; any other: by a hot key
// only. Returns at the first switch-in, inside the resident program: 2 woken by the timer, 3
// by a hot key.
int go_tsr(int state, uint16_t delay);
// Gives control back. type 1: woken by a hot key or after tics ticks; 4: the same, and unload
// at this switch-out; any other: by a hot key only. Returns at the next switch-in: 2 or 3.
int suspend_tsr(int type, uint16_t tics);
// 1 if all seven vectors taken over at installation still lead to the kernel, else 0.
int can_unload();

// What the application may read and change in the kernel's data.
int16_t key_number();      // which hot key woke it
int16_t& _TS_break_flag(); // 1 after a Ctrl-Break or Ctrl-C while switched in
uint16_t _TS_interval();   // counts timer handler calls
uint16_t& _TS_bg_tics();   // the time slice of a timer pop-up
void set_keypressed(KeypressedFn fn);
void set_crit_handler(CritHandlerFn fn);

} // namespace resident
