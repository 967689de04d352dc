// Screen image files between video memory and the disk: the layout byte for byte against
// pseudo-random planes (so a byte of the wrong plane, row or column shows), the fit rules of
// loading, and the files that are refused or not left behind.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "imagefile.h"
#include "platform/crt/crt.h"
#include "platform/crt/machine_fixture.h"
#include "platform/graphics/graphics.h"

namespace {

using imagefile::load_image;
using imagefile::offset_xy;
using imagefile::save_image;

constexpr std::size_t row_bytes = 80;

struct Rect {
    int16_t left, top, right, bottom;
};

// The file save_image must write for rectangle r of planes, given W and H.
std::string expected_file(const std::array<std::vector<uint8_t>, 4>& planes, std::size_t start,
                          uint16_t w, uint16_t h) {
    std::string out;
    for (uint16_t v : {w, h}) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    }
    for (std::size_t r = 0; r < h; ++r)
        for (const auto& plane : planes)
            for (std::size_t i = 0; i < w; ++i)
                out.push_back(static_cast<char>(plane[start + r * row_bytes + i]));
    return out;
}

std::string random_bytes(std::size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

std::string header(uint16_t w, uint16_t h) {
    return {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8), static_cast<char>(h & 0xFF),
            static_cast<char>(h >> 8)};
}

class ImageFile : public pc_test::MachineTest {
  protected:
    void SetUp() override {
        gfx::reset();
        boot();
    }
    void TearDown() override {
        gfx::reset();
        MachineTest::TearDown();
    }

    // Runs body as a program in graphics mode `mode` (VGAHI or VGAMED) over pseudo-random planes.
    pc::RunResult run_graphics(int mode, std::function<int()> body) {
        return run([this, mode, body = std::move(body)] {
            if (gfx::registerbgidriver(gfx::EGAVGA_driver) < 0) return 90;
            int driver = gfx::VGA;
            int m_ = mode;
            gfx::initgraph(&driver, &m_, "");
            if (gfx::graphresult() != gfx::grOk) return 91;
            fill_planes(7);
            return body();
        });
    }
    void fill_planes(uint32_t seed) {
        std::mt19937 gen(seed);
        for (int p = 0; p < 4; ++p)
            for (uint8_t& b : m.vga.plane(p))
                b = static_cast<uint8_t>(gen() & 0xFF);
    }
    std::array<std::vector<uint8_t>, 4> planes() {
        std::array<std::vector<uint8_t>, 4> out;
        for (int p = 0; p < 4; ++p)
            out[p].assign(m.vga.plane(p).begin(), m.vga.plane(p).end());
        return out;
    }
    // Bells sounded so far: the speaker switched on.
    int bells() const { return bell_log.on; }

    struct BellLog : pc::MachineObserver {
        int on = 0;
        void on_event(const pc::MachineEvent& e) override {
            if (e.kind == pc::EventKind::spk && e.value == 3) ++on;
        }
    } bell_log;
};

TEST_F(ImageFile, OffsetsOfPixelsOnAndOffTheScreen) {
    struct Case {
        int mode;
        int16_t x, y;
        uint16_t offset;
    };
    static const Case cases[] = {
        {gfx::VGAHI, 0, 0, 0},         {gfx::VGAHI, 7, 0, 0},   {gfx::VGAHI, 8, 1, 81},
        {gfx::VGAHI, 639, 479, 38399}, {gfx::VGAHI, 640, 0, 0}, {gfx::VGAHI, -1, 5, 0},
        {gfx::VGAHI, 5, -1, 0},        {gfx::VGAHI, 0, 480, 0}, {gfx::VGAMED, 639, 349, 27999},
        {gfx::VGAMED, 0, 350, 0},
    };
    for (const Case& c : cases) {
        static uint16_t got;
        static Case now;
        now = c;
        run_graphics(c.mode, [] {
            got = offset_xy(now.x, now.y);
            return 0;
        });
        EXPECT_EQ(got, c.offset) << "(" << c.x << ", " << c.y << ") in mode " << c.mode;
    }
}

TEST_F(ImageFile, SavedRectanglesHoldTheirBytesPlaneByPlane) {
    struct Case {
        int mode;
        Rect r;
        uint16_t w, h;
    };
    static const Case cases[] = {
        {gfx::VGAHI, {0, 0, 639, 479}, 80, 480},  // a whole screen: a dump's layout
        {gfx::VGAMED, {0, 0, 639, 349}, 80, 350}, //
        {gfx::VGAHI, {13, 5, 20, 5}, 2, 1},       // columns 8 to 23 of one row
        {gfx::VGAHI, {0, 0, 7, 0}, 1, 1},         // the smallest
        {gfx::VGAHI, {632, 479, 639, 479}, 1, 1}, // the last byte of the screen
        {gfx::VGAMED, {104, 200, 359, 260}, 32, 61},
    };
    for (const Case& c : cases) {
        static Case now;
        static std::array<std::vector<uint8_t>, 4> before;
        now = c;
        const auto r = run_graphics(c.mode, [this] {
            before = planes();
            return save_image(now.r.left, now.r.top, now.r.right, now.r.bottom, "rect.img");
        });
        ASSERT_EQ(r.code, 1);
        const std::size_t start = std::size_t(c.r.top) * row_bytes + std::size_t(c.r.left / 8);
        const std::string got = file("rect.img");
        EXPECT_EQ(got.size(), 4 + 4u * c.w * c.h);
        EXPECT_TRUE(got == expected_file(before, start, c.w, c.h))
            << "rectangle " << c.r.left << "," << c.r.top << " - " << c.r.right << ","
            << c.r.bottom;
        EXPECT_EQ(m.vga.gc_reg(pc::gc::read_map), 0);
    }
}

TEST_F(ImageFile, LoadDrawsIntoTheRectangleOnly) {
    struct Case {
        int mode;
        int16_t x, y;
        uint16_t w, h;
        int16_t result;
    };
    static const Case cases[] = {
        {gfx::VGAHI, 0, 0, 80, 350, 1},   // a 350-row screen on a 480-line one: the rest stays
        {gfx::VGAMED, 0, 0, 80, 480, 0},  // a 480-row screen does not fit 350 lines
        {gfx::VGAHI, 8, 3, 2, 1, 1},      //
        {gfx::VGAHI, 624, 470, 2, 10, 1}, // the last column and row, exactly
        {gfx::VGAHI, 632, 470, 2, 10, 0}, // one byte too far right
        {gfx::VGAHI, 624, 471, 2, 10, 0}, // one row too low
        {gfx::VGAHI, 0, 0, 81, 1, 0},     // wider than the screen
        {gfx::VGAHI, 0, 0, 0xFFFF, 0xFFFF, 0},
    };
    for (const Case& c : cases) {
        static Case now;
        static std::array<std::vector<uint8_t>, 4> before;
        static int16_t result;
        static int bells_heard;
        now = c;
        const std::string body = random_bytes(std::size_t{4} * c.w * c.h % 200000, c.w + c.h);
        put_file("in.img", header(c.w, c.h) + body);
        m.add_observer(&bell_log);
        bell_log.on = 0;
        const auto ran = run_graphics(c.mode, [this] {
            before = planes();
            result = load_image(now.x, now.y, "in.img");
            bells_heard = bells();
            return 0;
        });
        m.remove_observer(&bell_log);
        ASSERT_EQ(ran.code, 0);
        const std::string where = "at " + std::to_string(c.x) + "," + std::to_string(c.y) + ", " +
                                  std::to_string(c.w) + " x " + std::to_string(c.h);
        EXPECT_EQ(result, c.result) << where;
        EXPECT_EQ(bells_heard, 1) << where;
        auto expected = before;
        if (c.result == 1) {
            const std::size_t start = std::size_t(c.y) * row_bytes + std::size_t(c.x / 8);
            for (std::size_t r = 0; r < c.h; ++r)
                for (std::size_t p = 0; p < 4; ++p)
                    for (std::size_t i = 0; i < c.w; ++i)
                        expected[p][start + r * row_bytes + i] =
                            static_cast<uint8_t>(body[(r * 4 + p) * c.w + i]);
        }
        EXPECT_TRUE(planes() == expected) << where;
        EXPECT_EQ(m.vga.seq_reg(pc::seq::map_mask), 0x0F) << where;
    }
}

TEST_F(ImageFile, ShortOrMissingFilesDrawNothing) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"one byte short", header(80, 480) + random_bytes(153599, 3)},
        {"no body", header(1, 1)},
        {"half a header", std::string("\x01\x00\x01", 3)},
        // A dump's length with a header whose body (4 x W x H) passes 32 bits.
        {"39894 x 38632 bytes", header(39894, 38632) + random_bytes(153600, 4)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        put_file("short.img", c.bytes);
        static int16_t result;
        static bool untouched;
        run_graphics(gfx::VGAHI, [this] {
            const auto before = planes();
            result = load_image(0, 0, "short.img");
            untouched = planes() == before;
            return 0;
        });
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_TRUE(untouched) << c.what;
    }
    static int16_t missing;
    m.add_observer(&bell_log);
    run_graphics(gfx::VGAHI, [] {
        missing = load_image(0, 0, "none.img");
        return 0;
    });
    m.remove_observer(&bell_log);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(bells(), 1); // the beep comes before the file is looked for
}

TEST_F(ImageFile, FailedSavesLeaveNoFile) {
    // A disk that takes no bytes: every write comes up short.
    pc_test::fs::create_symlink("/dev/full", dir / "full.img");
    static int16_t full, no_dir, upside_down;
    const auto r = run_graphics(gfx::VGAHI, [] {
        full = save_image(0, 0, 639, 479, "full.img");
        no_dir = save_image(0, 0, 7, 0, "nodir\\x.img");
        upside_down = save_image(0, 10, 7, 9, "upside.img");
        return 0;
    });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(full, 0);
    EXPECT_FALSE(pc_test::fs::exists(pc_test::fs::symlink_status(dir / "full.img")));
    EXPECT_EQ(no_dir, 0);
    EXPECT_EQ(upside_down, 0);
    EXPECT_FALSE(pc_test::fs::exists(dir / "upside.img"));
    EXPECT_EQ(m.vga.gc_reg(pc::gc::read_map), 0);
}

TEST_F(ImageFile, SaveAndLoadSetTheAdapterModesTheyRelyOn) {
    // Read mode 1, write mode 2, set/reset on, rotation with XOR and an empty bit mask: a program
    // may leave the adapter so, and neither the file nor the planes may show it.
    static const std::pair<uint8_t, uint8_t> hostile[] = {
        {5, 0x0A}, {0, 0x05}, {1, 0x0F}, {3, 0x1B}, {8, 0x00}, {2, 0x03}, {7, 0x0F}};
    static const auto disturb = [] {
        for (const auto& [index, value] : hostile) {
            crt::outportb(0x3CE, index);
            crt::outportb(0x3CF, value);
        }
    };
    const std::string body = random_bytes(4u * 3 * 20, 21);
    put_file("in.img", header(3, 20) + body);
    static std::array<std::vector<uint8_t>, 4> before, after;
    static int16_t saved, loaded;
    const auto r = run_graphics(gfx::VGAHI, [this] {
        before = planes();
        disturb();
        saved = save_image(0, 0, 639, 479, "whole.img");
        disturb();
        loaded = load_image(16, 100, "in.img");
        after = planes();
        return 0;
    });
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(file("whole.img") == expected_file(before, 0, 80, 480));
    EXPECT_EQ(loaded, 1);
    auto expected = before;
    for (std::size_t row = 0; row < 20; ++row)
        for (std::size_t p = 0; p < 4; ++p)
            for (std::size_t i = 0; i < 3; ++i)
                expected[p][(100 + row) * row_bytes + 2 + i] =
                    static_cast<uint8_t>(body[(row * 4 + p) * 3 + i]);
    EXPECT_TRUE(after == expected);
}

TEST_F(ImageFile, SavedRectangleLoadsBackElsewhere) {
    static bool same;
    run_graphics(gfx::VGAHI, [this] {
        if (save_image(16, 40, 95, 99, "part.img") != 1) return 1;
        const auto before = planes();
        fill_planes(99);
        if (load_image(160, 300, "part.img") != 1) return 2;
        const auto after = planes();
        same = true;
        for (std::size_t p = 0; p < 4; ++p)
            for (std::size_t r = 0; r < 60; ++r)
                for (std::size_t i = 0; i < 10; ++i)
                    same = same && after[p][(300 + r) * row_bytes + 20 + i] ==
                                       before[p][(40 + r) * row_bytes + 2 + i];
        return 0;
    });
    EXPECT_TRUE(same);
}

} // namespace
