#include "machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace pc {

namespace {

Machine* current = nullptr;

// What a vector holds before anyone installs a handler: nothing happens, as an IRET stub does.
void unused_interrupt(Regs&) {}

// The timer's and the keyboard's vectors before the BIOS is there: take the code (so the
// controller moves on) and end the interrupt, so that the lines keep working.
void unhandled_timer(Regs&) {
    out8(0x20, eoi_specific | irq_timer);
}
void unhandled_keyboard(Regs&) {
    (void)in8(0x60);
    out8(0x20, eoi_specific | irq_keyboard);
}

} // namespace

Machine::Machine(const MachineConfig& config)
    : clock(config.clock), mem(vga), handlers(mem), cpu(*this) {
    if (config.start_unix_seconds) clock.start_unix_seconds = *config.start_unix_seconds;
    reset_vectors();
}

Machine::~Machine() {
    if (current == this) current = nullptr;
}

void Machine::reset_vectors() {
    const FarPtr unused = handlers.add(unused_interrupt, "unused interrupt").value_or(FarPtr{});
    for (int n = 0; n < 256; ++n)
        setvect(static_cast<uint8_t>(n), unused);
    setvect(pic_vector_base + irq_timer,
            handlers.add(unhandled_timer, "unhandled timer").value_or(unused));
    setvect(pic_vector_base + irq_keyboard,
            handlers.add(unhandled_keyboard, "unhandled keyboard").value_or(unused));
}

uint8_t Machine::in8(uint16_t port) {
    cpu.checkpoint();
    return read_port(port);
}

uint8_t Machine::read_port(uint16_t port) {
    switch (port) {
    case 0x20:
    case 0x21: return pic.in(port);
    case 0x40:
    case 0x41:
    case 0x42: return pit.in(port, clock.now());
    case 0x60: return kbd.data();
    case 0x61:
        // Bit 4 (memory refresh) toggles on every read, so delay loops that count its edges end.
        port61_ = static_cast<uint8_t>(port61_ ^ 0x10);
        return port61_;
    case 0x64: return kbd.status();
    default:
        if (port >= 0x3B0 && port <= 0x3DF) return vga.in(port);
        return 0xFF;
    }
}

void Machine::out8(uint16_t port, uint8_t value) {
    cpu.checkpoint();
    write_port(port, value);
}

void Machine::write_port(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x20:
    case 0x21:
        pic.out(port, value);
        if (pic.last_eoi() == irq_keyboard) {
            kbd.consume();
            if (kbd.load_next()) pic.raise(irq_keyboard);
        }
        cpu.recheck();
        cpu.checkpoint();
        return;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43: {
        const int done = pit.out(port, value, clock.now());
        if (done == 0) {
            clock.restart_ticks(pit.divisor(0));
            emit(EventKind::pit0, pit.divisor(0));
        } else if (done == 2) {
            emit(EventKind::pit2, pit.divisor(2));
        }
        return;
    }
    case 0x61: {
        const uint8_t old = port61_;
        port61_ = value;
        if ((old ^ value) & 3) emit(EventKind::spk, value & 3u);
        // The XT acknowledge: bit 7 pulsed high clears the code; the next one follows when the
        // keyboard's interrupt is not in service.
        if ((value & port61_kbd_ack) && !(old & port61_kbd_ack)) {
            kbd.consume();
            if (!(pic.in_service() & (1u << irq_keyboard)) && kbd.load_next()) {
                pic.raise(irq_keyboard);
                cpu.recheck();
            }
        }
        return;
    }
    default:
        if (port >= 0x3B0 && port <= 0x3DF) vga.out(port, value);
        return;
    }
}

// A word access is one instruction: no interrupt comes between its two bytes, so an index and
// data register pair written as a word cannot be split by a handler that uses the same pair.
uint16_t Machine::in16(uint16_t port) {
    cpu.checkpoint();
    const uint8_t lo = read_port(port);
    return static_cast<uint16_t>(lo | (read_port(static_cast<uint16_t>(port + 1)) << 8));
}

void Machine::out16(uint16_t port, uint16_t value) {
    cpu.checkpoint();
    write_port(port, static_cast<uint8_t>(value));
    write_port(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

bool Machine::feed(uint8_t scan) {
    emit(EventKind::key, scan);
    if (!kbd.push(scan)) return false;
    if (!(pic.in_service() & (1u << irq_keyboard)) && kbd.load_next()) {
        pic.raise(irq_keyboard);
        cpu.recheck();
    }
    return true;
}

void Machine::add_observer(MachineObserver* o) {
    if (o != nullptr && std::find(observers_.begin(), observers_.end(), o) == observers_.end())
        observers_.push_back(o);
}

void Machine::remove_observer(MachineObserver* o) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void Machine::emit(EventKind kind, uint32_t value) {
    const MachineEvent e{clock.now(), kind, value};
    for (std::size_t i = 0; i < observers_.size(); ++i)
        observers_[i]->on_event(e);
}

void Machine::ask_for_key(KeyAsk how) {
    for (std::size_t i = 0; i < observers_.size(); ++i)
        observers_[i]->on_key_request(how);
}

void Machine::notify_idle() {
    for (std::size_t i = 0; i < observers_.size(); ++i)
        observers_[i]->on_idle();
}

void Machine::notify_alarm() {
    for (std::size_t i = 0; i < observers_.size(); ++i)
        observers_[i]->on_alarm();
}

void Machine::notify_poll() {
    for (std::size_t i = 0; i < observers_.size(); ++i)
        observers_[i]->on_poll();
}

void Machine::fatal(const char* what) {
    std::fprintf(stderr, "pc: %s\n", what);
    std::fflush(stderr);
    end_run(125);
    std::fflush(nullptr);
    std::_Exit(125);
}

void Machine::end_run(int status) {
    if (in_fatal_ || !fatal_handler_) return;
    // The handler unwinds the running program; a later end calls it again.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{in_fatal_};
    in_fatal_ = true;
    fatal_handler_(status);
}

int64_t Machine::unix_time() const {
    return unix_time_at(clock.now());
}

int64_t Machine::unix_time_at(uint64_t machine_time) const {
    return clock.start_unix_seconds + static_cast<int64_t>(machine_time / pit_hz);
}

Machine* current_machine() {
    return current;
}

Machine& machine() {
    if (current == nullptr) {
        std::fputs("pc: no machine\n", stderr);
        std::abort();
    }
    return *current;
}

MachineScope::MachineScope(Machine& m) : previous_(current) {
    current = &m;
}
MachineScope::~MachineScope() {
    current = previous_;
}

uint8_t in8(uint16_t port) {
    return machine().in8(port);
}
void out8(uint16_t port, uint8_t value) {
    machine().out8(port, value);
}
uint16_t in16(uint16_t port) {
    return machine().in16(port);
}
void out16(uint16_t port, uint16_t value) {
    machine().out16(port, value);
}
ReturnKind int86(uint8_t n, Regs& regs) {
    return machine().cpu.int86(n, regs);
}
void cli() {
    machine().cpu.cli();
}
void sti() {
    machine().cpu.sti();
}
void checkpoint() {
    machine().cpu.checkpoint();
}

} // namespace pc
