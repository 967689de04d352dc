// The boot entry: the BIOS data area as the power-on self test leaves it, the vectors, the timer.
#include <ctime>

#include "bios.h"
#include "internal.h"

namespace pc::bios {

namespace detail {

void wait_clocks(Machine& m, uint64_t clocks) {
    const uint64_t deadline = m.now() + clocks;
    while (m.now() < deadline)
        (void)m.cpu.wait_until(deadline);
}

CallInProgress::CallInProgress(Machine& m) : m_(m) {
    const FarPtr at{bios_data_segment, calls_in_progress_offset};
    m_.mem.write16(at, static_cast<uint16_t>(m_.mem.read16(at) + 1));
}

CallInProgress::~CallInProgress() {
    const FarPtr at{bios_data_segment, calls_in_progress_offset};
    m_.mem.write16(at, static_cast<uint16_t>(m_.mem.read16(at) - 1));
}

void timer_interrupt(Regs&) {
    Machine& m = machine();
    uint32_t ticks = m.mem.read32(bda::linear(bda::tick_count)) + 1;
    if (ticks >= ticks_per_day) {
        ticks = 0;
        set_bda8(m, bda::tick_overflow, 1);
    }
    m.mem.write32(bda::linear(bda::tick_count), ticks);
    // The diskette motor's countdown, as the PC's timer interrupt keeps it.
    const uint8_t motor = bda8(m, bda::disk_motor_timeout);
    if (motor != 0) set_bda8(m, bda::disk_motor_timeout, static_cast<uint8_t>(motor - 1));
    Regs user;
    (void)int86(0x1C, user);
    out8(0x20, eoi_nonspecific);
}

void ctrl_break_default(Regs&) {}

} // namespace detail

uint16_t calls_in_progress(const Machine& m) {
    // Memory reads have no side effects on RAM; the const_cast only reaches the accessor.
    return const_cast<Machine&>(m).mem.read16(FarPtr{bios_data_segment, calls_in_progress_offset});
}

bool supported_mode(int mode) {
    return mode == mode_text_grey || mode == mode_text_colour || mode == mode_text_mono ||
           mode == mode_ega_640x350 || mode == mode_vga_640x480;
}

bool install(Machine& m, int video_mode, int memory_kb) {
    using namespace detail;
    bool ok = true;
    if (!supported_mode(video_mode)) {
        video_mode = mode_text_colour;
        ok = false;
    }
    if (memory_kb < 64 || memory_kb > 640) {
        memory_kb = memory_kb < 64 ? 64 : 640;
        ok = false;
    }

    // The data area from 0040:0000 to 0040:00FF starts cleared, as the self test leaves it.
    for (uint16_t off = 0; off < 0x100; ++off)
        set_bda8(m, off, 0);
    m.mem.write16(FarPtr{bios_data_segment, calls_in_progress_offset}, 0);
    set_disk_fault(m, DiskFault::none);

    // Equipment: bits 4-5 the initial video mode (10b 80-column colour, 11b monochrome).
    set_bda16(m, bda::equipment, video_mode == mode_text_mono ? 0x0030 : 0x0020);
    set_bda16(m, bda::memory_kb, static_cast<uint16_t>(memory_kb));
    set_bda16(m, bda::kbd_buffer_start, bda::kbd_buffer);
    set_bda16(m, bda::kbd_buffer_end, bda::kbd_buffer_limit);
    set_bda16(m, bda::kbd_head, bda::kbd_buffer);
    set_bda16(m, bda::kbd_tail, bda::kbd_buffer);
    set_bda8(m, bda::kbd_status3, 0x10); // a 101/102-key keyboard is attached

    // The tick count from the time of day, local as DOS shows it.
    const std::time_t now = static_cast<std::time_t>(m.unix_time());
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) {
        const auto secs = static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 +
                                                (local.tm_sec > 59 ? 59 : local.tm_sec));
        m.mem.write32(bda::linear(bda::tick_count), ticks_at(secs));
    }

    struct Vector {
        uint8_t n;
        Handler fn;
        const char* description;
    };
    static constexpr Vector vectors[] = {
        {0x08, timer_interrupt, "BIOS timer"},
        {0x09, keyboard_interrupt, "BIOS keyboard"},
        {0x10, video_service, "BIOS video"},
        {0x13, disk_service, "BIOS disk"},
        {0x16, keyboard_service, "BIOS keyboard services"},
        {0x1B, ctrl_break_default, "BIOS Ctrl+Break"},
    };
    for (const Vector& v : vectors) {
        const std::optional<FarPtr> at = m.handlers.add(v.fn, v.description);
        if (at) m.setvect(v.n, *at);
    }
    install_fonts(m);

    // PIT channel 0: mode 3, divisor 65536 (18.2 Hz), low byte then high byte. Booting takes no
    // machine time and these writes happen before any tick is due.
    m.out8(0x43, 0x36);
    m.out8(0x40, 0x00);
    m.out8(0x40, 0x00);

    (void)set_mode(m, static_cast<uint8_t>(video_mode));
    return ok;
}

} // namespace pc::bios
