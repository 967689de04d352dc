#include <cstdio>

#include "bios_fixture.h"

namespace {

using bios_test::Booted;
using Scans = std::vector<uint8_t>;

const Scans shift = {0x2A};
const Scans rshift = {0x36};
const Scans ctrl = {0x1D};
const Scans alt = {0x38};

Scans released(Scans k) {
    k.back() = static_cast<uint8_t>(k.back() | 0x80);
    return k;
}

// Modifiers' make codes, the key's make and break, the modifiers' break codes.
Scans chord(const std::vector<Scans>& mods, const Scans& key) {
    Scans out;
    for (const Scans& m : mods)
        out.insert(out.end(), m.begin(), m.end());
    out.insert(out.end(), key.begin(), key.end());
    const Scans up = released(key);
    out.insert(out.end(), up.begin(), up.end());
    for (auto it = mods.rbegin(); it != mods.rend(); ++it) {
        const Scans m = released(*it);
        out.insert(out.end(), m.begin(), m.end());
    }
    return out;
}
Scans key(uint8_t s) {
    return chord({}, {s});
}
Scans grey(uint8_t s) {
    return chord({}, {0xE0, s});
}
Scans cat(std::vector<Scans> parts) {
    Scans out;
    for (const Scans& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct KeyCase {
    const char* name;
    Scans scans;
    uint16_t enhanced; // INT 16h 10h
    uint16_t standard; // INT 16h 00h; 0: skipped by the standard functions
    uint8_t shift_state = 0;
};

std::string hex(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

TEST(KeyboardInterrupt, KeyCodesOfTheUsLayoutThroughBothServices) {
    const Scans caps = key(0x3A);
    const Scans num = key(0x45);
    const std::vector<KeyCase> cases = {
        // Letters, digits and punctuation with and without Shift and Caps Lock.
        {"a", key(0x1E), 0x1E61, 0x1E61},
        {"S-a", chord({shift}, {0x1E}), 0x1E41, 0x1E41},
        {"RShift z", chord({rshift}, {0x2C}), 0x2C5A, 0x2C5A},
        {"Caps a", cat({caps, key(0x1E)}), 0x1E41, 0x1E41, 0x40},
        {"Caps S-a", cat({caps, chord({shift}, {0x1E})}), 0x1E61, 0x1E61, 0x40},
        {"Caps 1 stays a digit", cat({caps, key(0x02)}), 0x0231, 0x0231, 0x40},
        {"1", key(0x02), 0x0231, 0x0231},
        {"S-1", chord({shift}, {0x02}), 0x0221, 0x0221},
        {"S-2", chord({shift}, {0x03}), 0x0340, 0x0340},
        {"0", key(0x0B), 0x0B30, 0x0B30},
        {"S-0", chord({shift}, {0x0B}), 0x0B29, 0x0B29},
        {"-", key(0x0C), 0x0C2D, 0x0C2D},
        {"S--", chord({shift}, {0x0C}), 0x0C5F, 0x0C5F},
        {"=", key(0x0D), 0x0D3D, 0x0D3D},
        {"S-=", chord({shift}, {0x0D}), 0x0D2B, 0x0D2B},
        {"[", key(0x1A), 0x1A5B, 0x1A5B},
        {"S-]", chord({shift}, {0x1B}), 0x1B7D, 0x1B7D},
        {";", key(0x27), 0x273B, 0x273B},
        {"S-;", chord({shift}, {0x27}), 0x273A, 0x273A},
        {"'", key(0x28), 0x2827, 0x2827},
        {"S-'", chord({shift}, {0x28}), 0x2822, 0x2822},
        {"`", key(0x29), 0x2960, 0x2960},
        {"S-`", chord({shift}, {0x29}), 0x297E, 0x297E},
        {"\\", key(0x2B), 0x2B5C, 0x2B5C},
        {"S-\\", chord({shift}, {0x2B}), 0x2B7C, 0x2B7C},
        {",", key(0x33), 0x332C, 0x332C},
        {"S-,", chord({shift}, {0x33}), 0x333C, 0x333C},
        {".", key(0x34), 0x342E, 0x342E},
        {"S-.", chord({shift}, {0x34}), 0x343E, 0x343E},
        {"/", key(0x35), 0x352F, 0x352F},
        {"S-/", chord({shift}, {0x35}), 0x353F, 0x353F},
        {"Space", key(0x39), 0x3920, 0x3920},
        {"Enter", key(0x1C), 0x1C0D, 0x1C0D},
        {"Esc", key(0x01), 0x011B, 0x011B},
        {"Tab", key(0x0F), 0x0F09, 0x0F09},
        {"Backspace", key(0x0E), 0x0E08, 0x0E08},
        // Ctrl.
        {"C-c", chord({ctrl}, {0x2E}), 0x2E03, 0x2E03},
        {"C-a", chord({ctrl}, {0x1E}), 0x1E01, 0x1E01},
        {"C-z", chord({ctrl}, {0x2C}), 0x2C1A, 0x2C1A},
        {"RCtrl c", chord({{0xE0, 0x1D}}, {0x2E}), 0x2E03, 0x2E03},
        {"C-2", chord({ctrl}, {0x03}), 0x0300, 0x0300},
        {"C-6", chord({ctrl}, {0x07}), 0x071E, 0x071E},
        {"C--", chord({ctrl}, {0x0C}), 0x0C1F, 0x0C1F},
        {"C-[", chord({ctrl}, {0x1A}), 0x1A1B, 0x1A1B},
        {"C-Enter", chord({ctrl}, {0x1C}), 0x1C0A, 0x1C0A},
        {"C-Backspace", chord({ctrl}, {0x0E}), 0x0E7F, 0x0E7F},
        {"C-Tab", chord({ctrl}, {0x0F}), 0x9400, 0},
        // Alt.
        {"A-x", chord({alt}, {0x2D}), 0x2D00, 0x2D00},
        {"A-a", chord({alt}, {0x1E}), 0x1E00, 0x1E00},
        {"RAlt q", chord({{0xE0, 0x38}}, {0x10}), 0x1000, 0x1000},
        {"C-A-x gives the Alt code", chord({ctrl, alt}, {0x2D}), 0x2D00, 0x2D00},
        {"A-1", chord({alt}, {0x02}), 0x7800, 0x7800},
        {"A-=", chord({alt}, {0x0D}), 0x8300, 0x8300},
        {"A-.", chord({alt}, {0x34}), 0x3400, 0},
        {"A-Enter", chord({alt}, {0x1C}), 0x1C00, 0},
        {"A-Backspace", chord({alt}, {0x0E}), 0x0E00, 0},
        {"A-Esc", chord({alt}, {0x01}), 0x0100, 0},
        {"A-Tab", chord({alt}, {0x0F}), 0xA500, 0},
        {"A-Space", chord({alt}, {0x39}), 0x3920, 0x3920},
        // Function keys.
        {"F1", key(0x3B), 0x3B00, 0x3B00},
        {"F10", key(0x44), 0x4400, 0x4400},
        {"S-F1", chord({shift}, {0x3B}), 0x5400, 0x5400},
        {"S-F10", chord({shift}, {0x44}), 0x5D00, 0x5D00},
        {"C-F1", chord({ctrl}, {0x3B}), 0x5E00, 0x5E00},
        {"C-F10", chord({ctrl}, {0x44}), 0x6700, 0x6700},
        {"A-F1", chord({alt}, {0x3B}), 0x6800, 0x6800},
        {"A-F10", chord({alt}, {0x44}), 0x7100, 0x7100},
        {"F11", key(0x57), 0x8500, 0},
        {"F12", key(0x58), 0x8600, 0},
        {"S-F11", chord({shift}, {0x57}), 0x8700, 0},
        {"S-F12", chord({shift}, {0x58}), 0x8800, 0},
        {"C-F11", chord({ctrl}, {0x57}), 0x8900, 0},
        {"C-F12", chord({ctrl}, {0x58}), 0x8A00, 0},
        {"A-F11", chord({alt}, {0x57}), 0x8B00, 0},
        {"A-F12", chord({alt}, {0x58}), 0x8C00, 0},
        {"S-Tab", chord({shift}, {0x0F}), 0x0F00, 0x0F00},
        // The grey cursor keys (E0) and the keypad's.
        {"Home", grey(0x47), 0x47E0, 0x4700},
        {"End", grey(0x4F), 0x4FE0, 0x4F00},
        {"PgUp", grey(0x49), 0x49E0, 0x4900},
        {"PgDn", grey(0x51), 0x51E0, 0x5100},
        {"Up", grey(0x48), 0x48E0, 0x4800},
        {"Down", grey(0x50), 0x50E0, 0x5000},
        {"Left", grey(0x4B), 0x4BE0, 0x4B00},
        {"Right", grey(0x4D), 0x4DE0, 0x4D00},
        {"Ins", grey(0x52), 0x52E0, 0x5200, 0x80},
        {"Del", grey(0x53), 0x53E0, 0x5300},
        {"S-Left", chord({shift}, {0xE0, 0x4B}), 0x4BE0, 0x4B00},
        {"keypad Home", key(0x47), 0x4700, 0x4700},
        {"keypad Up", key(0x48), 0x4800, 0x4800},
        {"keypad Left", key(0x4B), 0x4B00, 0x4B00},
        {"keypad 5", key(0x4C), 0x4C00, 0},
        {"keypad Ins", key(0x52), 0x5200, 0x5200, 0x80},
        {"keypad Del", key(0x53), 0x5300, 0x5300},
        {"Num keypad 7", cat({num, key(0x47)}), 0x4737, 0x4737, 0x20},
        {"Num keypad 0 types and leaves insert", cat({num, key(0x52)}), 0x5230, 0x5230, 0x20},
        {"S-keypad 7", chord({shift}, {0x47}), 0x4737, 0x4737},
        {"Num S-keypad 7", cat({num, chord({shift}, {0x47})}), 0x4700, 0x4700, 0x20},
        {"Num grey Home", cat({num, grey(0x47)}), 0x47E0, 0x4700, 0x20},
        {"C-Left", chord({ctrl}, {0xE0, 0x4B}), 0x73E0, 0x7300},
        {"C-Right", chord({ctrl}, {0xE0, 0x4D}), 0x74E0, 0x7400},
        {"C-keypad Left", chord({ctrl}, {0x4B}), 0x7300, 0x7300},
        {"C-keypad Right", chord({ctrl}, {0x4D}), 0x7400, 0x7400},
        {"C-Home", chord({ctrl}, {0xE0, 0x47}), 0x77E0, 0x7700},
        {"C-End", chord({ctrl}, {0xE0, 0x4F}), 0x75E0, 0x7500},
        {"C-PgUp", chord({ctrl}, {0xE0, 0x49}), 0x84E0, 0x8400},
        {"C-PgDn", chord({ctrl}, {0xE0, 0x51}), 0x76E0, 0x7600},
        {"C-Up", chord({ctrl}, {0xE0, 0x48}), 0x8DE0, 0},
        {"A-Up", chord({alt}, {0xE0, 0x48}), 0x9800, 0},
        {"A-Del", chord({alt}, {0xE0, 0x53}), 0xA300, 0},
        // The keypad's Enter, /, *, - and +.
        {"KpEnter", grey(0x1C), 0xE00D, 0x1C0D},
        {"C-KpEnter", chord({ctrl}, {0xE0, 0x1C}), 0xE00A, 0x1C0A},
        {"A-KpEnter", chord({alt}, {0xE0, 0x1C}), 0xA600, 0},
        {"keypad /", grey(0x35), 0xE02F, 0x352F},
        {"keypad *", key(0x37), 0x372A, 0x372A},
        {"keypad -", key(0x4A), 0x4A2D, 0x4A2D},
        {"keypad +", key(0x4E), 0x4E2B, 0x4E2B},
        // Alt with keypad digits types a character code, given when Alt is released.
        {"A-keypad 6 5", cat({alt, key(0x4D), key(0x4C), released(alt)}), 0x0041, 0x0041},
        {"A-keypad 2 2 4", cat({alt, key(0x50), key(0x50), key(0x4B), released(alt)}), 0x00E0,
         0x00E0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Booted b;
        b.type(c.scans);
        EXPECT_EQ(b.bda8(pc::bda::shift_state), c.shift_state);
        ASSERT_EQ(b.buffered().size(), 1u);
        pc::Regs r = b.call(0x16, 0x1100); // enhanced test: the key stays
        EXPECT_FALSE(r.zf());
        EXPECT_EQ(hex(r.ax), hex(c.enhanced));
        r = b.call(0x16, 0x0100); // standard test: skips what the 84-key keyboard lacks
        if (c.standard == 0) {
            EXPECT_TRUE(r.zf());
            EXPECT_TRUE(b.buffered().empty());
        } else {
            EXPECT_FALSE(r.zf());
            EXPECT_EQ(hex(r.ax), hex(c.standard));
            r = b.call(0x16, 0x0000);
            EXPECT_EQ(hex(r.ax), hex(c.standard));
            EXPECT_TRUE(b.buffered().empty());
        }
    }
}

struct StateCase {
    const char* name;
    Scans scans;
    uint8_t state;        // 0040:0017
    uint8_t held;         // 0040:0018
    uint8_t status3_keys; // 0040:0096 bits 2-3 (right Ctrl, right Alt)
    size_t keys;
};

TEST(KeyboardInterrupt, ShiftStateBytesFollowMakeAndBreak) {
    const std::vector<StateCase> cases = {
        {"LShift down", {0x2A}, 0x02, 0x00, 0x00, 0},
        {"RShift down", {0x36}, 0x01, 0x00, 0x00, 0},
        {"both shifts, left released", {0x2A, 0x36, 0xAA}, 0x01, 0x00, 0x00, 0},
        {"LCtrl down", {0x1D}, 0x04, 0x01, 0x00, 0},
        {"RCtrl down", {0xE0, 0x1D}, 0x04, 0x00, 0x04, 0},
        {"both Ctrl, left released", {0x1D, 0xE0, 0x1D, 0x9D}, 0x04, 0x00, 0x04, 0},
        {"LAlt down", {0x38}, 0x08, 0x02, 0x00, 0},
        {"RAlt down", {0xE0, 0x38}, 0x08, 0x00, 0x08, 0},
        {"Ctrl and Alt released", {0x1D, 0x38, 0xB8, 0x9D}, 0x00, 0x00, 0x00, 0},
        {"faked shifts around a grey key",
         {0xE0, 0x2A, 0xE0, 0x47, 0xE0, 0xC7, 0xE0, 0xAA},
         0x00,
         0x00,
         0x00,
         1},
        {"Caps held", {0x3A}, 0x40, 0x40, 0x00, 0},
        {"Caps repeated toggles once", {0x3A, 0x3A, 0x3A, 0xBA}, 0x40, 0x00, 0x00, 0},
        {"Caps twice", {0x3A, 0xBA, 0x3A, 0xBA}, 0x00, 0x00, 0x00, 0},
        {"Num Lock", {0x45, 0xC5}, 0x20, 0x00, 0x00, 0},
        {"Scroll Lock", {0x46, 0xC6}, 0x10, 0x00, 0x00, 0},
        {"Insert held", {0xE0, 0x52}, 0x80, 0x80, 0x00, 1},
        {"Insert repeated toggles once", {0xE0, 0x52, 0xE0, 0x52, 0xE0, 0xD2}, 0x80, 0x00, 0x00, 2},
        {"Insert twice", {0xE0, 0x52, 0xE0, 0xD2, 0x52, 0xD2}, 0x00, 0x00, 0x00, 2},
        {"Pause is skipped", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 0x00, 0x00, 0x00, 0},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Booted b;
        b.type(c.scans);
        EXPECT_EQ(b.bda8(pc::bda::shift_state), c.state);
        EXPECT_EQ(b.bda8(pc::bda::shift_state2), c.held);
        EXPECT_EQ(b.bda8(pc::bda::kbd_status3) & 0x0C, c.status3_keys);
        EXPECT_EQ(b.buffered().size(), c.keys);
        pc::Regs r = b.call(0x16, 0x0200);
        EXPECT_EQ(r.al(), c.state);
    }
}

TEST(KeyboardInterrupt, AnotherKeyUnderAltStartsTheKeypadCodeAgain) {
    // Alt, keypad 6, A (its Alt code), keypad 5, Alt released: the code typed is 5, not 65.
    Booted b;
    b.type(cat({alt, key(0x4D), key(0x1E), key(0x4C), released(alt)}));
    EXPECT_EQ(b.buffered(), (std::vector<uint16_t>{0x1E00, 0x0005}));
    // Space under Alt types a blank and leaves the code being typed alone.
    Booted c;
    c.type(cat({alt, key(0x4D), key(0x39), key(0x4C), released(alt)}));
    EXPECT_EQ(c.buffered(), (std::vector<uint16_t>{0x3920, 0x0041}));
}

TEST(KeyboardInterrupt, EnhancedShiftStatusReportsEachSide) {
    Booted b;
    b.type({0xE0, 0x1D, 0x38, 0x3A}); // right Ctrl, left Alt, Caps held
    const pc::Regs r = b.call(0x16, 0x1200);
    EXPECT_EQ(r.al(), 0x4C);
    EXPECT_EQ(r.ah(), 0x02 | 0x04 | 0x40);
}

TEST(KeyboardInterrupt, BufferHoldsFifteenKeysWrapsAndDropsWhenFull) {
    Booted b;
    const std::vector<uint8_t> letters = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                          0x18, 0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23};
    for (uint8_t s : letters)
        b.type(key(s));
    // Sixteen slots, one always free: the sixteenth key is dropped.
    std::vector<uint16_t> keys = b.buffered();
    ASSERT_EQ(keys.size(), 15u);
    EXPECT_EQ(keys.front(), 0x1071);
    EXPECT_EQ(keys.back(), 0x2267);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(b.call(0x16, 0x0000).ax, keys[static_cast<size_t>(i)]);
    // Ten more keys wrap the tail past the end of the buffer to its start.
    for (int i = 0; i < 10; ++i)
        b.type(key(static_cast<uint8_t>(0x02 + i))); // 1 ... 9, 0
    keys = b.buffered();
    ASSERT_EQ(keys.size(), 15u);
    EXPECT_LT(b.bda16(pc::bda::kbd_tail), b.bda16(pc::bda::kbd_head));
    EXPECT_EQ(keys[4], 0x2267);
    EXPECT_EQ(keys[5], 0x0231);
    EXPECT_EQ(keys[14], 0x0B30);
    b.type(key(0x2E)); // full again: dropped
    EXPECT_EQ(b.buffered().size(), 15u);
    for (uint16_t k : keys)
        EXPECT_EQ(b.call(0x16, 0x1000).ax, k);
    EXPECT_TRUE(b.buffered().empty());
}

int break_calls = 0;
void count_break(pc::Regs&) {
    ++break_calls;
}

TEST(KeyboardInterrupt, CtrlBreakEmptiesTheBufferCallsInt1BAndLeavesAZeroKey) {
    const std::vector<std::pair<const char*, Scans>> breaks = {
        {"enhanced Break (E0 46)", chord({ctrl}, {0xE0, 0x46})},
        {"Ctrl+Scroll Lock", chord({ctrl}, {0x46})},
    };
    for (const auto& [name, scans] : breaks) {
        SCOPED_TRACE(name);
        Booted b;
        break_calls = 0;
        pc::VectorHook hook;
        ASSERT_TRUE(hook.install(0x1B, count_break, "test break"));
        b.type(cat({key(0x1E), key(0x1F)}));
        b.type(scans);
        EXPECT_EQ(break_calls, 1);
        EXPECT_EQ(b.bda8(pc::bda::break_flag) & 0x80, 0x80);
        EXPECT_EQ(b.buffered(), std::vector<uint16_t>{0x0000});
        EXPECT_EQ(b.bda8(pc::bda::shift_state) & 0x10, 0); // Scroll Lock not toggled
        EXPECT_EQ(b.call(0x16, 0x0000).ax, 0x0000);
    }
}

TEST(KeyboardInterrupt, EmitsEveryScanCodeItReceivesAndEndsEachInterrupt) {
    Booted b;
    bios_test::Recorder rec;
    b.m.add_observer(&rec);
    b.type({0xE0, 0x1C, 0xE0, 0x9C});
    b.m.remove_observer(&rec);
    const std::vector<std::string> want = {"0 key E0", "0 bios E0", "0 key 1C", "0 bios 1C",
                                           "0 key E0", "0 bios E0", "0 key 9C", "0 bios 9C"};
    EXPECT_EQ(rec.lines, want);
    EXPECT_EQ(b.m.pic.in_service(), 0);
    EXPECT_EQ(b.m.pic.delivered(pc::irq_keyboard), 4u);
}

// A key script's stand-in: types a key when asked the nth time.
struct TypeOnAsk : pc::MachineObserver {
    pc::Machine& m;
    int asks = 0;
    int type_at;
    std::vector<pc::KeyAsk> how;
    TypeOnAsk(pc::Machine& machine, int at) : m(machine), type_at(at) {}
    void on_key_request(pc::KeyAsk k) override {
        how.push_back(k);
        if (++asks == type_at) {
            for (uint8_t s : Scans{0xE0, 0x1C, 0xE0, 0x9C})
                EXPECT_TRUE(m.feed(s));
        }
    }
};

TEST(KeyboardServices, ReadAsksForAKeyAgainWhileItWaits) {
    struct Case {
        uint16_t ax;
        uint16_t want;
    };
    for (const Case c : {Case{0x0000, 0x1C0D}, Case{0x1000, 0xE00D}}) {
        SCOPED_TRACE(c.ax);
        Booted b;
        TypeOnAsk script(b.m, 3);
        b.m.add_observer(&script);
        const pc::Regs r = b.call(0x16, c.ax);
        b.m.remove_observer(&script);
        EXPECT_EQ(r.ax, c.want);
        EXPECT_EQ(script.asks, 3);
        for (pc::KeyAsk k : script.how)
            EXPECT_EQ(k, pc::KeyAsk::read);
        EXPECT_GE(b.m.pic.delivered(pc::irq_timer), 2u); // it waited through ticks
    }
}

TEST(KeyboardServices, TestReportsZeroFlagAndLetsTimePassWhenEmpty) {
    Booted b;
    TypeOnAsk script(b.m, 2);
    b.m.add_observer(&script);
    pc::Regs r = b.call(0x16, 0x0100);
    EXPECT_TRUE(r.zf());
    EXPECT_EQ(b.m.pic.delivered(pc::irq_timer), 1u); // waited for the next interrupt
    EXPECT_EQ(b.m.now(), 65536u);
    r = b.call(0x16, 0x0100); // the script types on this ask, before the buffer is looked at
    b.m.remove_observer(&script);
    EXPECT_FALSE(r.zf());
    EXPECT_EQ(r.ax, 0x1C0D);
    EXPECT_EQ(script.how, (std::vector<pc::KeyAsk>{pc::KeyAsk::test, pc::KeyAsk::test}));
    EXPECT_EQ(b.buffered(), std::vector<uint16_t>{0xE00D}); // a test leaves the key there
    r = b.call(0x16, 0x1100);
    EXPECT_FALSE(r.zf());
    EXPECT_EQ(r.ax, 0xE00D);
}

TEST(KeyboardServices, StoreKeyFillsTheBufferUntilFull) {
    Booted b;
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(b.call(0x16, 0x0500, 0, static_cast<uint16_t>(0x3000 + i)).al(), 0);
    EXPECT_EQ(b.call(0x16, 0x0500, 0, 0x3100).al(), 1);
    EXPECT_EQ(b.call(0x16, 0x1000).ax, 0x3000);
}

} // namespace
