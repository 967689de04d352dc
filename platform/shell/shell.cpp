// The prompt loop: command lines from the arguments and from DOS's buffered input, parsed into
// words and sent to a built-in command or a program of the disk.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "internal.h"

namespace pc::shell {

namespace detail {

void say(const std::string& text) {
    (void)crt::fputs(text.c_str(), crt::stdout_stream());
}

const char* dos_message(int code) {
    switch (code) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many files open";
    case 5: return "Access denied";
    case 6: return "Invalid handle";
    case 8: return "Insufficient memory";
    case 15: return "Invalid drive specification";
    case 19: return "Write protect error";
    case 21: return "Not ready error";
    case 83: return "Fail on INT 24";
    default: return "General failure";
    }
}

bool put_name(Shell& sh, const std::string& name) {
    if (name.size() > max_name) return false;
    for (std::size_t i = 0; i <= name.size(); ++i)
        crt::pokeb(sh.work.segment, static_cast<uint16_t>(sh.work.offset + name_at + i),
                   i < name.size() ? name[i] : '\0');
    return true;
}

} // namespace detail

namespace {

using namespace detail;

// Thrown by the loader's interpreter unwind: the command (or the prompt) ends here.
struct Unwind {};

struct Builtin {
    const char* name;
    void (*run)(Shell&, const Args&);
};

constexpr std::array<Builtin, 7> builtins{{
    {"cls", cmd_cls},
    {"dir", cmd_dir},
    {"type", cmd_type},
    {"copy", cmd_copy},
    {"mode", cmd_mode},
    {"pattern", cmd_pattern},
    {"ctx", cmd_ctx},
}};

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

Args words(const std::string& line) {
    Args out;
    std::string cur;
    for (const char c : line) {
        if (c == ' ' || c == '\t') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// Runs the program the line's first word names through DOS's exec (4Bh 00h), with the rest of
// the line as its command tail and the interpreter's environment.
void run_program(Shell& sh, const std::string& name, const std::string& tail) {
    if (!put_name(sh, name)) return say("Bad command or file name\n");
    const uint16_t seg = sh.work.segment;
    const auto base = sh.work.offset;
    const auto at = [base](uint16_t off) { return static_cast<uint16_t>(base + off); };
    crt::pokeb(seg, at(tail_at), static_cast<char>(tail.size()));
    for (std::size_t i = 0; i < tail.size(); ++i)
        crt::pokeb(seg, static_cast<uint16_t>(at(tail_at) + 1 + i), tail[i]);
    crt::pokeb(seg, static_cast<uint16_t>(at(tail_at) + 1 + tail.size()), '\r');
    crt::poke(seg, at(exec_block_at), static_cast<int>(sh.environment.segment));
    crt::poke(seg, at(exec_block_at + 2), at(tail_at));
    crt::poke(seg, at(exec_block_at + 4), seg);
    for (uint16_t i = 6; i < 14; ++i) // no FCBs
        crt::pokeb(seg, at(static_cast<uint16_t>(exec_block_at + i)), 0);
    Regs r;
    r.ax = 0x4B00;
    r.ds = seg;
    r.dx = at(name_at);
    r.es = seg;
    r.bx = at(exec_block_at);
    (void)crt::intdos(r);
    if (!r.cf()) return;
    if (r.ax == 2 || r.ax == 3) return say("Bad command or file name\n");
    if (r.ax == 8) return say("Program too big to fit in memory\n");
    say(std::string(dos_message(r.ax)) + "\n");
}

void execute(Shell& sh, const std::string& line) {
    if (line.size() > max_command) {
        say("Command line too long\n");
        return;
    }
    Args args = words(line);
    if (args.empty()) return;
    const std::string word = args.front();
    const std::string name = lower(word);
    args.erase(args.begin());
    if (name == "exit") {
        sh.exit_asked = true;
        return;
    }
    for (const Builtin& b : builtins) {
        if (name == b.name) {
            b.run(sh, args);
            return;
        }
    }
    // The tail is the line after the name, as typed (with its leading blank).
    const std::size_t start = line.find_first_not_of(" \t");
    run_program(sh, word, line.substr(start + word.size()));
}

uint8_t cursor_column() {
    Regs r;
    r.ah() = 0x03;
    r.bh() = 0;
    (void)crt::int86(0x10, r);
    return r.dl();
}

void prompt(bool after_command) {
    if (cursor_column() != 0) say("\n");
    if (after_command) say("\n");
    say("C:\\>");
}

// A line typed at the prompt through DOS's buffered input (0Ah); the key script running out
// here ends the session with 0.
std::string read_line(Shell& sh) {
    const uint16_t seg = sh.work.segment;
    const auto at = static_cast<uint16_t>(sh.work.offset + line_at);
    crt::pokeb(seg, at, static_cast<char>(line_size));
    crt::pokeb(seg, static_cast<uint16_t>(at + 1), 0);
    Regs r;
    r.ah() = 0x0A;
    r.ds = seg;
    r.dx = at;
    sh.session.player().set_at_prompt(true);
    (void)crt::intdos(r);
    sh.session.player().set_at_prompt(false);
    say("\n"); // DOS echoes Enter as CR only
    const auto count = static_cast<uint8_t>(crt::peekb(seg, static_cast<uint16_t>(at + 1)));
    std::string line;
    for (uint16_t i = 0; i < count; ++i)
        line.push_back(crt::peekb(seg, static_cast<uint16_t>(at + 2 + i)));
    return line;
}

// Runs step; an unwind (the session ended, or an abort ended the interpreter's own process)
// lands here, with the CPU's handler frames and interrupt flag as they were before the step.
template <class Step> void guarded(Shell& sh, Step step) {
    Machine& m = sh.session.machine();
    const Cpu::StackContext context = m.cpu.stack_context();
    const bool interrupts = m.cpu.interrupts_enabled();
    try {
        step();
    } catch (const Unwind&) {
        m.cpu.set_stack_context(context);
        m.cpu.set_interrupt_flag(interrupts);
        sh.session.player().set_at_prompt(false);
        // The run-time starts over, with its transfer buffer: an output cut short inside DOS
        // leaves nothing behind in its buffers to come out later.
        const uint16_t transfer = sh.runtime.transfer_segment;
        sh.runtime = crt::Runtime{};
        sh.runtime.psp = sh.session.dos().root_psp();
        sh.runtime.transfer_segment = transfer;
        if (!sh.session.loader().session_ended()) {
            for (const int h : sh.open_handles)
                (void)crt::close(h);
        }
    }
    sh.open_handles.clear();
}

// The loader's unwind and the interpreter's run-time state, for as long as the interpreter runs.
class Running {
  public:
    explicit Running(Shell& sh) : sh_(sh) {
        sh_.runtime.psp = sh_.session.dos().root_psp();
        before_ = crt::set_runtime(&sh_.runtime);
        sh_.session.loader().set_interpreter_unwind([] { throw Unwind{}; });
    }
    ~Running() {
        sh_.session.loader().set_interpreter_unwind(nullptr);
        if (sh_.runtime.transfer_segment != 0)
            crt::farfree(crt::MK_FP(sh_.runtime.transfer_segment, 0));
        (void)crt::set_runtime(before_);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

  private:
    Shell& sh_;
    crt::Runtime* before_ = nullptr;
};

} // namespace

int run(Session& s, const std::vector<std::string>& commands) {
    Loader& loader = s.loader();
    if (loader.session_ended()) return loader.session_status();
    Shell sh(s);
    const Running running(sh);
    static constexpr char environment[] = "COMSPEC=C:\\COMMAND.COM\0PATH=C:\\\0";
    sh.work = crt::farmalloc(work_bytes);
    sh.environment = crt::farmalloc(sizeof environment);
    if (crt::is_null(sh.work) || crt::is_null(sh.environment)) {
        say("Insufficient memory\n");
        return 125;
    }
    for (std::size_t i = 0; i < sizeof environment; ++i) // the strings, then an empty one
        crt::pokeb(sh.environment.segment, static_cast<uint16_t>(i), environment[i]);
    bool after_command = false;
    // The first prompt begins a line of its own, below what a program before it left.
    const auto one_line = [&](const std::string& line, bool echo) {
        guarded(sh, [&] {
            prompt(after_command);
            std::string text = line;
            if (echo) {
                say(text + "\n");
            } else {
                // A line given up with Ctrl-C ends as a command does, whatever came before.
                after_command = true;
                text = read_line(sh);
            }
            sh.cleared = false;
            after_command = !words(text).empty(); // also when an abort ends the command
            execute(sh, text);
            if (sh.cleared) after_command = false;
        });
    };
    for (const std::string& c : commands) {
        if (loader.session_ended() || sh.exit_asked) break;
        one_line(c, true);
    }
    while (!loader.session_ended() && !sh.exit_asked)
        one_line("", false);
    crt::farfree(sh.environment);
    crt::farfree(sh.work);
    return loader.session_ended() ? loader.session_status() : 0;
}

} // namespace pc::shell
