#include "pages.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "layout.h"
#include "messages.h"
#include "settings.h"
#include "textfile.h"

namespace kvad {

namespace {

constexpr int max_split_pages = 10;
constexpr int line_buffer_size = 2000;

// prog.kvd gives prog.k00, prog.k01, ...: the name up to its first "." (at least its first
// character), then ".k" and the page number.
std::string page_file_name(int page) {
    std::size_t base = output_name.find('.');
    if (base == std::string::npos) base = output_name.size();
    if (base == 0 && !output_name.empty()) base = 1;
    return output_name.substr(0, base) + (page < 10 ? ".k0" : ".k") + std::to_string(page);
}

[[noreturn]] void fail(const char* operation, int error_number, int text, int exit_code) {
    print_error(6, operation, error_number);
    print_error(text);
    std::fflush(stdout);
    std::exit(exit_code);
}

// Cuts one row of the structogram file (read as text, its newline included) into its pages.
void cut_row(std::string& row, std::array<TextFile, max_split_pages>& page_files, int page_count) {
    const auto page_cols = static_cast<std::size_t>(settings.page_cols);
    if (row.size() <= page_cols) return; // the closing control byte alone, or a stray short line
    std::size_t p = 0;
    const std::string& start = settings.page_start_control;
    if (!start.empty() && row[0] == start[0]) p = 1;
    if (row.back() == '\n') row.pop_back();
    for (int i = 0; i < page_count; ++i) {
        TextFile& page = page_files[static_cast<std::size_t>(i)];
        bool ok = true;
        if (p < row.size()) {
            const std::size_t n = std::min(page_cols, row.size() - p);
            ok = page.write(row.data() + p, n) && page.write("\n", 1);
        } else {
            ok = page.write("  \n", 3);
        }
        if (!ok) fail("write", errno, 14, 3);
        p += page_cols;
    }
}

} // namespace

void split_pages() {
    const int page_count = pages;
    if (page_count < 2 || page_count > max_split_pages) return;
    std::array<char, line_buffer_size> line{};

    TextFile structogram;
    if (!structogram.open_read(output_name)) fail("fopen", errno, 13, 254);

    std::array<TextFile, max_split_pages> page_files;
    for (int i = 0; i < page_count; ++i) {
        const std::string name = page_file_name(i);
        // A page file never replaces the source (prog.k00 given as the source, for instance).
        if (same_file_as_source(name)) fail("fopen", EEXIST, 14, 3);
        if (!page_files[static_cast<std::size_t>(i)].open_write(name)) fail("fopen", errno, 14, 3);
    }

    // A row is cut whole, also when it is longer than the line buffer and arrives in pieces.
    std::string row;
    row.reserve(static_cast<std::size_t>(line_width) + 1);
    while (structogram.read_line(line.data(), line_buffer_size)) {
        row += line.data();
        if (row.back() != '\n') continue;
        cut_row(row, page_files, page_count);
        row.clear();
    }
    if (!row.empty()) cut_row(row, page_files, page_count);

    structogram.close();
    for (int i = 0; i < page_count; ++i) {
        if (!page_files[static_cast<std::size_t>(i)].close()) fail("write", errno, 14, 3);
    }

    if (!structogram.open_write(output_name)) fail("fopen", errno, 13, 254);
    for (int i = 0; i < page_count; ++i) {
        if (!page_files[static_cast<std::size_t>(i)].open_read(page_file_name(i)))
            fail("fopen", errno, 14, 3);
    }

    bool ok = structogram.write(settings.page_break_control);
    for (int i = 0; i < page_count && ok; ++i) {
        if (i > 0) ok = structogram.write(settings.page_break_control);
        TextFile& page = page_files[static_cast<std::size_t>(i)];
        while (ok && page.read_line(line.data(), line_buffer_size)) {
            ok = structogram.write(line.data(), std::char_traits<char>::length(line.data()));
        }
    }
    ok = ok && structogram.write(settings.page_end_control);
    if (!structogram.close() || !ok) fail("write", errno, 13, 254);

    for (int i = 0; i < page_count; ++i) {
        page_files[static_cast<std::size_t>(i)].close();
        std::remove(page_file_name(i).c_str());
    }
}

} // namespace kvad
