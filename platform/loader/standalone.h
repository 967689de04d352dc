// A stand-alone executable of the machine: the loader running one program.
//
//     int main(int argc, char** argv) { return pc::run_standalone("tv_demo", tv_demo_main, argc,
//     argv); }
//
// Reads the environment (config.h), picks the front end (PC_DISPLAY), builds and boots the
// machine, runs the program with argv[1..] as its arguments, and returns the process status:
// the program's exit code; 122 when DOS ended it for a Ctrl-C or Ctrl+Break (INT 23h) and 123
// when it ended it for an abort answered to a critical error (DOS's own code is 0 for both, as
// the exec log shows, but the run failed); 124 when the key script ran out; 125 for a refused
// snapshot or a bad environment (with a message on standard error). A program that goes
// resident is followed by the command prompt (platform/shell/shell.h) with no other programs
// on its disk; the status is then the prompt's.
//
// A program's read-only data files (tv_demo's help file) are looked up as on DOS, in the
// current directory (drive C:) first; an installed program then finds them in the
// installation's share/dospc/ (see offer_data_files).
#pragma once

#include <memory>
#include <span>
#include <string>

#include "loader.h"
#include "session.h"

namespace pc {

// The process status of a program that DOS ended for it (see run_standalone).
inline constexpr int status_ended_by_ctrl_c = 122;
inline constexpr int status_ended_by_critical_error = 123;

// The session the environment asks for; nullptr, after a message on standard error, with
// status the process status to end with (125).
std::unique_ptr<Session> open_session_from_environment(int& status);

// Where an installed program keeps the data file `name`: ../share/dospc/ from the directory of
// the running executable. Empty when there is no regular file of that name.
std::string installed_data_file(const std::string& name);

// Offers each of the named files that installed_data_file finds as a read-only file of the
// drive's root, for the program to open when the drive has none of its own.
void offer_data_files(Session& session, std::span<const char* const> names);

int run_standalone(const char* name, ProgramMain main, int argc, char** argv,
                   std::span<const char* const> data_files = {});

} // namespace pc
