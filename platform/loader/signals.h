// Signals that end the process, taken as a request to end the session: a session that is open
// installs handlers for them, and the next checkpoint ends the run with status 128 + the signal,
// so the session finishes as at a normal end (exit snapshot, front end given back, WAV header,
// speaker and exec logs), after which finish() ends the process by the same signal.
//
// The signals: SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGXFSZ,
// SIGXCPU, SIGVTALRM and SIGPROF. A second one before the machine has taken the first (the
// machine is stuck outside every checkpoint) is passed at once to the handler that was there
// before (the terminal front end's, which gives the terminal back), or to the default action.
// Crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) are left to the front end.
//
// Errors: none; a signal the host does not let us catch keeps its default action.
#pragma once

#include <csignal>

#include "platform/machine/machine.h"

namespace pc {

class SessionSignals : public MachineObserver {
  public:
    // end(status) ends the session from the CPU's thread at a checkpoint.
    using EndFn = void (*)(void* context, int status);
    SessionSignals(Machine& m, EndFn end, void* context);
    ~SessionSignals() override;
    SessionSignals(const SessionSignals&) = delete;
    SessionSignals& operator=(const SessionSignals&) = delete;

    // The signal that ended the session, 0 if none came.
    int taken() const;
    // Puts back the handlers that were there before; done by the destructor too.
    void uninstall();

    void on_poll() override;

  private:
    Machine& m_;
    EndFn end_;
    void* context_;
    bool installed_ = false;
    bool ended_ = false;
};

// Ends the process by sig with its default action, stdio flushed first.
[[noreturn]] void end_by_signal(int sig);

} // namespace pc
