// The loader: runs a DOS program of the machine on a stack of its own, as DOS's exec would.
//
// A program is a function int NAME_main(int argc, char** argv) (see platform/crt/crt.h). run()
// asks DOS for its environment, memory block and PSP (create_process; the run-time then shrinks
// the block to the program's image with 4Ah, as a C start-up does, so the rest of conventional
// memory is left for the far heap), gives it a run-time state of its own, and runs main on a
// coroutine of at least 256 KiB with a guard page.
//
// How a program ends: a return from main goes through crt::exit; crt::exit ends the process with
// INT 21h 4Ch; DOS closes its files, frees its memory and calls the loader's terminate handler,
// which throws a private exception of the loader that unwinds the program's stack to the top of
// its coroutine, where the loader catches it (it never leaves the platform; DOS ends the calls
// it unwinds through, and the switch puts back the CPU's handler frames and interrupt flag).
// end_session() unwinds the same way for a run that ends from outside the program (an exhausted key
// script, a refused snapshot). A program that terminates and stays resident
// (TerminationKind::resident) is not unwound: its coroutine is suspended and kept, with its stack,
// memory and hooked vectors, while later programs run; crt::resume_resident runs it again (from
// inside an interrupt handler, typically) until it calls crt::yield_resident; destroying the loader
// cancels it. A resident program that gave its memory back to DOS (one that unloaded itself) is
// never run again, and no longer counts as resident.
//
// Every change of running program goes through one switch: the program's stack, its run-time
// state, the CPU's handler frames of that stack and the interrupt flag go in together, and the
// caller's come back together when the program's stack suspends or ends.
//
// PC_EXEC_LOG: one line per program run, "T NAME exit CODE" or "T NAME resident", T the machine
// time in PIT input clocks.
//
// Exec: DOS's 4Bh hands the loader a program name, which it finds on the machine's disk (disk(),
// see disk.h) and runs as a child of the calling program, on a stack of its own, with the same
// switch; the call returns to the parent when the child has ended or gone resident.
//
// Errors: run() returns 125 with a message on standard error when DOS has no memory for the
// program; an exec gives the caller DOS's error (2: not on the disk, 8: no memory). Nothing
// throws out of the loader.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "disk.h"
#include "platform/crt/runtime.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"

namespace pc {

// The paragraphs a program's block keeps after start-up: PSP, the run-time's transfer buffer,
// and the rest of a small model's image.
inline constexpr uint16_t program_image_paragraphs = 0x800; // 32 KiB

struct ProgramRun {
    std::string name; // as the exec log names it: "tv_demo"; DOS sees NAME.EXE
    ProgramMain main = nullptr;
    std::vector<std::string> args; // argv[1] ...
};

enum class RunOutcome : uint8_t { exited, resident, session_ended, not_run };

struct RunResult {
    RunOutcome outcome = RunOutcome::not_run;
    int code = 0; // the exit code (0-255), or the session's status
    // How DOS ended an exited program: normally (4Ch, 00h, INT 20h), by Ctrl-C through INT 23h,
    // or by an abort answered to a critical error (code 0 for both).
    dos::TerminationKind ended_by = dos::TerminationKind::normal;
};

class Loader {
  public:
    Loader(Machine& m, dos::Dos& dos);
    ~Loader();
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    void set_exec_log(std::FILE* log) { exec_log_ = log; } // not owned
    int exec_log_errno() const { return exec_log_errno_; } // the first write's failure, or 0
    // The programs an exec can start.
    ProgramDisk& disk() { return disk_; }

    // Runs the program until it exits, goes resident, or the session ends.
    RunResult run(const ProgramRun& program);

    // Ends the session with status: on a program's stack it unwinds that program (run() then
    // returns session_ended) and does not return; elsewhere it only records the status.
    void end_session(int status);
    bool session_ended() const { return session_ended_; }
    int session_status() const { return session_status_; }

    std::size_t resident_programs() const;

    // The command interpreter, which runs on the loader's caller's stack between programs (the
    // prompt and its built-in commands, as the root process). When the session ends, or the
    // root process is ended (an abort answered to a critical error), while no program's stack
    // runs, unwind is called; it must not return: it unwinds the interpreter back to its loop.
    // Without one, end_session() there only records the status, as above.
    void set_interpreter_unwind(std::function<void()> unwind) { unwind_ = std::move(unwind); }

    struct Program;

  private:
    void on_terminate(const dos::Termination& t);
    dos::DosError exec(const dos::ExecRequest& request);
    // Creates the process and runs the program as far as it goes; error says why it did not run.
    RunResult start(const std::string& name, ProgramMain main, const std::vector<std::string>& args,
                    dos::NewProgram process, dos::DosError& error);
    // The switch: runs p's stack until it suspends or ends (true), or with cancel destroys it
    // (unwinding a suspended stack), inside p's context.
    bool enter(Program& p, bool cancel = false);
    bool resume(uint16_t psp);
    void yield();
    // Whether DOS's arena still has p's block, at its PSP, owned by it.
    bool holds_its_memory(const Program& p) const;
    // Moves the resident programs that have given their memory back, and those at psp if it is
    // not 0 (a new program was given their block), to the unloaded ones.
    void retire_unloaded(uint16_t psp = 0);
    // Destroys the record of p, which has ended on its stack, wherever it is kept.
    void forget(const Program& p);
    crt::ResidentStacks stacks_;
    const crt::ResidentStacks* outer_stacks_ = nullptr;

    Machine& m_;
    dos::Dos& dos_;
    std::FILE* exec_log_ = nullptr;
    int exec_log_errno_ = 0;
    ProgramDisk disk_;
    Program* running_ = nullptr;
    std::vector<std::unique_ptr<Program>> resident_;
    std::vector<std::unique_ptr<Program>> unloaded_; // suspended for good; cancelled at the end
    bool session_ended_ = false;
    int session_status_ = 0;
    std::function<void()> unwind_;
};

} // namespace pc
