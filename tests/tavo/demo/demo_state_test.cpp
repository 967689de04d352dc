// tv_demo run in this process on a headless session, so the library's state can be looked at
// each time the program waits for a key: the area slot the demonstration uses and the depth of
// the screen-save stack.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo_run.h"
#include "platform/loader/session.h"
#include "platform/machine/machine.h"
#include "support/headless_session.h"
#include "tavo/tavo.h"
#include "tv_demo.h"

namespace {

namespace fs = std::filesystem;

// What the library held at one key request.
struct Moment {
    std::string row1; // the screen's row 1, as code page 437 bytes
    bool slot0_empty = false;
    int16_t screen_top = 0;
};

struct StateRecorder : pc::MachineObserver {
    pc::Machine* m = nullptr;
    std::vector<Moment> moments;

    void on_key_request(pc::KeyAsk) override {
        Moment now;
        for (int c = 0; c < 80; ++c)
            now.row1.push_back(static_cast<char>(m->mem.read8(
                pc::FarPtr{pc::text_colour_segment, static_cast<uint16_t>(160 + c * 2)}.linear())));
        now.slot0_empty = crt::is_null(tv_area_slots[0]);
        now.screen_top = tv_screen_top;
        moments.push_back(now);
    }
};

struct StateRun {
    int status = -1;
    std::vector<Moment> moments;
};

StateRun run_here(const std::string& keys) {
    StateRun run;
    demo_test::DemoDir dir;
    fs::copy_file(demo_test::help_file_path(), dir.path() / "tv_demo.hlp");
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());

    auto session = test_support::open_headless_session(keys);
    if (session) {
        StateRecorder recorder;
        recorder.m = &session->machine();
        session->machine().add_observer(&recorder);
        tv_reset();
        pc::ProgramRun program;
        program.name = "TV_DEMO";
        program.main = tv_demo_main;
        const pc::RunResult result = session->run(program);
        session->machine().remove_observer(&recorder);
        run.status = session->finish(result.code);
        run.moments = std::move(recorder.moments);
    }
    fs::current_path(previous);
    return run;
}

bool row_starts(const Moment& m, const std::string& text) {
    return m.row1.compare(2, text.size(), text) == 0;
}

TEST(DemoState, ScreenAreasGiveBackTheirSlotAndTheStackUnwinds) {
    const StateRun r = run_here("q Space Space Space Space Space Esc f F9 Space Esc Esc y");
    EXPECT_EQ(r.status, 1);
    bool seen_areas = false, seen_table = false;
    for (const Moment& m : r.moments) {
        // Quick demo screen 5 waits at its prompt with slot 0 restored and released.
        if (row_starts(m, "You can manipulate any area")) {
            seen_areas = true;
            EXPECT_TRUE(m.slot0_empty);
            EXPECT_EQ(m.screen_top, 0); // the main menu's one level
        }
        // The future-value table holds the instructions in slot 0 while it waits.
        if (!m.slot0_empty) seen_table = true;
    }
    EXPECT_TRUE(seen_areas);
    EXPECT_TRUE(seen_table);
    ASSERT_FALSE(r.moments.empty());
    // Back at the menu and in the confirmation: nothing left on the stack but the confirmation's
    // own level, and slot 0 empty.
    const Moment& last = r.moments.back();
    EXPECT_TRUE(last.slot0_empty);
    EXPECT_EQ(last.screen_top, 0);
    EXPECT_EQ(r.moments.front().screen_top, -1);
}

} // namespace
