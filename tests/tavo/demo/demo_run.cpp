#include "demo_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/run_program.h"

namespace demo_test {

namespace fs = std::filesystem;

namespace {

std::u32string decode_utf8(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t c = b;
        if (b >= 0xF0) {
            extra = 3;
            c = b & 0x07U;
        } else if (b >= 0xE0) {
            extra = 2;
            c = b & 0x0FU;
        } else if (b >= 0xC0) {
            extra = 1;
            c = b & 0x1FU;
        }
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i)
            c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3FU);
        out.push_back(c);
    }
    return out;
}

std::string encode_utf8(std::u32string_view s) {
    std::string out;
    for (const char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

using test_support::slurp;

} // namespace

TextScreen::TextScreen() {
    rows.fill(std::u32string(80, U' '));
}

void TextScreen::put(int row, int col, std::string_view utf8) {
    const std::u32string s = decode_utf8(utf8);
    for (std::size_t i = 0; i < s.size() && col + static_cast<int>(i) < 80; ++i)
        rows.at(static_cast<std::size_t>(row))[static_cast<std::size_t>(col) + i] = s[i];
}

void TextScreen::frame(int kind, int top, int left, int bottom, int right) {
    const char32_t* c = kind == 2 ? U"║═╔╗╚╝" : U"│─┌┐└┘";
    auto at = [this](int r, int col) -> char32_t& {
        return rows.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(col));
    };
    for (int r = top + 1; r < bottom; ++r)
        at(r, left) = at(r, right) = c[0];
    for (int col = left + 1; col < right; ++col)
        at(top, col) = at(bottom, col) = c[1];
    at(top, left) = c[2];
    at(top, right) = c[3];
    at(bottom, left) = c[4];
    at(bottom, right) = c[5];
}

void TextScreen::blank(int top, int left, int bottom, int right) {
    for (int r = top; r <= bottom; ++r)
        for (int col = left; col <= right; ++col)
            rows.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(col)) = U' ';
}

std::string TextScreen::text(int row, int col, int len) const {
    return encode_utf8(std::u32string_view(rows.at(static_cast<std::size_t>(row)))
                           .substr(static_cast<std::size_t>(col), static_cast<std::size_t>(len)));
}

std::string describe_differences(const TextScreen& expected, const TextScreen& actual) {
    std::string out;
    for (int r = 0; r < 25; ++r) {
        if (expected.rows.at(static_cast<std::size_t>(r)) ==
            actual.rows.at(static_cast<std::size_t>(r)))
            continue;
        out += "row " + std::to_string(r) + "\n  expected |" + expected.row_utf8(r) +
               "|\n  actual   |" + actual.row_utf8(r) + "|\n";
    }
    return out;
}

TextScreen DemoRun::text(const std::string& name) const {
    TextScreen s;
    std::ifstream in(dir / name);
    if (!in) {
        ADD_FAILURE() << "no snapshot " << name;
        return s;
    }
    int r = 0;
    for (std::string line; std::getline(in, line) && r < 25; ++r) {
        const std::u32string row = decode_utf8(line);
        EXPECT_EQ(row.size(), 80U) << name << " row " << r;
        s.rows.at(static_cast<std::size_t>(r)) = row;
    }
    EXPECT_EQ(r, 25) << name;
    return s;
}

Cells DemoRun::cells(const std::string& name) const {
    Cells c;
    const std::string bytes = slurp(dir / name);
    c.bytes.assign(bytes.begin(), bytes.end());
    if (c.bytes.size() != 4000) {
        ADD_FAILURE() << "cell snapshot " << name << " has " << c.bytes.size() << " bytes";
        c.bytes.resize(4000);
    }
    return c;
}

DemoRun DemoDir::run(const std::string& keys, const RunOptions& options) {
    DemoRun r;
    r.dir = path();
    const fs::path help_copy = path() / "tv_demo.hlp";
    std::error_code ec;
    fs::remove(help_copy, ec);
    if (options.with_help_file) fs::copy_file(help_file_path(), help_copy);

    std::vector<std::string> env = options.env;
    // getenv takes the first of a name, so the test's own settings come before these.
    env.insert(env.end(),
               {"PC_KEYS=" + keys, "PC_DISPLAY=headless", "PC_AUDIO=none", "PC_CLOCK=virtual"});
    const test_support::ProgramOutcome o =
        test_support::run_program(TV_DEMO_PATH, {}, std::move(env), path());
    r.status = o.status;
    r.out = o.out;
    r.err = o.err;
    return r;
}

fs::path help_file_path() {
    return fs::path(TV_DEMO_PATH).parent_path() / "tv_demo.hlp";
}

std::vector<std::string> help_screen_lines(int n) {
    std::ifstream in(help_file_path());
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && (line[0] == '>' || line[0] == '<')) {
            if (inside) break;
            inside = line[0] == '>' && std::atoi(line.c_str() + 1) == n;
            continue;
        }
        if (inside) lines.push_back(line);
    }
    return lines;
}

} // namespace demo_test
