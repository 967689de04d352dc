#include "renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "driver.h"
#include "layout.h"
#include "messages.h"
#include "settings.h"
#include "work_builder.h"

namespace {

using kvad_test::counts;
using kvad_test::work_builder;

std::string joined(const std::vector<std::string>& rows) {
    std::string s;
    for (const std::string& r : rows)
        s += r + "\r\n";
    return s;
}

class Renderer : public testing::Test {
  protected:
    void SetUp() override {
        kvad::reset();
        kvad::settings.page_cols = 40;
    }
    void TearDown() override { kvad::reset(); } // the row cache budget back to its default

    std::vector<std::string> render_rows(const work_builder& w) {
        const std::string file = kvad_test::render(dir, w);
        return kvad_test::rows_of(file, kvad::line_width, kvad::settings.page_start_control.size());
    }

    kvad_test::temp_dir dir;
};

// x = 1; while (x < 10) { x++; }
work_builder while_example() {
    work_builder w({1, 1, 0});
    w.text("x = 1;\n");
    w.structure(15, {1, 1, 0});
    w.text("(x < 10)");
    w.part(3);
    w.structure(11, {0, 1, 0});
    w.text("x++;\n");
    w.part(2);
    w.part(2);
    w.end();
    return w;
}

// if (a) x; else y;
work_builder if_else_example() {
    work_builder w({0, 2, 0});
    w.structure(12, {0, 2, 0});
    w.text("(a)");
    w.structure(21, {0, 1, 0});
    w.text("x; ");
    w.structure(22, {0, 1, 0});
    w.text("y");
    w.part(2);
    w.end();
    return w;
}

TEST_F(Renderer, WhileLoopExampleByteForByte) {
    const std::string file = kvad_test::render(dir, while_example());
    const std::vector<std::string> rows = {
        "  +---------------------------------+ ", "  | x = 1;                          | ",
        "  +---------------------------------+ ", "  | while  (x < 10)                 | ",
        "  |  +------------------------------+ ", "  |  | x++;                         | ",
        "  +--+------------------------------+ ",
    };
    EXPECT_EQ(file, "\x0f" + joined(rows) + "\x12");
    EXPECT_EQ(kvad::content_width, 11);
    EXPECT_EQ(kvad::pages, 1);
    EXPECT_EQ(kvad::line_width, 40);
}

TEST_F(Renderer, IfElseExampleByteForByte) {
    const std::string file = kvad_test::render(dir, if_else_example());
    const std::vector<std::string> rows = {
        "  +---------------------------------+ ", "  | if  (a)                         | ",
        "  +-T--------------+-F--------------+ ", "  | x;             | y              | ",
        "  +----------------+----------------+ ",
    };
    EXPECT_EQ(file, "\x0f" + joined(rows) + "\x12");
}

TEST_F(Renderer, NoPageControlLeavesOnlyRows) {
    kvad::settings.page_start_control.clear();
    kvad::settings.page_end_control.clear();
    const std::string file = kvad_test::render(dir, if_else_example());
    ASSERT_EQ(file.size() % 40, 0U);
    EXPECT_EQ(file.substr(0, 40), "  +---------------------------------+ \r\n");
    EXPECT_EQ(file.find_first_of("\x0f\x12"), std::string::npos);
}

TEST_F(Renderer, ColumnsOfDifferentHeightAreFilledWithBackground) {
    struct height_case {
        const char* then_text;
        const char* else_text;
        std::vector<std::string> body; // rows 4 to 6
    };
    const height_case cases[] = {
        {"a",
         "b\nc\nd",
         {"  | a              | b              | ", "  |                | c              | ",
          "  |                | d              | "}},
        {"a\nb\nc",
         "d",
         {"  | a              | d              | ", "  | b              |                | ",
          "  | c              |                | "}},
    };
    for (const height_case& c : cases) {
        SCOPED_TRACE(c.then_text);
        work_builder w({0, 2, 0});
        w.structure(12, {0, 2, 0});
        w.text("(c)");
        w.structure(21, {0, 1, 0});
        w.text(c.then_text);
        w.structure(22, {0, 1, 0});
        w.text(c.else_text);
        w.part(2);
        w.end();
        std::vector<std::string> expected = {
            "  +---------------------------------+ ",
            "  | if  (c)                         | ",
            "  +-T--------------+-F--------------+ ",
        };
        expected.insert(expected.end(), c.body.begin(), c.body.end());
        expected.push_back("  +----------------+----------------+ ");
        EXPECT_EQ(render_rows(w), expected);
    }
}

TEST_F(Renderer, LoopBarRunsToTheBottomOfItsColumn) {
    // if (c) while (w) x; else { p q r s t }
    work_builder w({1, 2, 0});
    w.structure(12, {1, 2, 0});
    w.text("(c)");
    w.structure(21, {1, 1, 0});
    w.structure(15, {1, 1, 0});
    w.text("(w)");
    w.part(3);
    w.text("x");
    w.part(2);
    w.structure(22, {0, 1, 0});
    w.text("p\nq\nr\ns\nt");
    w.part(2);
    w.end();
    const std::vector<std::string> expected = {
        "  +---------------------------------+ ", "  | if  (c)                         | ",
        "  +-T---------------+-F-------------+ ", "  | while  (w)      | p             | ",
        "  |  +--------------+ q             | ", "  |  | x            | r             | ",
        "  |  |              | s             | ", "  |  |              | t             | ",
        "  +--+--------------+---------------+ ",
    };
    EXPECT_EQ(render_rows(w), expected);
}

// An if in the else column beside a taller then column: its rows already exist, so they are
// patched from the else column's border on, and the else column is filled down to the then
// column's end.
TEST_F(Renderer, NestedIfBesideATallerColumnPatchesExistingRows) {
    work_builder w({0, 3, 0});
    w.structure(12, {0, 3, 0});
    w.text("(a)");
    w.structure(21, {0, 1, 0});
    w.text("t1\nt2\nt3\nt4\nt5");
    w.structure(22, {0, 2, 0});
    w.structure(12, {0, 2, 0});
    w.text("(b)");
    w.structure(21, {0, 1, 0});
    w.text("u");
    w.structure(22, {0, 1, 0});
    w.text("v");
    w.part(2);
    w.part(2);
    w.end();
    const std::vector<std::string> expected = {
        "  +---------------------------------+ ", "  | if  (a)                         | ",
        "  +-T--------+-F--------------------+ ", "  | t1       | if  (b)              | ",
        "  | t2       +-T--------+-F---------+ ", "  | t3       | u        | v         | ",
        "  | t4       |          |           | ", "  | t5       |          |           | ",
        "  +----------+----------+-----------+ ",
    };
    EXPECT_EQ(render_rows(w), expected);
}

TEST_F(Renderer, LongConditionContinuesIndentedBySix) {
    const std::string condition = "(alpha && beta && gamma && delta)"; // 33 characters
    work_builder w({1, 1, 0});
    w.structure(15, {1, 1, 0});
    w.text(condition);
    w.part(3);
    w.text("x");
    w.part(2);
    w.end();
    const std::vector<std::string> rows = render_rows(w);
    ASSERT_GE(rows.size(), 4U);
    // space for the condition on the heading row: 34 - 5 - 4 - 1 = 24 characters.
    EXPECT_EQ(rows[1], "  | while  " + condition.substr(0, 24) + " | ");
    EXPECT_EQ(rows[2], "  |     " + condition.substr(24) + std::string(36 - 8 - 9, ' ') + "| ");
    EXPECT_EQ(rows[3], "  |  +------------------------------+ ");
}

TEST_F(Renderer, TextWrapsWithOneLeadingBlankAndCutsLongWords) {
    work_builder w({0, 1, 0});
    w.text(std::string(40, 'x') + " yy\n\nzz");
    w.structure(11, {0, 1, 0});
    w.part(2);
    w.end();
    const std::vector<std::string> rows = render_rows(w);
    ASSERT_GE(rows.size(), 4U);
    EXPECT_EQ(rows[1], "  | " + std::string(31, 'x') + " | ");
    EXPECT_EQ(rows[2], "  |  " + std::string(9, 'x') + " yy" + std::string(18, ' ') + " | ");
    EXPECT_EQ(rows[3], "  | zz                              | "); // the empty line gives no row
}

TEST_F(Renderer, SwitchCaseRowNumbersCasesAndDefault) {
    work_builder w({0, 4, 0});
    const int32_t sw = w.structure(13, {0, 4, 0});
    w.text("(k)");
    const int32_t c1 = w.structure(25, {0, 1, 0});
    w.text("1: a;");
    const int32_t c2 = w.structure(25, {0, 1, 0});
    w.text("2: b;");
    const int32_t c3 = w.structure(26, {0, 1, 0});
    w.text("c;");
    const int32_t c4 = w.structure(25, {0, 1, 0});
    w.text("4: d;");
    w.part(2);
    w.end();
    w.set_next_part_pos(sw, c1);
    w.set_next_part_pos(c1, c2);
    w.set_next_part_pos(c2, c3);
    w.set_next_part_pos(c3, c4);
    const std::vector<std::string> expected = {
        "  +---------------------------------+ ", "  | switch  (k)                     | ",
        "  +-1-----+-2------+-F-----+-4------+ ", "  | 1: a; | 2: b;  | c;    | 4: d;  | ",
        "  +-------+--------+-------+--------+ ",
    };
    EXPECT_EQ(render_rows(w), expected);
}

TEST_F(Renderer, DoLoopConditionHeadingAtTheBottom) {
    work_builder w({1, 1, 0});
    w.structure(16, {1, 1, 0});
    w.part(3);
    w.text("x;");
    w.part(7, 27);
    w.text("(y)");
    w.part(2);
    w.end();
    const std::vector<std::string> expected = {
        "  +---------------------------------+ ", "  | do (Loop)                       | ",
        "  |  +------------------------------+ ", "  |  | x;                           | ",
        "  |  +------------------------------+ ", "  | while  (y)                      | ",
        "  +---------------------------------+ ",
    };
    EXPECT_EQ(render_rows(w), expected);
}

// Frames too narrow for their text: the pass ends, text goes only where a character fits, a
// continuation row has no leading blank when only one character fits, and a heading whose
// condition cannot be drawn keeps its name's rows.
TEST_F(Renderer, NarrowFramesFinish) {
    struct narrow_case {
        const char* what;
        int16_t if_columns;
        const char* then_text;
        std::vector<std::string> rows;
    };
    const narrow_case cases[] = {
        {"inner width 0 draws no text",
         20,
         "abc def",
         {"  +---------------------------------+ ", "  | if  (c)                         | ",
          "  +-T+-F----------------------------+ ", "  |  + e                            | ",
          "  +--+------------------------------+ "}},
        {"inner width 1 has no continuation blank",
         17,
         "ab cd",
         {"  +---------------------------------+ ", "  | if  (c)                         | ",
          "  +-T-+-F---------------------------+ ", "  | a | e                           | ",
          "  | b |                             | ", "  | c |                             | ",
          "  | d |                             | ", "  +---+                             | ",
          "  | w |                             | ", "  | h |                             | ",
          "  | i |                             | ", "  | l |                             | ",
          "  | e |                             | ", "  |  ++                             | ",
          "  +--++-----------------------------+ "}},
    };
    for (const narrow_case& c : cases) {
        SCOPED_TRACE(c.what);
        work_builder w({0, 2, 0}); // one page; the if's own counts make its then part narrow
        w.structure(12, {0, c.if_columns, 0});
        w.text("(c)");
        w.structure(21, {0, 2, 0});
        w.text(c.then_text);
        w.structure(15, {1, 1, 0}); // a heading in the same narrow column
        w.text("(a long condition)");
        w.part(3);
        w.text("more text");
        w.part(2);
        w.structure(22, {0, 1, 0});
        w.text("e");
        w.part(2);
        w.end();
        EXPECT_EQ(render_rows(w), c.rows);
    }
}

TEST_F(Renderer, NoStructureWritesNothing) {
    work_builder w({0, 0, 0});
    w.text("x = 1;");
    w.end();
    testing::internal::CaptureStdout();
    const std::string file = kvad_test::render(dir, w);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No structure statement encountered\n");
    EXPECT_EQ(file, "");
    EXPECT_EQ(kvad::run_status, kvad::status_stopped);
}

TEST_F(Renderer, RecordOfUnknownTypeIsReportedAndSkipped) {
    work_builder w({0, 1, 0});
    w.structure(11, {0, 1, 0});
    w.text("a");
    w.raw(std::string("\x03\x00\x09", 3)); // a record of type 9
    w.part(2);
    w.end();
    testing::internal::CaptureStdout();
    const std::vector<std::string> rows = render_rows(w);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cscrenas : Fehler Nummer 55");
    const std::vector<std::string> expected = {
        "  +---------------------------------+ ",
        "  | a                               | ",
        "  +---------------------------------+ ",
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(Renderer, UnexpectedStatementOrPartKindEndsWith255) {
    work_builder bad_structure({0, 1, 0});
    bad_structure.structure(48, {0, 1, 0});
    bad_structure.end();
    work_builder bad_part({0, 1, 0});
    bad_part.structure(11, {0, 1, 0});
    bad_part.part(9);
    bad_part.end();
    struct bad_case {
        const work_builder& work;
        const char* message;
    };
    for (const bad_case& c : {bad_case{bad_structure, "cscrenas : Fehler Nummer 101\n"},
                              bad_case{bad_part, "cscrenas : Fehler Nummer 201\n"}}) {
        SCOPED_TRACE(c.message);
        kvad::reset();
        testing::internal::CaptureStdout();
        const std::string file = kvad_test::render(dir, c.work);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(kvad::stop_code, 255);
        ASSERT_FALSE(file.empty());
        EXPECT_NE(file.back(), '\x12') << "a stopped run writes no end control";
    }
}

// A structogram much taller than the row cache: a then column of many rows, an else column that
// goes back up to its top, nested loops and ifs. The file must not depend on how the rows were
// cached, nor on whether the output can be read back.
work_builder tall_structogram() {
    work_builder w({2, 4, 1});
    w.structure(12, {2, 4, 1});
    w.text("(big)");
    w.structure(21, {1, 2, 1});
    for (int i = 0; i < 1500; ++i)
        w.text("then row " + std::to_string(i) + "\n");
    w.structure(14, {1, 2, 1});
    w.text("(i = 0; i < n; i++)");
    w.part(3);
    w.structure(12, {0, 2, 1});
    w.text("(odd)");
    w.structure(21, {0, 1, 0});
    for (int i = 0; i < 2500; ++i)
        w.text("inner " + std::to_string(i) + "\n");
    w.part(2);
    w.part(2);
    w.structure(22, {1, 2, 0});
    for (int i = 0; i < 3000; ++i)
        w.text("else row " + std::to_string(i) + "\n");
    w.structure(15, {1, 1, 0});
    w.text("(more)");
    w.part(3);
    for (int i = 0; i < 3000; ++i)
        w.text("loop " + std::to_string(i) + "\n");
    w.part(2);
    w.part(2);
    w.end();
    return w;
}

TEST_F(Renderer, OutputDoesNotDependOnTheRowCache) {
    kvad::settings.page_cols = 60;
    const work_builder w = tall_structogram();
    const std::string reference = kvad_test::render(dir, w);
    kvad::set_row_cache_budget(0); // the smallest cache: two blocks
    EXPECT_EQ(kvad_test::render(dir, w), reference);
    EXPECT_EQ(kvad_test::render(dir, w, true), reference);
    kvad::set_row_cache_budget(std::size_t{64} << 20); // everything in memory
    EXPECT_EQ(kvad_test::render(dir, w, true), reference);

    // The picture itself: every row has its length and its borders, and the else column holds
    // its text beside the then column.
    const std::vector<std::string> rows = kvad_test::rows_of(reference, kvad::line_width, 1);
    ASSERT_GT(rows.size(), 6000U);
    for (const std::string& r : rows) {
        ASSERT_EQ(r.size(), 58U);
        ASSERT_TRUE(r[2] == '|' || r[2] == '+') << r;
        ASSERT_TRUE(r[56] == '|' || r[56] == '+') << r;
    }
    EXPECT_NE(rows[3].find("then row 0"), std::string::npos);
    EXPECT_NE(rows[3].find("else row 0"), std::string::npos);
    EXPECT_EQ(reference.back(), '\x12');
}

} // namespace
