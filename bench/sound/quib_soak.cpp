// Soak: Quib at time base 0 playing an endless trill on the real-time clock, what tunlab plays
// after F8 to "ultra" and F5 with a repeat count of 0, for a long stretch of host time (run it
// with the host loaded: bench/soak.sh). Every timer interrupt is timed against the moment its
// tick fell due.
//
//   quib_soak [SECONDS]      (default 600)
//
// Prints the ticks due and delivered, the ticks Quib passed on to the BIOS against an eighth of
// them, and the lateness of the deliveries (worst, 99.9th and 99th percentile, median); exits 1
// when a tick was lost.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "quib.h"

namespace {

pc::Machine* soak_machine = nullptr;
uint64_t epoch = 0;
uint32_t divisor = 0;
std::vector<uint32_t> lateness_clocks;
pc::VectorHook timing_hook;

uint64_t bios_calls = 0;
pc::VectorHook bios_hook;

// First on vector 8: times the delivery, then hands the interrupt to Quib's handler.
void timed_tick(pc::Regs& r) {
    const uint64_t due = epoch + (lateness_clocks.size() + 1) * divisor;
    const uint64_t now = soak_machine->now();
    lateness_clocks.push_back(static_cast<uint32_t>(now > due ? now - due : 0));
    (void)timing_hook.chain(r);
}

// Under Quib: counts the ticks it passes on to the BIOS.
void counted_bios_tick(pc::Regs& r) {
    ++bios_calls;
    (void)bios_hook.chain(r);
}

double clocks_to_ms(uint64_t c) {
    return static_cast<double>(c) * 1000.0 / static_cast<double>(pc::pit_hz);
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 600.0;
    pc::Machine m{pc::MachineConfig{pc::ClockMode::real_time, {}}};
    pc::MachineScope scope{m};
    soak_machine = &m;
    if (!pc::bios::install(m)) return 2;
    const auto dos = pc::dos::install(m, pc::dos::DosConfig{});
    if (!dos) return 2;
    if (!m.clock.real_ok()) std::puts("note: no timerfd, the clock polls");
    if (!bios_hook.install(m, 0x08, counted_bios_tick, "soak BIOS tick counter")) return 2;
    lateness_clocks.reserve(static_cast<std::size_t>(seconds * 160) + 16);

    m.cpu.cli();
    if (quib::SndOpen(1023, 0) != 0) return 2;
    quib::SndTrill(880, 988, 3, 3, 0); // without end
    if (!timing_hook.install(m, 0x08, timed_tick, "soak tick timer")) return 2;
    divisor = m.pit.divisor(0);
    epoch = m.pit.channel(0).loaded_at;
    const uint64_t bios_calls0 = bios_calls;
    m.cpu.sti();

    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
        m.cpu.wait_until(m.now() + pc::ms_to_clocks(5));
    m.cpu.cli();
    const uint64_t now = m.now();
    const uint64_t due = (now - epoch) / divisor;
    const uint64_t delivered = lateness_clocks.size();
    const uint64_t passed_on = bios_calls - bios_calls0;
    quib::SndClose();

    std::vector<uint32_t> sorted = lateness_clocks;
    std::sort(sorted.begin(), sorted.end());
    auto percentile = [&](double p) {
        if (sorted.empty()) return 0.0;
        const auto i = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
        return clocks_to_ms(sorted[i]);
    };
    const double worst_ms = sorted.empty() ? 0.0 : clocks_to_ms(sorted.back());
    const double period_ms = clocks_to_ms(divisor);
    // The tick due at the moment of the last look may not have been delivered yet.
    const bool none_lost = delivered + 1 >= due && delivered <= due;
    std::printf("soak: %.0f s at time base 0 (divisor %u, %.3f ms a tick), an endless trill\n",
                seconds, divisor, period_ms);
    std::printf("ticks due %llu, delivered %llu%s\n", static_cast<unsigned long long>(due),
                static_cast<unsigned long long>(delivered), none_lost ? "" : "  LOST TICKS");
    std::printf("passed on to the BIOS %llu (an eighth of the deliveries: %llu)\n",
                static_cast<unsigned long long>(passed_on),
                static_cast<unsigned long long>(delivered / 8));
    std::printf("lateness: worst %.3f ms, 99.9%% %.3f ms, 99%% %.3f ms, median %.3f ms\n", worst_ms,
                percentile(0.999), percentile(0.99), percentile(0.5));
    return none_lost ? 0 : 1;
}
