// TAVO's delay loop on the real clock: tv_calibrate_delay's count (25 on the virtual clock, and
// the same is wanted here), how long tv_delay(100) takes (one second is right), and the host CPU
// both cost (near none, since every call of time() sleeps its 400 us).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "platform/frontend/headless/headless.h"
#include "platform/loader/session.h"
#include "tavo/video.h"

namespace {

double cpu_seconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

int measure(int, char**) {
    using clock = std::chrono::steady_clock;
    for (int round = 1; round <= 3; ++round) {
        double cpu = cpu_seconds();
        auto wall = clock::now();
        tv_calibrate_delay();
        const double calibrate_s = std::chrono::duration<double>(clock::now() - wall).count();
        const double calibrate_cpu = cpu_seconds() - cpu;
        cpu = cpu_seconds();
        wall = clock::now();
        tv_delay(100);
        const double delay_s = std::chrono::duration<double>(clock::now() - wall).count();
        const double delay_cpu = cpu_seconds() - cpu;
        std::printf("round %d: count %d (calibration %.2f s, CPU %.1f %%), tv_delay(100) %.3f s "
                    "(CPU %.1f %%)\n",
                    round, static_cast<int>(tv_delay_count), calibrate_s,
                    100 * calibrate_cpu / calibrate_s, delay_s, 100 * delay_cpu / delay_s);
    }
    return 0;
}

} // namespace

int main() {
    pc::SessionConfig config;
    config.display = "headless";
    config.clock = pc::ClockMode::real_time;
    config.audio = "none";
    std::string error;
    auto session = pc::Session::open(config, pc::create_headless({}), error);
    if (!session) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    pc::ProgramRun run;
    run.name = "delaybench";
    run.main = measure;
    return session->finish(session->run(run).code);
}
