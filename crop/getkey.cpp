#include "getkey.h"

#include "platform/crt/crt.h"

namespace pictrim {

void flush() {
    while (crt::bioskey(1) != 0)
        (void)crt::bioskey(0);
}

int16_t getkey() {
    flush();
    const int c = crt::getch();
    if (c != 0) return static_cast<int16_t>(c);
    return static_cast<int16_t>(crt::getch() << 8);
}

} // namespace pictrim
