// tunlab end to end: the panel on the screen, the function keys, editing in place and
// tunlab.ini, driven by key scripts on the headless machine.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tunlab.h"
#include "tunlab_run.h"

namespace {

using quib_test::read_ini_words;
using quib_test::run_tunlab;
using quib_test::ScratchDir;
using quib_test::Screen;
using quib_test::write_ini_bytes;

// The field values as tunlab.ini holds them: field 17 first.
std::vector<uint16_t> ini_of(std::vector<uint16_t> fields) {
    return {fields.rbegin(), fields.rend()};
}
const std::vector<uint16_t> defaults{100, 3, 23, 1,  100,  0xFFFD, 18, 1, 1400,
                                     600, 1, 1,  18, 1100, 2,      9,  8, 1000};

void put(Screen& s, int x, int y, const std::string& text, uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto at = static_cast<std::size_t>(((y - 1) * 80 + x - 1 + static_cast<int>(i)) * 2);
        s.cells[at] = static_cast<uint8_t>(text[i]);
        s.cells[at + 1] = attr;
    }
}

// The panel with the default values, as its layout gives it.
Screen default_panel() {
    Screen s;
    for (int y = 1; y <= 25; ++y)
        put(s, 1, y, std::string(80, ' '), 0x71);
    put(s, 5, 3, "F1 - SndTone  (     ,    )                              SndLen() =  ", 0x71);
    put(s, 5, 6, "F2 - SndPause (    )", 0x71);
    put(s, 5, 9, "F3 - SndString(scale,   8,    )                     F7  - SndFlush()", 0x71);
    put(s, 5, 12, "F4 - SndSlide (     ,    ,    ,    )                F8  - SndTbase(      )",
        0x71);
    put(s, 5, 15, "F5 - SndTrill (     ,     ,    ,    ,    )          F9  - SndHold(   )", 0x71);
    put(s, 5, 18, "F6 - SndPulse (     ,    ,    ,    )                F10 - SndTerm() ", 0x71);
    put(s, 5, 21, "         SndMs(      ) =                            ESC- Quit", 0x71);
    struct Field {
        int x, y;
        const char* text;
    };
    const Field fields[] = {{27, 3, "  3"},   {21, 6, " 23"},  {32, 9, "  1"},  {21, 12, " 100"},
                            {27, 12, " -3"},  {32, 12, " 18"}, {37, 12, "  1"}, {21, 15, "1400"},
                            {27, 15, " 600"}, {33, 15, "  1"}, {38, 15, "  1"}, {43, 15, " 18"},
                            {21, 18, "1100"}, {27, 18, "  2"}, {32, 18, "  9"}, {37, 18, "  8"},
                            {21, 21, " 1000"}};
    for (const Field& f : fields)
        put(s, f.x, f.y, f.text, 0x7E);
    put(s, 21, 3, " 100", 0x0E); // field 0, current
    put(s, 72, 12, " low  ", 0x7E);
    put(s, 71, 15, "OFF", 0x7E);
    put(s, 30, 21, "18  ", 0x7E);
    put(s, 72, 3, "0      ", 0x7E);

    const std::string hbar(80, '\xCD');
    put(s, 2, 1,
        "\xD5[" + std::string(18, ' ') + "]" + hbar.substr(0, 30) + "\xD1[" + std::string(8, ' ') +
            "]" + hbar.substr(0, 15) + "\xB8",
        0x78);
    for (int y = 2; y <= 23; ++y) {
        if (y == 7) continue;
        put(s, 2, y, "\xB3", 0x78);
        put(s, 53, y, "\xB3", 0x78);
        put(s, 79, y, "\xB3", 0x78);
    }
    put(s, 2, 7,
        "\xB3" + std::string(50, ' ') + "\xC6[" + std::string(9, ' ') + "]" + hbar.substr(0, 14) +
            "\xB5",
        0x78);
    put(s, 2, 24, "\xD4" + hbar.substr(0, 50) + "\xCF" + hbar.substr(0, 25) + "\xBE", 0x78);
    put(s, 5, 1, "Sound Generation", 0x74);
    put(s, 56, 1, "Status", 0x74);
    put(s, 56, 7, "Control", 0x74);
    put(s, 2, 25, tunlab::panel_title(), 0x30);
    s.cursor_row = 2; // field 0's first column
    s.cursor_col = 20;
    s.cursor_shape = 0x0607; // Insert off: the normal underline
    return s;
}

// Where two screens differ, for a readable failure.
std::string differences(const Screen& got, const Screen& want) {
    std::string out;
    int shown = 0;
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x)
            if ((got.ch(x, y) != want.ch(x, y) || got.attr(x, y) != want.attr(x, y)) &&
                shown++ < 10)
                out += "(" + std::to_string(x) + "," + std::to_string(y) + ") got '" +
                       got.ch(x, y) + "' " + std::to_string(got.attr(x, y)) + ", want '" +
                       want.ch(x, y) + "' " + std::to_string(want.attr(x, y)) + "\n";
    if (got.cursor_row != want.cursor_row || got.cursor_col != want.cursor_col)
        out += "cursor at " + std::to_string(got.cursor_row) + "," + std::to_string(got.cursor_col);
    if (got.cursor_shape != want.cursor_shape)
        out += " cursor shape " + std::to_string(got.cursor_shape);
    return out;
}

// Consecutive distinct texts at one place of the screen over the run.
std::vector<std::string> shown_over_time(const quib_test::TunlabRun& run, int x, int y, int len) {
    std::vector<std::string> out;
    for (const Screen& s : run.screens) {
        if (!s.has_panel()) continue;
        const std::string t = s.text(x, y, len);
        if (out.empty() || out.back() != t) out.push_back(t);
    }
    return out;
}

TEST(TunlabTitle, IsCentredIn77Columns) {
    const std::string title = tunlab::panel_title();
    ASSERT_EQ(title.size(), 77u);
    EXPECT_NE(title.find("Quib"), std::string::npos);
    EXPECT_NE(title.find("version 1.0"), std::string::npos);
    const std::size_t left = title.find_first_not_of(' ');
    const std::size_t right = title.size() - 1 - title.find_last_not_of(' ');
    EXPECT_LE(left > right ? left - right : right - left, 1u);
}

TEST(Tunlab, TheDefaultPanel) {
    ScratchDir dir;
    const auto run = run_tunlab("wait:300 Esc");
    EXPECT_EQ(run.status, 0);
    const Screen& panel = run.waiting_panel();
    const Screen want = default_panel();
    EXPECT_TRUE(panel == want) << differences(panel, want);
    // The closing line, after the screen was cleared.
    EXPECT_EQ(run.output, std::string(tunlab::panel_title()) + "\r\n");
    EXPECT_EQ(read_ini_words(), ini_of(defaults));
}

// The speaker log's lines without their times, and the time of each.
std::vector<std::string> events_of(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& line : log)
        out.push_back(line.substr(line.find(' ') + 1));
    return out;
}
uint64_t time_of(const std::string& line) {
    return std::stoull(line.substr(0, line.find(' ')));
}

TEST(Tunlab, F1AndF6OnTheSpeakerLog) {
    ScratchDir dir;
    const auto run = run_tunlab("wait:300 F1 wait:1000 F6 wait:6000 Esc");
    // Open at the low time base, SndTone(100, 3), SndPulse(1100, 2, 9, 8), close.
    std::vector<std::string> want{"pit0 65536", "pit2 11931", "spk 3", "spk 0"};
    for (int i = 0; i < 8; ++i)
        for (const char* e : {"pit2 1084", "spk 3", "spk 0"})
            want.emplace_back(e);
    want.emplace_back("pit0 65536");
    ASSERT_EQ(events_of(run.speaker_log), want);
    const auto& log = run.speaker_log;
    EXPECT_EQ(time_of(log[3]) - time_of(log[2]), 3u * 65536);
    for (std::size_t beep = 0; beep < 8; ++beep) {
        const std::size_t on = 5 + 3 * beep;
        EXPECT_EQ(time_of(log[on + 1]) - time_of(log[on]), 2u * 65536);
        if (beep > 0) {
            EXPECT_EQ(time_of(log[on]) - time_of(log[on - 2]), 9u * 65536);
        }
    }
}

TEST(Tunlab, F3ShowsTheScaleInTheQueueLength) {
    ScratchDir dir;
    const auto run = run_tunlab("wait:300 F3 wait:7000 Esc");
    // Ten entries, 32 bytes once the headers are consumed, counted in full until the last note
    // starts.
    EXPECT_EQ(shown_over_time(run, 72, 3, 7),
              (std::vector<std::string>{"0      ", "40     ", "32     ", "0      "}));
}

TEST(Tunlab, F8StepsTheTimeBaseAndTheTicksOfAThousandMilliseconds) {
    ScratchDir dir;
    const auto run = run_tunlab("wait:300 F8 wait:300 F8 wait:300 F8 wait:300 F8 wait:300 Esc");
    EXPECT_EQ(shown_over_time(run, 72, 12, 6),
              (std::vector<std::string>{" low  ", "medium", " high ", "ultra ", " low  "}));
    EXPECT_EQ(shown_over_time(run, 30, 21, 4),
              (std::vector<std::string>{"18  ", "36  ", "73  ", "146 ", "18  "}));
}

TEST(Tunlab, F9HoldsAndReleases) {
    ScratchDir dir;
    const auto run = run_tunlab("wait:300 F9 wait:300 F9 wait:300 Esc");
    EXPECT_EQ(shown_over_time(run, 71, 15, 3), (std::vector<std::string>{"OFF", "ON ", "OFF"}));
}

TEST(Tunlab, EditingFieldsInPlace) {
    struct Case {
        const char* name;
        const char* keys;
        int field;
        uint16_t value;
        const char* shown; // the current field's text at the end, or nullptr
    };
    const Case cases[] = {
        {"5 over Insert off", "5", 0, 5100, "5100"},
        {"5 with Insert on", "Ins 5", 0, 5, "5   "},
        {"- outside field 5 is ignored", "- 7", 0, 7100, "7100"},
        {"- in field 5", "Tab Tab Tab Tab Tab - 7", 5, static_cast<uint16_t>(-73), "-73"},
        {"- in field 5 with Insert on", "Ins Tab Tab Tab Tab Tab - 7", 5, static_cast<uint16_t>(-7),
         "-7 "},
        {"99999 keeps its low 16 bits", "PgDn 9 9 9 9 9", 17, 34463, "99999"},
        {"backspace at the first position", "Backspace 5", 0, 5100, "5100"},
        {"backspace with Insert on", "End Ins Backspace", 0, 10, " 10 "},
        {"backspace with Insert off moves left", "End Backspace 7", 0, 170, " 170"},
        {"del", "Right Del", 0, 0, " 00 "},
        {"typing into the blanks starts at their left end", "Tab Right Right 4", 1, 4, "4  "},
        {"typing after a digit stays in place", "Right Right 4", 0, 140, " 140"},
        {"right stops at the last position", "Right Right Right Right Right 7", 0, 107, " 107"},
        {"home", "End Home 2", 0, 2100, "2100"},
        {"space does not type a blank", "Space 5", 0, 5100, "5100"},
        {"enter goes to the next field", "Enter 5", 1, 5, "5  "},
        {"keypad Enter is no Enter", "KpEnter 5", 0, 5100, "5100"},
        {"Ctrl+Break is read and ignored", "C-Break 5", 0, 5100, "5100"},
        {"up from field 0 goes to field 17", "Up 7", 17, 5464, "71000"},
        {"shift+tab goes back", "Tab Tab S-Tab 6", 1, 6, "6  "},
        {"pgup goes to field 0", "Tab Tab PgUp 6", 0, 6100, "6100"},
        {"down", "Down Down 6", 2, 623, "623"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const auto run = run_tunlab(std::string("wait:300 ") + c.keys + " wait:300 Esc");
        EXPECT_EQ(run.status, 0);
        std::vector<uint16_t> want = defaults;
        want[static_cast<std::size_t>(c.field)] = c.value;
        EXPECT_EQ(read_ini_words(), ini_of(want));
        if (c.shown != nullptr) {
            const Screen& panel = run.panel();
            const tunlab::panel_field& f =
                tunlab::default_fields[static_cast<std::size_t>(c.field)];
            const std::string shown = c.shown;
            EXPECT_EQ(panel.text(f.col, f.row, static_cast<int>(shown.size())), shown);
            EXPECT_EQ(panel.attr(f.col, f.row), 0x0E);
        }
    }
}

TEST(Tunlab, TheInsertStateShapesTheCursor) {
    ScratchDir dir;
    const auto run = run_tunlab("wait:300 Ins wait:300 Ins wait:300 Esc");
    std::vector<uint16_t> shapes;
    for (const Screen& s : run.screens)
        if (s.has_panel() && s.cursor_shape != 0x2000 &&
            (shapes.empty() || shapes.back() != s.cursor_shape))
            shapes.push_back(s.cursor_shape);
    EXPECT_EQ(shapes, (std::vector<uint16_t>{0x0607, 0x0007, 0x0607}));
}

TEST(Tunlab, TheValuesComeBackAtTheNextStart) {
    ScratchDir dir;
    ASSERT_EQ(run_tunlab("wait:300 5 Tab 9 PgDn 2 wait:300 Esc").status, 0);
    std::vector<uint16_t> want = defaults;
    want[0] = 5100;
    want[1] = 9;
    want[17] = 21000;
    ASSERT_EQ(read_ini_words(), ini_of(want));

    const auto second = run_tunlab("wait:300 Esc");
    const Screen& panel = second.panel();
    EXPECT_EQ(panel.text(21, 3, 4), "5100");
    EXPECT_EQ(panel.text(27, 3, 3), "  9");
    EXPECT_EQ(panel.text(21, 21, 5), "21000");
    EXPECT_EQ(panel.text(30, 21, 4), "382 ");   // SndMs(21000) at the low time base
    EXPECT_EQ(panel.text(72, 12, 6), " low  "); // the time base is not kept
    EXPECT_EQ(read_ini_words(), ini_of(want));
}

TEST(Tunlab, AShortIniFillsWithFFFF) {
    ScratchDir dir;
    write_ini_bytes({0x10, 0x27, 0x05, 0x00, 0x07}); // field 17 = 10000, field 16 = 5, a byte
    const auto run = run_tunlab("wait:300 Esc");
    const Screen& panel = run.panel();
    EXPECT_EQ(panel.text(21, 21, 5), "10000");
    EXPECT_EQ(panel.text(37, 18, 3), "  5");
    EXPECT_EQ(panel.text(32, 18, 5), "65535"); // field 15: the byte alone is no word
    EXPECT_EQ(panel.text(27, 12, 3), " -1");   // the signed field
    EXPECT_EQ(panel.text(21, 3, 5), "65535");  // field 0, printed in full past its width
    std::vector<uint16_t> want(18, 0xFFFF);
    want[17] = 10000;
    want[16] = 5;
    EXPECT_EQ(read_ini_words(), ini_of(want));
}

// A disk that fills while the values are written: the host refuses every byte past the first
// ten of a file (a file-size limit, its signal ignored, as a full disk refuses them).
TEST(Tunlab, AFailedWriteLeavesTheOldValues) {
    ScratchDir dir;
    ASSERT_EQ(run_tunlab("wait:300 5 wait:300 Esc").status, 0);
    const std::vector<uint16_t> saved = read_ini_words();
    ASSERT_EQ(saved.size(), 18u);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit small{10, limit.rlim_max};
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto run = run_tunlab("wait:300 7 wait:300 Esc");
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.panel().text(21, 3, 4), "7100"); // the value was typed
    EXPECT_EQ(read_ini_words(), saved);
    EXPECT_FALSE(std::filesystem::exists("tunlab.new"));
    // With room again, the next run saves as before.
    ASSERT_EQ(run_tunlab("wait:300 7 wait:300 Esc").status, 0);
    EXPECT_NE(read_ini_words(), saved);
    EXPECT_FALSE(std::filesystem::exists("tunlab.new"));
}

TEST(Tunlab, AnIniThatCannotBeWrittenIsSkipped) {
    ScratchDir dir;
    std::filesystem::create_directory("tunlab.ini"); // opens neither for reading nor for writing
    const auto run = run_tunlab("wait:300 5 Esc");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, std::string(tunlab::panel_title()) + "\r\n");
    EXPECT_EQ(run.panel().text(27, 3, 3), "  3"); // the defaults, as with no file
    EXPECT_TRUE(std::filesystem::is_directory("tunlab.ini"));
}

} // namespace
