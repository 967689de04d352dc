// What the tests of the help window and the menus share beyond the key script: a scratch DOS
// directory for help files.
#pragma once

#include <string>
#include <vector>

#include "key_script.h"
#include "support/scratch_dir.h"

namespace tavo_test {

// A scratch directory made the host's current directory, so it is drive C: of the machine's
// DOS; removed, and the old directory current again, at the end.
class ScratchDrive {
  public:
    // Writes a DOS text file: every line ended by CR LF.
    void write_lines(const std::string& name, const std::vector<std::string>& lines);

  private:
    test_support::ScratchDir scratch_{"tavo", test_support::ScratchDir::Enter::yes};
};

// The characters of cells (row, col) ... (row, col + n - 1) of a screen.
std::string text_at(const Screen& s, int row, int col, int n);
Cell cell_of(const Screen& s, int row, int col);

} // namespace tavo_test
