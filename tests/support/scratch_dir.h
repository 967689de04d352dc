// A folder of its own for one test, removed with everything in it when the test ends. It is
// made by mkdtemp under the system's temporary folder, so builds of the tree testing at once
// never share one. Entered, it is also the current directory while it lives (drive C: for
// programs run in this process), and the previous one comes back after.
#pragma once

#include <filesystem>
#include <string>

namespace test_support {

class ScratchDir {
  public:
    enum class Enter : bool { no, yes };
    explicit ScratchDir(const std::string& prefix = "dospc_test", Enter enter = Enter::no);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return dir_ / name; }

  private:
    std::filesystem::path dir_;
    std::filesystem::path previous_; // empty unless entered
};

} // namespace test_support
