// The PC speaker as sound: channel 2's divisor and the two low bits of port 61h, time-stamped
// with the machine clock, rendered as samples. The tone is a square wave of 1 193 182 / divisor
// Hz while both bits are set (gate and speaker data), silence otherwise. Pure: events and times
// in, 16-bit samples out; the wave is computed in PIT clocks, so its pitch is exact.
//
// Errors: none; events must come in time order (a late one takes effect at the present sample).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/events.h"
#include "platform/machine/pit.h"

namespace pc {

inline constexpr uint32_t audio_rate_hz = 44100;
inline constexpr int16_t speaker_amplitude = 8000;

// Samples before machine time t: how many a run of t clocks has.
constexpr uint64_t samples_before(uint64_t t) {
    return (t * audio_rate_hz + pit_hz - 1) / pit_hz;
}

class SpeakerWave {
  public:
    // Applies a pit2 or spk event from its time on; other events are ignored.
    void event(const MachineEvent& e, std::vector<int16_t>& out);
    // Appends the samples from the last one rendered up to machine time t (PIT clocks): sample
    // n falls at n * 1193182 / 44100 clocks, so a run of T clocks gives T * 44100 / 1193182.
    void render_until(uint64_t t, std::vector<int16_t>& out);
    // Goes on from machine time t without rendering what lies before (a live output catching up).
    void seek(uint64_t t) { next_sample_ = samples_before(t); }
    uint64_t samples() const { return next_sample_; }
    bool sounding() const { return bits_ == 3; }

  private:
    uint64_t next_sample_ = 0;
    uint32_t divisor_ = 65536;
    uint64_t phase_origin_ = 0; // when channel 2's count was last loaded
    uint8_t bits_ = 0;
};

} // namespace pc
