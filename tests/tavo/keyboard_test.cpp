// Keyboard and exit keys: keys read through the keyboard BIOS, the special-key table, the
// exit-key set and the library's initial state.
#include <gtest/gtest.h>

#include <bit>

#include "tavo/tavo.h"
#include "tavo_harness.h"

using tavo_test::TavoMachine;

namespace {

TEST(TavoKeys, GetKeyReturnsTheBiosCodes) {
    TavoMachine tm;
    const std::vector<uint16_t> typed{0x1C0D, 0x011B, 0x3B00, 0x4800, 0x2E03, 0x0F00, 0x0000};
    for (const uint16_t code : typed)
        tm.push_key(code);
    std::vector<uint16_t> got;
    tm.run([&] {
        for (std::size_t i = 0; i < typed.size(); ++i)
            got.push_back(tv_get_key());
    });
    // A code of 0, as Ctrl+Break leaves it, comes back as FFFFh.
    const std::vector<uint16_t> expected{0x1C0D, 0x011B, 0x3B00, 0x4800, 0x2E03, 0x0F00, 0xFFFF};
    EXPECT_EQ(got, expected);
}

TEST(TavoKeys, KeysFromTheKeyboardIncludeF11AndF12AndTheGreyCursorKeys) {
    struct KeyCase {
        std::vector<uint8_t> scans; // make and break codes
        uint16_t code;
    };
    const KeyCase cases[] = {
        {{0x57, 0xD7}, 0x8500},             // F11
        {{0x58, 0xD8}, 0x8600},             // F12
        {{0x3F, 0xBF}, 0x3F00},             // F5
        {{0xE0, 0x48, 0xE0, 0xC8}, 0x4800}, // grey Up
        {{0xE0, 0x51, 0xE0, 0xD1}, 0x5100}, // grey PgDn
        {{0xE0, 0x53, 0xE0, 0xD3}, 0x5300}, // grey Del
        {{0x48, 0xC8}, 0x4800},             // keypad Up
        {{0x1C, 0x9C}, 0x1C0D},             // Enter
        {{0xE0, 0x1C, 0xE0, 0x9C}, 0x1C0D}, // keypad Enter
        {{0x1E, 0x9E}, 0x1E61},             // a
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        TavoMachine tm;
        uint16_t got = 0;
        tm.run([&] {
            for (const uint8_t s : c.scans)
                ASSERT_TRUE(tm.machine().feed(s));
            got = tv_get_key();
        });
        EXPECT_EQ(got, c.code);
    }
}

// Types a key at a given machine time.
class LateKey : public pc::MachineObserver {
  public:
    LateKey(pc::Machine& m, uint64_t at) : m_(m) {
        m_.add_observer(this);
        m_.set_alarm(at);
    }
    ~LateKey() override { m_.remove_observer(this); }
    void on_alarm() override {
        (void)m_.feed(0x1C);
        (void)m_.feed(0x9C);
    }

  private:
    pc::Machine& m_;
};

TEST(TavoKeys, GetKeyWaitsForAKey) {
    TavoMachine tm;
    const uint64_t at = pc::ms_to_clocks(5000);
    LateKey late(tm.machine(), at);
    uint16_t got = 0;
    uint64_t when = 0;
    tm.run([&] {
        got = tv_get_key();
        when = tm.machine().now();
    });
    EXPECT_EQ(got, 0x1C0D);
    EXPECT_GE(when, at);
}

TEST(TavoKeys, SpecialKeysAreFoundInTableOrder) {
    struct SpecialCase {
        uint16_t key;
        int16_t result;
    };
    const SpecialCase cases[] = {
        {0x3F00, -11},              // F5, entry 0
        {0x2E03, -14},              // Ctrl+C, entry 3
        {0x1E61, -15},              // entry 4, also at entry 7: the first wins
        {0x4400, -50},              // F10, entry 39
        {0x2E63, 0},                // c: the whole code must match
        {0x0003, 0},   {0x0000, 0}, // free entries never match
    };
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key);
        TavoMachine tm;
        int16_t result = 1;
        int16_t kept = 1;
        tm.run([&] {
            tv_special_keys[0] = 0x3F00;
            tv_special_keys[3] = 0x2E03;
            tv_special_keys[4] = 0x1E61;
            tv_special_keys[7] = 0x1E61;
            tv_special_keys[39] = 0x4400;
            tv_special_result = -99;
            result = tv_check_special_key(c.key);
            kept = tv_special_result;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(kept, c.result);
    }
}

TEST(TavoKeys, ClearExitKeysLeavesEveryFlagClear) {
    for (const uint16_t word : {uint16_t{0xFFFF}, uint16_t{0x8001}, uint16_t{0x3000}}) {
        auto keys = std::bit_cast<tv_exit_keys>(word);
        tv_clear_exit_keys(&keys);
        EXPECT_EQ(std::bit_cast<uint16_t>(keys), 0) << std::hex << word;
    }
}

TEST(TavoKeys, ExitKeyFlagsHoldTheirBits) {
    tv_exit_keys keys{};
    tv_clear_exit_keys(&keys);
    keys.f1 = 1;
    keys.f9 = 1;
    keys.f12 = 1;
    keys.pgdn = 1;
    keys.down = 1;
    EXPECT_EQ(std::bit_cast<uint16_t>(keys), 0x0001 | 0x0100 | 0x0800 | 0x1000 | 0x8000);
}

TEST(TavoKeys, ExitKeyResults) {
    struct ExitCase {
        uint16_t set;
        uint16_t key;
        int16_t result;
    };
    const ExitCase cases[] = {
        {0xFFFF, 0x3B00, 1},  {0xFFFF, 0x4400, 10}, {0xFFFF, 0x8500, 11},
        {0xFFFF, 0x8600, 12}, {0xFFFF, 0x5100, -4}, {0xFFFF, 0x4900, -3},
        {0xFFFF, 0x4800, -1}, {0xFFFF, 0x5000, -2}, {0x0100, 0x4300, 9},
        {0x0100, 0x4200, 0},  {0x4000, 0x4800, -1}, {0x4000, 0x5000, 0},
        {0x1000, 0x5100, -4}, {0x1000, 0x4900, 0},  {0x0000, 0x3B00, 0},
        {0xFFFF, 0x3B01, 0}, // not an extended key
        {0xFFFF, 0x4700, 0}, // Home has no flag
        {0xFFFF, 0x5400, 0}, // Shift+F1
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.set << " " << c.key);
        EXPECT_EQ(tv_exit_key_result(std::bit_cast<tv_exit_keys>(c.set), c.key), c.result);
    }
}

TEST(TavoState, ResetReturnsTheInitialValues) {
    TavoMachine tm;
    tm.run([&] {
        tv_put_char(0, 0, 'x', 7);
        tv_delay_count = 99;
        tv_init_screens(2);
        tv_save_screen(TV_SCREEN_STACK);
        tv_save_area(5, 0, 0, 1, 1);
        tv_special_keys[2] = 0x2E03;
        tv_check_special_key(0x2E03);
        tv_prev_field_key = 1;
        tv_next_field_key = 2;
        tv_form_active = 1;
    });
    tv_reset();
    EXPECT_TRUE(crt::is_null(tv_video));
    EXPECT_EQ(tv_delay_count, 13);
    EXPECT_EQ(tv_screen_count, 0);
    EXPECT_EQ(tv_screen_top, -1);
    EXPECT_EQ(tv_screens_ready, 0);
    EXPECT_TRUE(std::all_of(tv_screen_buffers.begin(), tv_screen_buffers.end(), crt::is_null));
    EXPECT_TRUE(std::all_of(tv_area_slots.begin(), tv_area_slots.end(), crt::is_null));
    EXPECT_TRUE(std::all_of(tv_special_keys.begin(), tv_special_keys.end(),
                            [](uint16_t k) { return k == 0; }));
    EXPECT_EQ(tv_special_result, 0);
    EXPECT_EQ(tv_prev_field_key, 0x0F00);
    EXPECT_EQ(tv_next_field_key, 0x0F09);
    EXPECT_EQ(tv_form_active, 0);
}

} // namespace
