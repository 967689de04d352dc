// picsnap, the resident screen grabber: installed with the number of lines of the graphics
// screen (480 or 350), it stays resident and writes the whole 16-colour screen, plane by plane,
// into the next numbered screen image file ("picdump.0", "picdump.1", ...) each time Ctrl+Alt+.
// is pressed.
//
// Errors: a resident copy, a missing or extra argument and an unknown mode end the command with
// a message and exit code 1. A dump that cannot be written is heard as two more beeps; no file
// is left and the next dump takes the same number.
#pragma once

#include <array>
#include <cstdint>

#include "resident.h"

namespace picsnap {

// The grabber's static data, in the program's data segment after the kernel's.
struct PicsnapData {
    std::array<resident::HotkeyEntry, 2> hotkey_table{{{0x34, 0x0C}, {0x00, 0x00}}};
    std::array<char, 8> signature{"PICSNAP"};
    std::array<char, 4> ver_no{"1.0"};
    int32_t plane_bytes = 0;
    int32_t dump_number = 0;
    std::array<char, 16> name_buffer{};
    std::array<uint8_t, 80> row_buffer{};
};

// The grabber's data in the data segment of the running program.
PicsnapData& data();
// The start-up: the data segment's initial values, the kernel's and the grabber's.
void startup();

// Teletype output of the bell through the BIOS.
void beep();
// Writes the screen into the next numbered file, between a beep before and one after.
void dump_screen();

int picsnap_main(int argc, char** argv);

} // namespace picsnap
