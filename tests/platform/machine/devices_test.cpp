#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace {

struct Recorder : pc::MachineObserver {
    std::vector<std::string> lines;
    int key_requests = 0;
    void on_event(const pc::MachineEvent& e) override {
        char buf[40];
        pc::format_event(e, buf, sizeof buf);
        lines.emplace_back(buf);
    }
    void on_key_request(pc::KeyAsk) override { ++key_requests; }
};

TEST(Pit, DivisorsAsWrittenWithEachAccessMode) {
    struct Case {
        const char* name;
        uint8_t control;
        std::vector<uint8_t> bytes;
        uint16_t port;
        uint32_t divisor;
    };
    const std::vector<Case> cases = {
        {"ch0 lo/hi 8192 (145.65 Hz)", 0x36, {0x00, 0x20}, 0x40, 8192},
        {"ch0 lo/hi 0 means 65536", 0x36, {0x00, 0x00}, 0x40, 65536},
        {"ch0 lo/hi FFFF", 0x34, {0xFF, 0xFF}, 0x40, 65535},
        {"ch0 low byte only", 0x16, {0x80}, 0x40, 0x80},
        {"ch0 high byte only", 0x26, {0x12}, 0x40, 0x1200},
        {"ch2 lo/hi 1331 (896 Hz)", 0xB6, {0x33, 0x05}, 0x42, 1331},
        {"ch2 lo/hi 1", 0xB6, {0x01, 0x00}, 0x42, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::Machine m;
        m.out8(0x43, c.control);
        for (uint8_t b : c.bytes)
            m.out8(c.port, b);
        EXPECT_EQ(m.pit.divisor(c.port - 0x40), c.divisor);
        if (c.port == 0x40) {
            EXPECT_EQ(m.clock.tick_period(), c.divisor);
        }
    }
}

TEST(Pit, EveryCompleteCountIsLoggedAndRestartsTheTicks) {
    pc::Machine m;
    Recorder rec;
    m.add_observer(&rec);
    m.clock.charge(1000);
    m.out8(0x43, 0x36);
    m.out8(0x40, 0x00);
    EXPECT_TRUE(rec.lines.empty()); // half a count is no count
    m.out8(0x40, 0x20);
    m.clock.charge(500);
    m.out8(0x40, 0x00); // the same divisor again: logged again
    m.out8(0x40, 0x20);
    m.out8(0x43, 0xB6);
    m.out8(0x42, 0x00);
    m.out8(0x42, 0x00);
    EXPECT_EQ(rec.lines,
              (std::vector<std::string>{"1000 pit0 8192", "1500 pit0 8192", "1500 pit2 65536"}));
    // The count written at 1500 restarts the ticks: the next one falls one period later.
    EXPECT_EQ(m.clock.next_tick_at(), 1500u + 8192u);
    m.remove_observer(&rec);
}

TEST(Pit, CounterReadsCountDownAndLatch) {
    pc::Machine m;
    m.out8(0x43, 0x34);
    m.out8(0x40, 0xE8);
    m.out8(0x40, 0x03); // 1000
    m.clock.charge(300);
    m.out8(0x43, 0x00); // latch channel 0
    m.clock.charge(100);
    const uint8_t lo = m.in8(0x40);
    const uint8_t hi = m.in8(0x40);
    EXPECT_EQ(lo | (hi << 8), 700);
    const uint8_t lo2 = m.in8(0x40);
    const uint8_t hi2 = m.in8(0x40);
    EXPECT_EQ(lo2 | (hi2 << 8), 600);
}

TEST(Speaker, OnlyChangesOfTheTwoLowBitsAreLogged) {
    pc::Machine m;
    Recorder rec;
    m.add_observer(&rec);
    m.out8(0x61, 0x03);
    EXPECT_TRUE(m.speaker_on());
    m.clock.charge(10);
    m.out8(0x61, 0x03 | 0x0C); // other bits: no event
    m.out8(0x61, 0x01);
    m.out8(0x61, 0x00);
    EXPECT_FALSE(m.speaker_on());
    EXPECT_EQ(rec.lines, (std::vector<std::string>{"0 spk 3", "10 spk 1", "10 spk 0"}));
    m.remove_observer(&rec);
}

TEST(Keyboard, FedCodesAreLoggedInHexAndKeyRequestsReachObservers) {
    pc::Machine m;
    Recorder rec;
    m.add_observer(&rec);
    ASSERT_TRUE(m.feed(0xE0));
    ASSERT_TRUE(m.feed(0x1C));
    m.emit(pc::EventKind::bios, 0x9C);
    m.ask_for_key(pc::KeyAsk::test);
    EXPECT_EQ(rec.lines, (std::vector<std::string>{"0 key E0", "0 key 1C", "0 bios 9C"}));
    EXPECT_EQ(rec.key_requests, 1);
    m.remove_observer(&rec);
}

TEST(Ports, UnknownPortsReadFFAndWordsSplitLowFirst) {
    pc::Machine m;
    EXPECT_EQ(m.in8(0x378), 0xFF);
    m.out16(0x3CE, 0xFF08);
    EXPECT_EQ(m.vga.gc_reg(pc::gc::bit_mask), 0xFF);
    m.out16(0x3CE, 0x5508);
    EXPECT_EQ(m.in8(0x3CE), 0x08);
    EXPECT_EQ(m.in8(0x3CF), 0x55);
    // The retrace bit changes on every read, so a wait for it ends.
    const uint8_t a = m.in8(0x3DA);
    const uint8_t b = m.in8(0x3DA);
    EXPECT_NE(a & 0x08, b & 0x08);
}

TEST(CurrentMachine, ScopesNestAndRestore) {
    EXPECT_EQ(pc::current_machine(), nullptr);
    pc::Machine a;
    pc::Machine b;
    {
        pc::MachineScope sa(a);
        EXPECT_EQ(&pc::machine(), &a);
        {
            pc::MachineScope sb(b);
            EXPECT_EQ(&pc::machine(), &b);
            pc::out8(0x61, 3);
        }
        EXPECT_EQ(&pc::machine(), &a);
    }
    EXPECT_EQ(pc::current_machine(), nullptr);
    EXPECT_TRUE(b.speaker_on());
    EXPECT_FALSE(a.speaker_on());
}

} // namespace
