#include "popup_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tavo_test {

void ScratchDrive::write_lines(const std::string& name, const std::vector<std::string>& lines) {
    std::FILE* f = std::fopen((scratch_ / name).c_str(), "wb");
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
