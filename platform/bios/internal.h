// What the BIOS's modules share: the handlers, BIOS data area access and timed waits.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace pc::bios::detail {

inline uint8_t bda8(Machine& m, uint16_t off) {
    return m.mem.read8(bda::linear(off));
}
inline uint16_t bda16(Machine& m, uint16_t off) {
    return m.mem.read16(bda::linear(off));
}
inline void set_bda8(Machine& m, uint16_t off, uint8_t v) {
    m.mem.write8(bda::linear(off), v);
}
inline void set_bda16(Machine& m, uint16_t off, uint16_t v) {
    m.mem.write16(bda::linear(off), v);
}

// Lets machine time pass until now + clocks with interrupts enabled (due ticks are delivered
// on the way). On the real clock this really waits.
void wait_clocks(Machine& m, uint64_t clocks);

// Counts a BIOS call in progress for its lifetime (calls_in_progress()).
class CallInProgress {
  public:
    explicit CallInProgress(Machine& m);
    ~CallInProgress();
    CallInProgress(const CallInProgress&) = delete;
    CallInProgress& operator=(const CallInProgress&) = delete;

  private:
    Machine& m_;
};

void timer_interrupt(Regs& r);    // INT 08h
void keyboard_interrupt(Regs& r); // INT 09h
void video_service(Regs& r);      // INT 10h
void disk_service(Regs& r);       // INT 13h
void keyboard_service(Regs& r);   // INT 16h
void ctrl_break_default(Regs& r); // INT 1Bh

// Sets a video mode as INT 10h 00h does (AL bit 7: keep the video memory). False when the mode
// is not supported (nothing changes).
bool set_mode(Machine& m, uint8_t al);
// Copies the BIOS fonts into the video BIOS's area (C000h) for INT 43h to point at.
void install_fonts(Machine& m);

} // namespace pc::bios::detail
