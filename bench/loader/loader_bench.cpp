// Host cost of the loader's program switches on a booted machine: one resume_resident and
// yield_resident round trip (what a resident program's pop-up costs in switches alone), and one
// exec through DOS 4Bh of a program that returns at once (PSP, environment, fiber, exit).
#include <benchmark/benchmark.h>

#include "platform/bios/bios.h"
#include "platform/crt/crt.h"
#include "platform/loader/loader.h"

namespace {

uint16_t resident_psp = 0;

int yielding_main(int, char**) {
    resident_psp = crt::psp_segment();
    crt::keep(0, 0x100);
    for (;;)
        crt::yield_resident();
}

int empty_main(int, char**) {
    return 0;
}

struct Booted {
    pc::Machine m{pc::MachineConfig{pc::ClockMode::virtual_time, 0}};
    pc::MachineScope scope{m};
    std::unique_ptr<pc::dos::Dos> dos;
    std::unique_ptr<pc::Loader> loader;
    Booted() {
        (void)pc::bios::install(m, 3, 640);
        dos = pc::dos::install(m, {});
        loader = std::make_unique<pc::Loader>(m, *dos);
    }
    ~Booted() {
        loader.reset();
        dos.reset();
    }
};

void BM_ResumeAndYieldResident(benchmark::State& state) {
    Booted b;
    (void)b.loader->run({"yielder", yielding_main, {}});
    for (auto _ : state)
        benchmark::DoNotOptimize(crt::resume_resident(resident_psp));
}
BENCHMARK(BM_ResumeAndYieldResident);

void BM_ExecAProgramThatEndsAtOnce(benchmark::State& state) {
    Booted b;
    b.loader->disk().add("empty", empty_main);
    constexpr uint16_t scratch = 0xD000;
    const char name[] = "EMPTY.EXE";
    for (uint16_t i = 0; i < sizeof name; ++i)
        b.m.mem.write8(pc::FarPtr{scratch, i}, static_cast<uint8_t>(name[i]));
    b.m.mem.write16(pc::FarPtr{scratch, 0x100}, 0x0D00); // an empty tail
    b.m.mem.write16(pc::FarPtr{scratch, 0x200}, 0);      // the parent's environment
    b.m.mem.write32(pc::FarPtr{scratch, 0x202}, pc::FarPtr{scratch, 0x100}.raw());
    for (auto _ : state) {
        pc::Regs r;
        r.ax = 0x4B00;
        r.ds = scratch;
        r.es = scratch;
        r.bx = 0x200;
        pc::int86(0x21, r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ExecAProgramThatEndsAtOnce);

} // namespace
