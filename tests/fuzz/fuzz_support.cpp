#include "fuzz_support.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/frontend/frontend.h"
#include "platform/loader/session.h"

namespace fuzz {
namespace {

std::filesystem::path& scratch() {
    static std::filesystem::path dir;
    return dir;
}

void remove_scratch() {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(scratch(), ec);
}

} // namespace

void enter_scratch_dir() {
    if (!scratch().empty()) return;
    std::string t = (std::filesystem::temp_directory_path() /
                     ("dospc_fuzz_" + std::to_string(getpid()) + "_XXXXXX"))
                        .string();
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    scratch() = t;
    std::filesystem::current_path(scratch());
    std::atexit(remove_scratch);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        std::fflush(stdout);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
}

void hold_back_alarms() {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
}

void write_file(const char* name, const uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

void clear_scratch_dir() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(scratch(), ec)) {
        std::error_code ignored;
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(e.path(), ignored);
    }
}

int run_program(const char* name, pc::ProgramMain main, const std::vector<std::string>& args,
                const std::string& keys, int video_mode) {
    pc::SessionConfig config;
    config.display = "headless";
    config.clock = pc::ClockMode::virtual_time;
    config.keys = keys;
    config.video_mode = video_mode;
    config.audio = "none";
    config.start_unix_seconds = int64_t{631152000}; // 1990-01-01, so runs repeat exactly
    std::string error;
    auto frontend = pc::choose_frontend(config.display, error);
    if (!frontend) std::abort();
    auto session = pc::Session::open(config, std::move(frontend), error);
    if (!session) std::abort();
    session->loader().disk().add(name, main);
    pc::ProgramRun run;
    run.name = name;
    run.main = main;
    run.args = args;
    const pc::RunResult result = session->run(run);
    return session->finish(result.code);
}

} // namespace fuzz
