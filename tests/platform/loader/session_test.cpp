// A session as the environment configures it, in process: which sound it opens for PC_AUDIO on
// which front end and clock.
#include <gtest/gtest.h>

#include "platform/frontend/audio/audio.h"
#include "platform/loader/session.h"

namespace {

// A front end that shows nothing, with or without a person in front of it.
class FakeFrontend final : public pc::Frontend {
  public:
    explicit FakeFrontend(bool headless) : headless_(headless) {}
    const char* name() const override { return "fake"; }
    pc::ClockMode default_clock() const override { return pc::ClockMode::real_time; }
    bool is_headless() const override { return headless_; }
    bool attach(pc::Machine&) override { return true; }
    void detach(pc::Machine&, int) override {}

  private:
    bool headless_;
};

// Counts the attempts to open live audio. The opener returns null, as if no device were present,
// so the test needs no sound hardware.
int live_opens = 0;
std::unique_ptr<pc::AudioOutput> no_device(pc::Machine&) {
    ++live_opens;
    return nullptr;
}

TEST(SessionAudio, AutoIsLiveOnlyWhereAPersonHearsItInStepAndSdlAsksForIt) {
    pc::set_live_audio(&no_device);
    struct Case {
        const char* audio;
        bool headless;
        pc::ClockMode clock;
        int opens;
        const char* error;
    };
    // With auto, a live device is tried only when the front end is not headless and the clock is
    // real time, and a failed attempt still leaves a usable session. With sdl it is tried even
    // when headless on virtual time, and failure refuses the session.
    const Case cases[] = {
        {"auto", false, pc::ClockMode::real_time, 1, nullptr},
        {"auto", false, pc::ClockMode::virtual_time, 0, nullptr},
        {"auto", true, pc::ClockMode::real_time, 0, nullptr},
        {"sdl", true, pc::ClockMode::virtual_time, 1, "PC_AUDIO=sdl, but no audio device opens"},
        {"none", false, pc::ClockMode::real_time, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.audio) + (c.headless ? " headless" : " screen") +
                     (c.clock == pc::ClockMode::real_time ? " real" : " virtual"));
        // The counter is shared by all cases, so it starts again from 0 for each one.
        live_opens = 0;
        pc::SessionConfig config;
        config.audio = c.audio;
        config.clock = c.clock;
        std::string error;
        auto session = pc::Session::open(config, std::make_unique<FakeFrontend>(c.headless), error);
        EXPECT_EQ(live_opens, c.opens);
        if (c.error == nullptr) {
            // ASSERT leaves the test here on a null session, before finish would be called through
            // it.
            ASSERT_NE(session, nullptr) << error;
            EXPECT_EQ(session->finish(0), 0);
        } else {
            // A refused session is a null pointer, with the reason in error.
            EXPECT_EQ(session, nullptr);
            EXPECT_EQ(error, c.error);
        }
    }
}

} // namespace
