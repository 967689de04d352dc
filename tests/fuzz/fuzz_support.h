// What the fuzz targets share: a private scratch directory as the current directory (the
// programs read and write their files there), standard output silenced, and one DOS program run
// on a fresh headless machine on the virtual clock with a fixed key script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/loader/disk.h"

namespace fuzz {

// Once per process: makes and enters the scratch directory (removed at exit) and sends standard
// output to /dev/null.
void enter_scratch_dir();

// A session ends the process on SIGALRM, which libFuzzer sends itself (to any of its threads)
// to look for slow inputs. Called in LLVMFuzzerInitialize, before libFuzzer starts its threads,
// this holds SIGALRM back in every thread: libFuzzer's own timeout is then off, and fuzz.sh
// bounds the whole run instead.
void hold_back_alarms();

// Writes a file of the scratch directory.
void write_file(const char* name, const uint8_t* data, std::size_t size);

// Empties the scratch directory, so one input's files never meet the next input.
void clear_scratch_dir();

// Runs main as the DOS program `name` in a new session booted in video_mode, typing keys;
// returns the process status the session ends with.
int run_program(const char* name, pc::ProgramMain main, const std::vector<std::string>& args,
                const std::string& keys, int video_mode = 3);

} // namespace fuzz
