// Polls: a front end's request reaches a program that never waits, at its next checkpoint.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/machine/machine.h"

namespace {

struct PollRecorder : pc::MachineObserver {
    pc::Machine* m = nullptr;
    int polls = 0;
    std::vector<bool> interrupts_on;
    bool feed_key = false;      // the poll feeds a key, as a front end passes the person's keys on
    bool request_again = false; // the poll asks for another one and makes a checkpoint itself
    void on_poll() override {
        ++polls;
        interrupts_on.push_back(m->cpu.interrupts_enabled());
        if (feed_key) (void)m->feed(0x1E);
        if (request_again) {
            request_again = false;
            m->request_poll();
            (void)m->in8(0x61);
        }
    }
};

struct PollTest : ::testing::Test {
    PollTest() {
        rec.m = &m;
        m.add_observer(&rec);
    }
    ~PollTest() override { m.remove_observer(&rec); }
    pc::Machine m;
    PollRecorder rec;
};

TEST_F(PollTest, ARequestIsTakenAtTheNextCheckpointOnceWithInterruptsOffToo) {
    m.cpu.checkpoint();
    (void)m.in8(0x61);
    EXPECT_EQ(rec.polls, 0); // no request, no call
    m.request_poll();
    m.request_poll(); // requests before one checkpoint make one call
    EXPECT_EQ(rec.polls, 0);
    m.cpu.checkpoint();
    EXPECT_EQ(rec.polls, 1);
    m.cpu.checkpoint();
    (void)m.in8(0x61);
    EXPECT_EQ(rec.polls, 1);
    m.cpu.cli(); // a program that runs with interrupts off is shown as well
    m.request_poll();
    (void)m.in8(0x61);
    EXPECT_EQ(rec.interrupts_on, (std::vector<bool>{true, false}));
}

TEST_F(PollTest, AKeyFedInAPollIsDeliveredAtThatCheckpoint) {
    std::vector<uint8_t> seen;
    static std::vector<uint8_t>* sink = nullptr;
    sink = &seen;
    pc::VectorHook hook;
    ASSERT_TRUE(hook.install(
        m, 9,
        [](pc::Regs&) {
            sink->push_back(pc::in8(0x60));
            pc::out8(0x20, pc::eoi_nonspecific);
        },
        "key recorder"));
    rec.feed_key = true;
    m.request_poll();
    m.cpu.checkpoint();
    EXPECT_EQ(seen, std::vector<uint8_t>{0x1E});
}

TEST_F(PollTest, APollIsNotEnteredAgainFromItsOwnCheckpoints) {
    rec.request_again = true;
    m.request_poll();
    m.cpu.checkpoint();
    EXPECT_EQ(rec.polls, 1); // the checkpoint inside the poll left the new request alone
    m.cpu.checkpoint();
    EXPECT_EQ(rec.polls, 2);
}

// A front end's frame thread asks while the program busy-waits on the clock, as a delay loop
// calibrated on time() does; the waiting program is polled without asking for a key or idling.
TEST_F(PollTest, RequestsFromAnotherThreadReachABusyProgram) {
    std::atomic<bool> stop{false};
    std::thread frames([&] {
        while (!stop.load()) {
            m.request_poll();
            std::this_thread::yield();
        }
    });
    long calls = 0;
    while (rec.polls < 3 && calls < 100000000) {
        m.clock.take_time_call();
        m.cpu.checkpoint();
        ++calls;
    }
    stop = true;
    frames.join();
    EXPECT_GE(rec.polls, 3);
}

} // namespace
