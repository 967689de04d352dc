// A stand-alone executable of the machine: the loader running one program.
//
//     int main(int argc, char** argv) { return pc::run_standalone("tv_demo", tv_demo_main, argc,
//     argv); }
//
// Reads the environment (config.h), picks the front end (PC_DISPLAY), builds and boots the
// machine, runs the program with argv[1..] as its arguments, and returns the process status:
// the program's exit code, 124 when the key script ran out, 125 for a refused snapshot or a bad
// environment (with a message on standard error). A program that goes resident is followed by
// the command prompt (platform/shell/shell.h) with no other programs on its disk; the status
// is then the prompt's.
#pragma once

#include <memory>

#include "loader.h"
#include "session.h"

namespace pc {

// The session the environment asks for; nullptr, after a message on standard error, with
// status the process status to end with (125).
std::unique_ptr<Session> open_session_from_environment(int& status);

int run_standalone(const char* name, ProgramMain main, int argc, char** argv);

} // namespace pc
