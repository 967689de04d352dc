#include "standalone.h"

#include <cstdio>
#include <cstdlib>

#include "platform/shell/shell.h"

namespace pc {

std::unique_ptr<Session> open_session_from_environment(int& status) {
    SessionConfig config;
    std::string error;
    status = 125;
    if (!read_session_config([](const char* n) { return std::getenv(n); }, config, error)) {
        std::fprintf(stderr, "pc: %s\n", error.c_str());
        return nullptr;
    }
    auto frontend = choose_frontend(config.display, error);
    if (!frontend) {
        if (!error.empty()) std::fprintf(stderr, "pc: %s\n", error.c_str());
        return nullptr;
    }
    auto session = Session::open(config, std::move(frontend), error);
    if (!session) {
        std::fprintf(stderr, "pc: %s\n", error.c_str());
        return nullptr;
    }
    status = 0;
    return session;
}

int run_standalone(const char* name, ProgramMain main, int argc, char** argv) {
    int status = 0;
    const auto session = open_session_from_environment(status);
    if (!session) return status;
    session->loader().disk().add(name, main);
    ProgramRun run;
    run.name = name;
    run.main = main;
    for (int i = 1; i < argc; ++i)
        run.args.emplace_back(argv[i]);
    const RunResult result = session->run(run);
    // A program that went resident leaves the machine at the command prompt, with no other
    // programs on its disk.
    if (result.outcome == RunOutcome::resident) return session->finish(shell::run(*session, {}));
    return session->finish(result.code);
}

} // namespace pc
