// kvad's command line and run driver: options, derived names, the lines printed, exit codes and
// the files left behind.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "driver.h"
#include "kvad_harness.h"
#include "settings.h"

namespace {

using kvad_harness::file_exists;
using kvad_harness::read_file;
using kvad_harness::run_kvad;
using kvad_harness::write_file;

// The banner and closing lines are matched word for word against the captured output, so any
// change to the program's wording or version has to be made here as well.
const std::string started = "Dravik Version 2.13 started\n";
const std::string normal_end = "Dravik Version 2.13 normal end\n";
const std::string abnormal = "Dravik Version 2.13 abnormal termination\n";
// 02 is the errno ENOENT, printed with two digits. Both lines appear when the source name is
// missing or leads to no file.
const std::string no_source = "'fopen' error 02\nSource file could not be opened\n";

// The settings in one line, to compare a whole set at once.
std::string summary() {
    // This reads the program's global settings after run_kvad has returned, so it depends on the
    // run leaving them as the options set them.
    const kvad::Settings& s = kvad::settings;
    std::ostringstream o;
    // Numbers and the abs/prop mode are printed in every case, a flag only when it differs from
    // its default. A flag that changes by accident therefore adds a word and fails the comparison,
    // even in a case about another option.
    o << "b" << s.block_cols << " e" << s.empty_cols << (s.empty_absolute ? " abs" : " prop")
      << " p" << s.page_cols << (s.drop_trailing_comments ? "" : " keep-comments")
      << (s.squeeze_comment_blanks ? "" : " kc") << (s.squeeze_string_blanks ? "" : " ks")
      << (s.trace ? " trace" : "") << (s.keep_work_file ? " w" : "")
      << (s.page_start_control.empty() && s.page_end_control.empty() ? " x" : "")
      << (s.page_break_control == "\x0c" ? "" : " no-ff");
    return o.str();
}

// Doubles as the expected result for a rejected value: an option out of range leaves the setting
// as it was and prints no message.
const std::string defaults = "b8 e4 prop p162";

struct option_case {
    std::vector<std::string> args; // run with -v and no source file
    std::string settings;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter of a
// failing case; without it the report would show raw bytes.
std::ostream& operator<<(std::ostream& os, const option_case& c) {
    for (const auto& a : c.args)
        os << a << ' ';
    return os;
}

class Options : public testing::TestWithParam<option_case> {
  protected:
    // GoogleTest builds a new fixture object for each case, so every case gets its own
    // scratch_dir, which lives until the test body is done.
    kvad_harness::scratch_dir dir;
};

TEST_P(Options, SetTheSettings) {
    // GetParam returns a const reference, hence the copy. With -v put in front, neither the
    // started line nor the abnormal-termination line is printed.
    std::vector<std::string> args = GetParam().args;
    args.insert(args.begin(), "-v");
    const auto r = run_kvad(args);
    // Without a file name the run parses all options and then fails to open the source. Exactly
    // these two lines also prove that no option was refused with "Invalid parameter".
    EXPECT_EQ(r.output, no_source);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(summary(), GetParam().settings);
}

// The limits are inclusive: -b takes 6 to 99, -p takes 10 to 999. 65546 is 65536 + 10 and would
// pass as 10 if it were cut to 16 bits, so it must fall back to 162. A bad later value keeps the
// earlier good one: -b9 -b4 stays at 9. For -e the mode and the number are separate: -e1 still
// switches to absolute while the 4 columns remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, Options,
    testing::Values(
        option_case{{}, defaults}, option_case{{"-"}, defaults}, option_case{{"-b5"}, defaults},
        option_case{{"-b100"}, defaults}, option_case{{"-b"}, defaults},
        option_case{{"-b=6"}, "b6 e4 prop p162"}, option_case{{"-b99"}, "b99 e4 prop p162"},
        option_case{{"-b7xyz"}, "b7 e4 prop p162"},
        option_case{{"-b=99999999999999999999"}, defaults},
        option_case{{"-b9", "-b4"}, "b9 e4 prop p162"}, option_case{{"-p9"}, defaults},
        option_case{{"-p1000"}, defaults}, option_case{{"-p10"}, "b8 e4 prop p10"},
        option_case{{"-p999"}, "b8 e4 prop p999"}, option_case{{"-p=40"}, "b8 e4 prop p40"},
        option_case{{"-p65546"}, defaults}, option_case{{"-e"}, "b8 e4 abs p162"},
        option_case{{"-er"}, defaults}, option_case{{"-e", "-er"}, defaults},
        option_case{{"-e1"}, "b8 e4 abs p162"}, option_case{{"-e100"}, "b8 e4 abs p162"},
        option_case{{"-e=2"}, "b8 e2 abs p162"}, option_case{{"-ea7"}, "b8 e7 abs p162"},
        option_case{{"-ea=99"}, "b8 e99 abs p162"}, option_case{{"-er=3"}, "b8 e3 prop p162"},
        option_case{{"-k"}, "b8 e4 prop p162 kc ks"}, option_case{{"-kc7"}, "b8 e4 prop p162 kc"},
        option_case{{"-ks"}, "b8 e4 prop p162 ks"}, option_case{{"-kx"}, "b8 e4 prop p162 kc ks"},
        option_case{{"-t"}, "b8 e4 prop p162 trace"}, option_case{{"-tf"}, "b8 e4 prop p162 trace"},
        option_case{{"-ts"}, "b8 e4 prop p162 trace"},
        option_case{{"-cxyz"}, "b8 e4 prop p162 keep-comments"},
        option_case{{"-w"}, "b8 e4 prop p162 w"}, option_case{{"-x"}, "b8 e4 prop p162 x"}));

struct command_case {
    // Names the case in a failure report and takes no part in the check.
    const char* what;
    std::vector<std::string> args;
    std::string output;
    int exit_code;
};

std::ostream& operator<<(std::ostream& os, const command_case& c) {
    return os << c.what;
}

class CommandLine : public testing::TestWithParam<command_case> {
  protected:
    kvad_harness::scratch_dir dir;
};

// The whole output is compared, so an extra or missing line fails as well as a wrong one.
TEST_P(CommandLine, LinesAndExitCode) {
    const command_case& c = GetParam();
    const auto r = run_kvad(c.args);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.exit_code, c.exit_code);
}

// Usage appears only for an empty argument list; -v alone already counts as a run. A refused
// parameter ends with exit code 1 and without the started line, so the arguments are checked
// before anything is printed. A source that cannot be opened still exits with 0. The percent cases
// make sure that user text is not used as a format string.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        command_case{
            "no arguments",
            {},
            started +
                "Syntax is:\n"
                "   kvad  <filename>        = source file name\n"
                "         [-b<blocksize>]   = minimum columns per block (6<8<100)\n"
                "         [-c]              = keep comments behind structure blocks\n"
                "         [-e<emptysize>]   = absolute columns per empty block (2<100)\n"
                "         [-er<emptysize>]  = minimum columns per empty block (2<4<100)\n"
                "         [-k] [-kc] [-ks]  = keep blanks / total / in comments /in strings\n"
                "         [-p<linesize>]    = columns per page (10<162<1000)\n"
                "         [-t] [-tf] [-ts]  = trace / global / functions / structures\n"
                "         [-v]              = no version message\n"
                "         [-x]              = no page control\n" +
                normal_end,
            255},
        command_case{"-v alone", {"-v"}, no_source, 0},
        command_case{"no file name", {"-b9"}, started + no_source + abnormal, 0},
        command_case{"missing source", {"none.c"}, started + no_source + abnormal, 0},
        command_case{"two file names", {"a.c", "b.c"}, "Invalid parameter 'b.c'\n", 1},
        command_case{
            "an empty argument is a file name", {"", "a.c"}, "Invalid parameter 'a.c'\n", 1},
        command_case{"upper-case option", {"a.c", "-B8"}, "Invalid parameter '-B8'\n", 1},
        command_case{
            "unknown option before the name", {"-q", "a.c"}, "Invalid parameter '-q'\n", 1},
        command_case{
            "percent signs print as themselves", {"-%s%n%d"}, "Invalid parameter '-%s%n%d'\n", 1},
        command_case{"a second name with percent signs",
                     {"a.c", "%s%s.c"},
                     "Invalid parameter '%s%s.c'\n",
                     1}));

struct name_case {
    std::string source;
    std::string work;
    std::string output;
};

// The first dot is looked for in the whole path, directories included: "dir.d/prog.c" gives
// "dir.wrk", and "../prog.c" has an empty base and gives ".wrk".
TEST(DerivedNames, BaseEndsAtTheFirstDot) {
    // 62 characters plus ".wrk" would make 66. The result is held to 64, which leaves room for
    // ".w" or ".k" after the base.
    const std::string long_base(62, 'n');
    const name_case cases[] = {
        {"prog.c", "prog.wrk", "prog.kvd"},
        {"src/prog.c", "src/prog.wrk", "src/prog.kvd"},
        {"../prog.c", ".wrk", ".kvd"},
        {"prog", "prog.wrk", "prog.kvd"},
        {"a.b.c", "a.wrk", "a.kvd"},
        {"dir.d/prog.c", "dir.wrk", "dir.kvd"},
        {"", ".wrk", ".kvd"},
        {long_base + ".c", long_base + ".w", long_base + ".k"},
    };
    for (const name_case& c : cases) {
        EXPECT_EQ(kvad::derived_name(c.source, ".wrk"), c.work) << c.source;
        EXPECT_EQ(kvad::derived_name(c.source, ".kvd"), c.output) << c.source;
    }
}

TEST(DerivedNames, SourceNameIsCutAt64) {
    kvad_harness::scratch_dir dir;
    // The last 6 of the 70 characters are dropped without a message. No such file exists, so the
    // run ends at the open, and the stored name can be compared afterwards.
    const std::string name(70, 's');
    const auto r = run_kvad({"-v", name});
    EXPECT_EQ(r.output, no_source);
    EXPECT_EQ(kvad::source_name, name.substr(0, 64));
}

class Run : public testing::Test {
  protected:
    kvad_harness::scratch_dir dir;
};

// The work file is an intermediate product and is removed after a good run unless -w is given. The
// source must come through unchanged.
TEST_F(Run, SuccessLeavesOnlyTheStructogram) {
    write_file("p.c", "while (x) y;\n");
    const auto r = run_kvad({"p.c"});
    EXPECT_EQ(r.output, started + "Structogramm file 'p.kvd' generated\n" + normal_end);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(file_exists("p.kvd"));
    EXPECT_FALSE(file_exists("p.wrk"));
    EXPECT_EQ(read_file("p.c"), "while (x) y;\n");
}

TEST_F(Run, KeptWorkFileCanBeReadBack) {
    std::filesystem::create_directory("src");
    write_file("src/p.c", "if (a)\n  x;\nelse\n  y;\n");
    // -v stands behind the file name here: options are accepted on either side of it. The derived
    // files land in the directory of the source, not in the current one.
    const auto r = run_kvad({"-w", "src/p.c", "-v"});
    EXPECT_EQ(r.output, "Structogramm file 'src/p.kvd' generated\n");
    EXPECT_EQ(r.exit_code, 0);
    // ASSERT rather than EXPECT, because the dump below makes no sense without the file.
    ASSERT_TRUE(file_exists("src/p.wrk"));
    EXPECT_EQ(
        kvad_harness::dump_work_file(read_file("src/p.wrk")),
        (std::vector<std::string>{"S root 0 2 0 next=-1", "S if 0 2 0", "T (a)", "S ) (Then) 0 1 0",
                                  "T x;\\n", "S else 0 1 0", "T y", "P2 if | ; (Fi)", "E"}));
}

TEST_F(Run, UnclosedStructuresStopBeforeTheOutput) {
    write_file("p.c", "x;\nif (a) {\n  y;\n");
    const auto r = run_kvad({"p.c", "-w"});
    EXPECT_EQ(r.output, started +
                            "2 : '{ (Begin)' structure not completed\n"
                            "2 : ') (Then)' structure not completed\n"
                            "2 : 'if' structure not completed\n" +
                            abnormal);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(file_exists("p.kvd"));
    EXPECT_FALSE(file_exists("p.wrk"));
}

TEST_F(Run, NoStructureGivesAnEmptyStructogram) {
    // The last source opens a comment that never ends, so the brace and the if inside it are
    // swallowed and must not be reported as unclosed.
    for (const std::string source : {"x = 1;\n", "", "  \n\t\n", "/* never closed { if (a) x;\n"}) {
        write_file("p.c", source);
        const auto r = run_kvad({"p.c"});
        EXPECT_EQ(r.output, started + "No structure statement encountered\n" + normal_end)
            << source;
        // Exit code 3 tells a caller that the structogram is empty, although the run closes with
        // the normal end line and does create the file.
        EXPECT_EQ(r.exit_code, 3) << source;
        EXPECT_TRUE(file_exists("p.kvd")) << source;
        EXPECT_EQ(read_file("p.kvd"), "") << source;
        EXPECT_FALSE(file_exists("p.wrk")) << source;
    }
    // With -w the work file is kept even when there was nothing to draw.
    write_file("p.c", "x;\n");
    EXPECT_EQ(run_kvad({"p.c", "-w", "-v"}).exit_code, 3);
    EXPECT_TRUE(file_exists("p.wrk"));
}

TEST_F(Run, LongLineAndNotAllowedMessageCarryOn) {
    // The stray brace is on the second line of the source, yet the message says 3, because the
    // 2500-character line raises the line count by two. Unlike an unclosed structure, a closing
    // brace without a partner is reported and the run goes on to the output.
    write_file("p.c", std::string(2500, 'x') + "\n}\nwhile (a) b;\n");
    const auto r = run_kvad({"p.c", "-v"});
    EXPECT_EQ(r.output,
              "3 : '}  (unrel)' structure not allowed here\nStructogramm file 'p.kvd' generated\n");
    EXPECT_EQ(r.exit_code, 0);
}

// 21 is EISDIR on Linux. There fopen in read mode normally succeeds on a directory and the error
// shows at the first read, so a successful open alone does not settle this case.
TEST_F(Run, SourceThatIsADirectory) {
    std::filesystem::create_directory("d.c");
    const auto r = run_kvad({"d.c"});
    EXPECT_EQ(r.output, started + "'fopen' error 21\nSource file could not be opened\n" + abnormal);
    EXPECT_EQ(r.exit_code, 0);
}

TEST_F(Run, WorkFileThatCannotBeCreated) {
    write_file("w.c", "while (x) y;\n");
    // A directory under the work file's name makes the creation fail for any user, which missing
    // write permission would not do for root.
    std::filesystem::create_directory("w.wrk");
    const auto r = run_kvad({"w.c"});
    EXPECT_EQ(r.output, started + "'creat' error 21\nWorkfile cannot be created\n" + abnormal);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(file_exists("w.kvd"));
}

// The work file is complete before the output is opened. When that open fails, it stays behind
// even without -w.
TEST_F(Run, OutputFileThatCannotBeCreatedLeavesTheWorkFile) {
    write_file("o.c", "while (x) y;\n");
    std::filesystem::create_directory("o.kvd");
    const auto r = run_kvad({"o.c"});
    EXPECT_EQ(r.output, started + "'creat' error 21\nOutput file cannot be created\n" + abnormal);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(file_exists("o.wrk"));
}

// No file is ever created over the source itself, whatever name leads to it.
struct same_file_case {
    const char* what;
    // Chosen so that a derived name meets the source again: "prog.wrk" gives the work file
    // "prog.wrk".
    std::string source;
    std::vector<std::string> options;
    std::string lines; // between the started and the closing line
    bool closing_line; // the page-file failure ends the run without one
    int exit_code;
    std::string link; // a second name of the source, made before the run ("" for none)
    bool symbolic = false;
};

std::ostream& operator<<(std::ostream& os, const same_file_case& c) {
    return os << c.what;
}

class SameFileAsSource : public testing::TestWithParam<same_file_case> {
  protected:
    kvad_harness::scratch_dir dir;
};

TEST_P(SameFileAsSource, IsNeverOverwritten) {
    const same_file_case& c = GetParam();
    // Wide enough to need several pages at 10 columns, which the page-file case depends on; the
    // other cases stop before width matters.
    const std::string text = "while (a) { if (b) c; else d; }\n";
    write_file(c.source, text);
    if (!c.link.empty()) {
        // A symbolic link's target is resolved from the directory of the link. The bare name works
        // because both names are in the same directory.
        const std::filesystem::path target = c.source;
        if (c.symbolic)
            std::filesystem::create_symlink(target, c.link);
        else
            std::filesystem::create_hard_link(target, c.link);
    }
    std::vector<std::string> args = c.options;
    args.push_back(c.source);
    const auto r = run_kvad(args);
    EXPECT_EQ(r.output, started + c.lines + (c.closing_line ? abnormal : ""));
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.errors, "");
    // Checked last and read through the source's own name: a refusal that came after truncating
    // the file would pass the message checks and fail here.
    EXPECT_EQ(read_file(c.source), text);
}

// 17 is EEXIST. In the link cases the two names differ as text, so comparing names would not be
// enough to notice that they are one file. The page-file case gets further than the rest: work and
// output names are free, the width comes to 3 pages, and the clash with "prog.k01" shows up only
// when the pages are written, hence exit code 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameFileAsSource,
    testing::Values(same_file_case{"work file",
                                   "prog.wrk",
                                   {},
                                   "'creat' error 17\nWorkfile cannot be created\n",
                                   true,
                                   0,
                                   ""},
                    same_file_case{"output file",
                                   "prog.kvd",
                                   {},
                                   "'creat' error 17\nOutput file cannot be created\n",
                                   true,
                                   0,
                                   ""},
                    same_file_case{"work file through a hard link",
                                   "h.c",
                                   {},
                                   "'creat' error 17\nWorkfile cannot be created\n",
                                   true,
                                   0,
                                   "h.wrk"},
                    same_file_case{"output file through a symbolic link",
                                   "s.c",
                                   {},
                                   "'creat' error 17\nOutput file cannot be created\n",
                                   true,
                                   0,
                                   "s.kvd",
                                   true},
                    same_file_case{"page file",
                                   "prog.k01",
                                   {"-p10"},
                                   "Structogramm output width is 3 pages\n'fopen' error "
                                   "17\nStructogramm workfile cannot be opened\n",
                                   false,
                                   3,
                                   ""}));

} // namespace
