/*
 * Tests split_pages, which turns a structogram of wide rows into pages that follow one another in
 * the same file. The fixture resets kvad and points its global file names into a scratch
 * directory. The plain cases then set the layout globals, write a structogram of generated rows,
 * call split_pages and compare the file with one the test cuts itself. The failure cases look at
 * the printed messages and the stop code instead, and one of them goes through kvad_main.
 */
#include "pages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver.h"
#include "layout.h"
#include "messages.h"
#include "settings.h"
#include "work_builder.h"

namespace {

// Rows of a structogram file as the renderer writes them: line_width bytes each, CR LF included.
std::vector<std::string> make_rows(int count, int line_width) {
    // The rows come back without their CR LF, hence two characters fewer than line_width;
    // structogram_file adds the line ends.
    std::vector<std::string> rows;
    for (int r = 0; r < count; ++r) {
        std::string row;
        for (int c = 0; c < line_width - 2; ++c)
            row += static_cast<char>('a' + (r * 7 + c) % 26);
        // Each row starts 7 letters after the one before (a, h, o), so pieces that are swapped
        // between rows or cut at the wrong column show up in the comparison.
        rows.push_back(row);
    }
    return rows;
}

std::string structogram_file(const std::vector<std::string>& rows) {
    // The controls are read from the settings at this moment, so a test that clears them has to do
    // so before it builds its files.
    std::string file = kvad::settings.page_start_control;
    for (const std::string& r : rows)
        file += r + "\r\n";
    return file + kvad::settings.page_end_control;
}

// What the rearranged file must hold: a form feed before every page, then the page's piece of
// every row as a line, and the end control at the end.
std::string rearranged(const std::vector<std::string>& rows, int page_count, int page_cols) {
    std::string file;
    for (int i = 0; i < page_count; ++i) {
        file += "\x0c";
        for (const std::string& r : rows) {
            // substr stops at the end of the row, which makes the last page two characters
            // narrower: a row of 322 gives pieces of 162 and 160.
            file += r.substr(static_cast<std::size_t>(i * page_cols),
                             static_cast<std::size_t>(page_cols)) +
                    "\r\n";
        }
    }
    return file + kvad::settings.page_end_control;
}

class Pages : public testing::Test {
  protected:
    void SetUp() override {
        kvad::reset();
        kvad::output_name = dir.path("prog.kvd");
        kvad::source_name = dir.path("prog.c");
        kvad_test::write_file(kvad::source_name, "int x;\n");
    }

    // Sets the globals by hand that split_pages works from, without page_setup. line_width counts
    // the CR LF and has to match the rows written to the file.
    void set_layout(int page_count, int page_cols) {
        kvad::settings.page_cols = static_cast<int16_t>(page_cols);
        kvad::pages = static_cast<int16_t>(page_count);
        kvad::line_width = static_cast<int16_t>(page_count * page_cols);
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(dir.path(name)); }

    kvad_test::temp_dir dir;
};

TEST_F(Pages, TwoPagesOf162Columns) {
    set_layout(2, 162);
    const std::vector<std::string> rows = make_rows(5, 324);
    kvad_test::write_file(kvad::output_name, structogram_file(rows));
    kvad::split_pages();
    const std::string file = kvad_test::read_file(kvad::output_name);
    EXPECT_EQ(file, rearranged(rows, 2, 162));
    // Lines of 162 characters on page 1 and 160 on page 2; the 0Fh of row 1 is gone.
    ASSERT_EQ(file.substr(0, 1), "\x0c");
    // The form feed is at 0, the 162 characters at 1 to 162, CR at 163 and the line feed at 164.
    EXPECT_EQ(file.find('\n'), 1U + 162 + 1);
    // Starts at 1 to pass over the form feed of page 1.
    const std::size_t page2 = file.find('\x0c', 1);
    ASSERT_NE(page2, std::string::npos);
    EXPECT_EQ(file.find('\n', page2), page2 + 1 + 160 + 1);
    EXPECT_EQ(file.back(), '\x12');
    EXPECT_EQ(file.find('\x0f'), std::string::npos);
    EXPECT_FALSE(exists("prog.k00"));
    EXPECT_FALSE(exists("prog.k01"));
}

TEST_F(Pages, NoPageControlKeepsFormFeedsOnly) {
    // Cleared before the file is built, so neither the input nor the expected result has control
    // bytes around the rows.
    kvad::settings.page_start_control.clear();
    kvad::settings.page_end_control.clear();
    set_layout(3, 20);
    const std::vector<std::string> rows = make_rows(4, 60);
    kvad_test::write_file(kvad::output_name, structogram_file(rows));
    kvad::split_pages();
    const std::string file = kvad_test::read_file(kvad::output_name);
    EXPECT_EQ(file, rearranged(rows, 3, 20));
    EXPECT_EQ(file.back(), '\n');
}

TEST_F(Pages, RowsLongerThanTheLineBufferAreCutWhole) {
    // For rows after the first, a piece ends at column 1998, while the fifth page covers columns
    // 1600 to 1999. That page therefore gets its last column from the next piece.
    set_layout(6, 400); // rows of 2400 bytes arrive in pieces of 1999 characters
    const std::vector<std::string> rows = make_rows(3, 2400);
    kvad_test::write_file(kvad::output_name, structogram_file(rows));
    kvad::split_pages();
    EXPECT_EQ(kvad_test::read_file(kvad::output_name), rearranged(rows, 6, 400));
}

TEST_F(Pages, EarlierPageFilesAreOverwrittenAndDeleted) {
    set_layout(2, 30);
    // Far longer than the new page 1 with its two short lines, so old bytes that survived would
    // show up in the result.
    kvad_test::write_file(dir.path("prog.k00"), std::string(5000, 'z'));
    kvad_test::write_file(dir.path("prog.k01"), "old\r\n");
    const std::vector<std::string> rows = make_rows(2, 60);
    kvad_test::write_file(kvad::output_name, structogram_file(rows));
    kvad::split_pages();
    EXPECT_EQ(kvad_test::read_file(kvad::output_name), rearranged(rows, 2, 30));
    EXPECT_FALSE(exists("prog.k00"));
    EXPECT_FALSE(exists("prog.k01"));
}

TEST_F(Pages, ElevenPagesAreLeftAsTheyAre) {
    set_layout(11, 10);
    // Kept to compare the whole file, as an unsplit structogram retains its start control and its
    // wide rows.
    const std::string original = structogram_file(make_rows(3, 110));
    kvad_test::write_file(kvad::output_name, original);
    kvad::split_pages();
    EXPECT_EQ(kvad_test::read_file(kvad::output_name), original);
    EXPECT_FALSE(exists("prog.k00"));
}

TEST_F(Pages, PageFileNamesFollowTheOutputName) {
    struct name_case {
        const char* output;
        const char* first_page;
    };
    // The name is cut at the first dot, not the last: "a.b.kvd" leads to "a.k00".
    const name_case cases[] = {
        {"prog.kvd", "prog.k00"},
        {"a.b.kvd", "a.k00"},
        {".kvd", "..k00"}, // the base name is empty: the first character stands for it
    };
    set_layout(2, 10);
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.output);
        // The output names are relative, so each case moves into the scratch directory and back
        // again at its end.
        const std::string cwd = std::filesystem::current_path().string();
        std::filesystem::current_path(dir.dir());
        kvad::output_name = c.output;
        kvad_test::write_file(kvad::output_name, structogram_file(make_rows(1, 20)));
        // A directory named like the page file makes its creation fail and shows the name.
        std::filesystem::create_directory(c.first_page);
        // The case before left 3 here, which would let this one pass without setting the code
        // itself.
        kvad::stop_code = 0;
        testing::internal::CaptureStdout();
        kvad::split_pages();
        // Error 21 is EISDIR on Linux, the answer to opening a directory for writing.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "'fopen' error 21\nStructogramm workfile cannot be opened\n");
        EXPECT_EQ(kvad::stop_code, 3);
        std::filesystem::remove(c.first_page);
        std::filesystem::current_path(cwd);
    }
}

// Through the whole program: a source whose name is that of a page file, or that is reached
// through such a name, is never written over.
TEST_F(Pages, PageFileNeverReplacesTheSource) {
    struct collision_case {
        const char* source;
        const char* link; // another name of the source, or nullptr
    };
    // In the first case the source has the name of the file for page 1. In the second the name for
    // page 2 is a hard link to the source, so writing through it would change the source as well.
    const collision_case cases[] = {{"prog.k00", nullptr}, {"prog.c", "prog.k01"}};
    for (const collision_case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string source = dir.path(c.source);
        // The loop margin of 3 and one block of 8 make the 11 columns; with 6 of margin that is
        // 17, which needs two pages of 10.
        const std::string text = "while (x) y;\n"; // 11 columns: two pages of 10
        kvad_test::write_file(source, text);
        if (c.link != nullptr) {
            ASSERT_EQ(::link(source.c_str(), dir.path(c.link).c_str()), 0);
        }
        // kvad_main takes pointers to writable characters, so the arguments live in strings and
        // not in literals.
        std::string arg0 = "kvad";
        std::string arg1 = source;
        std::string arg2 = "-p10";
        std::string arg3 = "-v";
        char* argv[] = {arg0.data(), arg1.data(), arg2.data(), arg3.data(), nullptr};
        testing::internal::CaptureStdout();
        EXPECT_EQ(kvad::kvad_main(4, argv), 3);
        // Error 17 is EEXIST: the page file's name is already taken, and the run stops there.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Structogramm output width is 2 pages\n'fopen' error 17\nStructogramm "
                  "workfile cannot be opened\n");
        EXPECT_EQ(kvad_test::read_file(source), text);
        EXPECT_EQ(kvad_test::read_file(dir.path("prog.kvd")).substr(0, 1), "\x0f"); // left unsplit
        // A prog.k00 left from the first case would stop the second one at page 1, before it
        // reached the link.
        std::filesystem::remove(source);
        if (c.link != nullptr) std::filesystem::remove(dir.path(c.link));
    }
}

// SetUp writes only the source, so there is no prog.kvd to open and the error is 2, ENOENT. The
// stop code 254 differs from the 3 given for a page file that cannot be opened.
TEST_F(Pages, StructogramThatCannotBeReopened) {
    set_layout(2, 30);
    testing::internal::CaptureStdout();
    kvad::split_pages();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "'fopen' error 02\nStructogramm file cannot be reopened\n");
    EXPECT_EQ(kvad::stop_code, 254);
}

} // namespace
