// Checkpoint cost with nothing pending, a software interrupt, and a virtual minute of ticks at
// the fast time base.
#include <benchmark/benchmark.h>

#include "platform/machine/machine.h"

namespace {

uint64_t ticks;
void counting_tick(pc::Regs&) {
    ++ticks;
    pc::out8(0x20, pc::eoi_nonspecific);
}
void empty_handler(pc::Regs&) {}

void BM_CheckpointNothingPending(benchmark::State& state) {
    pc::MachineConfig config;
    config.clock = state.range(0) ? pc::ClockMode::real_time : pc::ClockMode::virtual_time;
    pc::Machine m(config);
    m.cpu.checkpoint();
    for (auto _ : state) {
        m.cpu.checkpoint();
        benchmark::ClobberMemory();
    }
    state.SetLabel(state.range(0) ? "real clock" : "virtual clock");
}
BENCHMARK(BM_CheckpointNothingPending)->Arg(0)->Arg(1);

void BM_PortRead(benchmark::State& state) {
    pc::Machine m;
    for (auto _ : state)
        benchmark::DoNotOptimize(m.in8(0x60));
}
BENCHMARK(BM_PortRead);

void BM_Int86EmptyHandler(benchmark::State& state) {
    pc::Machine m;
    m.setvect(0x60, m.handlers.add(empty_handler, "empty").value());
    pc::Regs r;
    for (auto _ : state) {
        m.cpu.int86(0x60, r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Int86EmptyHandler);

// A simulated minute at 145.65 Hz (divisor 8192): 8739 ticks, each delivered to a handler.
void BM_VirtualMinuteAtFastTimeBase(benchmark::State& state) {
    for (auto _ : state) {
        pc::Machine m;
        ticks = 0;
        m.setvect(0x08, m.handlers.add(counting_tick, "tick").value());
        m.out8(0x43, 0x36);
        m.out8(0x40, 0x00);
        m.out8(0x40, 0x20);
        while (m.now() < 60 * pc::pit_hz)
            m.cpu.wait_for_interrupt();
        benchmark::DoNotOptimize(ticks);
    }
    state.counters["ticks"] = static_cast<double>(ticks);
}
BENCHMARK(BM_VirtualMinuteAtFastTimeBase)->Unit(benchmark::kMillisecond);

} // namespace
