// The whole program on small sources: the drawn examples byte for byte, and the page
// rearrangement as the run driver starts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver.h"
#include "settings.h"
#include "work_builder.h"

namespace {

struct run_result {
    int exit_code;
    std::string out;
};

// Resets kvad first, so options of an earlier run in this process do not carry over. The arguments
// are taken by value because the program name is put in front of them, which has to happen before
// argv collects pointers into the strings.
run_result run_kvad(std::vector<std::string> args) {
    kvad::reset();
    args.insert(args.begin(), "kvad");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    const int code = kvad::kvad_main(static_cast<int>(args.size()), argv.data());
    return {code, testing::internal::GetCapturedStdout()};
}

// Reads an expected file from the directory that the macro KVAD_TEST_FILES names.
std::string golden(const std::string& name) {
    return kvad_test::read_file(std::string(KVAD_TEST_FILES) + "/" + name);
}

// Lines of a text file split at CR LF (the bytes between).
std::vector<std::string> crlf_lines(const std::string& file) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Bytes after the last CR LF are dropped, which keeps the end control out of the lines: "ab",
    // CR LF, "cd", CR LF, 12h gives "ab" and "cd".
    for (std::size_t pos; (pos = file.find("\r\n", start)) != std::string::npos; start = pos + 2) {
        lines.push_back(file.substr(start, pos - start));
    }
    return lines;
}

class KvadRun : public testing::Test {
  protected:
    // Returns the full path, so the structogram and the work file are looked for beside the source
    // in the scratch directory.
    std::string source(const std::string& name, const std::string& text) {
        const std::string path = dir.path(name);
        kvad_test::write_file(path, text);
        return path;
    }
    kvad_test::temp_dir dir;
};

TEST_F(KvadRun, DrawnExamplesByteForByte) {
    for (const char* example : {"while_example", "if_else_example"}) {
        SCOPED_TRACE(example);
        const std::string src =
            source(std::string(example) + ".c", golden(std::string("kvad/") + example + ".c"));
        const run_result r = run_kvad({src, "-p40", "-v"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "Structogramm file '" + dir.path(std::string(example) + ".kvd") +
                             "' generated\n");
        EXPECT_EQ(kvad_test::read_file(dir.path(std::string(example) + ".kvd")),
                  golden(std::string("kvad/") + example + ".kvd"));
        // A run that succeeds leaves no work file behind.
        EXPECT_FALSE(std::filesystem::exists(dir.path(std::string(example) + ".wrk")));
    }
}

// Each case is one block of 8 columns, so the count sets the width: 20 cases make 160 columns, 12
// make 96.
std::string switch_source(int cases) {
    std::string s = "switch (k) {\n";
    for (int i = 1; i <= cases; ++i)
        s += "case " + std::to_string(i) + ": f(" + std::to_string(i) + ");\n";
    return s + "}\n";
}

// The 160 columns and 6 of margin exceed one page of 162, so the rows are 324 bytes wide and get
// split in two.
TEST_F(KvadRun, TwoPagesAreRearranged) {
    const std::string src = source("wide.c", switch_source(20)); // 160 columns
    for (const bool no_control : {false, true}) {
        SCOPED_TRACE(no_control ? "-x" : "default");
        std::vector<std::string> args = {src, "-v"};
        if (no_control) args.emplace_back("-x");
        const run_result r = run_kvad(args);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "Structogramm output width is 2 pages\nStructogramm file '" +
                             dir.path("wide.kvd") + "' generated\n");
        const std::string file = kvad_test::read_file(dir.path("wide.kvd"));
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(file[0], '\x0c');
        EXPECT_EQ(file.find('\x0f'), std::string::npos);
        // With -x there is no end control, and the file ends with the line feed of its last row.
        EXPECT_EQ(file.back(), no_control ? '\n' : '\x12');
        const std::vector<std::string> lines = crlf_lines(file);
        // Both pages hold a piece of every row, so the line count is even and the second half
        // starts page 2.
        ASSERT_EQ(lines.size() % 2, 0U);
        const std::size_t half = lines.size() / 2;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string line = lines[i];
            // The form feed has no line end of its own and sticks to the first line of its page;
            // it is taken off before the width is measured.
            if (i == 0 || i == half) {
                ASSERT_EQ(line[0], '\x0c');
                line.erase(0, 1);
            }
            // Page 2 is two characters narrower because the last two of a row's 324 bytes were its
            // CR LF.
            EXPECT_EQ(line.size(), i < half ? 162U : 160U) << i;
        }
        // Page 2 carries the right border of the structogram.
        EXPECT_EQ(lines[half + 1].substr(lines[half + 1].size() - 2), "| ");
        EXPECT_FALSE(std::filesystem::exists(dir.path("wide.k00")));
        EXPECT_FALSE(std::filesystem::exists(dir.path("wide.k01")));
    }
}

TEST_F(KvadRun, ElevenPagesAreLeftUnsplit) {
    const std::string src = source("eleven.c", switch_source(12)); // 96 columns: 11 pages of 10
    const run_result r = run_kvad({src, "-p10", "-v"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "Structogramm file '" + dir.path("eleven.kvd") + "' generated\n");
    const std::string file = kvad_test::read_file(dir.path("eleven.kvd"));
    // Guards the unsigned subtraction below, which would wrap for a file shorter than two bytes.
    ASSERT_GT(file.size(), 2U);
    EXPECT_EQ(file[0], '\x0f');
    // Without the start and end control bytes, the unsplit file is whole rows of 11 * 10 = 110
    // bytes, CR LF included.
    EXPECT_EQ((file.size() - 2) % 110, 0U);
    EXPECT_FALSE(std::filesystem::exists(dir.path("eleven.k00")));
}

// Nesting depth is bounded by memory alone: blocks within blocks draw as one block, however
// deep, and both passes take them in linear time (nodes and frames never move as they grow).
TEST_F(KvadRun, DeepNestingDrawsAsOneBlock) {
    // The source becomes a single line of 200002 characters and a line feed.
    constexpr std::size_t depth = 100000;
    const std::string deep =
        source("deep.c", std::string(depth, '{') + "x;" + std::string(depth, '}') + "\n");
    const std::string flat = source("flat.c", "{x;}\n");
    // Both runs must succeed before the drawings are compared, since two failed runs could leave
    // files that are equal but prove nothing.
    for (const std::string& src : {deep, flat})
        ASSERT_EQ(run_kvad({src, "-v"}).exit_code, 0) << src;
    EXPECT_EQ(kvad_test::read_file(dir.path("deep.kvd")),
              kvad_test::read_file(dir.path("flat.kvd")));
}

} // namespace
