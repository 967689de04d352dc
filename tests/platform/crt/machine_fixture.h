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
#include "support/scratch_dir.h"

namespace pc_test {

namespace fs = std::filesystem;

inline std::function<int()>& program_body() {
    static std::function<int()> body;
    return body;
}
inline int program_trampoline(int, char**) {
    return program_body()();
}

class MachineTest : public ::testing::Test {
  protected:
    pc::Machine m{pc::MachineConfig{pc::ClockMode::virtual_time, 0}};
    pc::MachineScope scope{m};
    std::unique_ptr<pc::dos::Dos> dos;
    std::unique_ptr<pc::Loader> loader;
    test_support::ScratchDir drive_folder{"pc_crt"};
    const fs::path dir = drive_folder.path();

    void boot(uint16_t memory_kb = 640, pc::dos::DosVersion version = {}) {
        ASSERT_TRUE(pc::bios::install(m, 3, memory_kb));
        pc::dos::DosConfig config;
        config.version = version;
        config.memory_kb = memory_kb;
        config.drive_root = dir.string();
        dos = pc::dos::install(m, config);
        ASSERT_TRUE(dos);
        loader = std::make_unique<pc::Loader>(m, *dos);
    }
    void TearDown() override {
        loader.reset();
        dos.reset();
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

} // namespace pc_test
