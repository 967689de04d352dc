#include "kernel_fixture.h"

#include <unistd.h>

#include <new>

#include "platform/crt/crt.h"

namespace kernel_test {

namespace {

TsrSetup setup_now;
std::vector<Wake> wake_log;
uint16_t tsr_psp = 0;
int copies_started = 0;

int tsr_main(int, char**) {
    using namespace resident;
    tsr_psp = crt::psp_segment();
    const int copy = ++copies_started;
    const auto data_seg = static_cast<uint16_t>(tsr_psp + ts_data_paragraphs);
    _TS_startup(app_data_offset,
                static_cast<uint16_t>(app_data_offset + offsetof(TestData, signature)));
    auto* d =
        new (crt::far_bytes(crt::MK_FP(data_seg, app_data_offset), sizeof(TestData))) TestData{};
    for (std::size_t i = 0; i < setup_now.hotkeys.size() && i < d->hotkey_table.size(); ++i)
        d->hotkey_table[i] = setup_now.hotkeys[i];
    set_keypressed(setup_now.keypressed);
    set_crit_handler(setup_now.crit_handler);
    if (resident_tsr() != 0) return 1;
    int result = go_tsr(setup_now.go_state, setup_now.go_delay);
    for (;;) {
        pc::Machine& m = pc::machine();
        const pc::dos::Dos* dos = pc::dos::installed(m);
        wake_log.push_back({result, m.mem.read32(pc::FarPtr{0x40, 0x6C}), m.now(), key_number(),
                            dos != nullptr ? dos->indos() : uint8_t{0}, copy});
        if (setup_now.on_wake) setup_now.on_wake(result);
        result = suspend_tsr(setup_now.type, setup_now.tics);
    }
}

} // namespace

void KernelTest::boot(pc::dos::DosVersion version) {
    MachineTest::boot(640, version);
    if (HasFatalFailure()) return;
    resident::reset_kernel();
    wake_log.clear();
    tsr_psp = 0;
    copies_started = 0;
    bios.scans.clear();
    m.add_observer(&bios);
}

void KernelTest::TearDown() {
    m.remove_observer(&bios);
    MachineTest::TearDown();
    resident::reset_kernel();
    setup_now = {};
}

pc::RunResult KernelTest::install(TsrSetup setup, const char* name) {
    setup_now = std::move(setup);
    pc::ProgramRun r;
    r.name = name;
    r.main = tsr_main;
    return loader->run(r);
}

void KernelTest::feed(std::initializer_list<uint8_t> scans) {
    for (const uint8_t s : scans)
        EXPECT_TRUE(m.feed(s));
}

void KernelTest::hot_key() {
    feed({sc_ctrl, sc_alt, sc_dot, brk(sc_dot), brk(sc_alt), brk(sc_ctrl)});
}

void KernelTest::wait_ticks(uint32_t n) {
    const uint32_t until = ticks() + n;
    while (ticks() < until)
        crt::halt();
}

uint32_t KernelTest::ticks() {
    return m.mem.read32(pc::FarPtr{0x40, 0x6C});
}

std::vector<Wake>& KernelTest::wakes() {
    return wake_log;
}
uint16_t KernelTest::resident_psp() {
    return tsr_psp;
}

} // namespace kernel_test
