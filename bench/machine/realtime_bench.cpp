// Real-time ticks: 10 s at 145.65 Hz (divisor 8192) on an idle machine. Every due tick must be
// delivered (the count exact) and the 99th-percentile lateness stay under 2 ms. Then a keyboard
// poll loop that waits up to a millisecond per poll, for the CPU it costs.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/machine/machine.h"

namespace {

constexpr uint32_t divisor = 8192;
uint64_t epoch = 0;
std::vector<uint64_t> lateness_clocks;
pc::Machine* bench_machine = nullptr;

void timed_tick(pc::Regs&) {
    const uint64_t k = lateness_clocks.size() + 1;
    const uint64_t due = epoch + k * divisor;
    const uint64_t now = bench_machine->now();
    lateness_clocks.push_back(now > due ? now - due : 0);
    pc::out8(0x20, pc::eoi_nonspecific);
}

double cpu_seconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double clocks_to_ms(uint64_t c) {
    return static_cast<double>(c) * 1000.0 / static_cast<double>(pc::pit_hz);
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    pc::MachineConfig config;
    config.clock = pc::ClockMode::real_time;
    pc::Machine m(config);
    bench_machine = &m;
    if (!m.clock.real_ok()) std::puts("note: no timerfd, the clock polls");
    m.setvect(0x08, m.handlers.add(timed_tick, "timed tick").value());
    lateness_clocks.reserve(static_cast<std::size_t>(seconds * 150) + 16);

    m.out8(0x43, 0x36);
    m.out8(0x40, static_cast<uint8_t>(divisor));
    m.out8(0x40, static_cast<uint8_t>(divisor >> 8));
    epoch = m.pit.channel(0).loaded_at; // tick k of the new count falls at epoch + k * divisor
    const uint64_t end = epoch + static_cast<uint64_t>(seconds * static_cast<double>(pc::pit_hz));
    const double cpu0 = cpu_seconds();
    while (m.now() < end)
        m.cpu.wait_for_interrupt();
    const double cpu_idle = cpu_seconds() - cpu0;
    m.cpu.cli();
    const uint64_t due = m.clock.ticks_due();
    const uint64_t delivered = m.pic.delivered(pc::irq_timer);

    std::vector<uint64_t> sorted = lateness_clocks;
    std::sort(sorted.begin(), sorted.end());
    const auto pct = [&](double p) {
        return sorted.empty() ? 0
                              : sorted[std::min(sorted.size() - 1,
                                                static_cast<std::size_t>(
                                                    p * static_cast<double>(sorted.size())))];
    };
    std::printf("real clock, %.0f s at 145.65 Hz: %llu ticks due, %llu delivered (%s)\n", seconds,
                static_cast<unsigned long long>(due), static_cast<unsigned long long>(delivered),
                due == delivered + m.pic.pending_ticks() && m.pic.pending_ticks() <= 1 ? "exact"
                                                                                       : "MISSING");
    std::printf("lateness: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", clocks_to_ms(pct(0.50)),
                clocks_to_ms(pct(0.99)), clocks_to_ms(sorted.empty() ? 0 : sorted.back()));
    std::printf("cpu while idle: %.2f %% of a core\n", 100.0 * cpu_idle / seconds);

    // A keyboard poll loop: each poll that finds nothing waits up to a millisecond.
    m.cpu.sti();
    const uint64_t poll_end = m.now() + 2 * pc::pit_hz;
    const double cpu1 = cpu_seconds();
    unsigned long polls = 0;
    while (m.now() < poll_end) {
        (void)m.in8(0x64);
        (void)m.cpu.wait_until(m.now() + pc::ms_to_clocks(1));
        ++polls;
    }
    const double cpu_poll = cpu_seconds() - cpu1;
    std::printf("poll loop (1 ms waits): %lu polls in 2 s, cpu %.2f %% of a core\n", polls,
                100.0 * cpu_poll / 2.0);
    return due == delivered + m.pic.pending_ticks() ? 0 : 1;
}
