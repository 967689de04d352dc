// A fresh machine for each TAVO test: the BIOS and DOS booted in a chosen video mode and memory
// size, the library back at its initial state, and the test's body run as a DOS program, so the
// library's fatal exits end only that program. The screen, the BIOS cursor and the program's
// standard output are read back from the machine.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/machine/machine.h"

namespace tavo_test {

struct Cell {
    uint8_t ch = 0;
    uint8_t attr = 0;
    friend bool operator==(Cell, Cell) = default;
};

using Screen = std::array<uint8_t, 4000>;

class TavoMachine {
  public:
    explicit TavoMachine(int video_mode = 3, int memory_kb = 640);
    ~TavoMachine();
    TavoMachine(const TavoMachine&) = delete;
    TavoMachine& operator=(const TavoMachine&) = delete;

    // Runs body as a program on this machine; returns its exit code (0 when it returns).
    int run(const std::function<void()>& body);
    // Every byte the programs handed DOS for standard output.
    const std::string& output() const { return output_; }

    pc::Machine& machine() { return *machine_; }
    uint16_t screen_segment() const { return video_mode_ == 7 ? 0xB000 : 0xB800; }

    Screen screen();
    Cell cell(int row, int col);
    std::string row_text(int row); // the 80 characters of a row
    // Writes a pattern of distinct cells over the whole screen, straight into video memory.
    void fill_pattern();
    // The BIOS's page-0 cursor: row, column; and its shape: start line, end line.
    std::pair<int, int> cursor_pos();
    std::pair<int, int> cursor_shape();
    // A key code put straight into the BIOS keyboard buffer.
    void push_key(uint16_t code);

  private:
    struct Impl;
    int video_mode_;
    std::unique_ptr<pc::Machine> machine_;
    std::unique_ptr<Impl> impl_;
    std::string output_;
};

// The cell of the pattern fill_pattern() writes.
constexpr Cell pattern_cell(int row, int col) {
    return {static_cast<uint8_t>('A' + (row * 7 + col) % 26), static_cast<uint8_t>(row * 10 + 1)};
}

// Records every distinct screen the program leaves between two checkpoints, with its machine
// time: it looks at the screen at every checkpoint (through the machine's alarm).
class FrameRecorder : public pc::MachineObserver {
  public:
    FrameRecorder(TavoMachine& tm);
    ~FrameRecorder() override;
    void on_alarm() override;

    struct Frame {
        uint64_t time;
        Screen cells;
    };
    std::vector<Frame> frames;

  private:
    TavoMachine& tm_;
};

} // namespace tavo_test
