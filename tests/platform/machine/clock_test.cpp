#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/machine/machine.h"

namespace {

using pc::Regs;

uint64_t ticks;
void counting_tick(Regs&) {
    ++ticks;
    pc::out8(0x20, pc::eoi_nonspecific);
}

void set_divisor(pc::Machine& m, uint16_t d) {
    m.out8(0x43, 0x36);
    m.out8(0x40, static_cast<uint8_t>(d));
    m.out8(0x40, static_cast<uint8_t>(d >> 8));
}

TEST(VirtualClock, TimeCallsCostFourHundredMicrosecondsExactly) {
    pc::Machine m;
    for (int i = 0; i < 2500; ++i)
        m.clock.take_time_call();
    EXPECT_EQ(m.now(), pc::pit_hz); // 2500 calls make one second, no rounding drift
    for (int i = 0; i < 1000000; ++i)
        m.clock.charge_us(1);
    EXPECT_EQ(m.now(), 2 * pc::pit_hz);
}

TEST(VirtualClock, StandsStillUntilTheMachineWaits) {
    pc::Machine m;
    ticks = 0;
    m.setvect(0x08, m.handlers.add(counting_tick, "tick").value());
    for (int i = 0; i < 1000; ++i)
        (void)m.in8(0x61);
    EXPECT_EQ(m.now(), 0u);
    EXPECT_EQ(ticks, 0u);
    m.cpu.wait_for_interrupt();
    EXPECT_EQ(m.now(), 65536u);
    EXPECT_EQ(ticks, 1u);
}

TEST(VirtualClock, AMinuteAtTheFastTimeBase) {
    pc::Machine m;
    ticks = 0;
    m.setvect(0x08, m.handlers.add(counting_tick, "tick").value());
    set_divisor(m, 8192); // 145.65 Hz
    while (m.now() < 60 * pc::pit_hz)
        m.cpu.wait_for_interrupt();
    EXPECT_EQ(ticks, 60 * pc::pit_hz / 8192 + 1); // the tick at or just past the minute included
    EXPECT_EQ(m.pic.delivered(pc::irq_timer), ticks);
}

TEST(VirtualClock, ANewCountRestartsTheTicks) {
    pc::Machine m;
    ticks = 0;
    m.setvect(0x08, m.handlers.add(counting_tick, "tick").value());
    m.clock.charge(60000);
    set_divisor(m, 1000);
    m.cpu.wait_for_interrupt();
    EXPECT_EQ(m.now(), 61000u);
    m.clock.charge(999);
    m.cpu.checkpoint();
    EXPECT_EQ(ticks, 1u);
    m.clock.charge(1);
    m.cpu.checkpoint();
    EXPECT_EQ(ticks, 2u);
}

struct AlarmRecorder : pc::MachineObserver {
    std::vector<uint64_t> alarms;
    int idles = 0;
    pc::Machine* m = nullptr;
    void on_alarm() override { alarms.push_back(m->now()); }
    void on_idle() override { ++idles; }
};

TEST(VirtualClock, AlarmsFireAtTheFirstCheckpointAndWaitsStopThere) {
    pc::Machine m;
    AlarmRecorder rec;
    rec.m = &m;
    m.add_observer(&rec);
    m.set_alarm(1000);
    m.cpu.cli();
    m.clock.charge(1500);
    EXPECT_TRUE(rec.alarms.empty());
    (void)m.in8(0x61); // with interrupts off too
    EXPECT_EQ(rec.alarms, std::vector<uint64_t>{1500});
    m.set_alarm(3000);
    EXPECT_FALSE(m.cpu.wait_until(10000)); // the machine idles: the wait stops at the alarm
    EXPECT_EQ(rec.alarms, (std::vector<uint64_t>{1500, 3000}));
    EXPECT_GE(rec.idles, 1);
    EXPECT_EQ(m.now(), 10000u);
    m.remove_observer(&rec);
}

TEST(VirtualClock, TimeOfDayStartsAtTheGivenSecond) {
    pc::MachineConfig config;
    config.start_unix_seconds = 1000000;
    pc::Machine m(config);
    m.clock.charge(3 * pc::pit_hz - 1);
    EXPECT_EQ(m.unix_time(), 1000002);
    m.clock.charge(1);
    EXPECT_EQ(m.unix_time(), 1000003);
}

// Real time: the ticks come by themselves and none is lost. These check behaviour, not speed.
TEST(RealClock, TicksArriveWhileTheMachineWaitsAndNoneIsLost) {
    pc::MachineConfig config;
    config.clock = pc::ClockMode::real_time;
    pc::Machine m(config);
    ASSERT_TRUE(m.clock.real_ok());
    ticks = 0;
    m.setvect(0x08, m.handlers.add(counting_tick, "tick").value());
    set_divisor(m, 1193); // about 1 kHz
    while (ticks < 20)
        m.cpu.wait_for_interrupt();
    EXPECT_GE(m.now(), 19u * 1193u);
    // Ticks fall due while interrupts are off, and all of them come after sti.
    m.cpu.cli();
    const uint64_t before = ticks;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    (void)m.in8(0x61);
    EXPECT_EQ(ticks, before);
    m.cpu.sti();
    EXPECT_GE(ticks, before + 5);
    EXPECT_EQ(m.pic.delivered(pc::irq_timer), m.clock.ticks_due() - m.pic.pending_ticks());
}

struct WakeFeeder : pc::MachineObserver {
    std::atomic<bool> key_ready{false};
    pc::Machine* m = nullptr;
    void on_idle() override {
        if (key_ready.exchange(false)) (void)m->feed(0x1E);
    }
};

TEST(RealClock, AFrontEndWakesAnIdleMachine) {
    pc::MachineConfig config;
    config.clock = pc::ClockMode::real_time;
    pc::Machine m(config);
    WakeFeeder feeder;
    feeder.m = &m;
    m.add_observer(&feeder);
    m.out8(0x21, 0x01); // no ticks: only the key can end the wait
    std::thread input([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        feeder.key_ready = true;
        m.clock.wake();
    });
    m.cpu.wait_for_interrupt();
    input.join();
    EXPECT_EQ(m.pic.delivered(pc::irq_keyboard), 1u);
    m.remove_observer(&feeder);
}

// Lower bounds only: a loaded host makes the calls late, never early.
TEST(RealClock, TimeCallsTakeTheirTimeAndReadAClockOfWholeSteps) {
    pc::MachineConfig config;
    config.clock = pc::ClockMode::real_time;
    pc::Machine m(config);
    constexpr int calls = 100;
    const uint64_t step = pc::us_to_clocks(pc::time_call_us); // 477 clocks and a fraction
    const uint64_t start = m.now();
    m.clock.take_time_call();
    uint64_t last = m.clock.time_call_reading();
    for (int i = 1; i < calls; ++i) {
        m.clock.take_time_call();
        const uint64_t reading = m.clock.time_call_reading();
        EXPECT_GE(reading, last + step) << "call " << i;
        EXPECT_LE(reading, m.now());
        last = reading;
    }
    EXPECT_GE(m.now() - start, calls * step);
}

TEST(RealClock, WaitUntilReturnsAtTheDeadline) {
    pc::MachineConfig config;
    config.clock = pc::ClockMode::real_time;
    pc::Machine m(config);
    m.out8(0x21, 0x01);
    const uint64_t deadline = m.now() + pc::ms_to_clocks(5);
    EXPECT_FALSE(m.cpu.wait_until(deadline));
    EXPECT_GE(m.now(), deadline);
}

} // namespace
