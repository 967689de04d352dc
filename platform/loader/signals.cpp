#include "signals.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace pc {
namespace {

constexpr std::array<int, 12> ending_signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM,
                                                SIGUSR1, SIGUSR2, SIGPIPE,   SIGALRM,
                                                SIGXFSZ, SIGXCPU, SIGVTALRM, SIGPROF};

// What the handler reaches: plain data, set before the handlers are installed.
std::atomic<Machine*> signalled_machine{nullptr};
std::atomic<int> pending_signal{0};
std::array<struct sigaction, ending_signals.size()> previous{};

std::size_t index_of(int sig) {
    for (std::size_t i = 0; i < ending_signals.size(); ++i)
        if (ending_signals[i] == sig) return i;
    return ending_signals.size();
}

// Async-signal-safe: atomics, the futex wake in Clock::wake, sigaction and raise.
extern "C" void on_ending_signal(int sig) {
    Machine* m = signalled_machine.load();
    int none = 0;
    if (m != nullptr && pending_signal.compare_exchange_strong(none, sig)) {
        m->request_poll();
        m->clock.wake();
        return;
    }
    // The machine has not taken the first one yet: what was there before acts now.
    const std::size_t i = index_of(sig);
    if (i < previous.size() && (previous[i].sa_flags & SA_SIGINFO) == 0 &&
        previous[i].sa_handler != SIG_DFL && previous[i].sa_handler != SIG_IGN &&
        previous[i].sa_handler != SIG_ERR) {
        previous[i].sa_handler(sig);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

SessionSignals::SessionSignals(Machine& m, EndFn end, void* context)
    : m_(m), end_(end), context_(context) {
    pending_signal.store(0);
    signalled_machine.store(&m);
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < ending_signals.size(); ++i) {
        sigaction(ending_signals[i], nullptr, &previous[i]);
        // A signal the process was started ignoring (nohup, a shell's background job) stays so.
        if ((previous[i].sa_flags & SA_SIGINFO) == 0 && previous[i].sa_handler == SIG_IGN) continue;
        sigaction(ending_signals[i], &action, nullptr);
    }
    installed_ = true;
    m_.add_observer(this);
}

SessionSignals::~SessionSignals() {
    uninstall();
}

void SessionSignals::uninstall() {
    if (!installed_) return;
    installed_ = false;
    m_.remove_observer(this);
    for (std::size_t i = 0; i < ending_signals.size(); ++i) {
        struct sigaction now {};
        sigaction(ending_signals[i], nullptr, &now);
        if ((now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == on_ending_signal)
            sigaction(ending_signals[i], &previous[i], nullptr);
    }
    signalled_machine.store(nullptr);
}

int SessionSignals::taken() const {
    return pending_signal.load();
}

void SessionSignals::on_poll() {
    const int sig = pending_signal.load();
    if (sig == 0 || ended_) return;
    ended_ = true;
    end_(context_, 128 + sig);
}

void end_by_signal(int sig) {
    std::fflush(nullptr);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
    std::_Exit(128 + sig); // a signal whose default action does not end the process
}

} // namespace pc
