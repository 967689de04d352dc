#include "terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "colours.h"
#include "keys.h"
#include "platform/frontend/snapshot.h"

namespace pc {
namespace {

// Application cursor keys, application keypad, modifyOtherKeys level 2, kitty's unambiguous
// key reports, the alternate screen.
constexpr char enter_sequence[] = "\x1b[?1049h\x1b[?1h\x1b=\x1b[>4;2m\x1b[>1u";
// Their reverse, the default cursor, autowrap back on, colours reset, the normal screen.
constexpr char leave_sequence[] =
    "\x1b[<u\x1b[>4;0m\x1b>\x1b[?1l\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1049l";

constexpr auto frame_interval = std::chrono::nanoseconds(1000000000 / 60);
// A lone ESC is settled after this much quiet (the decoder's own timeout is 25 ms).
constexpr auto settle_delay = std::chrono::milliseconds(30);

// What a signal handler needs to give the terminal back: plain data, set before the handlers.
struct SavedTerminal {
    termios settings{};
    termios raw{}; // what attach set, taken again after a stop
    std::atomic<bool> active{false};
    std::atomic<bool> resized{false};
    std::atomic<Machine*> machine{nullptr}; // whose last screen a signal leaves on the terminal
    // A terminal smaller than the PC screen is asked to grow (CSI 8 ; rows ; cols t, which
    // xterm and others honour) and given its size back when it is restored.
    std::array<char, 32> grow{};
    std::array<char, 32> shrink{};
    std::size_t grow_len = 0;
    std::size_t shrink_len = 0;
};
SavedTerminal saved;

void write_all(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}
void write_all(const std::string& s) {
    write_all(s.data(), s.size());
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void restore_terminal() {
    if (!saved.active.exchange(false)) return;
    write_all(leave_sequence, sizeof leave_sequence - 1);
    write_all(saved.shrink.data(), saved.shrink_len);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved.settings);
}

// Every signal whose default action ends the process and that a program may meet: a session
// installs its own handlers over the first twelve, to finish first (platform/loader/signals.h),
// and falls back on these.
constexpr int fatal_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,   SIGUSR2,
                                 SIGPIPE, SIGALRM, SIGXFSZ, SIGXCPU, SIGVTALRM, SIGPROF,
                                 SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT};

// A signal ends the run as an exit does: the terminal given back, the last text screen printed.
// The screen is read from the machine's memory and formed in place, without allocating.
extern "C" void on_fatal_signal(int sig) {
    Machine* m = saved.machine.exchange(nullptr);
    const bool was_active = saved.active.load();
    restore_terminal();
    if (m != nullptr && was_active && is_text_mode(bios_video_mode(*m))) {
        static std::array<char, term::closing_text_max> text;
        write_all(text.data(), term::closing_text(capture_text_screen(*m), text.data()));
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

extern "C" void on_resize(int) {
    saved.resized.store(true);
}

// Ctrl+Z from a shell's job control or kill -TSTP: the terminal is given back, the process
// stops, and when it is continued it takes the terminal again and draws the whole screen.
extern "C" void on_stop(int sig) {
    const int saved_errno = errno;
    const bool was_active = saved.active.load();
    restore_terminal();
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig); // stops here until SIGCONT
    std::signal(sig, on_stop);
    if (was_active) {
        saved.active.store(true);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved.raw);
        write_all(enter_sequence, sizeof enter_sequence - 1);
        write_all(saved.grow.data(), saved.grow_len);
        saved.resized.store(true); // the next frame draws every cell
        if (Machine* m = saved.machine.load()) m->clock.wake();
    }
    errno = saved_errno;
}

void restore_at_exit() {
    restore_terminal();
}

bool terminal_size(int& cols, int& rows) {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

// The bytes capture_text_screen reads: the BIOS data it takes and the active page's cells, copied
// in one piece. The same bytes make the same screen; the machine checks before every idle wait.
using ScreenBytes = std::array<uint8_t, 9 + 2 * term::screen_cols * term::screen_rows>;
ScreenBytes screen_bytes(Machine& m) {
    ScreenBytes b{};
    const uint8_t mode = bios_video_mode(m);
    const uint16_t start = m.mem.read16(bda::linear(bda::video_page_start));
    const uint8_t page = m.mem.read8(bda::linear(bda::video_page)) & 7;
    const uint16_t pos =
        m.mem.read16(bda::linear(static_cast<uint16_t>(bda::cursor_pos + 2 * page)));
    const uint16_t shape = m.mem.read16(bda::linear(bda::cursor_shape));
    const std::array<uint8_t, 9> bios = {mode,
                                         m.mem.read8(bda::linear(bda::crt_mode_control)),
                                         static_cast<uint8_t>(start),
                                         static_cast<uint8_t>(start >> 8),
                                         static_cast<uint8_t>(pos),
                                         static_cast<uint8_t>(pos >> 8),
                                         static_cast<uint8_t>(shape),
                                         static_cast<uint8_t>(shape >> 8),
                                         page};
    std::copy(bios.begin(), bios.end(), b.begin());
    const uint16_t segment = mode == 7 ? text_mono_segment : text_colour_segment;
    const uint32_t base = uint32_t{segment} * 16 + start;
    constexpr std::size_t cells = b.size() - bios.size();
    if (const uint8_t* raw = m.mem.ptr_linear(base, cells); raw != nullptr) {
        std::copy(raw, raw + cells, b.begin() + bios.size());
    } else {
        for (std::size_t i = 0; i < cells; ++i)
            b[bios.size() + i] = m.mem.read8(base + static_cast<uint32_t>(i));
    }
    return b;
}

uint64_t host_ms() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

class TerminalFrontend final : public Frontend, public MachineObserver {
  public:
    TerminalFrontend() = default;
    ~TerminalFrontend() override { stop(); }
    TerminalFrontend(const TerminalFrontend&) = delete;
    TerminalFrontend& operator=(const TerminalFrontend&) = delete;

    const char* name() const override { return "terminal"; }
    ClockMode default_clock() const override { return ClockMode::real_time; }

    bool attach(Machine& m) override;
    void detach(Machine& m, int exit_code) override;

    void on_event(const MachineEvent& e) override {
        if (e.kind != EventKind::key && e.kind != EventKind::bios) service(Draw::when_due);
    }
    void on_key_request(KeyAsk how) override {
        service(how == KeyAsk::read ? Draw::now : Draw::when_due);
    }
    void on_idle() override { service(Draw::before_idle); }
    void on_poll() override { service(Draw::when_due); }

  private:
    enum class Draw : uint8_t {
        now,         // the program reads a key: the screen is shown as it is
        when_due,    // a frame is drawn if one is due
        before_idle, // the same; else a changed screen is owed, and the next frame wakes us
    };
    void service(Draw how);
    void take_input();
    void feed_pending();
    void redraw(bool force);
    [[noreturn]] void end_run(int status, const char* message);
    void reader();
    void frame_tick();
    void stop();

    Machine* m_ = nullptr;
    term::KeyDecoder decoder_;
    term::Renderer renderer_{term::terminal_colour_depth()};
    ScreenBytes drawn_{};       // what the last frame was drawn from
    std::deque<uint8_t> scans_; // scan codes waiting for room in the keyboard controller
    bool too_small_ = false;
    bool in_service_ = false;
    std::string end_message_; // printed on the normal screen when the run is given back

    // The reader thread's frame clock raises frame_due_ 60 times a second and asks the machine
    // for a poll, so a busy program is redrawn at its next checkpoint; an idle machine is woken
    // only when it went idle with a changed screen it could not draw yet (frame_owed_).
    std::atomic<bool> frame_due_{false};
    std::atomic<bool> frame_owed_{false};

    std::mutex input_mutex_;
    std::string input_; // bytes the reader has read, not yet decoded
    std::thread thread_;
    int stop_pipe_[2] = {-1, -1};
};

bool TerminalFrontend::attach(Machine& m) {
    if (::tcgetattr(STDIN_FILENO, &saved.settings) != 0) {
        std::fputs("pc: the terminal front end cannot read the terminal's settings\n", stderr);
        return false;
    }
    termios raw = saved.settings;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::pipe(stop_pipe_) != 0) {
        std::fputs("pc: the terminal front end cannot start its reader\n", stderr);
        return false;
    }
    for (int sig : fatal_signals)
        std::signal(sig, on_fatal_signal);
    std::signal(SIGWINCH, on_resize);
    std::signal(SIGTSTP, on_stop);
    saved.raw = raw;
    static const bool at_exit_registered = std::atexit(restore_at_exit) == 0;
    (void)at_exit_registered;
    saved.grow_len = saved.shrink_len = 0;
    int cols = 0;
    int rows = 0;
    if (terminal_size(cols, rows) && (cols < term::screen_cols || rows < term::screen_rows)) {
        const auto format = [](std::array<char, 32>& out, int r, int c) {
            const int n = std::snprintf(out.data(), out.size(), "\x1b[8;%d;%dt", r, c);
            return n > 0 ? static_cast<std::size_t>(n) : 0;
        };
        saved.grow_len = format(saved.grow, std::max(rows, term::screen_rows),
                                std::max(cols, term::screen_cols));
        saved.shrink_len = format(saved.shrink, rows, cols);
    }
    saved.active.store(true);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    write_all(enter_sequence, sizeof enter_sequence - 1);
    write_all(saved.grow.data(), saved.grow_len);

    m_ = &m;
    saved.machine.store(&m);
    m.add_observer(this);
    thread_ = std::thread([this] { reader(); });
    redraw(true);
    return true;
}

void TerminalFrontend::stop() {
    if (thread_.joinable()) {
        const char b = 0;
        (void)!::write(stop_pipe_[1], &b, 1);
        thread_.join();
    }
    for (int& fd : stop_pipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void TerminalFrontend::detach(Machine& m, int) {
    if (m_ == nullptr) return;
    if (is_text_mode(bios_video_mode(m)) && !too_small_) redraw(true);
    m.remove_observer(this);
    stop();
    saved.machine.store(nullptr);
    const term::TextScreen s = capture_text_screen(m);
    restore_terminal();
    if (is_text_mode(bios_video_mode(m))) write_all(term::closing_text(s));
    if (!end_message_.empty()) std::fputs(end_message_.c_str(), stderr);
    m_ = nullptr;
}

void TerminalFrontend::end_run(int status, const char* message) {
    Machine& m = *m_;
    m.remove_observer(this);
    stop();
    saved.machine.store(nullptr);
    const term::TextScreen s = capture_text_screen(m);
    const bool text = is_text_mode(bios_video_mode(m));
    restore_terminal();
    if (text) write_all(term::closing_text(s));
    if (message != nullptr) std::fputs(message, stderr);
    std::fflush(nullptr);
    std::_Exit(status);
}

// Input is taken at the next checkpoint, whatever the program is doing, and ends an idle wait.
void wake_for_input(Machine& m) {
    m.request_poll();
    m.clock.wake();
}

// The reader thread: blocks on the terminal, hands the bytes over and wakes the machine; wakes
// it once more after a quiet 30 ms, so that a held lone ESC is settled without a key. It keeps
// the frame clock too.
void TerminalFrontend::reader() {
    using clock = std::chrono::steady_clock;
    std::optional<clock::time_point> settle_at;
    clock::time_point next_frame = clock::now() + frame_interval;
    for (;;) {
        clock::time_point now = clock::now();
        if (now >= next_frame) {
            frame_tick();
            next_frame += frame_interval;
            if (next_frame <= now) next_frame = now + frame_interval; // a late thread skips
        }
        if (settle_at && now >= *settle_at) {
            settle_at.reset();
            wake_for_input(*m_);
        }
        const clock::time_point until = settle_at ? std::min(next_frame, *settle_at) : next_frame;
        const auto wait_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now);
        const long long ns = std::max<long long>(wait_ns.count(), 0);
        const timespec timeout{static_cast<time_t>(ns / 1000000000),
                               static_cast<long>(ns % 1000000000)};
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        const int n = ::ppoll(fds, 2, &timeout, nullptr);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;
        if (n == 0) continue;
        if (fds[1].revents != 0) return;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            std::lock_guard lock(input_mutex_);
            input_ += '\x1c'; // the terminal went away: end the run as Ctrl+\ does
            wake_for_input(*m_);
            return;
        }
        if ((fds[0].revents & POLLIN) == 0) continue;
        char buf[256];
        const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
        if (got <= 0) continue;
        {
            std::lock_guard lock(input_mutex_);
            input_.append(buf, static_cast<std::size_t>(got));
        }
        settle_at = clock::now() + settle_delay;
        wake_for_input(*m_);
    }
}

// One frame's time has passed: a frame is due, drawn at the machine's next checkpoint. Raising
// frame_due_ before looking at frame_owed_ (and the CPU the other way round) means a screen
// owed by an idle machine waits at most one frame more.
void TerminalFrontend::frame_tick() {
    frame_due_.store(true);
    m_->request_poll();
    if (frame_owed_.exchange(false) || saved.resized.load()) m_->clock.wake();
}

void TerminalFrontend::take_input() {
    std::string bytes;
    {
        std::lock_guard lock(input_mutex_);
        bytes.swap(input_);
    }
    const uint64_t now = host_ms();
    std::vector<term::Key> keys;
    if (!bytes.empty()) keys = decoder_.feed(bytes, now);
    const std::vector<term::Key> late = decoder_.poll(now);
    keys.insert(keys.end(), late.begin(), late.end());
    for (const term::Key& k : keys) {
        // A session finishes (logs, WAV header) and gives the terminal back; without one the
        // run ends here.
        if (k == term::quit_key) {
            in_service_ = false;
            m_->end_run(130);
            end_run(130, nullptr);
        }
        for (uint8_t code : kbd::chord_codes(k))
            scans_.push_back(code);
    }
}

void TerminalFrontend::feed_pending() {
    while (!scans_.empty() && m_->feed(scans_.front()))
        scans_.pop_front();
}

void TerminalFrontend::service(Draw how) {
    if (in_service_ || m_ == nullptr) return; // feeding keys can call back into us
    in_service_ = true;
    take_input();
    feed_pending();
    const uint8_t mode = bios_video_mode(*m_);
    if (!is_text_mode(mode)) {
        char msg[200];
        std::snprintf(msg, sizeof msg,
                      "pc: the program set video mode %u, a graphics mode the terminal cannot "
                      "show; run it with PC_DISPLAY=window or PC_DISPLAY=headless\n",
                      unsigned{mode});
        // As at Ctrl+\: a session finishes first, and its detach prints the message.
        end_message_ = msg;
        in_service_ = false;
        m_->end_run(125);
        end_run(125, msg);
    }
    if (how == Draw::now || frame_due_.exchange(false))
        redraw(false);
    else if (how == Draw::before_idle && !too_small_ && !frame_owed_.load() &&
             screen_bytes(*m_) != drawn_)
        frame_owed_.store(true);
    in_service_ = false;
}

// Draws what changed since the last frame; an unchanged screen costs one copy of its bytes.
void TerminalFrontend::redraw(bool force) {
    if (saved.resized.exchange(false)) force = true;
    if (force) {
        int cols = 0;
        int rows = 0;
        const bool known = terminal_size(cols, rows);
        const bool small = known && (cols < term::screen_cols || rows < term::screen_rows);
        renderer_.invalidate();
        if (small) {
            char msg[160];
            std::snprintf(msg, sizeof msg,
                          "\x1b[0m\x1b[2J\x1b[H\x1b[?25lThis terminal is %d x %d; the PC screen "
                          "needs 80 x 25.\r\nMake the terminal larger.",
                          cols, rows);
            write_all(msg, std::strlen(msg));
        }
        too_small_ = small;
    }
    if (too_small_) return;
    const ScreenBytes bytes = screen_bytes(*m_);
    if (!force && bytes == drawn_) return;
    drawn_ = bytes;
    std::string out;
    renderer_.frame(capture_text_screen(*m_), out);
    if (!out.empty()) write_all(out);
}

std::unique_ptr<Frontend> create_terminal(const FrontendOptions& options) {
    if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) {
        if (!options.automatic)
            std::fputs("pc: the terminal front end needs standard input and output to be a "
                       "terminal\n",
                       stderr);
        return nullptr;
    }
    return std::make_unique<TerminalFrontend>();
}

const bool registered = register_frontend(terminal_frontend_entry());

} // namespace

FrontendEntry terminal_frontend_entry() {
    return FrontendEntry{"terminal", &create_terminal};
}

term::TextScreen capture_text_screen(Machine& m) {
    term::TextScreen s;
    const uint8_t mode = bios_video_mode(m);
    const uint16_t segment = mode == 7 ? text_mono_segment : text_colour_segment;
    const uint16_t start = m.mem.read16(bda::linear(bda::video_page_start));
    const uint32_t base = uint32_t{segment} * 16 + start;
    for (std::size_t i = 0; i < s.cells.size(); ++i)
        s.cells[i] = m.mem.read16(base + static_cast<uint32_t>(2 * i));
    const uint8_t page = m.mem.read8(bda::linear(bda::video_page)) & 7;
    const uint16_t pos =
        m.mem.read16(bda::linear(static_cast<uint16_t>(bda::cursor_pos + 2 * page)));
    s.cursor_row = std::min(pos >> 8, term::screen_rows - 1);
    s.cursor_col = std::min(pos & 0xFF, term::screen_cols - 1);
    const uint16_t shape = m.mem.read16(bda::linear(bda::cursor_shape));
    s.mono = mode == 7;
    s.cursor = term::cursor_shape(static_cast<uint8_t>(shape >> 8), static_cast<uint8_t>(shape),
                                  s.mono ? 14 : 8);
    // Mode control bit 5: attribute bit 7 blinks. A machine without a BIOS leaves it 0: blink.
    const uint8_t control = m.mem.read8(bda::linear(bda::crt_mode_control));
    s.blink = control == 0 || (control & 0x20) != 0;
    return s;
}

} // namespace pc
