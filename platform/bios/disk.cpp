// INT 13h: the disk service DOS's file transfers pass through (see bios.h).
#include "bios.h"
#include "internal.h"

namespace pc::bios {

namespace detail {

namespace {

void finish(Regs& r, Machine& m, uint8_t status) {
    set_bda8(m, bda::disk_status, status);
    r.ah() = status;
    r.set_cf(status != disk_status_ok);
}

// A transfer asked of a drive other than the fixed disk: nothing moved, a time-out.
bool not_the_fixed_disk(Regs& r, Machine& m) {
    if (r.dl() == fixed_disk) return false;
    r.al() = 0;
    finish(r, m, disk_status_timeout);
    return true;
}

// The AL sectors of a transfer done. The host's own I/O took real time already; only the virtual
// clock is charged.
void transferred(Regs& r, Machine& m) {
    const uint8_t sectors = r.al();
    if (m.clock.mode() == ClockMode::virtual_time && sectors > 0)
        wait_clocks(m, ms_to_clocks(uint64_t{sectors} * disk_ms_per_sector));
    r.al() = sectors;
    finish(r, m, disk_status_ok);
}

} // namespace

void disk_service(Regs& r) {
    Machine& m = machine();
    CallInProgress busy(m);
    // The PC's INT 13h returns with RETF 2: its flags (CF) reach the caller.
    m.cpu.frame().ret = ReturnKind::retf2;
    m.cpu.sti();
    switch (r.ah()) {
    case disk_reset:
        finish(r, m, r.dl() == fixed_disk ? disk_status_ok : disk_status_timeout);
        return;
    case disk_get_status:
        r.al() = bda8(m, bda::disk_status);
        r.ah() = disk_status_ok;
        r.set_cf(false);
        return;
    case disk_verify:
        if (!not_the_fixed_disk(r, m)) transferred(r, m);
        return;
    case disk_write: {
        if (not_the_fixed_disk(r, m)) return;
        const DiskFault fault = disk_fault(m);
        if (fault != DiskFault::none) {
            r.al() = 0;
            finish(r, m,
                   fault == DiskFault::write_protect ? disk_status_write_protected
                                                     : disk_status_not_ready);
            return;
        }
        transferred(r, m);
        return;
    }
    default: finish(r, m, disk_status_bad_command); return;
    }
}

} // namespace detail

void set_disk_fault(Machine& m, DiskFault fault) {
    m.mem.write8(FarPtr{bios_data_segment, disk_fault_offset}, static_cast<uint8_t>(fault));
}

DiskFault disk_fault(const Machine& m) {
    // Memory reads have no side effects on RAM; the const_cast only reaches the accessor.
    const uint8_t v =
        const_cast<Machine&>(m).mem.read8(FarPtr{bios_data_segment, disk_fault_offset});
    return v == static_cast<uint8_t>(DiskFault::write_protect) ? DiskFault::write_protect
           : v == static_cast<uint8_t>(DiskFault::not_ready)   ? DiskFault::not_ready
                                                               : DiskFault::none;
}

} // namespace pc::bios
