#include "events.h"

#include <cstdio>

namespace pc {

const char* event_name(EventKind kind) {
    switch (kind) {
    case EventKind::pit0: return "pit0";
    case EventKind::pit2: return "pit2";
    case EventKind::spk: return "spk";
    case EventKind::key: return "key";
    case EventKind::bios: return "bios";
    }
    return "?";
}

std::size_t format_event(const MachineEvent& e, char* buf, std::size_t size) {
    if (size == 0) return 0;
    const unsigned long long t = e.time;
    const bool hex = e.kind == EventKind::key || e.kind == EventKind::bios;
    const int n =
        hex ? std::snprintf(buf, size, "%llu %s %02X", t, event_name(e.kind), e.value & 0xFF)
            : std::snprintf(buf, size, "%llu %s %u", t, event_name(e.kind), e.value);
    if (n < 0) {
        buf[0] = '\0';
        return 0;
    }
    return static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}

} // namespace pc
