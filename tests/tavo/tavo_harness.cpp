#include "tavo_harness.h"

#include <cstring>

#include "platform/bios/bios.h"
#include "platform/crt/crt.h"
#include "platform/dos/dos.h"
#include "platform/loader/loader.h"
#include "tavo/tavo.h"

namespace tavo_test {

namespace {
// A whole second, so the virtual clock's seconds begin at machine time 0.
constexpr int64_t start_seconds = 1'700'000'000;
} // namespace

struct TavoMachine::Impl {
    pc::MachineScope scope;
    std::unique_ptr<pc::dos::Dos> dos;
    explicit Impl(pc::Machine& m) : scope(m) {}
};

TavoMachine::TavoMachine(int video_mode, int memory_kb)
    : video_mode_(video_mode), machine_(std::make_unique<pc::Machine>(
                                   pc::MachineConfig{pc::ClockMode::virtual_time, start_seconds})) {
    impl_ = std::make_unique<Impl>(*machine_);
    if (!pc::bios::install(*machine_, video_mode, memory_kb)) std::abort();
    pc::dos::DosConfig config;
    config.memory_kb = static_cast<uint16_t>(memory_kb);
    impl_->dos = pc::dos::install(*machine_, config);
    if (!impl_->dos) std::abort();
    impl_->dos->set_output_hook(
        [this](pc::dos::OutputStream stream, const uint8_t* bytes, std::size_t n) {
            if (stream == pc::dos::OutputStream::standard_output)
                output_.append(reinterpret_cast<const char*>(bytes), n);
        });
}

TavoMachine::~TavoMachine() {
    impl_.reset();
    machine_.reset();
    tv_reset();
}

namespace {
// The body of the program run() runs: a loader runs plain functions.
const std::function<void()>* program_body = nullptr;

int tavo_test_main(int, char**) {
    (*program_body)();
    return 0;
}
} // namespace

int TavoMachine::run(const std::function<void()>& body) {
    pc::Loader loader(*machine_, *impl_->dos);
    program_body = &body;
    tv_reset();
    const pc::RunResult result = loader.run({"tavotest", tavo_test_main, {}});
    program_body = nullptr;
    return result.outcome == pc::RunOutcome::exited ? result.code : -1;
}

Screen TavoMachine::screen() {
    Screen s{};
    std::memcpy(s.data(), machine_->mem.ptr(pc::FarPtr{screen_segment(), 0}, s.size()), s.size());
    return s;
}

Cell TavoMachine::cell(int row, int col) {
    const auto off = static_cast<uint16_t>(row * 160 + col * 2);
    return {machine_->mem.read8(pc::FarPtr{screen_segment(), off}),
            machine_->mem.read8(pc::FarPtr{screen_segment(), static_cast<uint16_t>(off + 1)})};
}

std::string TavoMachine::row_text(int row) {
    std::string text;
    for (int col = 0; col < 80; ++col)
        text.push_back(static_cast<char>(cell(row, col).ch));
    return text;
}

void TavoMachine::fill_pattern() {
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            const auto off = static_cast<uint16_t>(row * 160 + col * 2);
            const Cell c = pattern_cell(row, col);
            machine_->mem.write8(pc::FarPtr{screen_segment(), off}, c.ch);
            machine_->mem.write8(pc::FarPtr{screen_segment(), static_cast<uint16_t>(off + 1)},
                                 c.attr);
        }
    }
}

std::pair<int, int> TavoMachine::cursor_pos() {
    const uint16_t w = machine_->mem.read16(pc::bda::linear(pc::bda::cursor_pos));
    return {w >> 8, w & 0xFF};
}

std::pair<int, int> TavoMachine::cursor_shape() {
    const uint16_t w = machine_->mem.read16(pc::bda::linear(pc::bda::cursor_shape));
    return {w >> 8, w & 0xFF};
}

void TavoMachine::push_key(uint16_t code) {
    pc::Memory& mem = machine_->mem;
    const uint16_t start = mem.read16(pc::bda::linear(pc::bda::kbd_buffer_start));
    const uint16_t end = mem.read16(pc::bda::linear(pc::bda::kbd_buffer_end));
    const uint16_t tail = mem.read16(pc::bda::linear(pc::bda::kbd_tail));
    mem.write16(pc::bda::linear(tail), code);
    const auto next = static_cast<uint16_t>(tail + 2 >= end ? start : tail + 2);
    mem.write16(pc::bda::linear(pc::bda::kbd_tail), next);
}

FrameRecorder::FrameRecorder(TavoMachine& tm) : tm_(tm) {
    tm_.machine().add_observer(this);
    tm_.machine().set_alarm(tm_.machine().now());
}

FrameRecorder::~FrameRecorder() {
    tm_.machine().clock.cancel_alarm();
    tm_.machine().remove_observer(this);
}

void FrameRecorder::on_alarm() {
    Screen s = tm_.screen();
    if (frames.empty() || frames.back().cells != s) frames.push_back({tm_.machine().now(), s});
    tm_.machine().set_alarm(tm_.machine().now() + 1);
}

} // namespace tavo_test
