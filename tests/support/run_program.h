// Runs a built program as outside tests drive it: in a folder of its own, with exactly the
// environment given, standard input from /dev/null, and its exit status and both output streams
// captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct ProgramOutcome {
    int status = -1; // the exit status, or 128 + the signal that ended it
    std::string out, err;
};

// The whole content of a file ("" when it cannot be read).
std::string slurp(const std::filesystem::path& path);

ProgramOutcome run_program(const std::string& program, const std::vector<std::string>& args,
                           std::vector<std::string> env, const std::filesystem::path& dir);

// run_program on the headless display without sound, driven by the key script keys. The settings
// in env come first, so they win over these (getenv takes the first).
ProgramOutcome run_headless(const std::string& program, const std::string& keys,
                            const std::vector<std::string>& args, std::vector<std::string> env,
                            const std::filesystem::path& dir);

// The same in two steps, for a test that acts on the program while it runs (a signal): start
// gives its process id; finish waits for it to end and reads what run_program gives.
int start_program(const std::string& program, const std::vector<std::string>& args,
                  std::vector<std::string> env, const std::filesystem::path& dir);
ProgramOutcome finish_program(int pid, const std::filesystem::path& dir);

} // namespace test_support
