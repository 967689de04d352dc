// A stand-alone executable of the machine: the loader running one program.
//
//     int main(int argc, char** argv) { return pc::run_standalone("tv_demo", tv_demo_main, argc, argv); }
//
// Reads the environment (config.h), picks the front end (PC_DISPLAY), builds and boots the
// machine, runs the program with argv[1..] as its arguments, and returns the process status:
// the program's exit code, 124 when the key script ran out, 125 for a refused snapshot or a bad
// environment (with a message on standard error).
#pragma once

#include "loader.h"

namespace pc {

int run_standalone(const char* name, ProgramMain main, int argc, char** argv);

}  // namespace pc
