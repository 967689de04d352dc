#include "demo.h"

#include <cstdlib>
#include <cstring>

#include "platform/crt/crt.h"

int pc_demo_main(int argc, char** argv) {
    const int code = argc > 1 ? std::atoi(argv[1]) : 0;
    crt::printf("demo: hello from %s\n", argv[0]);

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
            (void)crt::getch();  // an extended key's scan code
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
    for (uint32_t i = 0; i < blocks; ++i) crt::farfree(list[i]);
    crt::printf("demo: %u far blocks of 16 KiB\n", static_cast<unsigned>(blocks));
    return code;
}
