// The engine: opening and closing, the timer handler's pass-on and timing, blocks, the control
// operations and the queue length, seen on the machine's timer, speaker and vectors.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <type_traits>

#include "engine.h"
#include "platform/crt/crt.h"
#include "quib.h"
#include "sound_machine.h"

namespace {

using namespace quib;
using quib_test::repeat;
using quib_test::SoundMachine;
using quib_test::operator+;
using Ticks = std::vector<uint32_t>;

constexpr uint32_t d440 = 2711;  // 1193182 / 440
constexpr uint32_t d1000 = 1193; // 1193182 / 1000

// The widths the engine's state must have.
static_assert(std::is_same_v<decltype(snd_old_timer), pc::FarPtr>);
static_assert(sizeof(pc::FarPtr) == 4);
static_assert(std::is_same_v<decltype(snd_head), uint16_t>);
static_assert(std::is_same_v<decltype(snd_tail), uint16_t>);
static_assert(std::is_same_v<decltype(snd_countdown), int16_t>);
static_assert(std::is_same_v<decltype(snd_repeat_left), int16_t>);
static_assert(std::is_same_v<decltype(snd_hold), uint8_t>);
static_assert(std::is_same_v<decltype(snd_chain_count), uint8_t>);
static_assert(std::is_same_v<decltype(snd_chain_mask), uint8_t>);
static_assert(std::is_same_v<decltype(snd_time_base), uint8_t>);
static_assert(std::is_same_v<decltype(snd_saved_port), uint8_t>);
static_assert(sizeof(snd_entry) == 4);

TEST(Engine, StartsClosedAndIdle) {
    SoundMachine sm;
    EXPECT_EQ(snd_old_timer.raw(), 0u);
    EXPECT_EQ(snd_tail, 0);
    EXPECT_EQ(snd_head, 0);
    EXPECT_EQ(snd_countdown, -1);
    EXPECT_EQ(snd_repeat_left, 0);
    EXPECT_EQ(snd_hold, 0);
    EXPECT_EQ(snd_chain_mask, 0);
    EXPECT_EQ(SndLen(), 0);
}

TEST(Engine, OpenRoundsTheQueueDownAndHooksTheTimer) {
    SoundMachine sm;
    const pc::FarPtr before = sm.m.getvect(0x08);
    EXPECT_EQ(SndOpen(1023, 3), 0);
    EXPECT_EQ(snd_queue_end - snd_queue_start, 1020); // 255 entries
    EXPECT_EQ(snd_head, snd_queue_start);
    EXPECT_EQ(snd_tail, snd_queue_start);
    EXPECT_NE(snd_tail, 0);
    EXPECT_EQ(snd_old_timer, before);
    EXPECT_EQ(sm.m.getvect(0x08), sm.isr_address());
    EXPECT_EQ(sm.m.pit.divisor(0), 65536u);
    EXPECT_EQ(snd_chain_mask, 0);
    EXPECT_EQ(snd_countdown, -1);

    // A second open changes nothing.
    const uint16_t start = snd_queue_start;
    EXPECT_EQ(SndOpen(64, 0), 1);
    EXPECT_EQ(snd_queue_start, start);
    EXPECT_EQ(sm.m.pit.divisor(0), 65536u);
    SndClose();
}

TEST(Engine, ASizeBelowFourHooksNothingAndQueuesNothing) {
    for (const uint16_t size : std::array<uint16_t, 4>{0, 1, 2, 3}) {
        SCOPED_TRACE(size);
        SoundMachine sm;
        const pc::FarPtr before = sm.m.getvect(0x08);
        const std::size_t events = sm.log.events.size();
        EXPECT_EQ(SndOpen(size, 0), 0);
        EXPECT_EQ(sm.m.getvect(0x08), before);
        EXPECT_EQ(sm.log.events.size(), events); // channel 0 untouched
        SndTone(440, 5);
        SndTrill(440, 880, 1, 1, 2);
        EXPECT_EQ(SndLen(), 0);
        EXPECT_EQ(snd_countdown, -1);
        EXPECT_EQ(SndOpen(1023, 3), 0); // still closed, so it opens now
        SndClose();
    }
}

TEST(Engine, OpenWithoutMemoryReturnsFourAndHooksNothing) {
    SoundMachine sm;
    const pc::FarPtr before = sm.m.getvect(0x08);
    EXPECT_EQ(SndOpen(0xFFFF, 3), 4); // more than one segment's positions can reach
    EXPECT_EQ(sm.m.getvect(0x08), before);

    const pc::FarPtr hog = crt::farmalloc(crt::farcoreleft());
    ASSERT_FALSE(crt::is_null(hog));
    EXPECT_EQ(SndOpen(1023, 3), 4);
    EXPECT_EQ(sm.m.getvect(0x08), before);
    EXPECT_EQ(snd_tail, 0);
    crt::farfree(hog);
    EXPECT_EQ(SndOpen(1023, 3), 0);
    SndClose();
}

TEST(Engine, CloseGivesEverythingBack) {
    SoundMachine sm;
    const pc::FarPtr before = sm.m.getvect(0x08);
    ASSERT_EQ(SndOpen(1023, 0), 0);
    EXPECT_EQ(sm.m.pit.divisor(0), 8192u);
    SndTone(440, 100);
    sm.run_ticks(3);
    EXPECT_EQ(sm.sounding(), d440);
    SndClose();
    EXPECT_FALSE(sm.m.speaker_on());
    EXPECT_EQ(sm.m.pit.divisor(0), 65536u);
    EXPECT_EQ(sm.m.getvect(0x08), before);
    EXPECT_EQ(snd_old_timer.segment, 0);
    EXPECT_EQ(snd_tail, 0);
    EXPECT_EQ(SndLen(), 0);
    SndTone(440, 5); // closed: nothing
    EXPECT_EQ(SndLen(), 0);
    sm.run_ticks(2);
    EXPECT_FALSE(sm.m.speaker_on());
    // The queue's block went back to DOS: the same open succeeds again.
    EXPECT_EQ(SndOpen(1023, 3), 0);
    SndClose();
}

TEST(Engine, CloseWithoutOpenDoesNothing) {
    SoundMachine sm;
    const pc::FarPtr before = sm.m.getvect(0x08);
    const std::size_t events = sm.log.events.size();
    SndClose();
    EXPECT_EQ(sm.m.getvect(0x08), before);
    EXPECT_EQ(sm.log.events.size(), events);
}

TEST(Engine, TheTimeBaseSpeedsChannelZeroAndKeepsThePreviousHandlerAt18Hz) {
    struct Case {
        uint8_t tbase;
        uint32_t divisor;
        uint8_t mask;
    };
    for (const Case c :
         {Case{0, 8192, 7}, Case{1, 16384, 3}, Case{2, 32768, 1}, Case{3, 65536, 0}}) {
        SCOPED_TRACE(int{c.tbase});
        SoundMachine sm;
        ASSERT_EQ(SndOpen(1023, c.tbase), 0);
        EXPECT_EQ(sm.m.pit.divisor(0), c.divisor);
        EXPECT_EQ(snd_chain_mask, c.mask);
        const uint64_t before = SoundMachine::previous_handler_calls();
        const uint32_t ticks = 8u * 10;
        sm.run_ticks(ticks);
        EXPECT_EQ(SoundMachine::previous_handler_calls() - before, ticks / (c.mask + 1u));
        SndClose();
    }
}

TEST(Engine, TbaseZeroAfterOpenAtThreeRunsAt8192WithTheClockStillAt18Hz) {
    SoundMachine sm;
    ASSERT_EQ(SndOpen(1023, 3), 0);
    EXPECT_EQ(SndTbase(0), 3);
    EXPECT_EQ(sm.m.pit.divisor(0), 8192u);
    ASSERT_FALSE(sm.log.lines().empty());
    const std::string last = sm.log.lines().back();
    EXPECT_EQ(last.substr(last.find(' ')), " pit0 8192");

    // Over ten seconds of machine time the BIOS tick still comes 18.2 times a second.
    const uint64_t calls_before = SoundMachine::previous_handler_calls();
    const uint32_t bios_ticks_before = crt::peek(0x40, 0x6C) | (crt::peek(0x40, 0x6E) << 16);
    const uint64_t ticks_before = sm.m.pic.delivered(pc::irq_timer);
    while (sm.m.now() < 10 * pc::pit_hz)
        sm.m.cpu.wait_for_interrupt();
    const uint64_t ticks = sm.m.pic.delivered(pc::irq_timer) - ticks_before;
    const uint64_t calls = SoundMachine::previous_handler_calls() - calls_before;
    EXPECT_EQ(ticks, 10 * pc::pit_hz / 8192 + 1);
    EXPECT_EQ(calls, ticks / 8);
    EXPECT_EQ(calls, 182u); // 18.2 a second
    const uint32_t bios_ticks = crt::peek(0x40, 0x6C) | (crt::peek(0x40, 0x6E) << 16);
    EXPECT_EQ(bios_ticks - bios_ticks_before, calls);

    // The previous time base comes back from every change.
    EXPECT_EQ(SndTbase(1), 0);
    EXPECT_EQ(SndTbase(2), 1);
    EXPECT_EQ(SndTbase(3), 2);
    EXPECT_EQ(sm.m.pit.divisor(0), 65536u);
    SndClose();
}

TEST(Engine, MillisecondsToTicksAtEveryTimeBase) {
    struct Case {
        uint16_t ms;
        std::array<uint16_t, 4> ticks; // time bases 0-3
    };
    const Case cases[] = {
        {1000, {146, 73, 36, 18}},
        {1, {1, 1, 1, 1}},
        {0, {0, 0, 0, 0}},
        {100, {15, 7, 4, 2}},
        {65535, {9545, 4773, 2386, 1193}},
    };
    SoundMachine sm;
    ASSERT_EQ(SndOpen(1023, 3), 0);
    for (const Case& c : cases) {
        for (uint8_t tb = 0; tb < 4; ++tb) {
            (void)SndTbase(tb);
            EXPECT_EQ(SndMs(c.ms), c.ticks[tb]) << c.ms << " ms at time base " << int{tb};
        }
    }
    SndClose();
}

TEST(Engine, ATone440For18TicksOnTheSpeakerLog) {
    SoundMachine sm;
    ASSERT_EQ(SndOpen(1023, 3), 0);
    const std::size_t from = sm.log.events.size();
    const uint64_t t0 = sm.m.now();
    SndTone(440, 18);
    EXPECT_EQ(SndLen(), 4);
    sm.run_ticks(20);
    const auto at = [&](uint64_t tick) { return std::to_string(t0 + tick * 65536); };
    EXPECT_EQ(sm.log.lines(from), (std::vector<std::string>{
                                      at(1) + " pit2 2711",
                                      at(1) + " spk 3",
                                      at(19) + " spk 0",
                                  }));
    SndClose();
}

TEST(Engine, AToneOfDurationDSoundsForDTicks) {
    for (const uint16_t d : std::array<uint16_t, 4>{1, 2, 5, 18}) {
        SCOPED_TRACE(d);
        SoundMachine sm;
        ASSERT_EQ(SndOpen(1023, 0), 0);
        SndTone(1000, d);
        EXPECT_EQ(sm.sample_ticks(d + 3u), Ticks(d, d1000) + Ticks(3, 0));
        EXPECT_EQ(snd_countdown, -1);
        SndClose();
    }
}

TEST(Engine, DurationZeroLeavesTheCountdownIdleWithTheToneSounding) {
    for (const uint16_t d : std::array<uint16_t, 2>{
             0, 40000}) { // 0 and anything above 32768 give a negative countdown
        SCOPED_TRACE(d);
        SoundMachine sm;
        ASSERT_EQ(SndOpen(1023, 0), 0);
        SndTone(440, d);
        SndTone(1000, 2); // queued behind it, but the queue stays stopped
        EXPECT_EQ(sm.sample_ticks(30), Ticks(30, d440));
        EXPECT_LT(snd_countdown, 0);
        EXPECT_EQ(SndLen(), 4);
        // The next queuing operation wakes the engine.
        SndPause(1);
        EXPECT_EQ(sm.sample_ticks(4), (Ticks{d1000, d1000, 0, 0}));
        SndClose();
    }
}

TEST(Engine, LengthCountsAnEntryUntilItStarts) {
    SoundMachine sm;
    ASSERT_EQ(SndOpen(1023, 3), 0);
    SndTone(440, 3);
    EXPECT_EQ(SndLen(), 4);
    sm.run_ticks(1);
    EXPECT_EQ(SndLen(), 0);
    SndClose();
}

TEST(Engine, AStringCountsInFullUntilItsLastNoteStarts) {
    SoundMachine sm;
    ASSERT_EQ(SndOpen(1023, 3), 0);
    const std::array<SndNote, 3> notes{{{440, 2}, {1000, 1}, {0, 2}}};
    SndString(notes.data(), 3, 2);
    EXPECT_EQ(SndLen(), 20);
    std::vector<uint16_t> lengths;
    std::vector<uint32_t> sound;
    for (int i = 0; i < 12; ++i) {
        sm.run_ticks(1);
        lengths.push_back(SndLen());
        sound.push_back(sm.sounding());
    }
    // Two passes of 5 ticks; the length drops when the second pass starts its last entry.
    EXPECT_EQ(sound, (Ticks{d440, d440, d1000, 0, 0, d440, d440, d1000, 0, 0, 0, 0}));
    EXPECT_EQ(lengths, (std::vector<uint16_t>{12, 12, 12, 12, 12, 12, 12, 12, 0, 0, 0, 0}));
    SndClose();
}

TEST(Engine, AnEndlessBlockPlaysUntilTermThenTheEntriesBehindIt) {
    SoundMachine sm;
    ASSERT_EQ(SndOpen(1023, 0), 0);
    SndTrill(440, 1000, 1, 2, 0);
    SndTone(600, 3);
    EXPECT_EQ(sm.sample_ticks(300), repeat({d440, d1000, d1000}, 100));
    EXPECT_EQ(snd_repeat_left, -1);
    SndTerm();
    EXPECT_EQ(sm.sample_ticks(5), (Ticks{1988, 1988, 1988, 0, 0}));
    EXPECT_EQ(snd_repeat_left, 0);
    EXPECT_EQ(SndLen(), 0);
    SndClose();
}

TEST(Engine, TermEndsAToneAtTheNextTick) {
    SoundMachine sm;
    ASSERT_EQ(SndOpen(1023, 0), 0);
    SndTone(440, 50);
    SndTone(1000, 2);
    EXPECT_EQ(sm.sample_ticks(3), Ticks(3, d440));
    SndTerm();
    EXPECT_EQ(sm.sample_ticks(4), (Ticks{d1000, d1000, 0, 0}));
    SndTerm(); // idle: the next tick finds the queue empty
    EXPECT_EQ(sm.sample_ticks(2), Ticks(2, 0));
    EXPECT_EQ(snd_countdown, -1);
    SndClose();
}

TEST(Engine, FlushWhileSoundingEmptiesAtOnceAndSilencesAtTheNextTick) {
    SoundMachine sm;
    ASSERT_EQ(SndOpen(1023, 0), 0);
    SndTrill(440, 1000, 5, 5, 0);
    SndTone(600, 9);
    sm.run_ticks(3);
    EXPECT_EQ(sm.sounding(), d440);
    SndFlush();
    EXPECT_EQ(SndLen(), 0);
    EXPECT_EQ(sm.sounding(), d440);
    EXPECT_EQ(sm.sample_ticks(3), Ticks(3, 0));
    EXPECT_EQ(snd_countdown, -1);
    EXPECT_EQ(snd_repeat_left, 0);
    // The queue works on from its start.
    SndTone(1000, 1);
    EXPECT_EQ(sm.sample_ticks(2), (Ticks{d1000, 0}));
    SndClose();
}

TEST(Engine, HoldFreezesTheQueueAndResumesWithTheTicksLeft) {
    SoundMachine sm;
    ASSERT_EQ(SndOpen(1023, 0), 0);
    SndTone(440, 6);
    SndTone(1000, 2);
    EXPECT_EQ(sm.sample_ticks(2), Ticks(2, d440));
    EXPECT_EQ(SndHold(1), 0);
    EXPECT_FALSE(sm.m.speaker_on());
    EXPECT_EQ(SndHold(1), 1); // the speaker state saved by the first hold stays
    const uint64_t calls = SoundMachine::previous_handler_calls();
    EXPECT_EQ(sm.sample_ticks(40), Ticks(40, 0));
    EXPECT_EQ(SoundMachine::previous_handler_calls() - calls, 5u); // the clock goes on
    EXPECT_EQ(SndHold(0), 1);
    EXPECT_TRUE(sm.m.speaker_on());
    EXPECT_EQ(sm.sample_ticks(7), (Ticks{d440, d440, d440, d440, d1000, d1000, 0}));
    EXPECT_EQ(SndHold(0), 0);
    SndClose();
}

TEST(Engine, AReleaseWithoutAHoldOrsInTheBitsOfTheLastHold) {
    SoundMachine sm;
    ASSERT_EQ(SndOpen(1023, 0), 0);
    EXPECT_EQ(SndHold(0), 0); // no hold before: nothing saved, nothing set
    EXPECT_EQ(sm.m.port61() & 3, 0);
    SndTone(440, 100);
    sm.run_ticks(1);
    EXPECT_EQ(SndHold(1), 0);
    EXPECT_EQ(SndHold(0), 1);
    SndFlush();
    sm.run_ticks(1);
    EXPECT_FALSE(sm.m.speaker_on());
    EXPECT_EQ(SndHold(0), 0); // the bits saved at the last hold come back
    EXPECT_TRUE(sm.m.speaker_on());
    SndClose();
}

TEST(Engine, TheRingWrapsAndNeverOverwritesWhatIsWaiting) {
    SoundMachine sm;
    ASSERT_EQ(SndOpen(27, 0), 0); // 24 bytes: 6 entries, 5 of them waiting at most
    for (int i = 0; i < 5; ++i)
        SndTone(static_cast<uint16_t>(1000 + i), 1);
    EXPECT_EQ(SndLen(), 20);
    SndTone(2000, 1); // does not fit
    SndTrill(2000, 3000, 1, 1, 1);
    EXPECT_EQ(SndLen(), 20);
    Ticks expected;
    for (int i = 0; i < 5; ++i)
        expected.push_back(1193182 / (1000 + i));
    EXPECT_EQ(sm.sample_ticks(5), expected);
    EXPECT_EQ(SndLen(), 0);

    // Blocks across the end of the ring, many times over.
    for (int round = 0; round < 7; ++round) {
        SCOPED_TRACE(round);
        SndTrill(440, 1000, 1, 1, 3);
        SndTone(600, 1);
        EXPECT_EQ(SndLen(), 20);
        EXPECT_EQ(sm.sample_ticks(8), (repeat({d440, d1000}, 3) + Ticks{1988, 0}));
    }
    SndClose();
}

TEST(Engine, AFullQueueOf255EntriesTakes254) {
    SoundMachine sm;
    ASSERT_EQ(SndOpen(1023, 3), 0);
    for (int i = 0; i < 300; ++i)
        SndPause(1);
    EXPECT_EQ(SndLen(), 254 * 4);
    sm.run_ticks(3); // three have started: room for three more
    EXPECT_EQ(SndLen(), 251 * 4);
    SndSlide(100, 1, 2, 1); // four entries: refused whole
    EXPECT_EQ(SndLen(), 251 * 4);
    SndSlide(100, 1, 1, 1);
    EXPECT_EQ(SndLen(), 254 * 4);
    SndClose();
}

} // namespace
