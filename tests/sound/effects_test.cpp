// The effects: the entries each one queues, the divisor rule, and how they sound tick by tick.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

#include "effects.h"
#include "engine.h"
#include "quib.h"
#include "sound_machine.h"

namespace {

using namespace quib;
using quib_test::repeat;
using quib_test::SoundMachine;
using quib_test::operator+;
using Ticks = std::vector<uint32_t>;

struct Entry {
    uint16_t code;
    uint16_t value;
    friend bool operator==(Entry, Entry) = default;
    friend std::ostream& operator<<(std::ostream& os, Entry e) {
        return os << "{" << e.code << ", " << e.value << "}";
    }
};
using Entries = std::vector<Entry>;

// The entries waiting in the queue, from the read position to the write position.
Entries queued() {
    Entries out;
    for (uint16_t p = snd_head; p != snd_tail; p = snd_next(p)) {
        const snd_entry e = snd_read(p);
        out.push_back({e.code, e.value});
    }
    return out;
}

TEST(Divisor, FrequencyToDivisor) {
    struct Case {
        uint16_t freq;
        uint16_t divisor;
    };
    for (const Case c :
         {Case{0, 0}, Case{1, 65535}, Case{18, 65535}, Case{19, 62799}, Case{100, 11931},
          Case{440, 2711}, Case{1400, 852}, Case{600, 1988}, Case{1100, 1084}, Case{65535, 18}}) {
        EXPECT_EQ(snd_divisor(c.freq), c.divisor) << c.freq << " Hz";
    }
    for (uint32_t f = 1; f <= 65535; ++f) // a tone never reads as a block header
        ASSERT_GE(snd_divisor(static_cast<uint16_t>(f)), 18) << f;
}

TEST(Effects, TheEntriesEachEffectQueues) {
    const std::array<SndNote, 3> notes{{{262, 12}, {0, 3}, {10, 7}}};
    struct Case {
        const char* name;
        void (*queue)(const SndNote*);
        Entries expected;
    };
    Entries slide{{1, 1}, {0, 18}};
    for (int i = 0; i < 18; ++i)
        slide.push_back({static_cast<uint16_t>(1193182 / (100 - 3 * i)), 1});
    const Case cases[] = {
        {"SndTone(440, 18)", [](const SndNote*) { SndTone(440, 18); }, {{2711, 18}}},
        {"SndTone(10, 5)", [](const SndNote*) { SndTone(10, 5); }, {{65535, 5}}},
        {"SndPause(23)", [](const SndNote*) { SndPause(23); }, {{0, 23}}},
        {"SndSlide(100, -3, 18, 1)", [](const SndNote*) { SndSlide(100, -3, 18, 1); }, slide},
        {"SndSlide(2, -1, 4, 0)",
         [](const SndNote*) { SndSlide(2, -1, 4, 0); },
         {{1, 0}, {0, 4}, {65535, 1}, {65535, 1}, {0, 1}, {18, 1}}},
        {"SndTrill(1400, 600, 1, 1, 18)",
         [](const SndNote*) { SndTrill(1400, 600, 1, 1, 18); },
         {{1, 18}, {0, 2}, {852, 1}, {1988, 1}}},
        {"SndPulse(1100, 2, 9, 8)",
         [](const SndNote*) { SndPulse(1100, 2, 9, 8); },
         {{1, 8}, {0, 2}, {1084, 2}, {0, 9}}},
        {"SndString(notes, 3, 40000)",
         [](const SndNote* n) { SndString(n, 3, 40000); },
         {{1, 40000}, {0, 3}, {4554, 12}, {0, 3}, {65535, 7}}},
        {"SndSlide(100, 5, 0, 1)", [](const SndNote*) { SndSlide(100, 5, 0, 1); }, {}},
        {"SndString(notes, 0, 1)", [](const SndNote* n) { SndString(n, 0, 1); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundMachine sm;
        ASSERT_EQ(SndOpen(1023, 3), 0);
        c.queue(notes.data());
        EXPECT_EQ(queued(), c.expected);
        EXPECT_EQ(SndLen(), c.expected.size() * 4);
        EXPECT_EQ(snd_countdown, c.expected.empty() ? -1 : 0); // idle stays idle
        SndClose();
    }
}

TEST(Effects, OnAClosedEngineNothingIsQueued) {
    const std::array<SndNote, 1> note{{{440, 1}}};
    for (int opened : {0, 1}) { // never opened, and opened then closed
        SCOPED_TRACE(opened);
        SoundMachine sm;
        if (opened != 0) {
            ASSERT_EQ(SndOpen(1023, 3), 0);
            SndClose();
        }
        SndTone(440, 1);
        SndPause(1);
        SndString(note.data(), 1, 1);
        SndSlide(100, 1, 3, 1);
        SndTrill(100, 200, 1, 1, 1);
        SndPulse(100, 1, 1, 1);
        EXPECT_EQ(SndLen(), 0);
        EXPECT_EQ(snd_tail, 0);
        EXPECT_EQ(snd_countdown, -1);
        sm.run_ticks(3);
        EXPECT_FALSE(sm.m.speaker_on());
    }
}

TEST(Effects, ATrillAlternatesTickByTickFor36Ticks) {
    SoundMachine sm;
    ASSERT_EQ(SndOpen(1023, 3), 0);
    SndTrill(1400, 600, 1, 1, 18);
    EXPECT_EQ(sm.sample_ticks(40), repeat({852, 1988}, 18) + Ticks(4, 0));
    SndClose();
}

TEST(Effects, APulseGivesEightBeepsOfTwoTicksWithGapsOfNine) {
    SoundMachine sm;
    ASSERT_EQ(SndOpen(1023, 3), 0);
    SndPulse(1100, 2, 9, 8);
    EXPECT_EQ(sm.sample_ticks(8 * 11 + 3),
              repeat(Ticks{1084, 1084} + Ticks(9, 0), 8) + Ticks(3, 0));
    // Eight beeps on the speaker log: eight spk 3, each two ticks before its spk 0.
    std::vector<uint64_t> on, off;
    for (const pc::MachineEvent& e : sm.log.events) {
        if (e.kind != pc::EventKind::spk) continue;
        (e.value == 3 ? on : off).push_back(e.time);
    }
    ASSERT_EQ(on.size(), 8u);
    ASSERT_EQ(off.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(off[i] - on[i], 2u * 65536);
        if (i > 0) {
            EXPECT_EQ(on[i] - off[i - 1], 9u * 65536);
        }
    }
    SndClose();
}

TEST(Effects, ASlideStepsOneTickANote) {
    SoundMachine sm;
    ASSERT_EQ(SndOpen(1023, 3), 0);
    SndSlide(100, -3, 18, 1);
    Ticks expected;
    for (int i = 0; i < 18; ++i)
        expected.push_back(1193182 / (100 - 3 * i)); // 100, 97, ... 49 Hz
    EXPECT_EQ(sm.sample_ticks(20), expected + Ticks(2, 0));
    SndClose();
}

TEST(Effects, ASlideRepeatsItsPasses) {
    SoundMachine sm;
    ASSERT_EQ(SndOpen(1023, 0), 0);
    SndSlide(1000, 1000, 3, 3);
    EXPECT_EQ(sm.sample_ticks(10), repeat({1193, 596, 397}, 3) + Ticks{0});
    SndClose();
}

TEST(Effects, AnEndlessPulseStopsOnFlush) {
    SoundMachine sm;
    ASSERT_EQ(SndOpen(1023, 0), 0);
    SndPulse(1100, 1, 1, 0);
    EXPECT_EQ(sm.sample_ticks(200), repeat({1084, 0}, 100));
    SndFlush();
    EXPECT_EQ(sm.sample_ticks(3), Ticks(3, 0));
    EXPECT_EQ(snd_countdown, -1);
    SndClose();
}

} // namespace
