// picsnap on a virtual-clock machine:
//   - the pop-up: machine time from the hot key reaching the keyboard controller to the dump
//     file's create and to the first write of its bytes (DOS 3Ch and 40h, seen from a hook in
//     front of DOS);
//   - the timer: host time per tick of a long virtual run with picsnap resident (its decision at
//     every tick and its wake every 4 ticks) against the same run on a bare machine.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>

#include "kernel.h"
#include "picsnap.h"
#include "platform/bios/bios.h"
#include "platform/crt/crt.h"
#include "platform/dos/dos.h"
#include "platform/loader/loader.h"

namespace {

namespace fs = std::filesystem;

struct Bench {
    pc::Machine m{pc::MachineConfig{pc::ClockMode::virtual_time, 0}};
    pc::MachineScope scope{m};
    std::unique_ptr<pc::dos::Dos> dos;
    std::unique_ptr<pc::Loader> loader;
    fs::path dir = fs::temp_directory_path() / ("picsnap_bench_" + std::to_string(::getpid()));

    Bench() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (!pc::bios::install(m, 0x12, 640)) std::fprintf(stderr, "bios\n");
        pc::dos::DosConfig config;
        config.drive_root = dir.string();
        dos = pc::dos::install(m, config);
        loader = std::make_unique<pc::Loader>(m, *dos);
        resident::reset_kernel();
    }
    ~Bench() {
        loader.reset();
        dos.reset();
        resident::reset_kernel();
        fs::remove_all(dir);
    }
    uint32_t ticks() { return m.mem.read32(pc::FarPtr{0x40, 0x6C}); }
    void wait_ticks(uint32_t n) {
        const uint32_t until = ticks() + n;
        while (ticks() < until)
            crt::halt();
    }
};

Bench* bench = nullptr;
pc::FarPtr dos_before;
uint64_t created_at = 0, first_write_at = 0;

void watch_dos(pc::Regs& r) {
    const uint8_t ah = r.ah();
    if (ah == 0x3C && created_at == 0) created_at = bench->m.now();
    if (ah == 0x40 && r.bx != 1 && r.bx != 2 && first_write_at == 0)
        first_write_at = bench->m.now();
    (void)crt::chain_interrupt(dos_before, r);
    crt::set_interrupt_return(pc::ReturnKind::retf2);
}

double ms(uint64_t clocks) {
    return static_cast<double>(clocks) * 1000.0 / pc::pit_hz;
}

int fg_main(int, char**) {
    Bench& b = *bench;
    dos_before = crt::getvect(0x21);
    crt::setvect(0x21, crt::handler_address(watch_dos, "bench DOS watch"));
    double worst_create = 0, worst_write = 0, sum_create = 0, sum_write = 0;
    constexpr int presses = 18;
    for (int i = 0; i < presses; ++i) {
        b.wait_ticks(3);
        // Spread the presses over a tick's length, so the wait for the next tick varies.
        crt::delay(static_cast<unsigned>(i * 3));
        created_at = first_write_at = 0;
        const uint64_t pressed = b.m.now();
        for (const uint8_t s : {uint8_t{0x1D}, uint8_t{0x38}, uint8_t{0x34}, uint8_t{0xB4},
                                uint8_t{0xB8}, uint8_t{0x9D}})
            (void)b.m.feed(s);
        b.wait_ticks(30);
        const double c = ms(created_at - pressed), w = ms(first_write_at - pressed);
        sum_create += c;
        sum_write += w;
        worst_create = std::max(worst_create, c);
        worst_write = std::max(worst_write, w);
    }
    crt::setvect(0x21, dos_before);
    std::printf("pop-up, machine time from the hot key (%d presses):\n", presses);
    std::printf("  to the dump's create:      mean %.1f ms, worst %.1f ms\n", sum_create / presses,
                worst_create);
    std::printf("  to its first bytes written: mean %.1f ms, worst %.1f ms\n", sum_write / presses,
                worst_write);
    return 0;
}

constexpr uint32_t run_ticks = 200000;

// A resident program on the kernel that wakes by its hot key only: the handler's decision alone.
struct HotKeyOnlyData {
    std::array<resident::HotkeyEntry, 2> hotkey_table{{{0x34, 0x0C}, {0, 0}}};
    std::array<char, 6> signature{"BENCH"};
};

int hot_key_only_main(int, char**) {
    using namespace resident;
    _TS_startup(app_data_offset,
                static_cast<uint16_t>(app_data_offset + offsetof(HotKeyOnlyData, signature)));
    new (crt::far_bytes(
        crt::MK_FP(static_cast<uint16_t>(crt::psp_segment() + ts_data_paragraphs), app_data_offset),
        sizeof(HotKeyOnlyData))) HotKeyOnlyData{};
    (void)go_tsr(0, 0);
    for (;;)
        (void)suspend_tsr(0, 0);
}

enum class Resident { none, hot_key_only, picsnap };

int idle_main(int, char**) {
    bench->wait_ticks(run_ticks);
    return 0;
}

double host_ns_per_tick(Resident which) {
    Bench b;
    bench = &b;
    if (which == Resident::picsnap)
        (void)b.loader->run({"picsnap", picsnap::picsnap_main, {"480"}});
    if (which == Resident::hot_key_only) (void)b.loader->run({"hotkey", hot_key_only_main, {}});
    const auto start = std::chrono::steady_clock::now();
    (void)b.loader->run({"idle", idle_main, {}});
    const auto spent = std::chrono::steady_clock::now() - start;
    bench = nullptr;
    return static_cast<double>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count()) /
           run_ticks;
}

} // namespace

int main() {
    {
        Bench b;
        bench = &b;
        (void)b.loader->run({"picsnap", picsnap::picsnap_main, {"480"}});
        (void)b.loader->run({"fg", fg_main, {}});
        bench = nullptr;
    }
    const double bare = host_ns_per_tick(Resident::none);
    const double decision = host_ns_per_tick(Resident::hot_key_only);
    const double with = host_ns_per_tick(Resident::picsnap);
    std::printf("timer tick, host time over %u virtual ticks:\n", run_ticks);
    std::printf("  bare machine:           %.0f ns a tick\n", bare);
    std::printf("  kernel, hot keys only:  %.0f ns a tick (the handler's decision: %.0f ns)\n",
                decision, decision - bare);
    std::printf("  picsnap resident:       %.0f ns a tick (with its wake every 4 ticks: %.0f ns)\n",
                with, with - bare);
    return 0;
}
