// The kernel on a machine with a small resident program and a foreground program: wakes by the
// timer and by hot keys, keys taken away or passed on, pop-ups deferred while DOS or the BIOS is
// busy, the context the foreground finds after a switch, break keys, critical errors, unloading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "kernel_fixture.h"
#include "platform/crt/crt.h"

namespace kernel_test {
namespace {

using resident::HotkeyEntry;

class Kernel : public KernelTest {
  protected:
    void SetUp() override { boot(); }
};

TsrSetup with_table(std::vector<HotkeyEntry> table) {
    TsrSetup s = hot_keys_only();
    s.hotkeys = std::move(table);
    return s;
}

TsrSetup with_hook(resident::KeypressedFn fn) {
    TsrSetup s = hot_keys_only();
    s.keypressed = fn;
    return s;
}

TsrSetup on_hot_key(std::function<void(int)> fn) {
    TsrSetup s = hot_keys_only();
    s.on_wake = std::move(fn);
    return s;
}

TsrSetup on_each_wake(std::function<void(int)> fn) {
    TsrSetup s;
    s.on_wake = std::move(fn);
    return s;
}

bool contains(const std::vector<uint8_t>& v, uint8_t x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

std::vector<int> results() {
    std::vector<int> out;
    for (const Wake& w : KernelTest::wakes())
        out.push_back(w.result);
    return out;
}

TEST_F(Kernel, GoesResidentThenWakesByTheTimerAboutEveryFourTicksAndByTheHotKey) {
    ASSERT_EQ(install(TsrSetup{}).outcome, pc::RunOutcome::resident);
    EXPECT_EQ(loader->resident_programs(), 1u);
    EXPECT_TRUE(wakes().empty());
    uint32_t start = 0;
    uint32_t pressed = 0;
    run([&] {
        start = ticks();
        wait_ticks(20);
        pressed = ticks();
        hot_key();
        wait_ticks(3);
        return 0;
    });
    ASSERT_GE(wakes().size(), 5u);
    // go_tsr(1, 1): the first safe tick after installation.
    EXPECT_EQ(wakes()[0].result, 2);
    EXPECT_EQ(wakes()[0].tick, start + 1);
    std::size_t hot = 0;
    for (std::size_t i = 1; i < wakes().size() && hot == 0; ++i) {
        if (wakes()[i].result == 3) {
            hot = i;
            break;
        }
        EXPECT_EQ(wakes()[i].result, 2);
        EXPECT_EQ(wakes()[i].tick - wakes()[i - 1].tick, 4u);
    }
    ASSERT_NE(hot, 0u);
    EXPECT_EQ(wakes()[hot].tick, pressed + 1);
    EXPECT_EQ(wakes()[hot].key_number, 0);
}

TEST_F(Kernel, WithAStateOtherThanOneOnlyAHotKeyWakesIt) {
    ASSERT_EQ(install(hot_keys_only()).outcome, pc::RunOutcome::resident);
    run([&] {
        wait_ticks(30);
        hot_key();
        wait_ticks(30);
        return 0;
    });
    EXPECT_EQ(results(), std::vector<int>{3});
}

struct HotkeyCase {
    const char* what;
    std::vector<HotkeyEntry> table;
    std::vector<uint8_t> keys; // fed, then a few ticks pass
    bool wakes;
    int16_t key_number;
    bool dot_reaches_bios;
    int key_code; // what the foreground then finds in the BIOS's buffer (Ctrl+. makes none)
};

TEST_F(Kernel, HotKeysAreTakenAwayFromTheBiosAndEverythingElsePassesOn) {
    const std::vector<HotkeyEntry> standard{{0x34, 0x0C}, {0, 0}};
    const std::vector<HotkeyCase> cases{
        {"Ctrl+Alt+.",
         standard,
         {sc_ctrl, sc_alt, sc_dot, brk(sc_dot), brk(sc_alt), brk(sc_ctrl)},
         true,
         0,
         false,
         0},
        {"Ctrl+Alt+Shift+.",
         standard,
         {sc_ctrl, sc_alt, sc_lshift, sc_dot, brk(sc_dot), brk(sc_lshift), brk(sc_alt),
          brk(sc_ctrl)},
         true,
         0,
         false,
         0},
        {". alone", standard, {sc_dot, brk(sc_dot)}, false, 0, true, 0x342E},
        {"Ctrl+.", standard, {sc_ctrl, sc_dot, brk(sc_dot), brk(sc_ctrl)}, false, 0, true, 0},
        {"the second entry",
         {{0x1E, 0x08}, {0x34, 0x0C}, {0, 0}},
         {sc_ctrl, sc_alt, sc_dot, brk(sc_dot), brk(sc_alt), brk(sc_ctrl)},
         true,
         1,
         false,
         0},
        {"an entry after the end entry",
         {{0x1E, 0x08}, {0, 0}, {0x34, 0x0C}, {0, 0}},
         {sc_ctrl, sc_alt, sc_dot, brk(sc_dot), brk(sc_alt), brk(sc_ctrl)},
         false,
         0,
         true,
         0},
    };
    for (const HotkeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        boot();
        ASSERT_EQ(install(with_table(c.table)).outcome, pc::RunOutcome::resident);
        static int key = 0;
        run([&] {
            wait_ticks(2);
            for (const uint8_t s : c.keys)
                EXPECT_TRUE(m.feed(s));
            wait_ticks(3);
            key = crt::bioskey(1);
            return 0;
        });
        EXPECT_EQ(results(), c.wakes ? std::vector<int>{3} : std::vector<int>{});
        if (c.wakes) {
            EXPECT_EQ(wakes()[0].key_number, c.key_number);
        }
        EXPECT_EQ(contains(bios.scans, sc_dot), c.dot_reaches_bios);
        // The release codes and the shift keys always reach the BIOS, so its shift state is right.
        EXPECT_TRUE(contains(bios.scans, brk(sc_dot)));
        EXPECT_EQ(m.mem.read8(pc::FarPtr{0x40, 0x17}), 0);
        EXPECT_EQ(key, c.key_code);
    }
}

TEST_F(Kernel, WhileAHotKeyWaitsForDosAnotherPressReachesTheBiosAndOnePopUpIsMade) {
    ASSERT_EQ(install(hot_keys_only()).outcome, pc::RunOutcome::resident);
    std::size_t wakes_while_busy = 99;
    run([&] {
        m.mem.write8(dos->indos_address(), 1); // DOS busy
        for (int press = 0; press < 2; ++press)
            hot_key();
        wait_ticks(5);
        wakes_while_busy = wakes().size();
        m.mem.write8(dos->indos_address(), 0);
        wait_ticks(5);
        return 0;
    });
    EXPECT_EQ(wakes_while_busy, 0u);
    EXPECT_EQ(results(), std::vector<int>{3});
    EXPECT_EQ(std::count(bios.scans.begin(), bios.scans.end(), sc_dot), 1);
}

TEST_F(Kernel, AHotKeyOfShiftKeysAlonePopsUpAtATickWhileTheyAreHeld) {
    ASSERT_EQ(install(with_table({{0, 0x0A}, {0, 0}})).outcome, pc::RunOutcome::resident);
    uint32_t held = 0;
    run([&] {
        wait_ticks(2);
        feed({sc_alt, sc_lshift});
        wait_ticks(1);
        held = ticks();
        feed({brk(sc_lshift), brk(sc_alt)});
        wait_ticks(5);
        return 0;
    });
    ASSERT_EQ(results(), std::vector<int>{3});
    EXPECT_LE(wakes()[0].tick, held + 1);
    EXPECT_TRUE(contains(bios.scans, sc_alt));
    EXPECT_TRUE(contains(bios.scans, sc_lshift));
}

std::vector<std::pair<int, int>> hook_calls;
int take_a(int scan, int shift) {
    hook_calls.emplace_back(scan, shift);
    return scan == sc_a ? 6 : 0;
}

TEST_F(Kernel, AKeyHookAnsweringSixTakesTheKeyAway) {
    ASSERT_EQ(install(with_hook(take_a)).outcome, pc::RunOutcome::resident);
    hook_calls.clear();
    run([&] {
        m.mem.write8(pc::FarPtr{0x40, 0x17}, 0x80); // Insert on: the byte's sign bit
        feed({sc_a, brk(sc_a), 0x30, brk(0x30)});
        wait_ticks(3);
        return 0;
    });
    EXPECT_FALSE(contains(bios.scans, sc_a));
    EXPECT_TRUE(contains(bios.scans, brk(sc_a)));
    EXPECT_TRUE(contains(bios.scans, 0x30));
    EXPECT_TRUE(wakes().empty());
    // Every code, presses and releases, with the shift state widened with its sign.
    EXPECT_EQ(hook_calls, (std::vector<std::pair<int, int>>{
                              {sc_a, -128}, {brk(sc_a), -128}, {0x30, -128}, {brk(0x30), -128}}));
}

TEST_F(Kernel, AHotKeyWhileSwitchedInIsNotRecognisedAndReachesTheBios) {
    int later = 0;
    ASSERT_EQ(install(on_hot_key([&](int result) {
                  if (result != 3 || later++ > 0) return;
                  hot_key();
                  crt::halt();
                  crt::halt();
              })).outcome,
              pc::RunOutcome::resident);
    run([&] {
        hot_key();
        wait_ticks(10);
        return 0;
    });
    EXPECT_EQ(results(), std::vector<int>{3});
    EXPECT_EQ(std::count(bios.scans.begin(), bios.scans.end(), sc_dot), 1);
}

TEST_F(Kernel, AKeyDuringATimerPopUpEndsItsSliceAndStillReachesTheBios) {
    static uint32_t fed_at = 0;
    fed_at = 0;
    int timer_wakes = 0;
    ASSERT_EQ(install(on_each_wake([&](int result) {
                  if (result != 2) return;
                  if (++timer_wakes == 1) {
                      resident::_TS_bg_tics() = 50; // the slices from now on
                      return;
                  }
                  // A slice of 50 ticks that the application does not give back.
                  fed_at = ticks();
                  feed({sc_a, brk(sc_a)});
                  for (;;)
                      crt::halt();
              })).outcome,
              pc::RunOutcome::resident);
    uint32_t back_at = 0;
    static int key = 0;
    run([&] {
        while (fed_at == 0)
            crt::halt();
        back_at = ticks();
        key = crt::bioskey(1);
        return 0;
    });
    EXPECT_EQ(back_at, fed_at + 1);
    EXPECT_EQ(key & 0xFF, 'a');
}

TEST_F(Kernel, SuspendSwitchesOutAtOnceWhateverTheTimeSlice) {
    ASSERT_EQ(install(on_each_wake([&](int result) {
                  if (result == 2) resident::_TS_bg_tics() = 50; // the slices from now on
              })).outcome,
              pc::RunOutcome::resident);
    uint32_t back = 0;
    run([&] {
        wait_ticks(6);
        hot_key();
        while (results().empty() || results().back() != 3)
            crt::halt();
        back = ticks();
        return 0;
    });
    ASSERT_GE(wakes().size(), 2u);
    // The timer wakes after the first gave their 50-tick slices back at once too.
    for (std::size_t i = 2; i + 1 < wakes().size(); ++i)
        EXPECT_EQ(wakes()[i].tick - wakes()[i - 1].tick, 4u) << i;
    EXPECT_LE(back, wakes().back().tick + 1);
}

// At its first alarm presses the hot key; at the second, should no pop-up have ended the
// foreground's wait with a key, types one itself.
struct KeysAtAlarms : pc::MachineObserver {
    pc::Machine* m = nullptr;
    int alarms = 0;
    void on_alarm() override {
        if (alarms++ == 0) {
            for (const uint8_t s :
                 {sc_ctrl, sc_alt, sc_dot, brk(sc_dot), brk(sc_alt), brk(sc_ctrl)})
                (void)m->feed(s);
            m->set_alarm(m->now() + 2 * pc::pit_hz);
        } else {
            (void)m->feed(sc_a);
            (void)m->feed(brk(sc_a));
        }
    }
};

TEST_F(Kernel, WhileDosWaitsForAKeyThePopUpsComeThroughTheIdleInterrupt) {
    KeysAtAlarms keys;
    keys.m = &m;
    m.add_observer(&keys);
    // The hot-key wake types the key that ends the foreground's wait.
    ASSERT_EQ(install(on_each_wake([&](int result) {
                  if (result == 3) feed({sc_a, brk(sc_a)});
              })).outcome,
              pc::RunOutcome::resident);
    static int read = 0;
    static uint32_t waiting_from = 0;
    run([&] {
        wait_ticks(2);
        waiting_from = ticks();
        m.set_alarm(m.now() + 10 * 65536); // ten ticks into the wait
        crt::Regs r;
        r.ah() = 0x08; // DOS waits for a key with InDOS at 1
        crt::intdos(r);
        read = r.al();
        return 0;
    });
    m.remove_observer(&keys);
    EXPECT_EQ(read, 'a');
    EXPECT_EQ(keys.alarms, 1);
    ASSERT_EQ(results(), (std::vector<int>{2, 2, 2, 3}));
    EXPECT_EQ(wakes()[0].indos, 0); // go_tsr's wake, at a tick outside DOS
    // Inside DOS's wait the timer alone never finds DOS free: the idle interrupt made these.
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(wakes()[i].indos, 1) << i;
    EXPECT_EQ(wakes()[2].tick - wakes()[1].tick, 4u);
    EXPECT_LE(wakes()[3].tick, waiting_from + 11);
}

// The foreground's disk calls, seen from a hook in front of the kernel's.
struct DiskCall {
    uint64_t start, end;
};
std::vector<DiskCall> disk_calls;
pc::FarPtr disk_before;
void disk_watch(pc::Regs& r) {
    const uint64_t start = pc::machine().now();
    (void)crt::chain_interrupt(disk_before, r);
    disk_calls.push_back({start, pc::machine().now()});
    crt::set_interrupt_return(pc::ReturnKind::retf2);
}

TEST_F(Kernel, AHotKeyDuringALargeWritePopsUpOnlyOutsideItsDiskCalls) {
    ASSERT_EQ(install(hot_keys_only()).outcome, pc::RunOutcome::resident);
    disk_calls.clear();
    uint32_t pressed = 0, written = 0;
    run([&] {
        disk_before = crt::getvect(0x13);
        crt::setvect(0x13, crt::handler_address(disk_watch, "test disk watch"));
        std::vector<uint8_t> block(16384, 0x5A);
        const int h = crt::creat("big.dat");
        EXPECT_GE(h, 0);
        hot_key();
        pressed = ticks();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(crt::write(h, block.data(), 16384), 16384);
        EXPECT_EQ(crt::close(h), 0);
        written = ticks();
        wait_ticks(3);
        crt::setvect(0x13, disk_before);
        return 0;
    });
    ASSERT_EQ(results(), std::vector<int>{3});
    const Wake& w = wakes()[0];
    EXPECT_GE(written - pressed, 5u); // ticks came inside the disk calls and were let pass
    EXPECT_EQ(w.indos, 0);
    for (const DiskCall& c : disk_calls)
        EXPECT_FALSE(w.time > c.start && w.time < c.end);
    EXPECT_LE(w.tick, written + 1);
    EXPECT_EQ(std::filesystem::file_size(dir / "big.dat"), 16u * 16384u);
}

// What the foreground program sees of DOS's per-program state.
struct Context {
    uint16_t psp = 0;
    pc::FarPtr dta, int23, int24, int1b;
    std::array<uint16_t, 3> xerr{};
    friend bool operator==(const Context&, const Context&) = default;
};

Context context() {
    Context c;
    crt::Regs r;
    r.ah() = 0x62;
    crt::intdos(r);
    c.psp = r.bx;
    crt::Regs d;
    d.ah() = 0x2F;
    crt::intdos(d);
    c.dta = {d.es, d.bx};
    c.int23 = crt::getvect(0x23);
    c.int24 = crt::getvect(0x24);
    c.int1b = crt::getvect(0x1B);
    crt::Regs e;
    e.ah() = 0x59;
    crt::intdos(e);
    c.xerr = {e.ax, e.bx, e.cx};
    return c;
}

int fg_break_calls = 0;
void fg_break(pc::Regs&) {
    ++fg_break_calls;
}

TEST_F(Kernel, TheForegroundFindsItsPspDtaExtendedErrorAndVectorsAsTheyWere) {
    static Context inside;
    static std::vector<uint16_t> inside_errors;
    inside_errors.clear();
    static uint16_t inside_psp = 0;
    ASSERT_EQ(install(on_hot_key([&](int) {
                  inside = context();
                  inside_errors.push_back(inside.xerr[0]);
                  inside_psp = crt::psp_segment();
                  EXPECT_EQ(crt::open("missing.txt", crt::o_rdonly), -1); // error 2
              })).outcome,
              pc::RunOutcome::resident);
    Context before, after;
    run([&] {
        crt::Regs d;
        d.ah() = 0x1A;
        d.ds = crt::psp_segment();
        d.dx = 0x0C0;
        crt::intdos(d);
        crt::setvect(0x23, crt::handler_address(fg_break, "test fg break"));
        crt::setvect(0x1B, crt::handler_address(fg_break, "test fg break"));
        EXPECT_EQ(crt::unlink("no_such_dir/x"), -1); // error 3, path not found
        before = context();
        for (int press = 0; press < 2; ++press) {
            hot_key();
            wait_ticks(3);
        }
        after = context();
        return 0;
    });
    ASSERT_EQ(results(), (std::vector<int>{3, 3}));
    EXPECT_EQ(after, before);
    // The application's own error state is kept from one pop-up to the next.
    ASSERT_EQ(inside_errors.size(), 2u);
    EXPECT_NE(inside_errors[0], 3);
    EXPECT_EQ(inside_errors[1], 2);
    EXPECT_EQ(before.xerr[0], 3);
    // Inside, the application had its own PSP and the kernel's handlers.
    EXPECT_EQ(inside.psp, resident_psp());
    EXPECT_EQ(inside_psp, resident_psp());
    EXPECT_NE(inside.dta, before.dta);
    EXPECT_EQ(inside.int1b, inside.int23);
    EXPECT_NE(inside.int1b, before.int1b);
    EXPECT_NE(inside.int24, before.int24);
    EXPECT_NE(inside.xerr[0], 3);
}

// The DOS calls a hook in front of DOS sees, as function (and the vector for 25h and 35h); the
// version queries left out.
std::vector<std::string> dos_calls;
pc::FarPtr dos_before;
void dos_watch(pc::Regs& r) {
    char call[16];
    if (r.ah() == 0x25 || r.ah() == 0x35)
        std::snprintf(call, sizeof call, "%02X %02X", r.ah(), r.al());
    else if (r.ah() == 0x5D)
        std::snprintf(call, sizeof call, "5D%02X", r.al());
    else
        std::snprintf(call, sizeof call, "%02X", r.ah());
    if (r.ah() != 0x30) dos_calls.emplace_back(call);
    (void)crt::chain_interrupt(dos_before, r);
    crt::set_interrupt_return(pc::ReturnKind::retf2);
}

TEST_F(Kernel, TheSwitchesExchangeVectorsDtaPspAndExtendedErrorInTheirOrder) {
    static std::size_t at_wake = 0;
    at_wake = 0;
    ASSERT_EQ(install(on_hot_key([&](int) { at_wake = dos_calls.size(); })).outcome,
              pc::RunOutcome::resident);
    std::vector<std::string> seen;
    run([&] {
        dos_before = crt::getvect(0x21);
        crt::setvect(0x21, crt::handler_address(dos_watch, "test DOS watch"));
        dos_calls.clear();
        hot_key();
        wait_ticks(3);
        seen = dos_calls;
        crt::setvect(0x21, dos_before);
        return 0;
    });
    ASSERT_EQ(results(), std::vector<int>{3});
    const std::vector<std::string> in{"35 24", "35 1B", "35 23", "25 24", "25 1B", "25 23",
                                      "2F",    "1A",    "62",    "50",    "59",    "5D0A"};
    const std::vector<std::string> out{"50", "1A", "25 24", "25 1B", "25 23", "59", "5D0A"};
    ASSERT_EQ(at_wake, in.size());
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + static_cast<long>(in.size())),
              in);
    EXPECT_EQ(std::vector<std::string>(seen.begin() + static_cast<long>(in.size()), seen.end()),
              out);
}

// What the critical-error byte held when DOS was asked to set (50h) or get (51h, 62h) the PSP.
std::vector<std::pair<uint8_t, uint8_t>> psp_calls; // function, critical-error byte
pc::FarPtr crit_byte;
void psp_watch(pc::Regs& r) {
    if (r.ah() == 0x50 || r.ah() == 0x51 || r.ah() == 0x62)
        psp_calls.emplace_back(r.ah(), pc::machine().mem.read8(crit_byte));
    (void)crt::chain_interrupt(dos_before, r);
    crt::set_interrupt_return(pc::ReturnKind::retf2);
}

TEST_F(Kernel, ThePspIsSwitchedWithTheCriticalErrorByteRaisedAroundEachDosVersionsCalls) {
    struct Case {
        pc::dos::DosVersion version;
        std::vector<std::pair<uint8_t, uint8_t>> in, out; // the calls of one switch each way
    };
    const std::vector<Case> cases{
        {{2, 11}, {{0x51, 0xFF}, {0x50, 0xFF}}, {{0x50, 0xFF}}},
        {{3, 0}, {{0x62, 0x00}, {0x50, 0xFF}}, {{0x50, 0xFF}}},
        {{5, 0}, {{0x62, 0x00}, {0x50, 0xFF}}, {{0x50, 0xFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.version.major} << "." << int{c.version.minor});
        TearDown();
        boot(c.version);
        crit_byte = dos->critical_error_address();
        static uint16_t inside_psp = 0;
        ASSERT_EQ(install(on_hot_key([&](int) {
                      crt::Regs r;
                      r.ah() = 0x51;
                      crt::intdos(r);
                      inside_psp = r.bx;
                  })).outcome,
                  pc::RunOutcome::resident);
        uint16_t psp_before = 0, psp_after = 0;
        std::vector<std::pair<uint8_t, uint8_t>> first;
        run([&] {
            crt::Regs r;
            r.ah() = 0x51;
            crt::intdos(r);
            psp_before = r.bx;
            dos_before = crt::getvect(0x21);
            crt::setvect(0x21, crt::handler_address(psp_watch, "test PSP watch"));
            psp_calls.clear();
            for (int press = 0; press < 2; ++press) {
                hot_key();
                wait_ticks(3);
                if (press == 0) first = psp_calls;
            }
            crt::setvect(0x21, dos_before);
            r.ah() = 0x51;
            crt::intdos(r);
            psp_after = r.bx;
            return 0;
        });
        // The byte is put back each time: the second press pops up too.
        EXPECT_EQ(results(), (std::vector<int>{3, 3}));
        EXPECT_EQ(m.mem.read8(crit_byte), 0);
        EXPECT_EQ(inside_psp, resident_psp());
        EXPECT_EQ(psp_after, psp_before);
        std::vector<std::pair<uint8_t, uint8_t>> expected = c.in;
        // The application's own 51h, made with the byte at 0.
        expected.emplace_back(0x51, 0x00);
        expected.insert(expected.end(), c.out.begin(), c.out.end());
        EXPECT_EQ(first, expected);
    }
}

TEST_F(Kernel, CtrlBreakAndCtrlCWhileSwitchedInOnlySetTheBreakFlag) {
    static bool went_on = false;
    ASSERT_EQ(install(on_hot_key([&](int) {
                  EXPECT_EQ(resident::_TS_break_flag(), 0);
                  feed({sc_ctrl, 0xE0, 0x46, 0xE0, 0xC6, brk(sc_ctrl)}); // Ctrl+Break
                  crt::halt();
                  EXPECT_EQ(resident::_TS_break_flag(), 1);
                  resident::_TS_break_flag() = 0;
                  crt::Regs r;
                  crt::int86(0x23, r);
                  EXPECT_EQ(resident::_TS_break_flag(), 1);
                  went_on = true;
              })).outcome,
              pc::RunOutcome::resident);
    fg_break_calls = 0;
    went_on = false;
    const pc::RunResult r = run([&] {
        crt::setvect(0x23, crt::handler_address(fg_break, "test fg break"));
        crt::setvect(0x1B, crt::handler_address(fg_break, "test fg break"));
        hot_key();
        wait_ticks(5);
        return 7;
    });
    EXPECT_EQ(r.code, 7);
    EXPECT_TRUE(went_on);
    EXPECT_EQ(fg_break_calls, 0);
}

} // namespace
} // namespace kernel_test
