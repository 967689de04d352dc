// A machine booted with the BIOS on the virtual clock, and small recorders for the tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/machine/machine.h"

namespace bios_test {

struct Booted {
    pc::Machine m{pc::MachineConfig{pc::ClockMode::virtual_time, int64_t{0}}};
    pc::MachineScope scope{m};
    explicit Booted(int mode = 3) { EXPECT_TRUE(pc::bios::install(m, mode, 640)); }

    // Feeds scan codes as a keyboard sends them and lets the machine take each one.
    void type(const std::vector<uint8_t>& scans) {
        for (uint8_t s : scans) {
            ASSERT_TRUE(m.feed(s));
            m.cpu.checkpoint();
        }
    }
    uint8_t bda8(uint16_t off) { return m.mem.read8(pc::bda::linear(off)); }
    uint16_t bda16(uint16_t off) { return m.mem.read16(pc::bda::linear(off)); }

    // The key codes waiting in the buffer, oldest first, as stored.
    std::vector<uint16_t> buffered() {
        std::vector<uint16_t> keys;
        uint16_t at = bda16(pc::bda::kbd_head);
        const uint16_t tail = bda16(pc::bda::kbd_tail);
        for (int guard = 0; at != tail && guard < 32; ++guard) {
            keys.push_back(m.mem.read16(pc::FarPtr{pc::bda::segment, at}));
            at = static_cast<uint16_t>(at + 2);
            if (at >= bda16(pc::bda::kbd_buffer_end)) at = bda16(pc::bda::kbd_buffer_start);
        }
        return keys;
    }

    pc::Regs call(uint8_t vector, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        pc::Regs r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        (void)pc::int86(vector, r);
        return r;
    }
};

struct Recorder : pc::MachineObserver {
    std::vector<std::string> lines;
    void on_event(const pc::MachineEvent& e) override {
        char buf[40];
        pc::format_event(e, buf, sizeof buf);
        lines.emplace_back(buf);
    }
};

} // namespace bios_test
