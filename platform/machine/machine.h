// The PC stand-in's machine: memory, the port bus, the devices, the CPU and its clock, and the
// one current machine that platform code reaches through pc::machine().
//
// A Machine is cheap to build: it comes up in the state a program finds after boot, minus the
// BIOS and DOS (those install their handlers on it): memory cleared, every vector pointing at a
// native "unused" handler (IRQ vectors at one that ends the interrupt), PIT channel 0 at 65536,
// interrupts enabled, machine time 0.
//
// Errors: platform calls do not fail; results that can be refused are [[nodiscard]] bool or
// std::optional. A runaway program is a fatal error (fatal() below). pc::machine() without a
// current machine prints "pc: no machine" and aborts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "clock.h"
#include "cpu.h"
#include "events.h"
#include "handlers.h"
#include "keyboard.h"
#include "memory.h"
#include "pic.h"
#include "pit.h"
#include "regs.h"
#include "vga.h"

namespace pc {

struct MachineConfig {
    ClockMode clock = ClockMode::virtual_time;
    std::optional<int64_t> start_unix_seconds; // default: the host's time, rounded down
};

// Port 61h bits.
inline constexpr uint8_t port61_gate = 0x01;    // channel 2 gate
inline constexpr uint8_t port61_speaker = 0x02; // speaker data
inline constexpr uint8_t port61_kbd_ack = 0x80; // keyboard acknowledge (XT)

class Machine {
  public:
    explicit Machine(const MachineConfig& config = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Clock clock;
    Vga vga;
    Memory mem;
    HandlerTable handlers;
    Pic pic;
    Pit pit;
    KeyboardController kbd;
    Cpu cpu;

    // The port bus. Every access is a checkpoint (before it; a write that ends an interrupt or
    // unmasks one is followed by another). Unknown ports read FFh and ignore writes.
    uint8_t in8(uint16_t port);
    void out8(uint16_t port, uint8_t value);
    // Word accesses: port, then port + 1, with one checkpoint before both.
    uint16_t in16(uint16_t port);
    void out16(uint16_t port, uint16_t value); // low byte to port, high byte to port + 1

    uint8_t port61() const { return port61_; }
    bool speaker_on() const { return (port61_ & 3) == 3; }

    // A scan code from a front end or a key script: logged as a `key` event, queued in the
    // keyboard controller, IRQ 1 raised when it reaches port 60h. False when the queue is full.
    [[nodiscard]] bool feed(uint8_t scan);

    // Vectors, as getvect/setvect see them.
    FarPtr getvect(uint8_t n) const { return mem.vector(n); }
    void setvect(uint8_t n, FarPtr target) { mem.set_vector(n, target); }

    // Observers (front ends, key scripts, logs). Not owned; remove before destroying one.
    void add_observer(MachineObserver* o);
    void remove_observer(MachineObserver* o);
    void emit(EventKind kind, uint32_t value); // an event at the present machine time
    void ask_for_key(KeyAsk how);              // the BIOS keyboard services call this
    void notify_idle();                        // the CPU calls this before it waits
    void notify_alarm();
    void set_alarm(uint64_t at) { clock.set_alarm(at); }

    // Thread-safe: the next checkpoint calls every observer's on_poll once, however many requests
    // came before it. An idle wait goes on (nothing runs then; clock.wake() ends it too).
    void request_poll() {
        poll_requested_.store(true, std::memory_order_seq_cst);
        clock.nudge();
    }
    bool poll_requested() const { return poll_requested_.load(std::memory_order_acquire); }
    // The CPU at a checkpoint: true once per batch of requests. One load when none came.
    bool take_poll_request() {
        return poll_requested_.load(std::memory_order_acquire) &&
               poll_requested_.exchange(false, std::memory_order_acq_rel);
    }
    void notify_poll();

    // A fatal error of the machine, a runaway program ("interrupt nesting too deep", "the machine
    // waits for an interrupt that cannot come"): prints "pc: WHAT" on standard error and calls the
    // fatal handler with status 125, which ends the run from the top (a session unwinds the
    // running program and finishes as after any end: snapshot, logs, sound). With no handler, or
    // when it returns, the process ends here with 125: nothing may run on after a fatal error.
    [[noreturn]] void fatal(const char* what);
    // The run ended by the person (Ctrl+\ in the terminal, a closed window) with status, from
    // the CPU's thread: the fatal handler is called with it, so a session finishes as at any end
    // (exit snapshot, WAV header, speaker and exec logs) and does not come back. Returns when
    // there is no handler; the front end then ends the process itself.
    void end_run(int status);
    void set_fatal_handler(std::function<void(int status)> handler) {
        fatal_handler_ = std::move(handler);
    }

    uint64_t now() const { return clock.now(); }
    // Time of day in seconds since 1970, as the machine's clock has it (now, or at machine_time).
    int64_t unix_time() const;
    int64_t unix_time_at(uint64_t machine_time) const;

  private:
    void reset_vectors();
    uint8_t read_port(uint16_t port); // the access itself, after the checkpoint
    void write_port(uint16_t port, uint8_t value);
    uint8_t port61_ = 0;
    std::vector<MachineObserver*> observers_;
    std::atomic<bool> poll_requested_{false};
    std::function<void(int status)> fatal_handler_;
    bool in_fatal_ = false;
};

// The current machine. Platform code that is not handed a Machine& uses this one.
Machine& machine();
Machine* current_machine();

// Makes m the current machine for the scope's life, then restores the one before.
class MachineScope {
  public:
    explicit MachineScope(Machine& m);
    ~MachineScope();
    MachineScope(const MachineScope&) = delete;
    MachineScope& operator=(const MachineScope&) = delete;

  private:
    Machine* previous_;
};

// Shorthands on the current machine, for firmware, DOS and program code.
uint8_t in8(uint16_t port);
void out8(uint16_t port, uint8_t value);
uint16_t in16(uint16_t port);
void out16(uint16_t port, uint16_t value);
ReturnKind int86(uint8_t n, Regs& regs);
void cli();
void sti();
void checkpoint();

} // namespace pc
