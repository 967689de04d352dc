// Runs tunlab in this process on a headless session with a key script, in a fresh directory of
// its own, and records the screen as the program had it each time it asked for a key.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace quib_test {

struct Screen {
    std::array<uint8_t, 4000> cells{}; // 25 rows of 80 cells: character, attribute
    int cursor_row = 0;                // 0-based, as the BIOS keeps it
    int cursor_col = 0;
    uint16_t cursor_shape = 0; // start scan line in the high byte, end in the low byte

    // 1-based column x and row y, as the panel counts them.
    char ch(int x, int y) const { return static_cast<char>(cells[cell(x, y)]); }
    uint8_t attr(int x, int y) const { return cells[cell(x, y) + 1]; }
    std::string text(int x, int y, int len) const;
    bool has_panel() const { return static_cast<uint8_t>(ch(2, 1)) == 0xD5; }
    friend bool operator==(const Screen&, const Screen&) = default;

  private:
    static std::size_t cell(int x, int y) {
        return static_cast<std::size_t>(((y - 1) * 80 + x - 1) * 2);
    }
};

// A directory of its own for one test, made current while it lives.
struct ScratchDir : test_support::ScratchDir {
    ScratchDir() : test_support::ScratchDir("tunlab_test", Enter::yes) {}
};

struct TunlabRun {
    int status = -1;
    std::string output;                   // what the program wrote to DOS standard output
    std::vector<Screen> screens;          // each different screen seen at a key request, in order
    std::vector<std::string> speaker_log; // the pit0, pit2 and spk lines of the run

    // The last screen that still shows the panel (before Esc cleared it).
    const Screen& panel() const;
    // The same, as the program left it waiting for a key (the cursor shown).
    const Screen& waiting_panel() const;
};

// Runs tunlab with the key script in the current directory.
TunlabRun run_tunlab(const std::string& keys);

// tunlab.ini of the current directory, as words; empty when there is none.
std::vector<uint16_t> read_ini_words();
void write_ini_bytes(const std::vector<uint8_t>& bytes);

} // namespace quib_test
