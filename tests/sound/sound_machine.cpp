#include "sound_machine.h"

#include <gtest/gtest.h>

#include <array>

#include "engine.h"
#include "platform/bios/bios.h"
#include "platform/crt/crt.h"

namespace quib_test {

namespace {

uint64_t counted_calls = 0;
pc::VectorHook counter_hook;

// In front of the BIOS tick: counts the calls and passes each on.
void counting_timer(pc::Regs& r) {
    ++counted_calls;
    (void)counter_hook.chain(r);
}

} // namespace

std::vector<std::string> EventLog::lines(std::size_t from) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < events.size(); ++i) {
        const pc::MachineEvent& e = events[i];
        if (e.kind != pc::EventKind::pit0 && e.kind != pc::EventKind::pit2 &&
            e.kind != pc::EventKind::spk)
            continue;
        std::array<char, 40> buf{};
        pc::format_event(e, buf.data(), buf.size());
        out.emplace_back(buf.data());
    }
    return out;
}

SoundMachine::SoundMachine() : m(pc::MachineConfig{pc::ClockMode::virtual_time, 0}), scope_(m) {
    EXPECT_TRUE(pc::bios::install(m));
    dos_ = pc::dos::install(m, pc::dos::DosConfig{});
    EXPECT_NE(dos_, nullptr);
    crt::reset();
    quib::snd_reset();
    counted_calls = 0;
    counter_hook = pc::VectorHook{};
    EXPECT_TRUE(counter_hook.install(m, 0x08, counting_timer, "test tick counter"));
    counter_ = m.getvect(0x08);
    m.add_observer(&log);
}

SoundMachine::~SoundMachine() {
    m.remove_observer(&log);
    quib::snd_reset();
    crt::reset();
}

void SoundMachine::run_ticks(uint64_t n) {
    const uint64_t target = m.pic.delivered(pc::irq_timer) + n;
    while (m.pic.delivered(pc::irq_timer) < target)
        m.cpu.wait_for_interrupt();
}

std::vector<uint32_t> SoundMachine::sample_ticks(uint64_t n) {
    std::vector<uint32_t> out;
    for (uint64_t i = 0; i < n; ++i) {
        run_ticks(1);
        out.push_back(sounding());
    }
    return out;
}

uint32_t SoundMachine::sounding() const {
    return m.speaker_on() ? m.pit.divisor(2) : 0;
}

uint64_t SoundMachine::previous_handler_calls() {
    return counted_calls;
}

pc::FarPtr SoundMachine::isr_address() {
    return m.handlers.add(quib::snd_timer_isr, "Quib timer").value_or(pc::FarPtr{});
}

std::vector<uint32_t> repeat(const std::vector<uint32_t>& pattern, int times) {
    std::vector<uint32_t> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}

std::vector<uint32_t> operator+(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace quib_test
