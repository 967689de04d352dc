// Runs the real tv_demo executable on the headless machine with a key script, in a directory of
// its own holding the help file, and reads back its snapshots: text snapshots (.txt, 25 lines of
// 80 characters) as rows of Unicode characters, cell snapshots (.cells, 4000 bytes) for the
// attributes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_dir.h"

namespace demo_test {

// A text screen: 25 rows of 80 characters, code page 437 as Unicode.
struct TextScreen {
    std::array<std::u32string, 25> rows;

    TextScreen(); // all blank
    // Writes UTF-8 text from (row, col) on, clipped at the end of the row.
    void put(int row, int col, std::string_view utf8);
    // A frame of kind 1 (single) or 2 (double) over the rectangle; the inside is left alone.
    void frame(int kind, int top, int left, int bottom, int right);
    // The blank rectangle (top, left)-(bottom, right).
    void blank(int top, int left, int bottom, int right);
    // len characters of a row from col, as UTF-8.
    std::string text(int row, int col, int len) const;
    std::string row_utf8(int row) const { return text(row, 0, 80); }
    friend bool operator==(const TextScreen&, const TextScreen&) = default;
};

// Row-by-row comparison that names the rows that differ.
std::string describe_differences(const TextScreen& expected, const TextScreen& actual);

// The 4000 bytes of a cell snapshot.
struct Cells {
    std::vector<uint8_t> bytes;
    uint8_t ch(int row, int col) const {
        return bytes.at(static_cast<std::size_t>(row * 160 + col * 2));
    }
    uint8_t attr(int row, int col) const {
        return bytes.at(static_cast<std::size_t>(row * 160 + col * 2 + 1));
    }
};

struct RunOptions {
    bool with_help_file = true;
    std::vector<std::string> env; // more NAME=VALUE pairs
};

struct DemoRun {
    int status = -1;
    std::string out, err;
    std::filesystem::path dir;

    TextScreen text(const std::string& name) const; // a .txt snapshot of this run
    Cells cells(const std::string& name) const;     // a .cells snapshot of this run
    bool has(const std::string& name) const { return std::filesystem::exists(dir / name); }
};

// A directory of its own for each test, removed at the end.
class DemoDir {
  public:
    const std::filesystem::path& path() const { return scratch_.path(); }

    // Runs tv_demo there with the key script.
    DemoRun run(const std::string& keys, const RunOptions& options = {});

  private:
    test_support::ScratchDir scratch_{"tv_demo_test"};
};

// The help file as it is installed beside the executable.
std::filesystem::path help_file_path();
// The text lines of screen n of the help file.
std::vector<std::string> help_screen_lines(int n);

} // namespace demo_test
