// Program end, time, the far heap, the keyboard and machine access.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crt.h"
#include "dosio.h"
#include "platform/machine/machine.h"
#include "runtime.h"

namespace crt {

namespace {

Runtime default_runtime;
// Null selects default_runtime, so the functions here work before set_runtime has been called.
Runtime* current = nullptr;
const ResidentStacks* resident_stacks = nullptr;

// INT 21h 4Ch: DOS ends the process and hands control back to the loader.
[[noreturn]] void terminate(int code) {
    Regs r;
    // AH is 4Ch and AL holds the low byte of the code, so exit(256) reports 0 and exit(-1) reports
    // 255.
    r.ax = static_cast<uint16_t>(0x4C00 | (code & 0xFF));
    pc::int86(0x21, r);
    // Only without a loader does DOS come back: nothing of the program may run on.
    std::fflush(stdout);
    std::fputs("pc: a program ended with no loader to return to\n", stderr);
    std::_Exit(code & 0xFF);
}

} // namespace

// Looks the state up on each call; a reference held across set_runtime still refers to the earlier
// Runtime.
Runtime& runtime() {
    return current != nullptr ? *current : default_runtime;
}

// Returns the raw pointer, null when the default was in use, so passing the result back later
// restores exactly what was there.
Runtime* set_runtime(Runtime* r) {
    Runtime* previous = current;
    current = r;
    return previous;
}

const ResidentStacks* set_resident_stacks(const ResidentStacks* stacks) {
    const ResidentStacks* previous = resident_stacks;
    resident_stacks = stacks;
    return previous;
}

// Overwrites the selected state in place: registered exit functions are dropped without being run
// and streams are not closed.
void reset() {
    runtime() = Runtime{};
}

// ---------------------------------------------------------------------------------------------

void exit(int code) {
    Runtime& rt = runtime();
    // An exit function that calls exit itself skips the cleanup and goes straight to DOS with the
    // newer code.
    if (!rt.exiting) {
        rt.exiting = true;
        // Last registered runs first: with three entries, index 2 is called before 1 and 0. The
        // count drops before the call, so a function registered meanwhile takes the freed slot and
        // runs next.
        while (rt.atexit_count > 0)
            rt.atexit_fns[static_cast<std::size_t>(--rt.atexit_count)]();
        (void)fflush(nullptr);
        // Standard streams are only flushed above; the others in use are closed while DOS still
        // has the process.
        for (FILE& f : rt.streams)
            if ((f.flags & s_used) && !(f.flags & s_standard)) (void)fclose(&f);
    }
    terminate(code);
}

// Unlike exit, runs no exit functions and flushes no streams; the message goes straight to handle
// 2, without its closing NUL.
void abort() {
    static constexpr char message[] = "Abnormal program termination\r\n";
    (void)detail::dos_write(2, message, sizeof message - 1);
    terminate(3);
}

void keep(uint8_t status, uint16_t paragraphs) {
    (void)fflush(nullptr);
    // The transfer buffer is part of the program's image (its data): a resident program goes on
    // passing names and data to DOS through it, so it is kept whatever the count asked for.
    const Runtime& rt = runtime();
    if (rt.psp != 0 && rt.transfer_segment > rt.psp) {
        // Counted from the PSP: with the PSP at 1000h and the buffer at 1800h, this is 800h plus
        // the buffer's own paragraphs. A larger request is left as it is.
        const uint32_t through_buffer =
            uint32_t{rt.transfer_segment} - rt.psp + transfer_paragraphs;
        if (through_buffer <= 0xFFFF && paragraphs < through_buffer)
            paragraphs = static_cast<uint16_t>(through_buffer);
    }
    Regs r;
    r.ax = static_cast<uint16_t>(0x3100 | status);
    r.dx = paragraphs;
    pc::int86(0x21, r);
}

bool resume_resident(uint16_t psp) {
    return resident_stacks != nullptr && resident_stacks->resume(resident_stacks->owner, psp);
}

void yield_resident() {
    if (resident_stacks != nullptr) resident_stacks->yield(resident_stacks->owner);
}

int atexit(void (*fn)()) {
    Runtime& rt = runtime();
    if (fn == nullptr || rt.atexit_count >= max_atexit) return -1;
    rt.atexit_fns[static_cast<std::size_t>(rt.atexit_count++)] = fn;
    return 0;
}

// ---------------------------------------------------------------------------------------------

int32_t time(int32_t* out) {
    pc::Machine& m = pc::machine();
    m.clock.take_time_call();
    m.cpu.checkpoint();
    const auto t = static_cast<int32_t>(m.unix_time_at(m.clock.time_call_reading()));
    if (out != nullptr) *out = t;
    return t;
}

void delay(unsigned ms) {
    pc::Machine& m = pc::machine();
    // A fixed end time: when a wait returns early, the loop goes on to the same deadline and the
    // delay does not grow.
    const uint64_t deadline = m.now() + pc::ms_to_clocks(ms);
    const bool saved = m.cpu.interrupts_enabled();
    while (m.now() < deadline)
        (void)m.cpu.wait_until(deadline);
    // The caller gets back the interrupt state it had, whatever the waiting did to it.
    m.cpu.restore(saved);
}

void sound(unsigned freq_hz) {
    if (freq_hz == 0) return;
    const uint32_t d = static_cast<uint32_t>(pc::pit_hz / freq_hz);
    // The timer counts a divisor of 0 as 65536, its slowest rate (about 18.2 Hz), so lower
    // frequencies end up there.
    const uint16_t divisor = d > 0xFFFF ? 0 : static_cast<uint16_t>(d);
    pc::out8(0x43, 0xB6); // channel 2, low then high byte, square wave
    pc::out8(0x42, static_cast<uint8_t>(divisor));
    pc::out8(0x42, static_cast<uint8_t>(divisor >> 8));
    // Bits 0 and 1 open the timer's gate and connect the speaker; the port's other bits belong to
    // other hardware and are kept.
    pc::out8(0x61, static_cast<uint8_t>(pc::in8(0x61) | 0x03));
}

void nosound() {
    pc::out8(0x61, static_cast<uint8_t>(pc::in8(0x61) & 0xFC));
}

// ---------------------------------------------------------------------------------------------

FarPtr farmalloc(uint32_t nbytes) {
    // Rounds up to whole paragraphs: 17 bytes take 2. BX can ask for at most FFFFh of them.
    const uint32_t paragraphs = (nbytes + 15) / 16;
    if (nbytes == 0 || paragraphs > 0xFFFF) return {};
    Regs r;
    r.ah() = 0x48;
    r.bx = static_cast<uint16_t>(paragraphs);
    if (!detail::dos(r)) return {};
    return {r.ax, 0};
}

FarPtr farcalloc(uint32_t count, uint32_t size) {
    // Multiplied in 64 bits so that a large count times size cannot wrap to a small block. The
    // limit below is FFFFh paragraphs in bytes.
    const uint64_t total = uint64_t{count} * size;
    if (total > 0xFFFF0) return {};
    const FarPtr p = farmalloc(static_cast<uint32_t>(total));
    if (!is_null(p)) {
        if (uint8_t* bytes = far_bytes(p, static_cast<std::size_t>(total)))
            std::memset(bytes, 0, static_cast<std::size_t>(total));
    }
    return p;
}

void farfree(FarPtr block) {
    // Only the segment is passed to DOS, so the pointer must carry the one farmalloc returned.
    if (is_null(block)) return;
    Regs r;
    r.ah() = 0x49;
    r.es = block.segment;
    (void)detail::dos(r);
}

uint32_t farcoreleft() {
    Regs r;
    r.ah() = 0x48;
    r.bx = 0xFFFF;
    pc::int86(0x21, r); // fails by design and reports the largest block in BX
    // The largest single block, not the sum of free memory: 1000h paragraphs give 65536 bytes.
    return r.cf() ? uint32_t{r.bx} * 16 : 0xFFFF0;
}

uint8_t* far_bytes(FarPtr p, std::size_t len) {
    return pc::machine().mem.ptr(p, len);
}

// ---------------------------------------------------------------------------------------------

int bioskey(int cmd) {
    Regs r;
    r.ah() = static_cast<uint8_t>(cmd);
    pc::int86(0x16, r);
    switch (cmd) {
    case 0x01:
    case 0x11:
        // A waiting 0000h (what Ctrl+Break leaves in the buffer) must not read as "no key",
        // or a program polling here would never take it out: the library answers -1 for it.
        if (r.zf()) return 0;
        return r.ax == 0 ? -1 : r.ax;
    case 0x02:
    case 0x12: return cmd == 0x02 ? r.al() : r.ax;
    default: return r.ax;
    }
}

int getch() {
    Runtime& rt = runtime();
    // A pushed key comes before a pending scan code. Both slots use -1 for empty, because 0 is a
    // valid value.
    if (rt.pushed_key >= 0) {
        const int c = rt.pushed_key;
        rt.pushed_key = -1;
        return c;
    }
    if (rt.pending_scan >= 0) {
        const int c = rt.pending_scan;
        rt.pending_scan = -1;
        return c;
    }
    // For example 1E61h returns 61h at once, while 3B00h returns 0 and leaves 3Bh for the next
    // call.
    const auto code = static_cast<uint16_t>(bioskey(0x00));
    const int ascii = code & 0xFF;
    if (ascii == 0) {
        // An extended key: 0 now, its scan code on the next call.
        rt.pending_scan = code >> 8;
        return 0;
    }
    return ascii;
}

int getche() {
    const int c = getch();
    if (c != 0) (void)putch(c);
    return c;
}

int kbhit() {
    const Runtime& rt = runtime();
    // Half of an extended key counts as waiting; the BIOS no longer holds it.
    if (rt.pushed_key >= 0 || rt.pending_scan >= 0) return 1;
    return bioskey(0x01) != 0 ? 1 : 0;
}

int ungetch(int c) {
    Runtime& rt = runtime();
    if (rt.pushed_key >= 0) return -1;
    // Masking keeps the result between 0 and 255, so -1 can only mean that the single slot was
    // taken.
    rt.pushed_key = c & 0xFF;
    return rt.pushed_key;
}

// ---------------------------------------------------------------------------------------------

uint16_t int86(uint8_t n, Regs& regs) {
    pc::int86(n, regs);
    return regs.ax;
}
uint16_t intdos(Regs& regs) {
    return crt::int86(uint8_t{0x21}, regs);
}
void disable() {
    pc::cli();
}
void enable() {
    pc::sti();
}
uint8_t inportb(uint16_t port) {
    return pc::in8(port);
}
void outportb(uint16_t port, uint8_t value) {
    pc::out8(port, value);
}
uint16_t inport(uint16_t port) {
    return pc::in16(port);
}
void outport(uint16_t port, uint16_t value) {
    pc::out16(port, value);
}
int peek(uint16_t segment, uint16_t offset) {
    // The word is sign-extended: FFFFh reads as -1.
    return static_cast<int16_t>(pc::machine().mem.read16(FarPtr(segment, offset)));
}
char peekb(uint16_t segment, uint16_t offset) {
    return static_cast<char>(pc::machine().mem.read8(FarPtr(segment, offset)));
}
void poke(uint16_t segment, uint16_t offset, int value) {
    pc::machine().mem.write16(FarPtr(segment, offset), static_cast<uint16_t>(value));
}
void pokeb(uint16_t segment, uint16_t offset, char value) {
    pc::machine().mem.write8(FarPtr(segment, offset), static_cast<uint8_t>(value));
}

uint16_t psp_segment() {
    Runtime& rt = runtime();
    // Zero means not asked yet; the answer is kept in the Runtime, so each one asks DOS for
    // itself.
    if (rt.psp == 0) {
        Regs r;
        r.ah() = 0x51; // get PSP, in every DOS from 2.0
        pc::int86(0x21, r);
        rt.psp = r.bx;
    }
    return rt.psp;
}

} // namespace crt
