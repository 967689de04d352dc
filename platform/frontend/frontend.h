// The seam between the machine and what shows it: a front end shows video memory, turns host
// keys into scan codes (Machine::feed), plays the speaker, and may draw snapshots. Backends
// register {name, create}; only choose_frontend picks one.
//
// A session drives a front end in this order: create (before the machine exists: the front end
// decides the default clock), attach (the machine is booted, the program not yet started), then
// the program runs and the front end works through the machine's observer calls (on_idle to
// redraw and read input, on_poll at the checkpoint after its own 60 Hz frame clock asked with
// Machine::request_poll, so a busy program is drawn too; on_event for the speaker), then detach
// with the exit code.
//
// Errors: create returns nullptr when the backend cannot run here (no display, not a terminal);
// with `automatic` set it says nothing, else it prints why on standard error first.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace pc {

class Frontend {
  public:
    virtual ~Frontend() = default;

    virtual const char* name() const = 0;
    // The clock a session on this front end runs unless PC_CLOCK says otherwise.
    virtual ClockMode default_clock() const = 0;
    // Headless: DOS's standard output and error go to the host's, and an exhausted key script
    // ends the run. A front end with a screen and a person shows them and reads the person's keys.
    virtual bool is_headless() const { return false; }

    // The booted machine, before the program starts. False (with a message on standard error)
    // when the front end cannot show this machine; the session then ends with status 125.
    [[nodiscard]] virtual bool attach(Machine& m) = 0;
    // The session has ended with exit_code; the front end restores the host's terminal or window.
    virtual void detach(Machine& m, int exit_code) = 0;
};

struct FrontendOptions {
    bool automatic = false; // chosen by PC_DISPLAY=auto: fail quietly
};

struct FrontendEntry {
    const char* name; // "terminal", "window", "headless"
    std::unique_ptr<Frontend> (*create)(const FrontendOptions& options);
};

// Adds a backend; a second one of the same name replaces the first. Returns true, so a backend
// can register from a static initializer: `const bool registered = register_frontend({...});`
bool register_frontend(const FrontendEntry& entry);
const FrontendEntry* find_frontend(std::string_view name);

// PC_DISPLAY's choice: "terminal", "window", "headless", or "auto" (and the empty string): the
// window when DISPLAY or WAYLAND_DISPLAY is set and it opens, else the terminal when standard
// input and output are terminals, else headless. nullptr with error set when the named front end
// is unknown or not built in; nullptr with error empty when it cannot run here (it has printed
// why on standard error).
std::unique_ptr<Frontend> choose_frontend(std::string_view display, std::string& error);

} // namespace pc
