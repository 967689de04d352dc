#include "loader.h"

#include <algorithm>
#include <cctype>

#include "coroutine.h"
#include "platform/crt/crt.h"
#include "platform/crt/runtime.h"

namespace pc {

namespace {

// How a program's stack is unwound back to its coroutine's top. Private to the loader.
struct ProgramEnd {
    int code = 0;
    bool session = false;
    dos::TerminationKind kind = dos::TerminationKind::normal;
};

} // namespace

struct Loader::Program {
    std::string name;
    ProgramMain main = nullptr;
    std::vector<std::string> arg_text;
    std::vector<char*> argv;
    crt::Runtime runtime;
    uint16_t psp = 0;
    RunResult result;
    // The context the switch keeps while the program's stack is not running.
    Cpu::StackContext cpu_context{};
    bool interrupts = true;
    bool on_stack = false; // its stack is running (or has resumed another that is)
    bool resumed = false;  // running because resume_resident asked, so yield_resident goes back
    std::unique_ptr<Coroutine> coroutine;
};

Loader::Loader(Machine& m, dos::Dos& dos) : m_(m), dos_(dos) {
    dos_.set_terminate_handler([this](const dos::Termination& t) { on_terminate(t); });
    dos_.set_exec_handler([this](const dos::ExecRequest& request) { return exec(request); });
    stacks_.owner = this;
    stacks_.resume = [](void* self, uint16_t psp) {
        return static_cast<Loader*>(self)->resume(psp);
    };
    stacks_.yield = [](void* self) { static_cast<Loader*>(self)->yield(); };
    outer_stacks_ = crt::set_resident_stacks(&stacks_);
}

Loader::~Loader() {
    dos_.set_terminate_handler(nullptr);
    dos_.set_exec_handler(nullptr);
    (void)crt::set_resident_stacks(outer_stacks_);
    // Resident programs' stacks are cancelled (unwound) with the loader.
    for (auto& p : resident_)
        (void)enter(*p, true);
    for (auto& p : unloaded_)
        (void)enter(*p, true);
}

bool Loader::enter(Program& p, bool cancel) {
    Program* const outer_program = running_;
    crt::Runtime* const outer_runtime = crt::set_runtime(&p.runtime);
    const Cpu::StackContext outer_context = m_.cpu.stack_context();
    const bool outer_if = m_.cpu.interrupts_enabled();
    running_ = &p;
    p.on_stack = true;
    m_.cpu.set_stack_context(p.cpu_context);
    m_.cpu.set_interrupt_flag(p.interrupts);
    bool finished = true;
    if (cancel)
        p.coroutine.reset();
    else
        finished = p.coroutine->resume();
    p.on_stack = false;
    p.interrupts = m_.cpu.interrupts_enabled();
    p.cpu_context = m_.cpu.stack_context();
    m_.cpu.set_stack_context(outer_context);
    m_.cpu.set_interrupt_flag(outer_if);
    running_ = outer_program;
    crt::set_runtime(outer_runtime);
    return finished;
}

bool Loader::holds_its_memory(const Program& p) const {
    constexpr uint8_t mcb_middle = 0x4D, mcb_last = 0x5A;
    for (uint32_t mcb = dos_.first_mcb(); mcb < p.psp;) {
        const auto seg = static_cast<uint16_t>(mcb);
        const uint8_t type = m_.mem.read8(FarPtr{seg, 0});
        if (type != mcb_middle && type != mcb_last) return false;
        if (mcb + 1 == p.psp) return m_.mem.read16(FarPtr{seg, 1}) == p.psp;
        if (type == mcb_last) return false;
        mcb += uint32_t{m_.mem.read16(FarPtr{seg, 3})} + 1;
    }
    return false;
}

void Loader::retire_unloaded(uint16_t psp) {
    for (auto it = resident_.begin(); it != resident_.end();) {
        if ((psp != 0 && (*it)->psp == psp) || !holds_its_memory(**it)) {
            unloaded_.push_back(std::move(*it));
            it = resident_.erase(it);
        } else {
            ++it;
        }
    }
}

void Loader::forget(const Program& p) {
    for (auto* list : {&resident_, &unloaded_}) {
        const auto it =
            std::find_if(list->begin(), list->end(),
                         [&p](const std::unique_ptr<Program>& q) { return q.get() == &p; });
        if (it != list->end()) {
            list->erase(it);
            return;
        }
    }
}

bool Loader::resume(uint16_t psp) {
    retire_unloaded();
    const auto it =
        std::find_if(resident_.begin(), resident_.end(),
                     [psp](const std::unique_ptr<Program>& p) { return p->psp == psp; });
    if (it == resident_.end() || (*it)->on_stack) return false;
    Program& p = **it;
    p.resumed = true;
    const bool finished = enter(p);
    p.resumed = false;
    // A resident program whose main came to its end leaves nothing to resume.
    if (finished) forget(p);
    // A session that ended inside the resident program ends the program it interrupted as well.
    if (session_ended_) end_session(session_status_);
    return true;
}

void Loader::yield() {
    if (running_ == nullptr || !running_->resumed ||
        Coroutine::current() != running_->coroutine.get())
        return;
    running_->coroutine->suspend();
}

std::size_t Loader::resident_programs() const {
    return static_cast<std::size_t>(
        std::count_if(resident_.begin(), resident_.end(),
                      [this](const std::unique_ptr<Program>& p) { return holds_its_memory(*p); }));
}

void Loader::on_terminate(const dos::Termination& t) {
    // The command interpreter's own process ends only back to its prompt.
    if (running_ == nullptr && t.psp == dos_.root_psp() && unwind_) unwind_();
    if (running_ == nullptr || Coroutine::current() != running_->coroutine.get() ||
        t.psp != running_->psp)
        return;
    if (t.kind == dos::TerminationKind::resident) {
        running_->result = {RunOutcome::resident, t.code};
        running_->coroutine->suspend();
        return; // resumed by resume_resident: the 31h call returns to the program
    }
    throw ProgramEnd{t.code, false, t.kind};
}

void Loader::end_session(int status) {
    if (!session_ended_) {
        session_ended_ = true;
        session_status_ = status;
    }
    if (running_ != nullptr && Coroutine::current() == running_->coroutine.get())
        throw ProgramEnd{session_status_, true};
    if (running_ == nullptr && unwind_) unwind_();
}

RunResult Loader::run(const ProgramRun& program) {
    if (session_ended_) return {RunOutcome::session_ended, session_status_};
    dos::NewProgram process;
    std::string tail;
    for (const std::string& a : program.args)
        tail += " " + a;
    if (tail.size() > 126) tail.resize(126);
    process.command_tail = tail;
    process.environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"};
    dos::DosError error = dos::DosError::none;
    const RunResult result = start(program.name, program.main, program.args, process, error);
    if (error != dos::DosError::none) {
        std::fprintf(stderr, "pc: not enough memory to run %s\n",
                     dos_program_name(program.name).c_str());
        return {RunOutcome::not_run, 125};
    }
    return result;
}

dos::DosError Loader::exec(const dos::ExecRequest& request) {
    const DiskProgram* found = disk_.find(request.path);
    if (found == nullptr || found->main == nullptr) return dos::DosError::file_not_found;
    // The arguments as a C start-up takes them from the command tail: words between blanks.
    std::vector<std::string> args;
    std::string word;
    for (const char c : request.program.command_tail + " ") {
        if (c != ' ' && c != '\t') {
            word.push_back(c);
        } else if (!word.empty()) {
            args.push_back(std::move(word));
            word.clear();
        }
    }
    dos::DosError error = dos::DosError::none;
    const DiskProgram program = *found;
    (void)start(program.name, program.main, args, request.program, error);
    // A session that ended inside the child ends its parent as well.
    if (session_ended_) end_session(session_status_);
    return error;
}

RunResult Loader::start(const std::string& name, ProgramMain main,
                        const std::vector<std::string>& args, dos::NewProgram process,
                        dos::DosError& error) {
    auto p = std::make_unique<Program>();
    p->name = name;
    p->main = main;
    process.name = dos_program_name(name);
    process.paragraphs = 0;
    process.min_paragraphs = program_image_paragraphs;
    p->arg_text.push_back("C:\\" + process.name);
    for (const std::string& a : args)
        p->arg_text.push_back(a);
    for (std::string& a : p->arg_text)
        p->argv.push_back(a.data());
    p->argv.push_back(nullptr);

    const dos::CreatedProcess created = dos_.create_process(process);
    error = created.error;
    if (!created.ok()) return {RunOutcome::not_run, 0};
    p->psp = created.psp;
    p->runtime.psp = created.psp;
    p->runtime.transfer_segment = static_cast<uint16_t>(created.psp + 0x10);

    Program* const self = p.get();
    p->coroutine = std::make_unique<Coroutine>([self] {
        try {
            // The start-up code: keep the image, give the rest of memory back for the far heap.
            const uint32_t mcb = (uint32_t{self->psp} - 1) * 16;
            const uint16_t block = machine().mem.read16(mcb + 3);
            Regs r;
            r.ah() = 0x4A;
            r.es = self->psp;
            r.bx = std::min(block, program_image_paragraphs);
            int86(0x21, r);
            const int code = self->main(static_cast<int>(self->argv.size() - 1), self->argv.data());
            crt::exit(code);
        } catch (const ProgramEnd& end) {
            self->result = {end.session ? RunOutcome::session_ended : RunOutcome::exited, end.code,
                            end.kind};
        }
    });

    // A new program starts with no handler frames of its own and the interrupt flag it was
    // started with.
    p->interrupts = m_.cpu.interrupts_enabled();
    const bool finished = enter(*p);

    const RunResult result = p->result;
    if (exec_log_ != nullptr) {
        const auto t = static_cast<unsigned long long>(m_.now());
        if (result.outcome == RunOutcome::resident)
            std::fprintf(exec_log_, "%llu %s resident\n", t, p->name.c_str());
        else
            std::fprintf(exec_log_, "%llu %s exit %d\n", t, p->name.c_str(), result.code);
        if (std::fflush(exec_log_) != 0 && exec_log_errno_ == 0) exec_log_errno_ = errno;
    }
    if (!finished) {
        // Whatever was resident at this PSP gave its memory back before this program was given it.
        retire_unloaded(p->psp);
        resident_.push_back(std::move(p));
    }
    return result;
}

} // namespace pc
