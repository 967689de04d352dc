// The terminal's bytes all the way to the BIOS: decoded, typed as scan codes with the modifiers
// made and broken around each key, taken by INT 09h, read back with INT 16h. After every key the
// shift-state bytes show no modifier held.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/bios/bios.h"
#include "platform/frontend/terminal/keys.h"
#include "platform/machine/machine.h"

namespace pc::term {
namespace {

struct Booted {
    Machine m{MachineConfig{ClockMode::virtual_time, int64_t{0}}};
    MachineScope scope{m};
    Booted() { EXPECT_TRUE(bios::install(m, 3, 640)); }

    void type(const std::string& bytes) {
        KeyDecoder d;
        std::vector<Key> keys = d.feed(bytes, 1000);
        const std::vector<Key> late = d.poll(1000 + esc_timeout_ms);
        keys.insert(keys.end(), late.begin(), late.end());
        for (const Key& k : keys)
            for (uint8_t s : kbd::chord_codes(k)) {
                ASSERT_TRUE(m.feed(s));
                m.cpu.checkpoint();
            }
    }
    uint8_t bda8(uint16_t off) { return m.mem.read8(bda::linear(off)); }
    // Every key waiting, as INT 16h function 10h gives them.
    std::string keys() {
        std::string out;
        for (int guard = 0; guard < 20; ++guard) {
            Regs r;
            r.ax = 0x1100;
            (void)int86(0x16, r);
            if (r.flags & flag_zf) break;
            r.ax = 0x1000;
            (void)int86(0x16, r);
            char buf[8];
            std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", unsigned{r.ax});
            out += buf;
        }
        return out;
    }
};

struct Case {
    const char* what;
    std::string bytes; // as xterm or tmux send them
    const char* keys;  // INT 16h function 10h
    uint8_t shift_state = 0;
};

TEST(TerminalKeysAtTheBios, KeyCodesAndNoModifierLeftHeld) {
    const Case cases[] = {
        {"letters", "aZ", "1E61 2C5A"},
        {"digit row, plain and shifted", "1!2@6^0)", "0231 0221 0332 0340 0736 075E 0B30 0B29"},
        {"punctuation", ";:'\",<.>/?", "273B 273A 2827 2822 332C 333C 342E 343E 352F 353F"},
        {"more punctuation", "[{]}\\|`~-_=+ ",
         "1A5B 1A7B 1B5D 1B7D 2B5C 2B7C 2960 297E 0C2D 0C5F 0D3D 0D2B 3920"},
        {"Enter, Tab, Backspace", "\r\t\x7f", "1C0D 0F09 0E08"},
        {"Ctrl+letters", "\x01\x1a\x03", "1E01 2C1A 2E03"},
        {"Alt+letters (ESC prefix)", "\033a\033Z", "1E00 2C00"},
        {"Alt+letter and Alt+digit (modifyOtherKeys)", "\x1b[27;3;120~\x1b[27;3;49~", "2D00 7800"},
        {"Esc alone after the timeout", "\x1b", "011B"},
        {"F1-F4 (SS3)", "\x1bOP\x1bOQ\x1bOR\x1bOS", "3B00 3C00 3D00 3E00"},
        {"F5-F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
         "3F00 4000 4100 4200 4300 4400 8500 8600"},
        {"Shift+F1, F5, F12", "\x1b[1;2P\x1b[15;2~\x1b[24;2~", "5400 5800 8800"},
        {"Ctrl+F1, F5, F12", "\x1b[1;5P\x1b[15;5~\x1b[24;5~", "5E00 6200 8A00"},
        {"Alt+F1, F5, F12", "\x1b[1;3P\x1b[15;3~\x1b[24;3~", "6800 6C00 8C00"},
        {"Shift+Tab", "\x1b[Z", "0F00"},
        {"Home End PgUp PgDn Del (tmux)", "\x1b[1~\x1b[4~\x1b[5~\x1b[6~\x1b[3~",
         "47E0 4FE0 49E0 51E0 53E0"},
        {"Home End (xterm)", "\x1b[H\x1b[F\x1bOH\x1bOF", "47E0 4FE0 47E0 4FE0"},
        {"Ins flips the insert state", "\x1b[2~", "52E0", 0x80},
        {"arrows (application and normal cursor keys)",
         "\x1bOA\x1bOB\x1bOD\x1bOC\x1b[A\x1b[B\x1b[D\x1b[C",
         "48E0 50E0 4BE0 4DE0 48E0 50E0 4BE0 4DE0"},
        {"Ctrl+Left, Ctrl+Right, Shift+Up, Alt+Up", "\x1b[1;5D\x1b[1;5C\x1b[1;2A\x1b[1;3A",
         "73E0 74E0 48E0 9800"},
        {"keypad Enter, Ctrl+Enter, Alt+Enter", "\x1bOM\x1b[13;5u\x1b\r", "E00D 1C0A 1C00"},
        {"Ctrl+Alt+. as a chord (Alt decides the code)", "\x1b[27;7;46~", "3400"},
        {"code page 437 letter by Alt+keypad", "\xc3\xa4", "0084"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Booted b;
        b.type(c.bytes);
        EXPECT_EQ(b.keys(), c.keys);
        EXPECT_EQ(b.bda8(bda::shift_state), c.shift_state);
        EXPECT_EQ(b.bda8(bda::shift_state2) & 0x07, 0); // left Ctrl, left Alt, SysReq held
        EXPECT_EQ(b.bda8(bda::kbd_status3) & 0x0F, 0);  // E0/E1 pending, right Ctrl or Alt
    }
}

} // namespace
} // namespace pc::term
