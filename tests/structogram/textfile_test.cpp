#include "textfile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "work_builder.h"

namespace {

std::vector<std::string> read_pieces(const std::string& name, int size) {
    kvad::TextFile f;
    EXPECT_TRUE(f.open_read(name));
    std::vector<std::string> pieces;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    while (f.read_line(buffer.data(), size))
        pieces.emplace_back(buffer.data());
    return pieces;
}

TEST(TextFile, ReadDropsCrAndEndsAtCtrlZ) {
    struct read_case {
        std::string bytes;
        int size;
        std::vector<std::string> pieces;
    };
    const read_case cases[] = {
        {"ab\r\ncd\r\n", 100, {"ab\n", "cd\n"}},
        {"ab\r\ncd", 100, {"ab\n", "cd"}},
        {"abc\x1a"
         "def\n",
         100,
         {"abc"}},
        {"\x1a"
         "abc",
         100,
         {}},
        {"a\rb\r\r\nc", 100, {"ab\n", "c"}},
        {"abcdefg\n", 4, {"abc", "def", "g\n"}},
        {"ab\r\rcdef\n", 4, {"abc", "def", "\n"}}, // a CR does not take a place in the buffer
        {"", 100, {}},
    };
    kvad_test::temp_dir dir;
    for (const read_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        kvad_test::write_file(dir.path("t"), c.bytes);
        EXPECT_EQ(read_pieces(dir.path("t"), c.size), c.pieces);
    }
}

// Long inputs with CRs, line ends and a late Ctrl-Z, read in pieces of 1999 characters across
// the reading buffer's refills, against the same reading done one character at a time.
TEST(TextFile, LongInputsMatchCharacterByCharacterReading) {
    std::mt19937 rng(7);
    kvad_test::temp_dir dir;
    for (int round = 0; round < 4; ++round) {
        std::string bytes;
        while (bytes.size() < 300000) {
            const auto r = static_cast<unsigned>(rng() % 100);
            bytes += r < 3 ? '\r' : r < 6 ? '\n' : static_cast<char>('a' + r % 26);
            if (rng() % 5000 == 0) bytes += std::string(2500, 'x');
        }
        if (round == 1) bytes[250000] = '\x1a';
        std::vector<std::string> expected;
        std::string piece;
        for (const char c : bytes) {
            if (c == '\x1a') break;
            if (c == '\r') continue;
            piece += c;
            if (c == '\n' || piece.size() == 1999) {
                expected.push_back(piece);
                piece.clear();
            }
        }
        if (!piece.empty()) expected.push_back(piece);
        kvad_test::write_file(dir.path("t"), bytes);
        EXPECT_EQ(read_pieces(dir.path("t"), 2000), expected);
    }
}

TEST(TextFile, WriteMakesCrLf) {
    kvad_test::temp_dir dir;
    kvad::TextFile f;
    ASSERT_TRUE(f.open_write(dir.path("w")));
    EXPECT_TRUE(f.write("ab\n\ncd", 6));
    EXPECT_TRUE(f.write(std::string("\n")));
    EXPECT_TRUE(f.write("", 0));
    EXPECT_TRUE(f.close());
    EXPECT_EQ(kvad_test::read_file(dir.path("w")), "ab\r\n\r\ncd\r\n");
}

} // namespace
