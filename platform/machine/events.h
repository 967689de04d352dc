// What the machine tells its observers: timer and speaker events with their machine time (the
// speaker log's stream), the program asking for a key, the machine about to wait, an alarm.
// The machine knows no front end; front ends, key scripts and logs implement MachineObserver.
//
// Errors: none; observers must not throw.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

enum class EventKind : uint8_t {
    pit0, // a complete count was written to channel 0: value = divisor (1-65536)
    pit2, // the same for channel 2
    spk,  // port 61h bits 0-1 changed: value = the new bits (the tone sounds at 3)
    key,  // the keyboard controller received a scan code (E0 is its own event)
    bios, // the BIOS keyboard handler itself received a scan code
};

struct MachineEvent {
    uint64_t time = 0; // PIT input clocks since machine time 0
    EventKind kind = EventKind::pit0;
    uint32_t value = 0;
};

// "pit0", "pit2", "spk", "key", "bios".
const char* event_name(EventKind kind);

// One speaker log line without its line feed: "T pit0 D", "T spk B", "T key 1C" (hex in upper
// case). Returns the length written (always below 40); buf must hold 40 bytes.
std::size_t format_event(const MachineEvent& e, char* buf, std::size_t size);

// How the program asked for a key.
enum class KeyAsk : uint8_t {
    read, // a read that waits for a key (INT 16h 00h/10h, getch ...)
    test, // a test whether one is waiting (INT 16h 01h/11h, kbhit ...)
};

class MachineObserver {
  public:
    virtual ~MachineObserver() = default;
    virtual void on_event(const MachineEvent&) {}
    // The program asks for a key; the BIOS keyboard services call this before they look at the
    // buffer, so a key script can type into it first.
    virtual void on_key_request(KeyAsk) {}
    // The machine is about to wait for an interrupt: a front end may redraw and feed input.
    virtual void on_idle() {}
    // The alarm set with Machine::set_alarm has run out (called at a checkpoint).
    virtual void on_alarm() {}
    // A poll asked for with Machine::request_poll (called at the next checkpoint, whatever the
    // program is doing, interrupts enabled or not): a front end's frame, so that the screen
    // follows a program that runs for long without waiting or asking for a key.
    virtual void on_poll() {}
};

} // namespace pc
