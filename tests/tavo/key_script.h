// Keys for the tests of TAVO's interactive functions: the key codes the tests type, and a script
// that types them one at a time as the program asks for them, noting what the screen, the cursor
// and standard output showed at each key.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tavo_harness.h"

namespace tavo_test {

// Key codes as the keyboard BIOS returns them.
namespace key {
inline constexpr uint16_t enter = 0x1C0D;
inline constexpr uint16_t esc = 0x011B;
inline constexpr uint16_t backspace = 0x0E08;
inline constexpr uint16_t tab = 0x0F09;
inline constexpr uint16_t shift_tab = 0x0F00;
inline constexpr uint16_t space = 0x3920;
inline constexpr uint16_t home = 0x4700;
inline constexpr uint16_t up = 0x4800;
inline constexpr uint16_t pgup = 0x4900;
inline constexpr uint16_t left = 0x4B00;
inline constexpr uint16_t right = 0x4D00;
inline constexpr uint16_t end = 0x4F00;
inline constexpr uint16_t down = 0x5000;
inline constexpr uint16_t pgdn = 0x5100;
inline constexpr uint16_t ins = 0x5200;
inline constexpr uint16_t del = 0x5300;
inline constexpr uint16_t f1 = 0x3B00;
inline constexpr uint16_t f2 = 0x3C00;
inline constexpr uint16_t f5 = 0x3F00;
inline constexpr uint16_t f9 = 0x4300;
inline constexpr uint16_t f12 = 0x8600;
inline constexpr uint16_t ctrl_c = 0x2E03;
// A character key (TAVO looks at the character only, hot letters included).
constexpr uint16_t ch(char c) {
    return static_cast<uint16_t>(0x1E00 | static_cast<uint8_t>(c));
}
// Every character of text as a key.
std::vector<uint16_t> chars(const std::string& text);
} // namespace key

// Joins lists of keys.
std::vector<uint16_t> keys_of(std::initializer_list<std::vector<uint16_t>> parts);

// The bells in a program's standard output.
std::size_t bells_in(const std::string& output);

// Types the keys into the BIOS buffer one at a time, each when the program asks for a key and
// the buffer is empty, noting the screen, the cursor and the bells so far at that moment. When the
// keys run out it notes that and types ESC, so an interactive loop that wants more keys still
// ends (a loop that never ends on ESC aborts the test).
class KeyScript : public pc::MachineObserver {
  public:
    KeyScript(TavoMachine& tm, std::vector<uint16_t> keys);
    ~KeyScript() override;
    KeyScript(const KeyScript&) = delete;
    KeyScript& operator=(const KeyScript&) = delete;

    void on_key_request(pc::KeyAsk how) override;

    struct Moment {
        Screen screen;
        std::pair<int, int> cursor; // row, column
        std::pair<int, int> shape;  // start line, end line
        std::size_t bells;          // bells on standard output so far
    };
    // What stood when key i was typed; at(typed()) is not there: use the machine itself.
    const Moment& at(std::size_t i) const { return moments_.at(i); }
    // The screen when key i was typed.
    const Screen& before(std::size_t i) const { return at(i).screen; }
    std::size_t typed() const { return next_; }
    bool ran_out() const { return extra_escapes_ > 0; }
    // Whether a typed key still waits in the BIOS buffer.
    bool key_waiting();

  private:
    TavoMachine& tm_;
    std::vector<uint16_t> keys_;
    std::size_t next_ = 0;
    int extra_escapes_ = 0;
    std::vector<Moment> moments_;
};

} // namespace tavo_test
