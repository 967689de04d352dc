// Writes a large C-like source for kvad: functions with nested ifs, switches, for, while and do
// loops, comments, string literals and a few very long lines. The structogram is `pages` pages of
// 162 columns wide: every function stays within one page, and for 2 or 3 pages one function holds
// a switch with enough cases to reach that width. pages 0 mixes token soup into the functions:
// lines of the words and signs of the notation, comment brackets, quotes, tabs, CR, NUL and Ctrl-Z
// bytes and long words in random order, for comparing two builds on input that is partly wrong.
//
//   kvad_bench_gen output.c size_bytes pages [seed]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class generator {
  public:
    explicit generator(uint64_t seed) : state_(seed * 2654435761U + 1) {}

    std::string function(int number, int budget) {
        out_.clear();
        line(0, "/* Function " + std::to_string(number) + ": computes a value from its table. */");
        line(0, "int f" + std::to_string(number) + "(int *table, int n, const char *name)");
        line(0, "{");
        line(1, "int i, sum = 0, count = 0;");
        statements(1, budget, 3 + pick(6));
        line(1, "return sum;");
        line(0, "}");
        line(0, "");
        return out_;
    }

    // A function whose switch spreads over cases * 12 columns.
    std::string wide_function(int number, int cases) {
        out_.clear();
        line(0, "int wide" + std::to_string(number) + "(int k)");
        line(0, "{");
        line(1, "switch (k) {");
        for (int c = 0; c < cases; ++c) {
            line(1, "case " + std::to_string(c) + ":");
            statements(2, 12, 1 + pick(2));
            line(2, "break;");
        }
        line(1, "}");
        line(1, "return 0;");
        line(0, "}");
        line(0, "");
        return out_;
    }

    bool soup = false;

  private:
    // A line of random tokens of the notation and bytes around them.
    void soup_line(int depth) {
        static const char* const tokens[] = {
            "{",     "}",   "if", "else", "elsif", "switch", "case", "default", "for",
            "while", "do",  "(",  ")",    ";",     "=",      "/*",   "*/",      ":*",
            "'",     "\"",  "\\", " ",    "  ",    "\t",     "\n",   "\n",      "\n",
            "x",     "abc", "12", ":",    "*",     "#if",    "\r\n", "elif",    "done",
            "if(",   "){",  "};", "*/x",  "x/*"};
        constexpr int count = static_cast<int>(sizeof tokens / sizeof tokens[0]);
        std::string text;
        for (int n = 1 + pick(8); n > 0; --n) {
            const int r = pick(200);
            if (r == 0) {
                text.append(static_cast<std::size_t>(1990 + pick(30)), 'w'); // around 1999
            } else if (r == 1) {
                text += '\0';
            } else if (r == 2 && pick(50) == 0) {
                text += '\x1a';
            } else if (r < 6) {
                text += static_cast<char>(128 + pick(128));
            } else {
                text += tokens[pick(count)];
            }
        }
        line(depth, text);
    }

    int pick(int n) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state_ >> 33) % static_cast<uint64_t>(n));
    }

    void line(int depth, const std::string& text) {
        out_.append(static_cast<std::size_t>(depth) * 4, ' ');
        out_ += text;
        out_ += '\n';
    }

    std::string condition() {
        static const char* const forms[] = {"table[i] > %",   "n < %",
                                            "count != %",     "(sum & %) == 0",
                                            "name[%] == 'x'", "f(table, %) && n > 2"};
        std::string c = forms[pick(6)];
        const std::string v = std::to_string(pick(100));
        const auto at = c.find('%');
        return c.replace(at, 1, v);
    }

    // A plain statement, or a comment when a comment may stand in its place.
    void simple(int depth, bool comment_allowed = true) {
        int choice = pick(9);
        if (choice == 2 && !comment_allowed) choice = 3;
        if (soup && pick(15) == 0) {
            soup_line(depth);
            return;
        }
        switch (choice) {
        case 0:
            line(depth, "sum += table[" + std::to_string(pick(50)) + "] * " +
                            std::to_string(pick(9) + 1) + ";");
            break;
        case 1:
            line(depth, "printf(\"%s: value   %d\\n\", name, sum);   /* report   the sum */");
            break;
        case 2:
            line(depth, "/* The count grows with every element that passes the test");
            line(depth, "   of the table; a long comment runs over two lines. */");
            break;
        case 3: line(depth, "count = count + 1;"); break;
        case 4: {
            // A long line: an expression of some 2500 characters.
            std::string s = "sum = sum";
            while (s.size() < 2500)
                s += " + table[" + std::to_string(pick(1000)) + "]";
            line(depth, s + ";");
            break;
        }
        default: line(depth, "table[i] = g(table[i], " + std::to_string(pick(1000)) + ", name);");
        }
    }

    // A list of statements whose structogram is at most budget columns wide.
    void statements(int depth, int budget, int count) {
        for (int i = 0; i < count; ++i)
            statement(depth, budget);
    }

    void statement(int depth, int budget) {
        const int choice = depth > 6 ? 0 : pick(12);
        if (choice <= 4 || budget < 12) {
            simple(depth);
        } else if (choice == 5 && budget >= 16) {
            line(depth, "if (" + condition() + ") {");
            statements(depth + 1, budget / 2, 1 + pick(3));
            line(depth, "} else {");
            statements(depth + 1, budget / 2, 1 + pick(3));
            line(depth, "}");
        } else if (choice == 6) {
            line(depth, "if (" + condition() + ")");
            simple(depth + 1, false);
            if (budget >= 16 && pick(2) == 0) {
                line(depth, "else");
                simple(depth + 1, false);
            }
        } else if (choice == 7) {
            line(depth, "for (i = 0; i < n; i++) {");
            statements(depth + 1, budget - 3, 1 + pick(3));
            line(depth, "}");
        } else if (choice == 8) {
            line(depth, "while (" + condition() + ")");
            line(depth, "{");
            statements(depth + 1, budget - 3, 1 + pick(3));
            line(depth, "}");
        } else if (choice == 9) {
            line(depth, "do {");
            statements(depth + 1, budget - 3, 1 + pick(2));
            line(depth, "} while (" + condition() + ");");
        } else if (choice == 10 && budget >= 24) {
            const int cases = 2 + pick(budget / 8 - 1 < 3 ? budget / 8 - 1 : 3);
            line(depth, "switch (table[" + std::to_string(pick(10)) + "]) {");
            for (int c = 0; c < cases; ++c) {
                if (c == cases - 1 && pick(2) == 0) {
                    line(depth, "default:");
                } else {
                    line(depth, "case " + std::to_string(c + 1) + ":");
                }
                statements(depth + 1, budget / cases, 1 + pick(2));
                line(depth + 1, "break;");
            }
            line(depth, "}");
        } else {
            line(depth, "{");
            statements(depth + 1, budget, 1 + pick(3));
            line(depth, "}");
        }
    }

    uint64_t state_;
    std::string out_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: kvad_bench_gen output.c size_bytes pages [seed]\n", stderr);
        return 2;
    }
    const long size = std::strtol(argv[2], nullptr, 10);
    const int pages = std::atoi(argv[3]);
    const uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
    if (size <= 0 || pages < 0 || pages > 10) {
        std::fputs("size must be positive and pages 0 to 10\n", stderr);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    generator gen(seed);
    gen.soup = pages == 0;
    long written = 0;
    int number = 0;
    // One page holds 156 columns; the wide switch's 12-column cases reach the pages asked for.
    const int wide_cases = pages == 2 ? 20 : pages == 3 ? 40 : (pages * 162 - 20) / 12;
    while (written < size) {
        const std::string text = pages > 1 && number == 10 ? gen.wide_function(number, wide_cases)
                                                           : gen.function(number, 120);
        std::fwrite(text.data(), 1, text.size(), out);
        written += static_cast<long>(text.size());
        ++number;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
