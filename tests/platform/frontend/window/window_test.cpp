#include "platform/frontend/window/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/frontend/snapshot.h"
#include "platform/frontend/window/sdl_keys.h"

namespace pc {
namespace {

struct KeyCase {
    SDL_Scancode sc;
    std::vector<uint8_t> make, brk;
};

TEST(SdlKeys, PhysicalKeysToSetOne) {
    const std::vector<KeyCase> cases = {
        {SDL_SCANCODE_A, {0x1E}, {0x9E}},
        {SDL_SCANCODE_0, {0x0B}, {0x8B}},
        {SDL_SCANCODE_PERIOD, {0x34}, {0xB4}},
        {SDL_SCANCODE_F10, {0x44}, {0xC4}},
        {SDL_SCANCODE_F12, {0x58}, {0xD8}},
        {SDL_SCANCODE_LCTRL, {0x1D}, {0x9D}},
        {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
        {SDL_SCANCODE_RALT, {0xE0, 0x38}, {0xE0, 0xB8}},
        {SDL_SCANCODE_RSHIFT, {0x36}, {0xB6}},
        {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
        {SDL_SCANCODE_KP_8, {0x48}, {0xC8}},
        {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
        {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
        {SDL_SCANCODE_KP_DIVIDE, {0xE0, 0x35}, {0xE0, 0xB5}},
        {SDL_SCANCODE_DELETE, {0xE0, 0x53}, {0xE0, 0xD3}},
        {SDL_SCANCODE_GRAVE, {0x29}, {0xA9}},
        {SDL_SCANCODE_MUTE, {}, {}},
    };
    for (const KeyCase& c : cases) {
        const kbd::Key k = pc_key_of(c.sc);
        const kbd::ScanCodes make = kbd::press_codes(k, false);
        const kbd::ScanCodes brk = kbd::press_codes(k, true);
        EXPECT_EQ(std::vector<uint8_t>(make.begin(), make.end()), c.make)
            << SDL_GetScancodeName(c.sc);
        EXPECT_EQ(std::vector<uint8_t>(brk.begin(), brk.end()), c.brk) << SDL_GetScancodeName(c.sc);
    }
}

class KeyRecorder : public MachineObserver {
  public:
    void on_event(const MachineEvent& e) override {
        if (e.kind == EventKind::key) codes.push_back(static_cast<uint8_t>(e.value));
    }
    std::vector<uint8_t> codes;
};

void push_key(SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 1);
        m.mem.write8(bda::linear(bda::video_mode), 3);
    }
    Machine m;
};

// An automatic choice takes no window that nobody can see: SDL's fallback drivers count only
// when SDL_VIDEODRIVER asks for them.
TEST_F(WindowTest, AutomaticChoiceRefusesAnInvisibleFallback) {
    const std::string asked = std::getenv("SDL_VIDEODRIVER");
    FrontendOptions automatic;
    automatic.automatic = true;
    {
        unsetenv("SDL_VIDEODRIVER");
        setenv("DISPLAY", ":99", 1); // no X server answers there
        EXPECT_EQ(window_frontend_entry().create(automatic), nullptr);
    }
    setenv("SDL_VIDEODRIVER", asked.c_str(), 1);
    EXPECT_NE(window_frontend_entry().create(automatic), nullptr);
}

TEST_F(WindowTest, ChordsReachTheKeyboardControllerAsMakeAndBreak) {
    auto fe = window_frontend_entry().create(FrontendOptions{});
    ASSERT_NE(fe, nullptr);
    ASSERT_TRUE(fe->attach(m));
    KeyRecorder rec;
    m.add_observer(&rec);
    // Ctrl+Alt+. held as a chord, then right Ctrl and Up.
    push_key(SDL_SCANCODE_LCTRL, true);
    push_key(SDL_SCANCODE_LALT, true);
    push_key(SDL_SCANCODE_PERIOD, true);
    push_key(SDL_SCANCODE_PERIOD, false);
    push_key(SDL_SCANCODE_LALT, false);
    push_key(SDL_SCANCODE_LCTRL, false);
    push_key(SDL_SCANCODE_RCTRL, true);
    push_key(SDL_SCANCODE_UP, true);
    m.ask_for_key(KeyAsk::read);
    const std::vector<uint8_t> want = {0x1D, 0x38, 0x34, 0xB4, 0xB8, 0x9D, 0xE0, 0x1D, 0xE0, 0x48};
    EXPECT_EQ(rec.codes, want);
    m.remove_observer(&rec);
    fe->detach(m, 0);
}

TEST_F(WindowTest, ShowsBothKindsOfModeAndSnapshotsThemAsPng) {
    auto fe = window_frontend_entry().create(FrontendOptions{});
    ASSERT_NE(fe, nullptr);
    ASSERT_TRUE(fe->attach(m));
    m.mem.write16(0xB8000, 0x1E41);
    m.ask_for_key(KeyAsk::read);
    const std::string text = ::testing::TempDir() + "pc_window_text.png";
    EXPECT_EQ(write_snapshot(m, text), std::nullopt);
    m.mem.write8(bda::linear(bda::video_mode), 0x12);
    m.vga.plane(2)[0] = 0xFF;
    m.ask_for_key(KeyAsk::read);
    const std::string graphics = ::testing::TempDir() + "pc_window_graphics.png";
    EXPECT_EQ(write_snapshot(m, graphics), std::nullopt);
    fe->detach(m, 0);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto fe = window_frontend_entry().create(FrontendOptions{});
            if (!fe || !fe->attach(m)) std::_Exit(3);
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
            m.ask_for_key(KeyAsk::read);
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(130), "");
}

// Closing goes through the machine's end handler, by which a session finishes its logs and WAV
// header before the process ends, as at any other end.
TEST_F(WindowTest, ClosingTheWindowEndsTheRunThroughTheEndHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            m.set_fatal_handler([](int status) { std::_Exit(status == 130 ? 77 : 78); });
            auto fe = window_frontend_entry().create(FrontendOptions{});
            if (!fe || !fe->attach(m)) std::_Exit(3);
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
            m.ask_for_key(KeyAsk::read);
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(77), "");
}

// A program that never idles nor asks for a key, as a delay loop calibrated on time(): only
// checkpoints, for at most 10 s of host time. True when done() came true before that.
template <class Done> bool run_busy(Machine& mach, Done done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        mach.clock.take_time_call();
        mach.cpu.checkpoint();
    }
    return true;
}

TEST_F(WindowTest, ABusyProgramGetsItsKeysAndItsWindowCloses) {
    auto fe = window_frontend_entry().create(FrontendOptions{});
    ASSERT_NE(fe, nullptr);
    ASSERT_TRUE(fe->attach(m));
    KeyRecorder rec;
    m.add_observer(&rec);
    push_key(SDL_SCANCODE_A, true);
    push_key(SDL_SCANCODE_A, false);
    EXPECT_TRUE(run_busy(m, [&] { return rec.codes.size() >= 2; }));
    EXPECT_EQ(rec.codes, (std::vector<uint8_t>{0x1E, 0x9E}));
    m.remove_observer(&rec);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
            (void)run_busy(m, [] { return false; });
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(130), "");
    fe->detach(m, 0);
}

} // namespace
} // namespace pc
