#include "entry_support.h"

namespace tavo_test {

std::string chars_at(const Screen& s, int row, int col, int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text.push_back(static_cast<char>(s[static_cast<std::size_t>(row * 160 + (col + i) * 2)]));
    return text;
}

std::vector<uint8_t> attrs_at(const Screen& s, int row, int col, int n) {
    std::vector<uint8_t> attrs;
    for (int i = 0; i < n; ++i)
        attrs.push_back(s[static_cast<std::size_t>(row * 160 + (col + i) * 2 + 1)]);
    return attrs;
}

} // namespace tavo_test
