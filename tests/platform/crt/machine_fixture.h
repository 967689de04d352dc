// A booted machine (BIOS, DOS on a scratch directory) and a loader, for run-time tests. A test
// runs its body as a program: run([&] { ...; return code; }).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/loader/loader.h"

namespace pc_test {

namespace fs = std::filesystem;

inline std::function<int()>& program_body() {
    static std::function<int()> body;
    return body;
}
inline int program_trampoline(int, char**) { return program_body()(); }

class MachineTest : public ::testing::Test {
protected:
    pc::Machine m{pc::MachineConfig{pc::ClockMode::virtual_time, 0}};
    pc::MachineScope scope{m};
    std::unique_ptr<pc::dos::Dos> dos;
    std::unique_ptr<pc::Loader> loader;
    fs::path dir;

    void boot(uint16_t memory_kb = 640) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps apart the same test run at once by other builds of the tree.
        dir = fs::temp_directory_path() / ("pc_crt_" + std::to_string(getpid()) + "_" +
                                           info->test_suite_name() + "_" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(pc::bios::install(m, 3, memory_kb));
        pc::dos::DosConfig config;
        config.memory_kb = memory_kb;
        config.drive_root = dir.string();
        dos = pc::dos::install(m, config);
        ASSERT_TRUE(dos);
        loader = std::make_unique<pc::Loader>(m, *dos);
    }
    void TearDown() override {
        loader.reset();
        dos.reset();
        if (!dir.empty()) fs::remove_all(dir);
    }
    pc::RunResult run(std::function<int()> body, const char* name = "test") {
        program_body() = std::move(body);
        pc::ProgramRun r;
        r.name = name;
        r.main = program_trampoline;
        return loader->run(r);
    }
    std::string file(const char* name) {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void put_file(const char* name, const std::string& bytes) {
        std::ofstream out(dir / name, std::ios::binary);
        out << bytes;
    }
};

}  // namespace pc_test
