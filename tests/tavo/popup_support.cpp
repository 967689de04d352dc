#include "popup_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tavo_test {

ScratchDrive::ScratchDrive() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavo_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    old_dir_ = std::filesystem::current_path().string();
    std::filesystem::current_path(dir_);
}

ScratchDrive::~ScratchDrive() {
    std::error_code ec;
    std::filesystem::current_path(old_dir_, ec);
    std::filesystem::remove_all(dir_, ec);
}

void ScratchDrive::write_lines(const std::string& name, const std::vector<std::string>& lines) {
    std::FILE* f = std::fopen((dir_ + "/" + name).c_str(), "wb");
    if (f == nullptr) std::abort();
    for (const std::string& line : lines) {
        std::fputs(line.c_str(), f);
        std::fputs("\r\n", f);
    }
    std::fclose(f);
}

std::string text_at(const Screen& s, int row, int col, int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text.push_back(static_cast<char>(s[static_cast<std::size_t>(row * 160 + (col + i) * 2)]));
    return text;
}

Cell cell_of(const Screen& s, int row, int col) {
    const auto at = static_cast<std::size_t>(row * 160 + col * 2);
    return {s[at], s[at + 1]};
}

} // namespace tavo_test
