// What the tests of the help window and the menus share: keys typed one at a time as the program
// asks for them (with the screen as it stood at each key), a scratch DOS directory for help
// files, and the key codes the tests type.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tavo_harness.h"

namespace tavo_test {

// Key codes as the keyboard BIOS returns them.
namespace key {
inline constexpr uint16_t enter = 0x1C0D;
inline constexpr uint16_t esc = 0x011B;
inline constexpr uint16_t tab = 0x0F09;
inline constexpr uint16_t space = 0x3920;
inline constexpr uint16_t up = 0x4800;
inline constexpr uint16_t down = 0x5000;
inline constexpr uint16_t left = 0x4B00;
inline constexpr uint16_t right = 0x4D00;
inline constexpr uint16_t pgup = 0x4900;
inline constexpr uint16_t pgdn = 0x5100;
inline constexpr uint16_t f1 = 0x3B00;
inline constexpr uint16_t f2 = 0x3C00;
inline constexpr uint16_t f5 = 0x3F00;
inline constexpr uint16_t f12 = 0x8600;
inline constexpr uint16_t ctrl_c = 0x2E03;
// A letter key with its character (the scan code does not matter to TAVO's hot letters).
constexpr uint16_t letter(char c) {
    return static_cast<uint16_t>(0x1E00 | static_cast<uint8_t>(c));
}
} // namespace key

// Types the given keys into the BIOS buffer one at a time, each when the program asks for a key
// and the buffer is empty, keeping the screen as it was at that moment. When the keys run out it
// notes that and types ESC, so an interactive loop that wants more keys still ends.
class KeyFeeder : public pc::MachineObserver {
  public:
    KeyFeeder(TavoMachine& tm, std::initializer_list<uint16_t> keys);
    ~KeyFeeder() override;
    KeyFeeder(const KeyFeeder&) = delete;
    KeyFeeder& operator=(const KeyFeeder&) = delete;

    void on_key_request(pc::KeyAsk how) override;

    // The screen when key i was typed.
    const Screen& before(std::size_t i) const { return before_.at(i); }
    std::size_t typed() const { return next_; }
    bool ran_out() const { return extra_escapes_ > 0; }
    // Whether a typed key still waits in the BIOS buffer.
    bool key_waiting();

  private:
    TavoMachine& tm_;
    std::vector<uint16_t> keys_;
    std::size_t next_ = 0;
    int extra_escapes_ = 0;
    std::vector<Screen> before_;
};

// A scratch directory made the host's current directory, so it is drive C: of the machine's
// DOS; removed, and the old directory current again, at the end.
class ScratchDrive {
  public:
    ScratchDrive();
    ~ScratchDrive();
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    // Writes a DOS text file: every line ended by CR LF.
    void write_lines(const std::string& name, const std::vector<std::string>& lines);

  private:
    std::string dir_;
    std::string old_dir_;
};

// The characters of cells (row, col) ... (row, col + n - 1) of a screen.
std::string text_at(const Screen& s, int row, int col, int n);
Cell cell_of(const Screen& s, int row, int col);

} // namespace tavo_test
