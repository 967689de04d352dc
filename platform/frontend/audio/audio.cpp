#include "audio.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "speaker.h"
#include "wav.h"

namespace pc {
namespace {

LiveAudioOpen live_open = nullptr;

class WavAudio final : public AudioOutput {
  public:
    bool open(Machine& m, const std::string& path) {
        path_ = path;
        if (!wav_.open(path)) return false;
        m_ = &m;
        m.add_observer(this);
        return true;
    }
    ~WavAudio() override {
        if (m_ != nullptr) m_->remove_observer(this);
    }
    WavAudio() = default;
    WavAudio(const WavAudio&) = delete;
    WavAudio& operator=(const WavAudio&) = delete;

    void on_event(const MachineEvent& e) override {
        wave_.event(e, buf_);
        if (buf_.size() >= 8192) flush();
    }
    bool finish(Machine& m) override {
        if (m_ != nullptr) m_->remove_observer(this);
        m_ = nullptr;
        wave_.render_until(m.now(), buf_);
        flush();
        if (!wav_.close()) {
            std::fprintf(stderr, "pc: the sound file %s could not be written: %s\n", path_.c_str(),
                         std::strerror(wav_.error()));
            return false;
        }
        return true;
    }

    int error() const { return wav_.error(); }

  private:
    void flush() {
        wav_.write(buf_);
        buf_.clear();
    }
    Machine* m_ = nullptr;
    std::string path_;
    SpeakerWave wave_;
    WavWriter wav_;
    std::vector<int16_t> buf_;
};

} // namespace

void set_live_audio(LiveAudioOpen open) {
    live_open = open;
}

std::unique_ptr<AudioOutput> open_audio(Machine& m, std::string_view setting, std::string& error) {
    error.clear();
    if (setting == "none") return nullptr;
    if (setting.empty() || setting == "auto") return live_open != nullptr ? live_open(m) : nullptr;
    if (setting == "sdl") {
        auto out = live_open != nullptr ? live_open(m) : nullptr;
        if (!out) error = "PC_AUDIO=sdl, but no audio device opens";
        return out;
    }
    if (setting.substr(0, 4) == "wav:" && setting.size() > 4) {
        const std::string path(setting.substr(4));
        auto out = std::make_unique<WavAudio>();
        if (!out->open(m, path)) {
            error = "cannot create the sound file " + path + ": " + std::strerror(out->error());
            return nullptr;
        }
        return out;
    }
    error = "PC_AUDIO must be auto, sdl, none or wav:PATH, not '" + std::string(setting) + "'";
    return nullptr;
}

} // namespace pc
