// A tiny program of the machine, for the platform's tests: it exercises the run-time the way the
// real programs do.
//
//   pc_demo [CODE]
//     prints a greeting through DOS, shows a line through conio at row 3 (1-based) in yellow,
//     reads keys with getch until Enter (Esc: exits with 27 at once), writes what was typed to
//     DEMO.TXT in text mode and reads it back, beeps, allocates far memory until DOS has none
//     left and frees it, prints what it found, and exits with CODE (default 0).
#pragma once

int pc_demo_main(int argc, char** argv);
