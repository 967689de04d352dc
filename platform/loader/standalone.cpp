/*
 * Runs one DOS program as a host process. A session is built from the environment, installed data
 * files are offered to it, and the program is put on the loader's disk and run with the host's
 * arguments. The outcome is then turned into a process status that passes through the session's
 * finish().
 */
#include "standalone.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/shell/shell.h"

namespace pc {

std::unique_ptr<Session> open_session_from_environment(int& status) {
    SessionConfig config;
    std::string error;
    // Set before anything can fail, so each early return below reports 125; only a session that
    // opened changes it to 0.
    status = 125;
    if (!read_session_config([](const char* n) { return std::getenv(n); }, config, error)) {
        std::fprintf(stderr, "pc: %s\n", error.c_str());
        return nullptr;
    }
    auto frontend = choose_frontend(config.display, error);
    // A null front end with an empty error ends the start without a message, still with status
    // 125.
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

std::string installed_data_file(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // A name with a slash is refused, so the lookup stays in the one directory. With the
    // executable /usr/bin/tv_demo, the name help.dat gives /usr/share/dospc/help.dat once the ".."
    // is folded away.
    if (ec || name.empty() || name.find('/') != std::string::npos) return {};
    const fs::path candidate = exe.parent_path() / ".." / "share" / "dospc" / name;
    if (!fs::is_regular_file(candidate, ec)) return {};
    return candidate.lexically_normal().string();
}

void offer_data_files(Session& session, std::span<const char* const> names) {
    for (const char* name : names) {
        std::string host = installed_data_file(name);
        if (host.empty()) continue;
        std::string dos_name = name;
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        for (char& c : dos_name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        session.dos().add_fallback_file({std::move(dos_name), std::move(host)});
    }
}

int run_standalone(const char* name, ProgramMain main, int argc, char** argv,
                   std::span<const char* const> data_files) {
    int status = 0;
    const auto session = open_session_from_environment(status);
    if (!session) return status;
    offer_data_files(*session, data_files);
    session->loader().disk().add(name, main);
    ProgramRun run;
    run.name = name;
    run.main = main;
    // Starts at 1: argv[0] is the host's path, and name stands for the program instead.
    for (int i = 1; i < argc; ++i)
        run.args.emplace_back(argv[i]);
    const RunResult result = session->run(run);
    // A program that went resident leaves the machine at the command prompt, with no other
    // programs on its disk.
    if (result.outcome == RunOutcome::resident) return session->finish(shell::run(*session, {}));
    // DOS gives a program it ended code 0; the host must not take that run for a success.
    status = result.code;
    if (result.outcome == RunOutcome::exited) {
        if (result.ended_by == dos::TerminationKind::ctrl_c) status = status_ended_by_ctrl_c;
        if (result.ended_by == dos::TerminationKind::critical_error)
            status = status_ended_by_critical_error;
    }
    return session->finish(status);
}

} // namespace pc
