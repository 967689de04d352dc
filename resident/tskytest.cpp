// The hot key test: the first table entry with this scan code whose shift bits are all held.
#include "kernel.h"

namespace resident {

int _TS_test_hotkey(uint8_t scan) {
    TsData& t = ts();
    if (t._TS_active != 0) return 0;
    const auto shift = static_cast<uint8_t>(crt::peekb(0x0040, 0x0017));
    for (int16_t i = 0;; ++i) {
        const auto* e = reinterpret_cast<const HotkeyEntry*>(ds_bytes(
            static_cast<uint16_t>(t.hotkey_table + i * sizeof(HotkeyEntry)), sizeof(HotkeyEntry)));
        if (e->shift_mask == 0) return 0;
        if (e->scan_code == scan && (shift & e->shift_mask) == e->shift_mask) {
            t.key_number = i;
            t._TS_hotkey_flag = 1;
            return 1;
        }
    }
}

} // namespace resident
