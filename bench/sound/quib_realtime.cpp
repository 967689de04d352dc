// Quib on the real-time clock: how many times the timer handler runs at time base 0 and how often
// it passes the tick on, and how long tones last in the WAV the speaker renders, against the
// ideal figures of the time base.
//
//   quib_realtime [SECONDS] [WAV_PATH]     (defaults: 30 s, quib_realtime.wav in the current
//                                           directory)
//
// Prints one line per measure with the ideal value, the measured one and whether it is within
// its limit (one tick for the counts, 1 ms for a tone); exits 1 when a measure is out of limit.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/crt/crt.h"
#include "platform/dos/dos.h"
#include "platform/frontend/audio/audio.h"
#include "platform/frontend/audio/speaker.h"
#include "platform/machine/machine.h"
#include "quib.h"

namespace {

uint64_t previous_calls = 0;
pc::VectorHook bios_tick_hook;
void counting_tick(pc::Regs& r) {
    ++previous_calls;
    (void)bios_tick_hook.chain(r);
}

struct Booted {
    pc::Machine m{pc::MachineConfig{pc::ClockMode::real_time, {}}};
    pc::MachineScope scope{m};
    std::unique_ptr<pc::dos::Dos> dos;
    bool ok = false;
    Booted() {
        ok = pc::bios::install(m) && (dos = pc::dos::install(m, pc::dos::DosConfig{})) != nullptr;
    }
};

bool report(const char* what, double ideal, double measured, double limit, const char* unit) {
    const bool within = std::fabs(measured - ideal) <= limit;
    std::printf("%-34s ideal %10.3f %-5s measured %10.3f  %s\n", what, ideal, unit, measured,
                within ? "ok" : "OUT OF LIMIT");
    return within;
}

// Handler calls over `seconds` of host time at time base 0.
bool measure_rate(double seconds) {
    Booted b;
    if (!b.ok) return false;
    if (!bios_tick_hook.install(b.m, 0x08, counting_tick, "bench tick counter")) return false;
    if (quib::SndOpen(1023, 0) != 0) return false;
    const uint64_t delivered0 = b.m.pic.delivered(pc::irq_timer);
    const uint64_t calls0 = previous_calls;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
        b.m.cpu.wait_until(b.m.now() + pc::ms_to_clocks(5));
    const uint64_t handler = b.m.pic.delivered(pc::irq_timer) - delivered0;
    const uint64_t passed_on = previous_calls - calls0;
    quib::SndClose();
    const double rate = static_cast<double>(pc::pit_hz) / 8192.0;
    bool ok = report("handler calls at time base 0", rate * seconds, static_cast<double>(handler),
                     1.0, "ticks");
    ok &= report("previous handler calls", rate * seconds / 8.0, static_cast<double>(passed_on),
                 1.0, "ticks");
    return ok;
}

struct Tone {
    uint8_t tbase;
    uint16_t freq;
    uint16_t ticks;
};

// Plays tones with silences between them into a WAV and measures each tone's length there.
bool measure_tones(const std::string& wav) {
    const Tone tones[] = {{0, 1000, 73}, {0, 440, 146}, {0, 2000, 1}, {0, 600, 15},
                          {1, 880, 36},  {2, 330, 18},  {3, 440, 18}};
    std::vector<double> ideal_ms;
    {
        Booted b;
        if (!b.ok) return false;
        std::string error;
        auto audio = pc::open_audio(b.m, "wav:" + wav, error);
        if (!audio) {
            std::fprintf(stderr, "quib_realtime: %s\n", error.c_str());
            return false;
        }
        if (quib::SndOpen(1023, 3) != 0) return false;
        // The first ticks of a fresh machine can come late while the host warms up (the
        // ticker thread starting, first page faults); the measures are of the steady state.
        for (int i = 0; i < 10; ++i)
            b.m.cpu.wait_for_interrupt();
        for (const Tone& t : tones) {
            (void)quib::SndTbase(t.tbase);
            quib::SndTone(t.freq, t.ticks);
            quib::SndPause(10);
            while (quib::SndLen() != 0)
                b.m.cpu.wait_for_interrupt();
            for (int i = 0; i < 12; ++i) // the pause runs out
                b.m.cpu.wait_for_interrupt();
            ideal_ms.push_back(1000.0 * t.ticks * (8192u << t.tbase) /
                               static_cast<double>(pc::pit_hz));
        }
        quib::SndClose();
        if (!audio->finish(b.m)) return false;
    }

    std::ifstream in(wav, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.size() < 44) return false;
    std::vector<double> measured_ms;
    std::size_t run = 0;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        const auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                 (static_cast<uint8_t>(bytes[i + 1]) << 8));
        if (sample != 0) {
            ++run;
        } else if (run != 0) {
            measured_ms.push_back(1000.0 * static_cast<double>(run) / pc::audio_rate_hz);
            run = 0;
        }
    }
    if (measured_ms.size() != ideal_ms.size()) {
        std::printf("tones in the WAV: %zu, queued: %zu  OUT OF LIMIT\n", measured_ms.size(),
                    ideal_ms.size());
        return false;
    }
    bool ok = true;
    for (std::size_t i = 0; i < ideal_ms.size(); ++i) {
        char what[64];
        std::snprintf(what, sizeof what, "tone %u Hz, %u ticks, time base %u", tones[i].freq,
                      tones[i].ticks, tones[i].tbase);
        ok &= report(what, ideal_ms[i], measured_ms[i], 1.0, "ms");
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    const std::string wav = argc > 2 ? argv[2] : "quib_realtime.wav";
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: quib_realtime [SECONDS] [WAV_PATH]\n");
        return 2;
    }
    bool ok = measure_rate(seconds);
    ok &= measure_tones(wav);
    return ok ? 0 : 1;
}
