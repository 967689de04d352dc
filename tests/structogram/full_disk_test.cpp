// kvad when its files cannot be written whole: a full disk (/dev/full) and a file size limit,
// which makes a write come back short and the next one fail, as a disk that fills up does.
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "kvad_harness.h"

namespace {

using kvad_harness::file_exists;
using kvad_harness::read_file;
using kvad_harness::run_kvad;
using kvad_harness::write_file;

// Files of this process grow to at most the given size while the object lives.
class file_size_limit {
  public:
    explicit file_size_limit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~file_size_limit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

  private:
    rlimit old_{};
    void (*old_handler_)(int) = SIG_DFL;
};

// A loop of many short lines: a small work file and a structogram of one row per line.
std::string tall_source() {
    std::string s = "while (a) {\n";
    for (int i = 0; i < 5000; ++i)
        s += "x;\n";
    return s + "}\n";
}

class FullDisk : public testing::Test {
  protected:
    kvad_harness::scratch_dir dir;
};

// The rendering pass names the write that failed and its reason, also when the write before it
// came back short, and the run ends with 255 and no closing line.
TEST_F(FullDisk, StructogramWriteGivesItsReason) {
    struct write_case {
        const char* what;
        bool dev_full; // prog.kvd leads to /dev/full; otherwise files are limited to 100000 bytes
        const char* option; // "-" alone is ignored
        const char* line;
    };
    const write_case cases[] = {
        {"short write, then the file size limit", false, "-", "'write-1' error 27\n"},
        {"full disk, the page start control", true, "-", "'write-2' error 28\n"},
        {"full disk, the rows", true, "-x", "'write-1' error 28\n"},
    };
    for (const write_case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("prog.c", tall_source());
        std::filesystem::remove("prog.kvd");
        if (c.dev_full) std::filesystem::create_symlink("/dev/full", "prog.kvd");
        kvad_harness::run_result r;
        if (c.dev_full) {
            r = run_kvad({"prog.c", "-v", c.option});
        } else {
            const file_size_limit limit(100000);
            r = run_kvad({"prog.c", "-v", c.option});
        }
        EXPECT_EQ(r.output, c.line);
        EXPECT_EQ(r.exit_code, 255);
        EXPECT_TRUE(file_exists("prog.wrk")) << "the work file stays as far as it was written";
        std::filesystem::remove("prog.wrk");
        std::filesystem::remove("prog.kvd");
    }
}

// A structogram of two pages of 10 columns, rows of 20 bytes: the split file is larger than the
// wide one, so a limit of the wide file's size lets the rendering pass through and stops the
// rearranged file in its second page.
TEST_F(FullDisk, RearrangementStoppedHalfWayKeepsWholePagesAndTheOneCopyOfTheRest) {
    write_file("prog.c", tall_source());
    ASSERT_EQ(run_kvad({"prog.c", "-p10", "-v"}).exit_code, 0);
    const std::string split = read_file("prog.kvd");
    const std::size_t page2 = split.find('\x0c', 1);
    ASSERT_NE(page2, std::string::npos);
    const std::size_t rows = (page2 - 1) / 12; // lines of 10 characters and CR LF on page 1
    const rlim_t wide_size = rows * 20 + 2;    // the control bytes 0Fh and 12h

    kvad_harness::run_result r;
    {
        const file_size_limit limit(wide_size);
        r = run_kvad({"prog.c", "-p10", "-v"});
    }
    EXPECT_EQ(r.output, "Structogramm output width is 2 pages\n"
                        "'write' error 27\n"
                        "Structogramm file cannot be reopened\n"
                        "Structogramm file 'prog.kvd' is incomplete: page 2 is only in "
                        "'prog.k01'\n");
    EXPECT_EQ(r.exit_code, 254);
    EXPECT_EQ(read_file("prog.kvd"), split.substr(0, page2)) << "page 1 whole, nothing of page 2";
    EXPECT_FALSE(file_exists("prog.k00")) << "page 1 has its copy in the structogram file";
    EXPECT_EQ(read_file("prog.k01"), split.substr(page2 + 1, split.size() - page2 - 2));
}

// Page files that cannot be written whole are removed; the structogram file stays unsplit.
TEST_F(FullDisk, PageFileWriteFailureLeavesTheStructogramUnsplit) {
    write_file("prog.c", tall_source());
    std::filesystem::create_symlink("/dev/full", "prog.k01");
    const kvad_harness::run_result r = run_kvad({"prog.c", "-p10", "-v"});
    EXPECT_EQ(r.output, "Structogramm output width is 2 pages\n"
                        "'write' error 28\n"
                        "Structogramm workfile cannot be opened\n");
    EXPECT_EQ(r.exit_code, 3);
    const std::string kvd = read_file("prog.kvd");
    ASSERT_FALSE(kvd.empty());
    EXPECT_EQ(kvd.front(), '\x0f');
    EXPECT_EQ(kvd.back(), '\x12');
    EXPECT_FALSE(file_exists("prog.k00"));
    EXPECT_FALSE(std::filesystem::is_symlink("prog.k01"));
}

} // namespace
