// TAVO boxes, lines and screen areas: frames of four line styles (also exploding from their
// centre), lines with junction ends, filling, blanking and recolouring rectangles, whole-screen
// buffers (a stack plus numbered buffers) and twenty numbered rectangle slots.
//
// Coordinates follow video.h: the low byte of each argument as a signed 8-bit value, rows 0-24,
// columns 0-79. Results are 1 on success and 0 when the arguments are rejected, in which case
// nothing is drawn or changed. Kinds, modes, slot and buffer numbers are compared as whole
// 16-bit values.
//
// Buffers come from the far heap (DOS memory). When it is exhausted, tv_init_screens and
// tv_save_area print "\a\nOut of memory." on standard output and end the program with status 1.
#pragma once

#include <array>
#include <cstdint>

#include "platform/crt/crt.h"

inline constexpr int16_t TV_MAX_SCREENS = 50;
inline constexpr int16_t TV_AREA_SLOTS = 20;
inline constexpr int16_t TV_SCREEN_STACK = 0; // tv_save_screen/tv_restore_screen: the stack

// Whole-screen buffers: tv_screen_count of them (fixed by tv_init_screens), each 4000 bytes of
// cells in screen order. Numbered buffer k is the storage of stack level k - 1.
extern int16_t tv_screen_count;
extern std::array<crt::FarPtr, TV_MAX_SCREENS> tv_screen_buffers;
extern int16_t tv_screen_top;    // top of the stack; -1 when empty
extern uint8_t tv_screens_ready; // set once tv_init_screens has run; buffers are never freed

// Area slots: null when empty, else a buffer of rows x columns cells, row by row. Slot 19 is
// the help window's.
extern std::array<crt::FarPtr, TV_AREA_SLOTS> tv_area_slots;

// Box kinds: 1 single, 2 double, 3 single sides with double top and bottom, 4 double sides with
// single top and bottom. Draws the frame only; an exploding box (explode 1) opens out from the
// centre, one row up and down and three columns left and right per step, blanking its inside
// each step and waiting 3 hundredths of a second after each frame. Needs top < bottom and
// left < right.
int16_t tv_box(int16_t kind, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attr,
               int16_t explode);
// Line kinds: 1 single, 2 double, 3 single with ends, 4 double with ends (the ends join the
// sides of a box of the same style). The first coordinate must be less than the last.
int16_t tv_hline(int16_t kind, int16_t row, int16_t first_col, int16_t last_col, int16_t attr);
int16_t tv_vline(int16_t kind, int16_t first_row, int16_t col, int16_t last_row, int16_t attr);

// Rectangles need left < right; fill, save and restore also need top <= bottom.
int16_t tv_fill_area(int16_t ch, int16_t top, int16_t left, int16_t bottom, int16_t right,
                     int16_t attr);
int16_t tv_clear_area(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attr);
int16_t tv_clear_screen(int16_t attr);
// Attribute bytes only. The rows are not compared: bottom above top recolours nothing.
int16_t tv_color_area(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attr);

// Allocates n (0-50) buffers, once; 0 when already done or n is out of range.
int16_t tv_init_screens(int16_t n);
// k = TV_SCREEN_STACK pushes onto / pops from the stack; k = 1 ... tv_screen_count names a
// buffer. 0 with no buffers, k out of range, the stack full on save or empty on restore.
int16_t tv_save_screen(int16_t k);
int16_t tv_restore_screen(int16_t k);

// Saves the rectangle into a new buffer in slot 0-19 (an earlier buffer of the slot is not
// released).
int16_t tv_save_area(int16_t slot, int16_t top, int16_t left, int16_t bottom, int16_t right);
// Mode 2 releases the slot's buffer without drawing; 3 draws it into the rectangle and releases
// it; any other mode draws it and keeps it. The rectangle may lie elsewhere than where it was
// saved but should have the same rows and columns. Restoring an empty slot, or drawing into a
// rectangle of more cells than were saved, returns 0 and changes nothing.
int16_t tv_restore_area(int16_t slot, int16_t mode, int16_t top, int16_t left, int16_t bottom,
                        int16_t right);

// Back to the state at program start: no buffers, empty stack and slots (the old buffers are
// forgotten, not released: they belong to the previous machine).
void tv_reset_boxes();
