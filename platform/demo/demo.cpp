#include "demo.h"

#include <cstdlib>
#include <cstring>

#include "platform/crt/crt.h"

namespace {

// Tests for a key until one comes, reads it and shows it at row 5; Esc ends the run with 0.
int poll_keys() {
    crt::gotoxy(1, 5);
    for (;;) {
        while (crt::kbhit() == 0) {
        }
        const int c = crt::getch();
        if (c == 27) return 0;
        if (c != 0) crt::putch(c);
    }
}

// A handler that calls its own interrupt again: nesting without end.
void nest_again(pc::Regs& r) {
    crt::int86(0x60, r);
}

int nest() {
    crt::setvect(0x60, crt::handler_address(nest_again, "nests"));
    pc::Regs r;
    crt::int86(0x60, r);
    return 1;
}

// With both interrupt lines masked at the 8259 a key read waits for an interrupt that cannot
// come.
int hang() {
    crt::outportb(0x21, 0xFF);
    return crt::getch();
}

// DOS's date and time (2Ah, 2Ch) and the run-time's time().
int show_clock() {
    pc::Regs d;
    d.ah() = 0x2A;
    crt::intdos(d);
    pc::Regs t;
    t.ah() = 0x2C;
    crt::intdos(t);
    crt::printf("demo: %04u-%02u-%02u %02u:%02u:%02u time %ld\n", unsigned{d.cx}, unsigned{d.dh()},
                unsigned{d.dl()}, unsigned{t.ch()}, unsigned{t.cl()}, unsigned{t.dh()},
                static_cast<long>(crt::time()));
    return 0;
}

} // namespace

int pc_demo_main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "poll") == 0) return poll_keys();
    if (argc > 1 && std::strcmp(argv[1], "nest") == 0) return nest();
    if (argc > 1 && std::strcmp(argv[1], "hang") == 0) return hang();
    if (argc > 1 && std::strcmp(argv[1], "clock") == 0) return show_clock();
    const int code = argc > 1 ? std::atoi(argv[1]) : 0;
    crt::printf("demo: hello from %s\n", argv[0]);
    if (argc > 1 && std::strcmp(argv[1], "tsr") == 0) {
        crt::printf("demo: staying resident\n");
        crt::keep(0, 0x800);
    }

    crt::gotoxy(1, 3);
    crt::textcolor(crt::YELLOW);
    crt::cputs("keys: ");
    char typed[64] = {};
    std::size_t n = 0;
    for (;;) {
        const int c = crt::getch();
        if (c == 27) return 27;
        if (c == '\r') break;
        if (c == 0) {
            (void)crt::getch(); // an extended key's scan code
            continue;
        }
        if (n + 1 < sizeof typed) {
            typed[n++] = static_cast<char>(c);
            crt::putch(c);
        }
    }
    crt::normvideo();

    crt::FILE* f = crt::fopen("DEMO.TXT", "w");
    if (f == nullptr) {
        crt::printf("demo: cannot create DEMO.TXT (%d)\n", crt::doserrno());
        return 2;
    }
    crt::fprintf(f, "%s\n", typed);
    crt::fclose(f);
    char back[80] = {};
    f = crt::fopen("DEMO.TXT", "r");
    if (f == nullptr || crt::fgets(back, sizeof back, f) == nullptr) return 3;
    crt::fclose(f);
    crt::printf("demo: read back %s", back);

    crt::putchar('\a');

    uint32_t blocks = 0;
    crt::FarPtr list[64];
    while (blocks < 64) {
        const crt::FarPtr p = crt::farmalloc(16384);
        if (crt::is_null(p)) break;
        list[blocks++] = p;
    }
    for (uint32_t i = 0; i < blocks; ++i)
        crt::farfree(list[i]);
    crt::printf("demo: %u far blocks of 16 KiB\n", static_cast<unsigned>(blocks));
    return code;
}
