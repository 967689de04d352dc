#include "speaker.h"

namespace pc {

void SpeakerWave::render_until(uint64_t t, std::vector<int16_t>& out) {
    const uint64_t end = samples_before(t);
    for (; next_sample_ < end; ++next_sample_) {
        if (bits_ != 3) {
            out.push_back(0);
            continue;
        }
        // Mode 3 of the 8253: the output is high for the first half of each count, low for the
        // second.
        const uint64_t at = next_sample_ * pit_hz / audio_rate_hz;
        const uint64_t in_period = (at - phase_origin_) % divisor_;
        out.push_back(in_period < (divisor_ + 1) / 2 ? speaker_amplitude
                                                     : static_cast<int16_t>(-speaker_amplitude));
    }
}

void SpeakerWave::event(const MachineEvent& e, std::vector<int16_t>& out) {
    if (e.kind != EventKind::pit2 && e.kind != EventKind::spk) return;
    render_until(e.time, out);
    if (e.kind == EventKind::pit2) {
        divisor_ = e.value == 0 ? 65536 : e.value;
        phase_origin_ = e.time;
    } else {
        bits_ = static_cast<uint8_t>(e.value & 3);
    }
}

} // namespace pc
