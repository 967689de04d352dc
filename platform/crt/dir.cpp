// Directory search: DOS's find first and next through a DTA in the transfer buffer, copied to
// and from the caller's ffblk, so the program's own DTA stays where it was.
#include <cstddef>
#include <cstring>

#include "crt.h"
#include "dosio.h"
#include "platform/machine/machine.h"
#include "runtime.h"

namespace crt {

namespace {

// Past the longest name put_name writes at offset 0.
constexpr uint16_t dta_offset = 0x100;
constexpr std::size_t dta_bytes = 43;
static_assert(offsetof(ffblk, ff_name) + sizeof(ffblk::ff_name) == dta_bytes);

FarPtr current_dta() {
    Regs r;
    r.ah() = 0x2F;
    (void)intdos(r);
    return {r.es, r.bx};
}

void set_dta(FarPtr dta) {
    Regs r;
    r.ah() = 0x1A;
    r.ds = dta.segment;
    r.dx = dta.offset;
    (void)intdos(r);
}

// One find call with the DTA in the transfer buffer holding `found`; fills `found` on success.
int find(Regs& r, ffblk* found) {
    const FarPtr dta{detail::transfer_segment(), dta_offset};
    uint8_t* bytes = far_bytes(dta, dta_bytes);
    if (bytes == nullptr) return -1;
    const FarPtr saved = current_dta();
    std::memcpy(bytes, found, dta_bytes);
    set_dta(dta);
    const bool ok = detail::dos(r);
    std::memcpy(found, bytes, dta_bytes);
    set_dta(saved);
    return ok ? 0 : -1;
}

} // namespace

int findfirst(const char* path, ffblk* found, int attributes) {
    const std::size_t len = std::strlen(path);
    if (len >= dta_offset) {
        runtime().doserrno = 3; // path not found
        return -1;
    }
    uint8_t* name = far_bytes(FarPtr{detail::transfer_segment(), 0}, len + 1);
    if (name == nullptr) return -1;
    std::memcpy(name, path, len + 1);
    Regs r;
    r.ah() = 0x4E;
    r.cx = static_cast<uint16_t>(attributes);
    r.ds = detail::transfer_segment();
    r.dx = 0;
    return find(r, found);
}

int findnext(ffblk* found) {
    Regs r;
    r.ah() = 0x4F;
    return find(r, found);
}

} // namespace crt
