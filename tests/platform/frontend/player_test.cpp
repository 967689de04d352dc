// The key script's typing rule, its directives and its exhaustion, on a booted BIOS.
#include <gtest/gtest.h>

#include "platform/bios/bios.h"
#include "platform/frontend/script_player.h"

namespace {

using pc::KeyAsk;

// Records the scan codes the keyboard controller received, with their machine time.
struct KeyRecorder : pc::MachineObserver {
    std::vector<std::pair<uint64_t, uint32_t>> keys;
    void on_event(const pc::MachineEvent& e) override {
        if (e.kind == pc::EventKind::key) keys.emplace_back(e.time, e.value);
    }
};

class Player : public ::testing::Test {
  protected:
    pc::Machine m{pc::MachineConfig{pc::ClockMode::virtual_time, 0}};
    pc::MachineScope scope{m};
    KeyRecorder recorder;
    std::vector<std::string> events; // snaps, disk faults and the end, in order
    std::unique_ptr<pc::ScriptPlayer> player;

    void SetUp() override {
        ASSERT_TRUE(pc::bios::install(m));
        m.add_observer(&recorder);
    }
    void TearDown() override { m.remove_observer(&recorder); }

    void play(const char* script) {
        std::string error;
        auto tokens = pc::parse_key_script(script, error);
        ASSERT_TRUE(tokens) << error;
        pc::ScriptPlayer::Hooks hooks;
        hooks.snap = [this](const std::string& p) { events.push_back("snap " + p); };
        hooks.disk = [this](pc::DiskFault f) {
            events.push_back("disk " + std::to_string(static_cast<int>(f)));
        };
        hooks.end = [this](int status) { events.push_back("end " + std::to_string(status)); };
        player = std::make_unique<pc::ScriptPlayer>(m, std::move(*tokens), std::move(hooks), true);
        player->start();
    }
    // INT 16h 00h: the key code of the next key (the read asks for a key itself).
    uint16_t read_key() {
        pc::Regs r;
        r.ah() = 0x00;
        pc::int86(0x16, r);
        return r.ax;
    }
    std::size_t keys_typed() const { return recorder.keys.size(); }
    // Lets machine time pass with interrupts serviced, as a delay does.
    void pass_until(uint64_t t) {
        while (m.now() < t)
            (void)m.cpu.wait_until(t);
    }
};

TEST_F(Player, ExhaustedScriptEndsTheRunWith124AndAMessage) {
    play("");
    ::testing::internal::CaptureStderr();
    m.ask_for_key(KeyAsk::test);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "pc: key script exhausted\n");
    EXPECT_EQ(events, (std::vector<std::string>{"end 124"}));
}

TEST_F(Player, AtThePromptAnExhaustedScriptEndsWithZero) {
    play("");
    player->set_at_prompt(true);
    m.ask_for_key(KeyAsk::read);
    EXPECT_EQ(events, (std::vector<std::string>{"end 0"}));
}

TEST_F(Player, KeysStillInTheBufferAreNotExhaustion) {
    play("a");
    m.ask_for_key(KeyAsk::test); // types a
    m.cpu.checkpoint();          // the BIOS takes it into its buffer
    m.ask_for_key(KeyAsk::test);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(read_key() & 0xFF, 'a');
}

TEST_F(Player, ReadsTypeAtOnceTestsAtMostOneKeyPerTick) {
    play("a b c");
    m.ask_for_key(KeyAsk::test); // (b): no key typed yet
    EXPECT_EQ(keys_typed(), 2u);
    EXPECT_EQ(read_key() & 0xFF, 'a');
    m.ask_for_key(KeyAsk::test); // no tick since a: nothing
    EXPECT_EQ(keys_typed(), 2u);
    m.cpu.wait_for_interrupt(); // a tick
    m.ask_for_key(KeyAsk::test);
    EXPECT_EQ(keys_typed(), 4u);
    EXPECT_EQ(read_key() & 0xFF, 'b');
    EXPECT_EQ(read_key() & 0xFF, 'c'); // (a): the read types c with no tick in between
    EXPECT_TRUE(events.empty());
}

TEST_F(Player, NothingIsTypedWhileTheBufferHoldsAKey) {
    play("a b");
    m.ask_for_key(KeyAsk::read);
    m.cpu.checkpoint();
    m.ask_for_key(KeyAsk::read);
    EXPECT_EQ(keys_typed(), 2u);
}

TEST_F(Player, DirectivesRunWhenTheProgramNextAsks) {
    play("snap:one.txt disk:notready x snap:two.txt");
    EXPECT_TRUE(events.empty());
    m.ask_for_key(KeyAsk::test);
    EXPECT_EQ(events, (std::vector<std::string>{"snap one.txt", "disk 2"}));
    EXPECT_EQ(read_key() & 0xFF, 'x'); // the read finds x waiting: not yet the next ask
    EXPECT_EQ(events.size(), 2u);
    ::testing::internal::CaptureStderr();
    m.ask_for_key(KeyAsk::test);
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(events,
              (std::vector<std::string>{"snap one.txt", "disk 2", "snap two.txt", "end 124"}));
}

TEST_F(Player, AKeyAfterAWaitArrivesWhenItRunsOutWhateverTheProgramDoes) {
    play("wait:100 x");
    // The program asks for nothing; it only lets time pass.
    pass_until(pc::ms_to_clocks(300));
    ASSERT_EQ(keys_typed(), 2u);
    EXPECT_EQ(recorder.keys[0].first, pc::ms_to_clocks(100));
}

TEST_F(Player, AWaitCountsFromTheKeyBeforeIt) {
    play("a wait:50 wait:20 b");
    pass_until(pc::ms_to_clocks(30));
    const uint64_t typed_a = m.now();
    m.ask_for_key(KeyAsk::read);
    ASSERT_EQ(keys_typed(), 2u);
    pass_until(typed_a + pc::ms_to_clocks(200));
    ASSERT_EQ(keys_typed(), 4u);
    EXPECT_EQ(recorder.keys[2].first, typed_a + pc::ms_to_clocks(70));
}

TEST_F(Player, AKeyAfterAWaitAlreadyOverArrivesAtTheNextCheckpoint) {
    play("wait:0 x a wait:0 b");
    m.cpu.checkpoint(); // nobody asks: x comes because its wait is over
    ASSERT_EQ(keys_typed(), 2u);
    EXPECT_EQ(read_key() & 0xFF, 'x');
    m.ask_for_key(KeyAsk::read); // a, by rule (a)
    ASSERT_EQ(keys_typed(), 4u);
    m.cpu.checkpoint(); // b follows its wait at once, with a still in the buffer
    ASSERT_EQ(keys_typed(), 6u);
    EXPECT_EQ(recorder.keys[4].first, recorder.keys[2].first);
    EXPECT_EQ(read_key() & 0xFF, 'a');
    EXPECT_EQ(read_key() & 0xFF, 'b');
}

TEST_F(Player, ReadsWaitThroughAWait) {
    play("wait:40 x");
    EXPECT_EQ(read_key() & 0xFF, 'x');
    EXPECT_GE(m.now(), pc::ms_to_clocks(40));
    EXPECT_TRUE(events.empty());
}

} // namespace
