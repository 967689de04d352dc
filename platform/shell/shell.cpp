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
    if (name.size() >= work_bytes - name_at) return false;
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

// The disk's program a command names: "tv_demo", "TV_DEMO.EXE", "C:\tv_demo.exe".
const DiskProgram* find_program(const Shell& sh, std::string name) {
    name = lower(name);
    if (name.size() >= 2 && name[1] == ':') {
        if (name[0] != 'c') return nullptr;
        name.erase(0, 2);
    }
    if (!name.empty() && (name[0] == '\\' || name[0] == '/')) name.erase(0, 1);
    for (const char* ext : {".exe", ".com"}) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ext) == 0) {
            name.resize(name.size() - 4);
            break;
        }
    }
    for (const DiskProgram& p : sh.disk)
        if (lower(p.name) == name) return &p;
    return nullptr;
}

void run_program(Shell& sh, const DiskProgram& p, const Args& args) {
    ProgramRun run;
    run.name = p.name;
    run.main = p.main;
    run.args = args;
    const RunResult result = sh.session.run(run);
    if (result.outcome == RunOutcome::not_run) say("Program too big to fit in memory\n");
}

void execute(Shell& sh, const std::string& line) {
    if (line.size() > max_command) {
        say("Command line too long\n");
        return;
    }
    Args args = words(line);
    if (args.empty()) return;
    const std::string name = lower(args.front());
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
    if (const DiskProgram* p = find_program(sh, name)) return run_program(sh, *p, args);
    say("Bad command or file name\n");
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
        if (!sh.session.loader().session_ended()) {
            for (const int h : sh.open_handles)
                (void)crt::close(h);
        }
    }
    sh.open_handles.clear();
}

// The loader's unwind for as long as the interpreter runs.
class UnwindHook {
  public:
    explicit UnwindHook(Loader& loader) : loader_(loader) {
        loader_.set_interpreter_unwind([] { throw Unwind{}; });
    }
    ~UnwindHook() { loader_.set_interpreter_unwind(nullptr); }
    UnwindHook(const UnwindHook&) = delete;
    UnwindHook& operator=(const UnwindHook&) = delete;

  private:
    Loader& loader_;
};

} // namespace

int run(Session& s, std::span<const DiskProgram> disk, const std::vector<std::string>& commands) {
    Loader& loader = s.loader();
    if (loader.session_ended()) return loader.session_status();
    Shell sh{s, disk};
    const UnwindHook hook(loader);
    sh.work = crt::farmalloc(work_bytes);
    if (crt::is_null(sh.work)) {
        say("Insufficient memory\n");
        return 125;
    }
    bool after_command = false;
    // The first prompt begins a line of its own, below what a program before it left.
    const auto one_line = [&](const std::string& line, bool echo) {
        guarded(sh, [&] {
            prompt(after_command);
            std::string text = line;
            if (echo)
                say(text + "\n");
            else
                text = read_line(sh);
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
    crt::farfree(sh.work);
    return loader.session_ended() ? loader.session_status() : 0;
}

} // namespace pc::shell
