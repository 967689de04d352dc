#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

#include "platform/bios/font.h"

namespace {

namespace fs = std::filesystem;

// A PSF1 font of 256 glyphs of `height` rows, glyph i filled with byte i, with an optional
// Unicode table giving glyph i the character 0x100 + i.
std::vector<uint8_t> psf1(uint8_t height, bool table) {
    std::vector<uint8_t> b = {0x36, 0x04, static_cast<uint8_t>(table ? 0x02 : 0x00), height};
    for (int i = 0; i < 256; ++i)
        b.insert(b.end(), height, static_cast<uint8_t>(i));
    if (table) {
        for (int i = 0; i < 256; ++i) {
            const int u = 0x100 + i;
            b.insert(b.end(), {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), 0xFE, 0xFF,
                               0x41, 0x00, 0xFF, 0xFF});
        }
    }
    return b;
}

std::vector<uint8_t> psf2(uint32_t count, uint32_t height, uint32_t width) {
    const uint32_t size = height * ((width + 7) / 8);
    std::vector<uint8_t> b = {0x72, 0xB5, 0x4A, 0x86};
    auto word = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    word(0);  // version
    word(32); // header size
    word(1);  // flags: Unicode table
    word(count);
    word(size);
    word(height);
    word(width);
    for (uint32_t g = 0; g < count; ++g)
        b.insert(b.end(), size, static_cast<uint8_t>(g));
    for (uint32_t g = 0; g < count; ++g) {
        if (g == 1) {
            b.insert(b.end(), {0xE2, 0x96, 0x92}); // U+2592
        } else if (g == 2) {
            b.insert(b.end(), {0xC2, 0xA2, 0xFE, 0x41, 0x42}); // U+00A2, then a sequence
        } else {
            b.push_back(static_cast<uint8_t>('a' + g % 26));
        }
        b.push_back(0xFF);
    }
    return b;
}

struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/pc_font_test_XXXXXX";
        const char* made = mkdtemp(tmpl);
        path = made ? made : "/tmp";
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void write_gz(const std::string& name, const std::vector<uint8_t>& bytes) const {
        gzFile out = gzopen((path / name).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())),
                  static_cast<int>(bytes.size()));
        gzclose(out);
    }
    void write_plain(const std::string& name, const std::vector<uint8_t>& bytes) const {
        FILE* f = std::fopen((path / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
};

TEST(PsfReader, ReadsBothVersionsWithTheirUnicodeTables) {
    std::string error;
    const auto one = pc::font::parse_psf(psf1(14, true), error);
    ASSERT_TRUE(one) << error;
    EXPECT_EQ(one->height, 14);
    EXPECT_EQ(one->count, 256);
    EXPECT_EQ(one->glyph(0x9B)[13], 0x9B);
    ASSERT_EQ(one->unicode.size(), 256u);
    EXPECT_EQ(one->unicode[0x9B], std::vector<char32_t>{0x19B}); // the sequence is left out

    const auto two = pc::font::parse_psf(psf2(3, 10, 12), error);
    ASSERT_TRUE(two) << error;
    EXPECT_EQ(two->width, 12);
    EXPECT_EQ(two->bytes_per_glyph, 20);
    EXPECT_EQ(two->glyph(2).size(), 20u);
    EXPECT_EQ(two->glyph(2)[19], 2);
    EXPECT_TRUE(two->glyph(3).empty());
    EXPECT_EQ(two->unicode[1], std::vector<char32_t>{0x2592});
    EXPECT_EQ(two->unicode[2], std::vector<char32_t>{0xA2});
}

TEST(PsfReader, RefusesBrokenFilesWithAMessage) {
    std::vector<uint8_t> cut = psf1(16, false);
    cut.pop_back();
    std::vector<uint8_t> bad_size = psf2(3, 10, 12);
    bad_size[20] = 7;
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"not a font", {'h', 'e', 'l', 'l', 'o'}},
        {"cut short", cut},
        {"no rows", {0x36, 0x04, 0x00, 0x00}},
        {"PSF2 glyph size not its rows", bad_size},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(pc::font::parse_psf(bytes, error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_FALSE(pc::font::read_psf("/nonexistent/font.psf.gz", error));
    EXPECT_EQ(error, "cannot open it");
}

TEST(Cp437Font, BuildsFromCompressedOrPlainFilesAndPatchesThreeGlyphs) {
    TempDir dir;
    dir.write_gz("cp865-8x14.psf.gz", psf1(14, false));
    std::vector<uint8_t> cp850 = psf1(14, false);
    for (int row = 0; row < 14; ++row) { // mark 850's cent, yen and >> glyphs
        cp850[4 + 0xBD * 14 + static_cast<size_t>(row)] = 0xC1;
        cp850[4 + 0xBE * 14 + static_cast<size_t>(row)] = 0xC2;
        cp850[4 + 0xAF * 14 + static_cast<size_t>(row)] = 0xC3;
    }
    dir.write_plain("cp850-8x14.psf.gz", cp850); // gzopen reads plain files too
    std::vector<std::string> messages;
    const pc::font::Cp437Font f = pc::font::load_cp437_font(14, dir.path.string(), messages);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(f.complete);
    EXPECT_EQ(f.glyph('A')[0], 'A');
    EXPECT_EQ(f.glyph(0x9B)[13], 0xC1);
    EXPECT_EQ(f.glyph(0x9D)[0], 0xC2);
    EXPECT_EQ(f.glyph(0xAF)[7], 0xC3);
    EXPECT_EQ(f.glyph(0xBD)[0], 0xBD); // 437's own BDh stays 865's
}

TEST(Cp437Font, MissingOrWrongFilesLeaveBlankGlyphsAndSaySo) {
    TempDir dir;
    dir.write_gz("cp865-8x8.psf.gz", psf1(16, false)); // wrong height
    std::vector<std::string> messages;
    const pc::font::Cp437Font f = pc::font::load_cp437_font(8, dir.path.string(), messages);
    EXPECT_FALSE(f.complete);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("cp865-8x8.psf.gz: not an 8 x 8 font"), std::string::npos);
    EXPECT_NE(messages[1].find("cp850-8x8.psf.gz: cannot open it"), std::string::npos);
    for (int c = 0; c < 256; ++c)
        for (uint8_t row : f.glyph(static_cast<uint8_t>(c)))
            EXPECT_EQ(row, 0);
}

// The installed console-data fonts are laid out in code page order.
TEST(Cp437Font, ConsoleDataFontsHoldCodePage437) {
    const std::string dir = pc::font::console_font_dir;
    std::string error;
    const auto def = pc::font::read_psf(dir + "/default8x16.psf.gz", error);
    if (!def) GTEST_SKIP() << "console-data not installed: " << error;
    ASSERT_EQ(def->unicode.size(), 256u);
    const std::vector<std::pair<int, char32_t>> positions = {
        {0x01, 0x263A}, {0x41, 'A'},    {0x9B, 0xA2},   {0x9D, 0xA5},
        {0xAF, 0xBB},   {0xB1, 0x2592}, {0xDB, 0x2588}, {0xE1, 0xDF}};
    for (const auto& [c, u] : positions) {
        SCOPED_TRACE(c);
        const auto& list = def->unicode[static_cast<size_t>(c)];
        EXPECT_NE(std::find(list.begin(), list.end(), u), list.end());
    }
    const auto& f16 = pc::font::cp437_font(16);
    EXPECT_TRUE(f16.complete);
    EXPECT_TRUE(
        std::equal(f16.glyph(0x9B).begin(), f16.glyph(0x9B).end(), def->glyph(0x9B).begin()));
    for (int h : {8, 14}) {
        SCOPED_TRACE(h);
        const auto cp850 =
            pc::font::read_psf(dir + "/cp850-8x" + std::to_string(h) + ".psf.gz", error);
        const auto cp865 =
            pc::font::read_psf(dir + "/cp865-8x" + std::to_string(h) + ".psf.gz", error);
        ASSERT_TRUE(cp850 && cp865) << error;
        const auto& f = pc::font::cp437_font(h);
        EXPECT_TRUE(f.complete);
        auto same = [](std::span<const uint8_t> a, std::span<const uint8_t> b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end());
        };
        EXPECT_TRUE(same(f.glyph(0x9B), cp850->glyph(0xBD)));  // cent
        EXPECT_TRUE(same(f.glyph(0x9D), cp850->glyph(0xBE)));  // yen
        EXPECT_TRUE(same(f.glyph(0xAF), cp850->glyph(0xAF)));  // >>
        EXPECT_FALSE(same(f.glyph(0x9B), cp865->glyph(0x9B))); // not 865's o with stroke
        EXPECT_TRUE(same(f.glyph(0xB1), cp865->glyph(0xB1)));
        EXPECT_TRUE(same(f.glyph('A'), cp865->glyph('A')));
    }
}

} // namespace
