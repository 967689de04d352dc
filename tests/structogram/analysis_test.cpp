// The analysis pass on small sources, judged by the work file it writes: the scanner's text
// stream, the structures and parts the recognizer finds, its messages, and the record layout.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "kvad_harness.h"
#include "settings.h"
#include "statements.h"
#include "workfile.h"

namespace {

using kvad_harness::analyse;
using records = std::vector<std::string>;

// The text stream: every text record's characters, in order.
std::string text_of(const records& r) {
    std::string text;
    for (const std::string& line : r) {
        if (line.rfind("T ", 0) == 0) text += line.substr(2);
    }
    return text;
}

// Checks that hold for every work file: no text record begins with a line end, the root record
// comes first and the end record last.
void expect_sound_layout(const records& r) {
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r.front().rfind("S root ", 0), 0u) << r.front();
    EXPECT_EQ(r.back(), "E");
    for (const std::string& line : r) {
        EXPECT_NE(line.rfind("T \\n", 0), 0u) << "a text record begins with a line end";
        EXPECT_NE(line.rfind("BAD", 0), 0u) << line;
    }
}

struct text_case {
    const char* what;
    std::string source;
    std::function<void()> adjust;
    std::string text; // line ends shown as \n
};

std::ostream& operator<<(std::ostream& os, const text_case& c) {
    return os << c.what;
}

class ScannerText : public testing::TestWithParam<text_case> {
  protected:
    kvad_harness::scratch_dir dir;
};

TEST_P(ScannerText, TextStream) {
    const text_case& c = GetParam();
    const auto a = analyse(c.source, c.adjust);
    expect_sound_layout(a.records);
    EXPECT_EQ(text_of(a.records), c.text) << c.what;
    EXPECT_EQ(a.output, "") << c.what;
}

void keep_comment_blanks() {
    kvad::settings.squeeze_comment_blanks = false;
}
void keep_string_blanks() {
    kvad::settings.squeeze_string_blanks = false;
}
void keep_all_blanks() {
    kvad::settings.squeeze_comment_blanks = false;
    kvad::settings.squeeze_string_blanks = false;
}
void keep_trailing_comments() {
    kvad::settings.drop_trailing_comments = false;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScannerText,
    testing::Values(
        text_case{"if inside a longer word is text", "ifx = 1;\n", {}, "ifx = 1;\\n"},
        text_case{"elif, ifdef and done are words", "elif ifdef done\n", {}, "elif ifdef done\\n"},
        text_case{"a tab between words disappears", "a\tb\n", {}, "ab\\n"},
        text_case{"blank tab blank is one blank", "a \t b\n", {}, "a b\\n"},
        text_case{"leading blanks vanish", "   x\n", {}, "x\\n"},
        text_case{"blanks before a line end vanish", "x   \ny\n", {}, "x\\ny\\n"},
        text_case{"comment blanks squeezed", "x; /* a   b */\n", {}, "x; * a b \\n"},
        text_case{"comment blanks kept with -kc", "x; /* a   b */\n", keep_comment_blanks,
                  "x; * a   b \\n"},
        text_case{"comment blanks kept with -k", "x; /* a   b */\n", keep_all_blanks,
                  "x; * a   b \\n"},
        text_case{"string blanks squeezed", "s = \"a   b\";\n", {}, "s = \"a b\";\\n"},
        text_case{"string blanks kept with -ks", "s = \"a   b\";\n", keep_string_blanks,
                  "s = \"a   b\";\\n"},
        text_case{"string blanks kept with -k", "s = \"a   b\";\n", keep_all_blanks,
                  "s = \"a   b\";\\n"},
        text_case{"-kc leaves strings squeezed", "s = \"a   b\";\n", keep_comment_blanks,
                  "s = \"a b\";\\n"},
        text_case{"escaped quote stays inside", "s = \"a\\\"b\"; t\n", {}, "s = \"a\\\"b\"; t\\n"},
        text_case{"structure words inside a string",
                  "s = \"if (x) { }\";\n",
                  {},
                  "s = \"if (x) { }\";\\n"},
        text_case{"comment after a closing brace dropped", "{\nx;\n} /* c */\n", {}, "x;\\n"},
        text_case{"comment after a closing brace kept with -c", "{\nx;\n} /* c */\n",
                  keep_trailing_comments, "x;\\n* c \\n"},
        text_case{"comment after text is kept", "{ x; /* c */ }\n", {}, "x; * c  "},
        text_case{"line comment runs to the line end", "x:*p  q\ty\nz\n", {}, "x*p q y\\nz\\n"},
        text_case{
            "star-slash after a letter does not close", "/* a*/ b */ x\n", {}, "* a*/ b  x\\n"},
        text_case{"comment over two lines", "x; /* a  \n   b */ y\n", {}, "x; * a\\nb  y\\n"},
        text_case{"unclosed comment runs to the end",
                  "x; /* abc\n def\n{ if (a) }",
                  {},
                  "x; * abc\\ndef\\n{ if (a) }"},
        text_case{"unclosed string runs to the end",
                  "s = \"abc\n  if (x) y;",
                  {},
                  "s = \"abc\\nif (x) y;"},
        text_case{"empty file", "", {}, ""}, text_case{"blanks only", "   \n \t \n\n", {}, ""},
        text_case{"no newline at the end", "x = 1;", {}, "x = 1;"},
        text_case{"Ctrl-Z ends the source", "x;\x1a{ y; }", {}, "x;"},
        text_case{"CR bytes are dropped", "x;\r\ny;\r\n", {}, "x;\\ny;\\n"}),
    [](const testing::TestParamInfo<text_case>& p) { return "case" + std::to_string(p.index); });

struct structure_case {
    const char* what;
    std::string source;
    records expected;
    std::string output = "";
};

std::ostream& operator<<(std::ostream& os, const structure_case& c) {
    return os << c.what;
}

class Recognizer : public testing::TestWithParam<structure_case> {
  protected:
    kvad_harness::scratch_dir dir;
};

TEST_P(Recognizer, WorkFile) {
    const structure_case& c = GetParam();
    const auto a = analyse(c.source);
    expect_sound_layout(a.records);
    EXPECT_EQ(a.records, c.expected) << c.what;
    EXPECT_EQ(a.output, c.output) << c.what;
    EXPECT_EQ(a.run_status, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Recognizer,
    testing::Values(
        structure_case{"else continues the if",
                       "if (a) x; else y;\n",
                       {"S root 0 2 0 next=-1", "S if 0 2 0", "T (a)", "S ) (Then) 0 1 0", "T x; ",
                        "S else 0 1 0", "T y", "P2 if | ; (Fi)", "E"}},
        structure_case{"another token closes the if with an empty else first",
                       "if (a) x; y;\n",
                       {"S root 0 1 1 next=-1", "S if 0 1 1", "T (a)", "S ) (Then) 0 1 0", "T x; ",
                        "P2 if | ; (Fi-2)", "T y;\\n", "E"}},
        structure_case{"else after a braced then",
                       "if (a) { x; }\nelse { y; }\n",
                       {"S root 0 2 0 next=-1", "S if 0 2 0", "T (a)", "S ) (Then) 0 1 0",
                        "S { (Begin) 0 1 0", "T x; ", "P2 { (Begin) | } (Bend)", "S else 0 1 0",
                        "S { (Begin) 0 1 0", "T y; ", "P2 { (Begin) | } (Bend)", "P2 if | } (Fi-2)",
                        "E"}},
        structure_case{"a token after a braced then closes the if",
                       "if (a) { x; } y;\n",
                       {"S root 0 1 1 next=-1", "S if 0 1 1", "T (a)", "S ) (Then) 0 1 0",
                        "S { (Begin) 0 1 0", "T x; ", "P2 { (Begin) | } (Bend)", "P2 if | ; (Fi-2)",
                        "T y;\\n", "E"}},
        structure_case{"one brace closes the then part, the if and the block",
                       "{ if (a) x; }\n",
                       {"S root 0 1 1 next=-1", "S { (Begin) 0 1 1", "S if 0 1 1", "T (a)",
                        "S ) (Then) 0 1 0", "T x; ", "P2 if | } (Fi-3)", "P2 { (Begin) | } (Bend)",
                        "E"}},
        structure_case{"only the last parenthesis ends the condition",
                       "if (f(x)) y;\n",
                       {"S root 0 1 1 next=-1", "S if 0 1 1", "T (f(x))", "S ) (Then) 0 1 0",
                        "T y;\\n", "P2 if | ; (Fi-2)", "E"}},
        structure_case{"initializer braces are text",
                       "int a[] = { 1, { 2 } };\nwhile (x) y;\n",
                       {"S root 1 1 0 next=-1", "T int a[] = { 1, { 2 } };\\n", "S while 1 1 0",
                        "T (x)", "P3 while | do (Cycle)", "T y", "P2 while | ; (Do)", "E"}},
        structure_case{
            "switch: its own brace dropped, a second brace opens a block, default drops its colon",
            "switch (x) { case 1: a; case 2: { b; } default : c; }\n",
            {"S root 0 3 0 next=-1", "S switch 0 3 0 next=#3", "T (x) ", "S case 0 1 0 next=#5",
             "T 1: a; ", "S case 0 1 0 next=#10", "T 2: ", "S { (Begin) 0 1 0", "T b; ",
             "P2 { (Begin) | } (Bend)", "S default 0 1 0", "T c; ", "P2 switch | } (Case)", "E"}},
        structure_case{"a default that comes first keeps its colon",
                       "switch (x) { default: a; case 1: b; }\n",
                       {"S root 0 2 0 next=-1", "S switch 0 2 0 next=#3", "T (x) ",
                        "S default 0 1 0 next=#5", "T : a; ", "S case 0 1 0", "T 1: b; ",
                        "P2 switch | } (Case)", "E"}},
        structure_case{"while ends at the semicolon",
                       "while (x) y;\n",
                       {"S root 1 1 0 next=-1", "S while 1 1 0", "T (x)", "P3 while | do (Cycle)",
                        "T y", "P2 while | ; (Do)", "E"}},
        structure_case{"while ends at the brace",
                       "while (x) { y; }\n",
                       {"S root 1 1 0 next=-1", "S while 1 1 0", "T (x)", "P3 while | do (Cycle)",
                        "S { (Begin) 0 1 0", "T y; ", "P2 { (Begin) | } (Bend)",
                        "P2 while | } (Do)", "E"}},
        structure_case{"parentheses in a loop body stay text",
                       "for (i = 0; i < n; i++) f(g(i));\n",
                       {"S root 1 1 0 next=-1", "S for 1 1 0", "T (i = 0; i < n; i++)",
                        "P3 for | do (Cycle)", "T f(g(i))", "P2 for | ; (Do)", "E"}},
        structure_case{"do starts the body of a loop without parentheses",
                       "while x do y;\n",
                       {"S root 1 1 0 next=-1", "S while 1 1 0", "T x ", "P3 while | do (Cycle)",
                        "T y", "P2 while | ; (Do)", "E"}},
        structure_case{"do loop with its while",
                       "do { x; } while (y);\n",
                       {"S root 1 1 0 next=-1", "S do (Loop) 1 1 0", "P3 do (Loop) | do (Loop)",
                        "S { (Begin) 0 1 0", "T x; ", "P2 { (Begin) | } (Bend)",
                        "P7 do (Loop) | while", "T (y)", "P2 do (Loop) | ; (Loop)", "E"}},
        structure_case{
            "the widest top-level structure sets the root's counters, a tie keeps the earlier",
            "while (a) b;\nif (c) d; else e;\nif (f) g;\n",
            {"S root 0 2 0 next=-1", "S while 1 1 0", "T (a)", "P3 while | do (Cycle)", "T b",
             "P2 while | ; (Do)", "S if 0 2 0", "T (c)", "S ) (Then) 0 1 0", "T d; ",
             "S else 0 1 0", "T e", "P2 if | ; (Fi)", "S if 0 1 1", "T (f)", "S ) (Then) 0 1 0",
             "T g;\\n", "P2 if | ; (Fi-2)", "E"}},
        structure_case{"a block is as wide as the widest structure in it; parts add up",
                       "{ if (a) { while (b) c; } else { d; } }\n",
                       {"S root 1 2 0 next=-1", "S { (Begin) 1 2 0", "S if 1 2 0", "T (a)",
                        "S ) (Then) 1 1 0", "S { (Begin) 1 1 0", "S while 1 1 0", "T (b)",
                        "P3 while | do (Cycle)", "T c", "P2 while | ; (Do)",
                        "P2 { (Begin) | } (Bend)", "S else 0 1 0", "S { (Begin) 0 1 0", "T d; ",
                        "P2 { (Begin) | } (Bend)", "P2 if | } (Fi-2)", "P2 { (Begin) | } (Bend)",
                        "E"}},
        // An elsif after a complete then part continues the if.
        structure_case{"elsif after a then ended by a semicolon",
                       "if (a) x; elsif (b) y; else z;\n",
                       {"S root 0 3 0 next=-1", "S if 0 3 0", "T (a)", "S ) (Then) 0 1 0", "T x; ",
                        "S elsif 0 2 0", "S if 0 2 0", "T (b)", "S ) (Then) 0 1 0", "T y; ",
                        "S else 0 1 0", "T z", "P2 if | ; (Fi)", "P2 if | ; (Fi)", "E"}},
        structure_case{"elsif after a braced then",
                       "if (a) { x; } elsif (b) { y; }\n",
                       {"S root 0 2 1 next=-1", "S if 0 2 1", "T (a)", "S ) (Then) 0 1 0",
                        "S { (Begin) 0 1 0", "T x; ", "P2 { (Begin) | } (Bend)", "S elsif 0 1 1",
                        "S if 0 1 1", "T (b)", "S ) (Then) 0 1 0", "S { (Begin) 0 1 0", "T y; ",
                        "P2 { (Begin) | } (Bend)", "P2 if | ; (Fi-2)", "P2 if | ; (Fi-2)", "E"}},
        // Parentheses in an unbraced do body are text, not the do loop's condition.
        structure_case{"do loop with parentheses in an unbraced body closes",
                       "do f(a); while (b);\nx;\n",
                       {"S root 1 1 0 next=-1", "S do (Loop) 1 1 0", "P3 do (Loop) | do (Loop)",
                        "T f(a); ", "P7 do (Loop) | while", "T (b)", "P2 do (Loop) | ; (Loop)",
                        "T x;\\n", "E"}},
        // The token that closes an if is handled again as itself, with the if closed.
        structure_case{"while after an unbraced if in a do body is the do loop's condition",
                       "do if (a) x; while (b);\n",
                       {"S root 1 1 1 next=-1", "S do (Loop) 1 1 1", "P3 do (Loop) | do (Loop)",
                        "S if 0 1 1", "T (a)", "S ) (Then) 0 1 0", "T x; ", "P2 if | ; (Fi-2)",
                        "P7 do (Loop) | while", "T (b)", "P2 do (Loop) | ; (Loop)", "E"}},
        structure_case{"an opening brace after a complete then opens a block beside the if",
                       "switch (s) { case 1: if (a) x; { y; } }\n",
                       {"S root 0 1 1 next=-1", "S switch 0 1 1 next=#3", "T (s) ", "S case 0 1 1",
                        "T 1: ", "S if 0 1 1", "T (a)", "S ) (Then) 0 1 0", "T x; ",
                        "P2 if | ; (Fi-2)", "S { (Begin) 0 1 0", "T y; ", "P2 { (Begin) | } (Bend)",
                        "P2 switch | } (Case)", "E"}},
        // The source ends right after a complete then part: the if closes there.
        structure_case{"source ends after an unbraced then",
                       "if (a) x;",
                       {"S root 0 1 1 next=-1", "S if 0 1 1", "T (a)", "S ) (Then) 0 1 0", "T x;",
                        "P2 if | ; (Fi-2)", "E"}},
        structure_case{"source ends after a braced then, comments and blank lines",
                       "if (a) { x; }\n/* c */\n\n  \n",
                       {"S root 0 1 1 next=-1", "S if 0 1 1", "T (a)", "S ) (Then) 0 1 0",
                        "S { (Begin) 0 1 0", "T x; ", "P2 { (Begin) | } (Bend)", "T * c \\n\\n",
                        "P2 if | ; (Fi-2)", "E"}},
        // An unbraced if that is a loop's whole body closes the loop with it.
        structure_case{"the statement after an unbraced if in a for loop lies after the loop",
                       "for (;;) if (a) x; y;\n",
                       {"S root 1 1 1 next=-1", "S for 1 1 1", "T (;;)", "P3 for | do (Cycle)",
                        "S if 0 1 1", "T (a)", "S ) (Then) 0 1 0", "T x; ", "P2 if | ; (Fi-2)",
                        "P2 for | ; (Fi-2)", "T y;\\n", "E"}},
        structure_case{"nested unbraced loops around an if all close",
                       "for (;;) while (b) if (a) x; y;\n",
                       {"S root 2 1 1 next=-1", "S for 2 1 1", "T (;;)", "P3 for | do (Cycle)",
                        "S while 1 1 1", "T (b)", "P3 while | do (Cycle)", "S if 0 1 1", "T (a)",
                        "S ) (Then) 0 1 0", "T x; ", "P2 if | ; (Fi-2)", "P2 while | ; (Fi-2)",
                        "P2 for | ; (Fi-2)", "T y;\\n", "E"}},
        structure_case{"a while whose body is an if closes with it, and the brace closes the block",
                       "{ while (a) if (b) c; }\n",
                       {"S root 1 1 1 next=-1", "S { (Begin) 1 1 1", "S while 1 1 1", "T (a)",
                        "P3 while | do (Cycle)", "S if 0 1 1", "T (b)", "S ) (Then) 0 1 0", "T c; ",
                        "P2 if | } (Fi-3)", "P2 while | } (Fi-3)", "P2 { (Begin) | } (Bend)", "E"}},
        structure_case{"an if-else as a loop body closes the loop through its own semicolon",
                       "while (a) if (b) c; else d; e;\n",
                       {"S root 1 2 0 next=-1", "S while 1 2 0", "T (a)", "P3 while | do (Cycle)",
                        "S if 0 2 0", "T (b)", "S ) (Then) 0 1 0", "T c; ", "S else 0 1 0", "T d",
                        "P2 if | ; (Fi)", "P2 while | ; (Do)", "T e;\\n", "E"}},
        // An unbraced if that is the whole then or else part of another if closes that if too.
        structure_case{"the statement after an else-if chain lies after the outer if",
                       "if (a) x;\nelse if (b) y;\nz;\n",
                       {"S root 0 2 1 next=-1", "S if 0 2 1", "T (a)", "S ) (Then) 0 1 0",
                        "T x;\\n", "S else 0 1 1", "S if 0 1 1", "T (b)", "S ) (Then) 0 1 0",
                        "T y;\\n", "P2 if | ; (Fi-2)", "P2 if | ; (Fi-2)", "T z;\\n", "E"}},
        structure_case{"an if in an unbraced then part closes with it",
                       "if (a) if (b) x; y;\n",
                       {"S root 0 1 2 next=-1", "S if 0 1 2", "T (a)", "S ) (Then) 0 1 1",
                        "S if 0 1 1", "T (b)", "S ) (Then) 0 1 0", "T x; ", "P2 if | ; (Fi-2)",
                        "P2 if | ; (Fi-2)", "T y;\\n", "E"}},
        structure_case{"one brace closes two unbraced ifs and the block",
                       "{ if (a) if (b) x; }\n",
                       {"S root 0 1 2 next=-1", "S { (Begin) 0 1 2", "S if 0 1 2", "T (a)",
                        "S ) (Then) 0 1 1", "S if 0 1 1", "T (b)", "S ) (Then) 0 1 0", "T x; ",
                        "P2 if | } (Fi-3)", "P2 if | } (Fi-3)", "P2 { (Begin) | } (Bend)", "E"}},
        structure_case{"an else-if chain as a loop body closes the loop",
                       "while (a) if (b) x; else if (c) y; z;\n",
                       {"S root 1 2 1 next=-1", "S while 1 2 1", "T (a)", "P3 while | do (Cycle)",
                        "S if 0 2 1", "T (b)", "S ) (Then) 0 1 0", "T x; ", "S else 0 1 1",
                        "S if 0 1 1", "T (c)", "S ) (Then) 0 1 0", "T y; ", "P2 if | ; (Fi-2)",
                        "P2 if | ; (Fi-2)", "P2 while | ; (Fi-2)", "T z;\\n", "E"}},
        structure_case{"source ends after an if in an unbraced then part",
                       "if (a) if (b) x;",
                       {"S root 0 1 2 next=-1", "S if 0 1 2", "T (a)", "S ) (Then) 0 1 1",
                        "S if 0 1 1", "T (b)", "S ) (Then) 0 1 0", "T x;", "P2 if | ; (Fi-2)",
                        "P2 if | ; (Fi-2)", "E"}},
        // A do loop as the body of a for or while loop.
        structure_case{"do after the head of a for loop opens a do loop in its body",
                       "for (;;) do x; while (b); y;\n",
                       {"S root 2 1 0 next=-1", "S for 2 1 0", "T (;;)", "P3 for | do (Cycle)",
                        "S do (Loop) 1 1 0", "P3 do (Loop) | do (Loop)", "T x; ",
                        "P7 do (Loop) | while", "T (b)", "P2 do (Loop) | ; (Loop)",
                        "P2 for | ; (Do)", "T y;\\n", "E"}},
        // Messages that do not stop the run.
        structure_case{"a closing brace at the outermost level",
                       "x;\n}\ny;\n",
                       {"S root 0 0 0 next=-1", "T x;\\ny;\\n", "E"},
                       "2 : '}  (unrel)' structure not allowed here\n"},
        structure_case{"else directly after an else part",
                       "if (a) x;\nelse else y;\n",
                       {"S root 0 2 0 next=-1", "S if 0 2 0", "T (a)", "S ) (Then) 0 1 0",
                        "T x;\\n", "S else 0 1 0", "T y", "P2 if | ; (Fi)", "E"},
                       "2 : 'else' structure not allowed here\n"},
        structure_case{"else in the head of its if is dropped whole",
                       "if (a else) x;\n",
                       {"S root 0 1 1 next=-1", "S if 0 1 1", "T (a )", "S ) (Then) 0 1 0",
                        "T x;\\n", "P2 if | ; (Fi-2)", "E"},
                       "1 : 'else' structure not allowed here\n"},
        structure_case{"elsif in the head of its if is dropped whole",
                       "if (a elsif) x;\n",
                       {"S root 0 1 1 next=-1", "S if 0 1 1", "T (a )", "S ) (Then) 0 1 0",
                        "T x;\\n", "P2 if | ; (Fi-2)", "E"},
                       "1 : 'elsif' structure not allowed here\n"},
        structure_case{"else with no if",
                       "x; else y;\n",
                       {"S root 0 0 0 next=-1", "T x; y;\\n", "E"},
                       "1 : 'else' structure not allowed here\n"},
        structure_case{"a second while of a do loop before its condition closed",
                       "do x;\nwhile (a, while (b));\n",
                       {"S root 1 1 0 next=-1", "S do (Loop) 1 1 0", "P3 do (Loop) | do (Loop)",
                        "T x;\\n", "P7 do (Loop) | while", "T (a, ", "T (b))",
                        "P2 do (Loop) | ; (Loop)", "E"},
                       "2 : 'while' structure not allowed here\n"},
        structure_case{"case outside a switch",
                       "{ case 1: x; }\n",
                       {"S root 0 1 0 next=-1", "S { (Begin) 0 1 0", "T 1: x; ",
                        "P2 { (Begin) | } (Bend)", "E"},
                       "1 : 'case' structure not allowed here\n"},
        structure_case{"a brace in the head of a loop",
                       "while (a { b; }) c;\n",
                       {"S root 1 1 0 next=-1", "S while 1 1 0", "T (a b; )",
                        "P3 while | do (Cycle)", "T c", "P2 while | ; (Do)", "E"},
                       "1 : '{ (Begin)' structure not allowed here\n1 : '}  (unrel)' structure not "
                       "allowed here\n"}),
    [](const testing::TestParamInfo<structure_case>& p) {
        return "case" + std::to_string(p.index);
    });

struct unclosed_case {
    const char* what;
    std::string source;
    std::string output;
};

std::ostream& operator<<(std::ostream& os, const unclosed_case& c) {
    return os << c.what;
}

class Unclosed : public testing::TestWithParam<unclosed_case> {
  protected:
    kvad_harness::scratch_dir dir;
};

TEST_P(Unclosed, ReportedInnermostFirst) {
    const unclosed_case& c = GetParam();
    const auto a = analyse(c.source);
    EXPECT_EQ(a.output, c.output) << c.what;
    EXPECT_EQ(a.run_status, kvad::status_not_completed) << c.what;
    EXPECT_EQ(a.records.back(), "E");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Unclosed,
    testing::Values(
        unclosed_case{
            "open block in a then part", "x;\nif (a)\n{\n  y;\n",
            "3 : '{ (Begin)' structure not completed\n2 : ') (Then)' structure not completed\n"
            "2 : 'if' structure not completed\n"},
        unclosed_case{
            "switch without a case", "switch (x) { }\n",
            "1 : '} (Case)' structure not allowed here\n1 : 'switch' structure not completed\n"},
        unclosed_case{"if still in its head", "if (a", "1 : 'if' structure not completed\n"},
        unclosed_case{"do loop without its while", "do { x; }\n",
                      "1 : 'do (Loop)' structure not completed\n"},
        unclosed_case{"block in an unclosed comment", "{ x; /* }\n",
                      "1 : '{ (Begin)' structure not completed\n"},
        unclosed_case{"else part without its end", "if (a) x;\nelse y",
                      "2 : 'else' structure not completed\n"
                      "1 : 'if' structure not completed\n"}),
    [](const testing::TestParamInfo<unclosed_case>& p) {
        return "case" + std::to_string(p.index);
    });

class WorkFileLayout : public testing::Test {
  protected:
    kvad_harness::scratch_dir dir;
};

TEST_F(WorkFileLayout, LongTextIsSplitAt1997Characters) {
    // One line of 2502 characters arrives as pieces of 1999 and 503; the word between the braces
    // runs across the piece boundary.
    const std::string word(2500, 'x');
    const auto a = analyse("{" + word + "}\n");
    expect_sound_layout(a.records);
    ASSERT_EQ(a.records.size(), 6u);
    EXPECT_EQ(a.records[2], "T " + std::string(1997, 'x'));
    EXPECT_EQ(a.records[3], "T " + std::string(503, 'x'));
    EXPECT_EQ(a.records[4], "P2 { (Begin) | } (Bend)");
    EXPECT_EQ(a.output, "");
}

TEST_F(WorkFileLayout, LineEndThatWouldStartARecordIsDropped) {
    const auto a = analyse("{\n" + std::string(1997, 'x') + "\ny\n}\n");
    expect_sound_layout(a.records);
    ASSERT_EQ(a.records.size(), 6u);
    EXPECT_EQ(a.records[2], "T " + std::string(1997, 'x'));
    EXPECT_EQ(a.records[3], "T y\\n");
}

TEST_F(WorkFileLayout, LongLineCountsAsTwoLines) {
    const auto a = analyse(std::string(2500, 'x') + "\n}\n");
    EXPECT_EQ(a.output, "3 : '}  (unrel)' structure not allowed here\n");
    EXPECT_EQ(text_of(a.records), std::string(2500, 'x') + "\\n");
}

TEST_F(WorkFileLayout, RecordBytes) {
    const auto a = analyse("while (x) y;\n");
    const std::string& b = a.work_bytes;
    const auto* u = reinterpret_cast<const unsigned char*>(b.data());
    ASSERT_EQ(b.size(), 15u + 15 + 6 + 8 + 4 + 8 + 3);
    // Root at 0: length 15, type 2, identifier 0, next_part_pos FFFFFFFFh, counters 1, 1, 0.
    EXPECT_EQ(b.substr(0, 15),
              std::string("\x0f\x00\x02\x00\x00\xff\xff\xff\xff\x01\x00\x01\x00\x00\x00", 15));
    // The loop's record at 15 with the while loop's identifier and the same counters.
    EXPECT_EQ(kvad::get_u16(u + 15), 15);
    EXPECT_EQ(u[17], kvad::record_structure);
    EXPECT_EQ(kvad::get_u16(u + 18), kvad::statement_id(kvad::st_while_loop));
    EXPECT_EQ(kvad::get_i32(u + 20), 0);
    EXPECT_EQ(b.substr(24, 6), std::string("\x01\x00\x01\x00\x00\x00", 6));
    // Text "(x)", the body part, text "y", the end part, the end record.
    EXPECT_EQ(b.substr(30, 6), std::string("\x06\x00\x01(x)", 6));
    EXPECT_EQ(b.substr(36, 4), std::string("\x08\x00\x03\x03", 4));
    EXPECT_EQ(kvad::get_u16(u + 40), kvad::statement_id(kvad::st_while_loop));
    EXPECT_EQ(kvad::get_u16(u + 42), kvad::statement_id(kvad::st_loop_body));
    EXPECT_EQ(b.substr(44, 4), std::string("\x04\x00\x01y", 4));
    EXPECT_EQ(b.substr(48, 4), std::string("\x08\x00\x03\x02", 4));
    EXPECT_EQ(kvad::get_u16(u + 54), kvad::statement_id(kvad::st_loop_end_stmt));
    EXPECT_EQ(b.substr(56), std::string("\x03\x00\x00", 3));
}

TEST(StatementTable, IdentifiersAreStableAndRootIsZero) {
    EXPECT_EQ(kvad::statement_id(kvad::st_null), 0);
    const kvad::statement* root = kvad::statement_by_id(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->group + root->level + root->kind, 0);
    for (const kvad::statement* s : kvad::search_list) {
        EXPECT_NE(kvad::statement_id(*s), 0) << s->name;
        EXPECT_EQ(kvad::statement_by_id(kvad::statement_id(*s)), s) << s->name;
    }
    EXPECT_EQ(kvad::statement_by_id(kvad::statement_id(kvad::st_comment_end)),
              &kvad::st_comment_end);
    EXPECT_EQ(kvad::statement_by_id(1000), nullptr);
}

TEST(StatementTable, CharacterClasses) {
    struct {
        unsigned char c;
        uint8_t cls;
    } const cases[] = {{0x00, 0x84}, {'\n', 0x84}, {0x1f, 0x84}, {' ', 0x80},  {'"', 0x80},
                       {'#', 0x42},  {'$', 0x80},  {'/', 0x80},  {'0', 0x41},  {'9', 0x41},
                       {':', 0x80},  {'?', 0x80},  {'@', 0x42},  {'A', 0x42},  {'Z', 0x42},
                       {'[', 0x80},  {']', 0x80},  {'^', 0x42},  {'_', 0x42},  {'`', 0x80},
                       {'a', 0x42},  {'z', 0x42},  {'{', 0x80},  {0x7f, 0x80}, {0x80, 0x80},
                       {0xff, 0x80}};
    for (const auto& c : cases)
        EXPECT_EQ(kvad::char_class[c.c], c.cls) << "byte " << int{c.c};
}

TEST(Trace, LinesOfTheAnalysis) {
    kvad_harness::scratch_dir dir;
    const auto a =
        analyse("if (a) x; else y;\nwhile (b) { c; }\n", [] { kvad::settings.trace = true; });
    EXPECT_EQ(a.output, "cssrcaly : line = 1, src = i, typ = 12, sid = if\n"
                        "cssidori : cont_cond\n"
                        "cssrcaly : line = 1, src =  , typ = 21, sid = ) (Then)\n"
                        "cssidori : test_else_end\n"
                        "cssidori : test_else_end\n"
                        "cssrcaly : line = 1, src = e, typ = 22, sid = else\n"
                        "cssrcaly : line = 1, src = ;, typ = 32, sid = ; (Fi)\n"
                        "cssidori : test_contx_stme\n"
                        "cssrcaly : line = 2, src = w, typ = 15, sid = while\n"
                        "cssidori : cont_cond\n"
                        "cssrcaly : line = 2, src =  , typ = 24, sid = do (Cycle)\n"
                        "cssrcaly : line = 2, src = {, typ = 11, sid = { (Begin)\n"
                        "cssrcaly : line = 2, src = }, typ = 31, sid = } (Bend)\n"
                        "cssidori : test_contx_end\n"
                        "cssrcaly : line = 2, src = }, typ = 34, sid = } (Do)\n"
                        "cssidori : test_contx_end\n");
}

} // namespace
