#include "scratch_dir.h"

#include <stdlib.h> // mkdtemp

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace test_support {

ScratchDir::ScratchDir(const std::string& prefix, Enter enter) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("test_support::ScratchDir: mkdtemp");
        std::abort();
    }
    dir_ = pattern;
    if (enter == Enter::yes) {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
    // A test may have taken its own permissions away (a read-only folder).
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
}

} // namespace test_support
