// A booted machine (BIOS, DOS of a chosen version on a scratch directory, a loader) with a small
// resident test program built on the kernel, for the kernel's tests. The resident program wakes
// as the test's TsrSetup says and records every wake; a test's body runs as the foreground
// program: run([&] { ...; return code; }).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel.h"
#include "platform/bios/bios.h"
#include "platform/crt/machine_fixture.h"
#include "platform/dos/dos.h"
#include "platform/loader/loader.h"

namespace kernel_test {

namespace fs = std::filesystem;

// The test program's data, at the application's offset of its data segment.
struct TestData {
    std::array<resident::HotkeyEntry, 4> hotkey_table{{{0x34, 0x0C}, {0, 0}}};
    std::array<char, 8> signature{"KTEST"};
};

struct TsrSetup {
    std::vector<resident::HotkeyEntry> hotkeys{{0x34, 0x0C}, {0, 0}};
    int go_state = 1;
    uint16_t go_delay = 1;
    int type = 1;
    uint16_t tics = 4;
    resident::KeypressedFn keypressed = nullptr;
    resident::CritHandlerFn crit_handler = nullptr;
    // Called at each wake with the result, on the resident program's stack, before it suspends.
    std::function<void(int)> on_wake;
};

// A program woken by hot keys only (go_tsr and suspend_tsr with state and type 0).
inline TsrSetup hot_keys_only(TsrSetup s = {}) {
    s.go_state = 0;
    s.type = 0;
    return s;
}

struct Wake {
    int result = 0;
    uint32_t tick = 0; // the BIOS tick count
    uint64_t time = 0; // machine time
    int16_t key_number = 0;
    uint8_t indos = 0;
    int copy = 0; // which installation of the test program woke: 1 for the first, and so on
};

// The scan codes the BIOS keyboard handler itself received.
struct BiosScans : pc::MachineObserver {
    std::vector<uint8_t> scans;
    void on_event(const pc::MachineEvent& e) override {
        if (e.kind == pc::EventKind::bios) scans.push_back(static_cast<uint8_t>(e.value));
    }
};

class KernelTest : public pc_test::MachineTest {
  public:
    static std::vector<Wake>& wakes();
    static uint16_t resident_psp();

  protected:
    void boot(pc::dos::DosVersion version = {5, 0});
    void TearDown() override;

    // Runs the resident program; the outcome of its run (resident, or its exit).
    pc::RunResult install(TsrSetup setup, const char* name = "ktsr");
    pc::RunResult run(std::function<int()> body, const char* name = "fg") {
        return MachineTest::run(std::move(body), name);
    }

    // Types one scan code after another into the keyboard controller.
    void feed(std::initializer_list<uint8_t> scans);
    // Types the hot key Ctrl+Alt+. : the three presses, then their releases.
    void hot_key();
    // The foreground side: lets n ticks pass, waiting through the machine.
    void wait_ticks(uint32_t n);
    uint32_t ticks();

    BiosScans bios;
};

// Scan codes.
inline constexpr uint8_t sc_ctrl = 0x1D, sc_alt = 0x38, sc_lshift = 0x2A, sc_dot = 0x34,
                         sc_a = 0x1E;
inline constexpr uint8_t brk(uint8_t make) {
    return static_cast<uint8_t>(make | 0x80);
}

} // namespace kernel_test
