#include "standalone.h"

#include <cstdio>
#include <cstdlib>

#include "session.h"

namespace pc {

int run_standalone(const char* name, ProgramMain main, int argc, char** argv) {
    SessionConfig config;
    std::string error;
    if (!read_session_config([](const char* n) { return std::getenv(n); }, config, error)) {
        std::fprintf(stderr, "pc: %s\n", error.c_str());
        return 125;
    }
    auto frontend = choose_frontend(config.display, error);
    if (!frontend) {
        std::fprintf(stderr, "pc: %s\n", error.c_str());
        return 125;
    }
    auto session = Session::open(config, std::move(frontend), error);
    if (!session) {
        std::fprintf(stderr, "pc: %s\n", error.c_str());
        return 125;
    }
    session->loader().disk().add(name, main);
    ProgramRun run;
    run.name = name;
    run.main = main;
    for (int i = 1; i < argc; ++i) run.args.emplace_back(argv[i]);
    const RunResult result = session->run(run);
    return session->finish(result.code);
}

}  // namespace pc
