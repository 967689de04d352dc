// A tiny program of the machine, for the platform's tests: it exercises the run-time the way the
// real programs do.
//
//   pc_demo tsr
//     prints the greeting and "demo: staying resident", then terminates and stays resident
//     (exit code 0, its first 32 KiB kept).
//   pc_demo [CODE]
//     prints a greeting through DOS, shows a line through conio at row 3 (1-based) in yellow,
//     reads keys with getch until Enter (Esc: exits with 27 at once), writes what was typed to
//     DEMO.TXT in text mode and reads it back, beeps, allocates far memory until DOS has none
//     left and frees it, prints what it found, and exits with CODE (default 0).
//   pc_demo clock
//     prints DOS's date and time and the run-time's time(), and exits with 0.
//   pc_demo poll
//     tests for a key with kbhit until one is waiting, reads it and shows it from row 5 on;
//     Esc exits with 0.
//   pc_demo nest
//     a runaway program: a handler on vector 60h that calls INT 60h again.
//   pc_demo hang
//     a runaway program: masks both interrupt lines at the 8259, then reads a key.
#pragma once

int pc_demo_main(int argc, char** argv);
