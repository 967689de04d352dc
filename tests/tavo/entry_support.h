// What the tests of the entry fields, the text engine and the utilities share beyond the key
// script: the characters and attributes of a run of cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "key_script.h"

namespace tavo_test {

// The characters of cells (row, col) ... (row, col + n - 1) of a screen, and their attributes.
std::string chars_at(const Screen& s, int row, int col, int n);
std::vector<uint8_t> attrs_at(const Screen& s, int row, int col, int n);

} // namespace tavo_test
