#include "tunlab_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "engine.h"
#include "platform/loader/session.h"
#include "platform/machine/machine.h"
#include "support/headless_session.h"
#include "tunlab.h"

namespace quib_test {

namespace {

constexpr uint16_t no_cursor = 0x2000; // the shape a hidden cursor is given

struct ScreenRecorder : pc::MachineObserver {
    pc::Machine* m = nullptr;
    std::vector<Screen>* screens = nullptr;
    std::vector<std::string>* speaker_log = nullptr;

    void on_event(const pc::MachineEvent& e) override {
        if (e.kind != pc::EventKind::pit0 && e.kind != pc::EventKind::pit2 &&
            e.kind != pc::EventKind::spk)
            return;
        std::array<char, 40> line{};
        pc::format_event(e, line.data(), line.size());
        speaker_log->emplace_back(line.data());
    }

    void on_key_request(pc::KeyAsk) override {
        Screen s;
        for (std::size_t i = 0; i < s.cells.size(); ++i)
            s.cells[i] = m->mem.read8(pc::FarPtr{pc::text_colour_segment, 0}.linear() +
                                      static_cast<uint32_t>(i));
        const uint16_t pos = m->mem.read16(pc::bda::linear(pc::bda::cursor_pos));
        s.cursor_row = pos >> 8;
        s.cursor_col = pos & 0xFF;
        s.cursor_shape = m->mem.read16(pc::bda::linear(pc::bda::cursor_shape));
        if (screens->empty() || !(screens->back() == s)) screens->push_back(s);
    }
};

} // namespace

std::string Screen::text(int x, int y, int len) const {
    std::string out;
    for (int i = 0; i < len; ++i)
        out.push_back(ch(x + i, y));
    return out;
}

const Screen& TunlabRun::panel() const {
    for (auto it = screens.rbegin(); it != screens.rend(); ++it)
        if (it->has_panel()) return *it;
    static const Screen none{};
    ADD_FAILURE() << "the panel was never shown";
    return none;
}

const Screen& TunlabRun::waiting_panel() const {
    for (auto it = screens.rbegin(); it != screens.rend(); ++it)
        if (it->has_panel() && it->cursor_shape != no_cursor) return *it;
    static const Screen none{};
    ADD_FAILURE() << "the panel never waited with its cursor shown";
    return none;
}

TunlabRun run_tunlab(const std::string& keys) {
    TunlabRun run;
    auto session = test_support::open_headless_session(keys);
    if (!session) return run;
    test_support::keep_standard_output(*session, run.output);
    ScreenRecorder recorder;
    recorder.m = &session->machine();
    recorder.screens = &run.screens;
    recorder.speaker_log = &run.speaker_log;
    session->machine().add_observer(&recorder);
    quib::snd_reset();
    pc::ProgramRun program;
    program.name = "TUNLAB";
    program.main = tunlab::tunlab_main;
    const pc::RunResult result = session->run(program);
    session->machine().remove_observer(&recorder);
    run.status = session->finish(result.code);
    return run;
}

std::vector<uint16_t> read_ini_words() {
    std::ifstream in("tunlab.ini", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<uint16_t> words;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        words.push_back(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
    if (bytes.size() % 2 != 0) ADD_FAILURE() << "tunlab.ini has an odd length";
    return words;
}

void write_ini_bytes(const std::vector<uint8_t>& bytes) {
    std::ofstream out("tunlab.ini", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

} // namespace quib_test
