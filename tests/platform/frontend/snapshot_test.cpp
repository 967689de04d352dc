// Each snapshot format, from a booted BIOS.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/bios/bios.h"
#include "platform/frontend/snapshot.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Binary mode returns the bytes untranslated, as the size and byte checks need. A file that cannot
// be opened yields an empty string.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a fresh machine and scratch directory. The BIOS is not installed here because
// the video mode differs, so a test installs it before taking a snapshot. scratch stands before
// dir, which is initialised from it.
class Snapshots : public ::testing::Test {
  protected:
    pc::Machine m{pc::MachineConfig{pc::ClockMode::virtual_time, 0}};
    pc::MachineScope scope{m};
    test_support::ScratchDir scratch{"pc_snap"};
    const fs::path dir = scratch.path();

    // Writes straight to colour text memory, past INT 10h: two bytes a cell, character first. Cell
    // 24,79 lies (24 * 80 + 79) * 2 = 3998 bytes from B8000h. Row and column are not
    // range-checked.
    void cell(int row, int col, uint8_t ch, uint8_t attr) {
        const uint32_t at = 0xB8000 + static_cast<uint32_t>((row * 80 + col) * 2);
        m.mem.write8(at, ch);
        m.mem.write8(at + 1, attr);
    }
};

TEST_F(Snapshots, TextIs25LinesOf80CharactersInUtf8) {
    ASSERT_TRUE(pc::bios::install(m, 3));
    cell(0, 0, 'H', 0x07);
    cell(0, 1, 0xC9, 0x1F);   // ╔
    cell(24, 79, 0x01, 0x07); // ☺ in the last cell
    const std::string text = pc::snapshot_text(m);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    ASSERT_EQ(start, text.size()) << "the last line ends with a line feed";
    ASSERT_EQ(lines.size(), 25u);
    // Lengths here are in bytes: the corner takes three, so this line has 80 characters but 1 + 3
    // + 78 = 82 bytes.
    EXPECT_EQ(lines[0], "H\xE2\x95\x94" + std::string(78, ' '));
    EXPECT_EQ(lines[12], std::string(80, ' '));
    EXPECT_EQ(lines[24], std::string(79, ' ') + "\xE2\x98\xBA");
    ASSERT_FALSE(pc::write_snapshot(m, (dir / "s.txt").string()));
    EXPECT_EQ(read_file(dir / "s.txt"), text);
}

TEST_F(Snapshots, StateAfterBootAndAfterTime) {
    ASSERT_TRUE(pc::bios::install(m, 3));
    EXPECT_EQ(pc::snapshot_state(m),
              "mode=3\ncursor=0,0\ncursor_shape=6,7\npage=0\nticks=0\ntime=0\n");
    pc::Regs r;
    r.ah() = 0x02;
    r.dx = 0x0A05; // row 10, column 5
    pc::int86(0x10, r);
    // A BIOS tick comes about every 54.9 ms, so 120 ms holds two. The loop goes on if a wait
    // returns early.
    while (m.now() < pc::ms_to_clocks(120))
        (void)m.cpu.wait_until(pc::ms_to_clocks(120));
    const std::string s = pc::snapshot_state(m);
    EXPECT_NE(s.find("cursor=10,5\n"), std::string::npos) << s;
    EXPECT_NE(s.find("ticks=2\n"), std::string::npos) << s;
    EXPECT_NE(s.find("time=" + std::to_string(m.now()) + "\n"), std::string::npos) << s;
}

TEST_F(Snapshots, MonoStateHasItsCursorShape) {
    ASSERT_TRUE(pc::bios::install(m, 7));
    // The cut falls inside the word page: 7 + 11 + 19 characters for three whole lines, then two
    // more.
    EXPECT_EQ(pc::snapshot_state(m).substr(0, 39), "mode=7\ncursor=0,0\ncursor_shape=12,13\npa");
}

TEST_F(Snapshots, RawIsThe4000BytesOfTheCells) {
    ASSERT_TRUE(pc::bios::install(m, 3));
    cell(0, 0, 'A', 0x4E);
    cell(24, 79, 'Z', 0x70);
    ASSERT_FALSE(pc::write_snapshot(m, (dir / "screen.bin").string()));
    const std::string raw = read_file(dir / "screen.bin");
    ASSERT_EQ(raw.size(), 4000u);
    EXPECT_EQ(raw.substr(0, 2), "A\x4E");
    EXPECT_EQ(raw.substr(3998, 2), "Z\x70");
}

TEST_F(Snapshots, GraphicsModeGivesAScreenImageAndRefusesText) {
    ASSERT_TRUE(pc::bios::install(m, 0x12));
    m.vga.plane(0)[0] = 0x11;
    m.vga.plane(3)[479 * 80 + 79] = 0x33;
    ASSERT_FALSE(pc::write_snapshot(m, (dir / "screen.img").string()));
    const std::string img = read_file(dir / "screen.img");
    // Four header bytes, then 480 rows of 80 bytes in each of 4 planes: 4 + 153600.
    ASSERT_EQ(img.size(), 153604u);
    // The header is two little-endian words, 0050h = 80 bytes a row and 01E0h = 480 rows. The
    // explicit length keeps the zero byte, which would end a C string.
    EXPECT_EQ(img.substr(0, 4), std::string("\x50\x00\xE0\x01", 4));
    EXPECT_EQ(static_cast<uint8_t>(img[4]), 0x11);
    EXPECT_EQ(static_cast<uint8_t>(img.back()), 0x33); // row 479, plane 3, last byte
    const auto refused = pc::write_snapshot(m, (dir / "screen.txt").string());
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("graphics"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "screen.txt"));
}

TEST_F(Snapshots, Ega350RowsImageSize) {
    ASSERT_TRUE(pc::bios::install(m, 0x10));
    // 350 rows * 80 bytes * 4 planes + 4 header bytes.
    EXPECT_EQ(pc::snapshot_screen_image(m).size(), 112004u);
}

TEST_F(Snapshots, PngNeedsTheWindowFrontEnd) {
    ASSERT_TRUE(pc::bios::install(m, 3));
    EXPECT_TRUE(pc::write_snapshot(m, (dir / "a.png").string()));
}

} // namespace
