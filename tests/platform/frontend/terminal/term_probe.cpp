// A small program on the machine for the tmux test of the terminal front end: it shows a
// screen of every colour and some code page 437 glyphs, prints each scan code its keyboard
// interrupt receives, and ends when q is released. "graphics" as argument switches the BIOS
// mode byte to 12h first, so the front end must refuse it; "window" shows it in the window
// front end instead (for a look under Xvfb); "busy" never waits nor asks for a key: it counts
// the seconds on the screen in a loop that only reads the clock, as a calibrated delay does.
// "ended" (also with "graphics") gives the machine an end handler, as a session does: it gives
// the terminal back and prints "end handler STATUS" before the process ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/frontend/terminal/terminal.h"
#include "platform/frontend/window/window.h"
#include "platform/machine/machine.h"

namespace {

constexpr uint32_t screen = 0xB8000;
int key_row = 4;
int key_col = 0;
bool done = false;

void put_text(pc::Machine& m, int row, int col, const char* s, uint8_t attr) {
    for (; *s != 0; ++s, ++col)
        m.mem.write16(screen + static_cast<uint32_t>(2 * (row * 80 + col)),
                      static_cast<uint16_t>(static_cast<uint8_t>(*s) | attr << 8));
}

void set_cursor(pc::Machine& m, int row, int col) {
    m.mem.write16(pc::bda::linear(pc::bda::cursor_pos), static_cast<uint16_t>(row << 8 | col));
}

void keyboard_irq(pc::Regs&) {
    pc::Machine& m = pc::machine();
    const uint8_t code = pc::in8(0x60);
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", code);
    put_text(m, key_row, key_col, hex, 0x0E);
    key_col += 3;
    if (key_col >= 78) {
        key_col = 0;
        ++key_row;
    }
    set_cursor(m, key_row, key_col);
    if (code == 0x90) done = true; // q released
    pc::out8(0x20, 0x20);
}

} // namespace

int main(int argc, char** argv) {
    pc::Machine m(pc::MachineConfig{pc::ClockMode::real_time, std::nullopt});
    pc::MachineScope scope(m);
    m.mem.write8(pc::bda::linear(pc::bda::video_mode), 3);
    m.mem.write8(pc::bda::linear(pc::bda::crt_mode_control), 0x29);
    m.mem.write16(pc::bda::linear(pc::bda::cursor_shape), 0x0607);
    for (uint32_t i = 0; i < 2000; ++i)
        m.mem.write16(screen + 2 * i, 0x0720);
    put_text(m, 0, 0, "Terminal probe: keys below, q ends", 0x1F);
    for (int c = 0; c < 16; ++c) {
        char s[3];
        std::snprintf(s, sizeof s, "%X", c);
        put_text(m, 1, c * 2, s, static_cast<uint8_t>(c == 0 ? 0x70 : c));
    }
    const char glyphs[] = {'\x01', '\x03', '\x0e', '\x18', '\x1b', '\x7f',
                           '\xb0', '\xc9', '\xcd', '\xdb', '\xe1', 0};
    put_text(m, 2, 0, glyphs, 0x0A);
    put_text(m, 2, 20, "blink", 0x8C);
    set_cursor(m, key_row, key_col);
    if (argc > 1 && std::strcmp(argv[1], "graphics") == 0)
        m.mem.write8(pc::bda::linear(pc::bda::video_mode), 0x12);

    pc::VectorHook hook;
    if (!hook.install(m, 9, keyboard_irq, "probe keyboard")) return 2;
    const bool window = argc > 1 && std::strcmp(argv[1], "window") == 0;
    auto fe = (window ? pc::window_frontend_entry() : pc::terminal_frontend_entry())
                  .create(pc::FrontendOptions{});
    if (!fe) return 2;
    if (!fe->attach(m)) return 2;
    if (std::strcmp(argv[argc - 1], "ended") == 0) {
        m.set_fatal_handler([&](int status) {
            fe->detach(m, status);
            std::printf("end handler %d\n", status);
            std::fflush(nullptr);
            std::_Exit(status);
        });
    }
    if (argc > 1 && std::strcmp(argv[1], "busy") == 0) {
        // Like the run-time's time(): a checkpoint and its charge, nothing else. Only a front end
        // that polls on its own shows the count and takes keys (Ctrl+\ ends the run).
        uint64_t shown = UINT64_MAX;
        while (m.now() < 60 * pc::pit_hz) {
            pc::checkpoint();
            m.clock.take_time_call();
            const uint64_t seconds = m.now() / pc::pit_hz;
            if (seconds == shown) continue;
            shown = seconds;
            char text[24];
            std::snprintf(text, sizeof text, "busy %llu", static_cast<unsigned long long>(seconds));
            put_text(m, 3, 0, text, 0x0F);
        }
        fe->detach(m, 3);
        return 3;
    }
    while (!done) {
        m.ask_for_key(pc::KeyAsk::read);
        m.cpu.wait_for_interrupt();
    }
    put_text(m, key_row + 1, 0, "probe done", 0x07);
    set_cursor(m, key_row + 1, 10);
    fe->detach(m, 0);
    return 0;
}
