/*
 * Checks the speaker's sound from port writes or timed events down to the samples of a WAV file. A
 * run in virtual time plays tones through the speaker ports, then read_wav takes the finished file
 * apart and measure finds its sounding stretches, to be compared with the machine clock. Other
 * tests feed SpeakerWave directly, without a machine or a file. The writer is also run into a
 * file-size limit, and open_audio is asked for choices it must refuse. Expected positions come
 * from samples_before, which turns a PIT clock count into a sample count.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/frontend/audio/audio.h"
#include "platform/frontend/audio/speaker.h"
#include "platform/frontend/audio/wav.h"
#include "platform/machine/machine.h"

namespace pc {
namespace {

constexpr uint64_t tick = 65536; // PIT clocks between timer ticks at the default rate

// The defaults double as the failure value: a file that read_wav doesn't accept leaves the rate
// and everything else at 0.
struct Wav {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t riff_size = 0;
    std::vector<int16_t> samples;
};

// Each byte goes through uint8_t first, because a char may be signed and 80h or above would then
// fill the upper bits with ones. The caller makes sure that at + 3 is inside the string.
uint32_t le32(const std::string& b, std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t le16(const std::string& b, std::size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1])
                                                                   << 8);
}

// Expects the plain 44-byte header with "data" at offset 36. A file with further chunks before the
// data comes back as an empty Wav.
Wav read_wav(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Wav w;
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0 ||
        b.compare(36, 4, "data") != 0)
        return w;
    w.riff_size = le32(b, 4);
    w.channels = le16(b, 22);
    w.rate = le32(b, 24);
    w.bits = le16(b, 34);
    const uint32_t data = le32(b, 40);
    // Stops at the shorter of the header's length and the real file, and leaves out an odd last
    // byte.
    for (std::size_t i = 44; i + 1 < b.size() && i < 44 + std::size_t{data}; i += 2)
        w.samples.push_back(static_cast<int16_t>(le16(b, i)));
    return w;
}

void set_tone(uint16_t divisor) {
    out8(0x43, 0xB6); // channel 2, low then high byte, mode 3
    // The low byte must go first, as the control word announced: 2712 is 0A98h, so 98h and then
    // 0Ah.
    out8(0x42, static_cast<uint8_t>(divisor));
    out8(0x42, static_cast<uint8_t>(divisor >> 8));
}
void speaker(bool on) {
    // Bit 0 is the timer's gate and bit 1 the speaker's data line. The port is read first so that
    // its other bits keep their values.
    const uint8_t v = in8(0x61);
    out8(0x61, on ? static_cast<uint8_t>(v | 3) : static_cast<uint8_t>(v & ~3));
}

struct Tone {
    uint16_t divisor; // 0: silence
    uint64_t ticks;
};

// Positions and lengths are in samples. The frequency stays 0 when a stretch has fewer than two
// rising edges.
struct Measured {
    uint64_t start_sample = 0;
    uint64_t length = 0;
    double freq_hz = 0;
};

// The sounding stretches of the file and the frequency of each, from its rising edges.
std::vector<Measured> measure(const std::vector<int16_t>& s) {
    std::vector<Measured> out;
    std::size_t i = 0;
    while (i < s.size()) {
        // A sample of 0 is taken as silence, so a tone has to jump between positive and negative
        // values without a 0 between, or it would be split in two.
        if (s[i] == 0) {
            ++i;
            continue;
        }
        Measured m;
        m.start_sample = i;
        std::vector<std::size_t> rising;
        for (; i < s.size() && s[i] != 0; ++i)
            if (i > m.start_sample && s[i] > 0 && s[i - 1] < 0) rising.push_back(i);
        m.length = i - m.start_sample;
        // n edges enclose n - 1 whole periods. Edges at 10, 110 and 210 give 2 * 44100 / 200 = 441
        // Hz, and the partial periods at both ends don't matter.
        if (rising.size() >= 2)
            m.freq_hz = static_cast<double>(rising.size() - 1) * audio_rate_hz /
                        static_cast<double>(rising.back() - rising.front());
        out.push_back(m);
    }
    return out;
}

TEST(WavAudio, KnownToneSequenceHasItsFrequenciesAndLengths) {
    const std::string path = ::testing::TempDir() + "pc_tones.wav";
    Machine m(MachineConfig{ClockMode::virtual_time, 0});
    MachineScope scope(m);
    std::string error;
    auto audio = open_audio(m, "wav:" + path, error);
    ASSERT_NE(audio, nullptr) << error;

    // The silence after the first tone separates it from the next. 1193 and 4560 follow each other
    // directly, so three tones make two stretches.
    const Tone tones[] = {{0, 2}, {2712, 9}, {0, 3}, {1193, 18}, {4560, 1}, {0, 5}};
    struct Span {
        uint64_t from, to;
        uint16_t divisor;
    };
    std::vector<Span> sounding;
    for (const Tone& t : tones) {
        if (t.divisor != 0) {
            set_tone(t.divisor);
            speaker(true);
        } else {
            speaker(false);
        }
        const uint64_t from = m.now();
        // The loop waits again if wait_until comes back before the time asked for, so a tone can't
        // end early.
        while (m.now() < from + t.ticks * tick)
            (void)m.cpu.wait_until(from + t.ticks * tick);
        if (t.divisor != 0) sounding.push_back({from, m.now(), t.divisor});
    }
    speaker(false);
    const uint64_t end = m.now();
    // The file is read only after finish has completed it.
    ASSERT_TRUE(audio->finish(m));

    const Wav w = read_wav(path);
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.channels, 1u);
    EXPECT_EQ(w.bits, 16u);
    // The RIFF size leaves out its own 8 first bytes: 44 - 8 = 36, plus 2 for each sample.
    EXPECT_EQ(w.riff_size, 36 + 2 * w.samples.size());
    // The file lasts exactly as long as the run did in machine time.
    EXPECT_EQ(w.samples.size(), samples_before(end));

    // Consecutive tones with no pause between them are one sounding stretch in the file.
    const std::vector<Measured> got = measure(w.samples);
    ASSERT_EQ(got.size(), 2u);
    const Span first = sounding[0];
    EXPECT_EQ(got[0].start_sample, samples_before(first.from));
    // The length is the difference of two rounded positions. Converting the duration by itself
    // could be one sample off.
    EXPECT_EQ(got[0].length, samples_before(first.to) - samples_before(first.from));
    // 9 ticks of 65536 clocks: 2422.1 samples a tick.
    EXPECT_NEAR(static_cast<double>(got[0].length), 9.0 * tick * audio_rate_hz / pit_hz, 1.0);
    EXPECT_NEAR(got[0].freq_hz, 1193182.0 / 2712, 1193182.0 / 2712 * 0.001);
    EXPECT_EQ(got[1].start_sample, samples_before(sounding[1].from));
    // Runs from the start of the second tone to the end of the third, 18 + 1 = 19 ticks.
    EXPECT_EQ(got[1].length, samples_before(sounding[2].to) - samples_before(sounding[1].from));
}

TEST(WavAudio, EachToneMeasuresWithinAThousandth) {
    for (uint32_t divisor : {1331u, 2712u, 1193u, 5423u, 300u, 65535u}) {
        SpeakerWave wave;
        std::vector<int16_t> s;
        wave.event({0, EventKind::pit2, divisor}, s);
        wave.event({0, EventKind::spk, 3}, s);
        // The closing event also brings the samples up to its own time. 20 ticks are about 1.1
        // seconds, enough for some 20 periods even at divisor 65535, about 18.2 Hz.
        wave.event({20 * tick, EventKind::spk, 0}, s);
        const auto got = measure(s);
        ASSERT_EQ(got.size(), 1u) << divisor;
        const double want = 1193182.0 / divisor;
        EXPECT_NEAR(got[0].freq_hz, want, want * 0.001) << divisor;
        EXPECT_EQ(got[0].length, samples_before(20 * tick)) << divisor;
    }
}

TEST(WavAudio, GateOrDataAloneIsSilent) {
    SpeakerWave wave;
    std::vector<int16_t> s;
    wave.event({0, EventKind::pit2, 1000}, s);
    wave.event({0, EventKind::spk, 1}, s);
    wave.event({tick, EventKind::spk, 2}, s);
    // The last event only brings the samples up to tick 1, so the second half has to be asked for.
    // Silence must fill the time with zeros, not leave samples out.
    wave.render_until(2 * tick, s);
    for (int16_t v : s)
        ASSERT_EQ(v, 0);
    EXPECT_EQ(s.size(), samples_before(2 * tick));
}

// A disk that fills while the samples come (a file-size limit stands in for it): the header
// counts the whole samples that reached the file, and close says why it failed.
TEST(WavWriter, AFileCutShortHasAHeaderForWhatItHolds) {
    const std::string path =
        ::testing::TempDir() + "pc_wav_cut_" + std::to_string(getpid()) + ".wav";
    WavWriter wav;
    ASSERT_TRUE(wav.open(path));
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered, so the old one can be set again afterwards.
    const rlimit small{44 + 1001, limit.rlim_max}; // room for 500 samples and a byte
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, which the
    // writer can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    wav.write(std::vector<int16_t>(3000, 0x1234));
    const bool closed = wav.close();
    // Limit and signal are put back before the checks, since a failed ASSERT leaves the test at
    // once and the limit would hold for the tests after it.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(closed);
    EXPECT_EQ(wav.error(), EFBIG);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bytes.size(), 44u + 1001u);
    const auto le32 = [&bytes](std::size_t at) {
        uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
        return v;
    };
    // The odd byte stays in the file, but the header counts 500 whole samples, 1000 bytes.
    EXPECT_EQ(le32(40), 1000u);
    EXPECT_EQ(le32(4), 36u + 1000u);
    std::remove(path.c_str());
}

TEST(OpenAudio, ChoicesAndErrors) {
    Machine m;
    std::string error;
    // A null result alone doesn't mean failure: "none" gives null with an empty error, a bad
    // choice gives null with a message.
    EXPECT_EQ(open_audio(m, "none", error), nullptr);
    EXPECT_EQ(error, "");
    EXPECT_EQ(open_audio(m, "loud", error), nullptr);
    EXPECT_EQ(error, "PC_AUDIO must be auto, sdl, none or wav:PATH, not 'loud'");
    EXPECT_EQ(open_audio(m, "wav:/nonexistent-dir/x.wav", error), nullptr);
    EXPECT_EQ(error,
              "cannot create the sound file /nonexistent-dir/x.wav: No such file or directory");
}

} // namespace
} // namespace pc
