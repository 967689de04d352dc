// imgconv: the round trip on pseudo-random planes (whole screens and crops), where each plane's
// bit lands in the picture, nearest-colour mapping of foreign pictures, every refusal, and
// outputs that are complete or absent.
#include "imgconv.h"

#include "platform/frontend/window/picture.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

using imgconv::Bytes;
namespace fs = std::filesystem;

// Builds the four-byte file header, width in bytes and then rows, low byte first. The casts keep
// the low eight bits, so 480 (0x1E0) becomes E0 01.
Bytes header(unsigned w, unsigned h) {
    return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(h),
            static_cast<uint8_t>(h >> 8)};
}

// The body is four planes of w bytes for each of h rows, so its length agrees with the header for
// any w and h. A fixed seed gives the same bytes on every run, which makes a failure repeatable.
Bytes random_image(unsigned w, unsigned h, uint32_t seed) {
    Bytes file = header(w, h);
    std::mt19937 gen(seed);
    for (std::size_t i = 0; i < std::size_t{4} * w * h; ++i)
        file.push_back(static_cast<uint8_t>(gen()));
    return file;
}

// Decodes a PNG to 8-bit RGB with libpng's own reader.
Bytes decode_rgb(const Bytes& png, png_uint_32& width, png_uint_32& height) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&img, png.data(), png.size()));
    // Set between the two read calls: the buffer size on the next line and the output of
    // png_image_finish_read both follow the format chosen here, whatever the file stores.
    img.format = PNG_FORMAT_RGB;
    Bytes rgb(PNG_IMAGE_SIZE(img));
    EXPECT_TRUE(png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr));
    width = img.width;
    height = img.height;
    return rgb;
}

// Makes the foreign PNGs that the converter itself would never write, such as grey, alpha or odd
// widths. The first libpng call only measures; the second writes into a buffer of that size, and
// the final resize drops what was not used.
Bytes encode(const Bytes& pixels, png_uint_32 width, png_uint_32 height, png_uint_32 format) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = width;
    img.height = height;
    img.format = format;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_get_memory_size(img, size, 0, pixels.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, pixels.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// The data of the first chunk of a type, or empty.
Bytes chunk(const Bytes& png, const char* type) {
    // Starts after the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the data and a
    // 4-byte CRC, hence the step of 12 + len: IHDR at 8 holds 13 bytes, so the next chunk starts
    // at 33.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t len = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                                std::size_t{png[at + 2]} << 8 | png[at + 3];
        if (std::equal(type, type + 4, png.begin() + static_cast<long>(at + 4)))
            return Bytes(png.begin() + static_cast<long>(at + 8),
                         png.begin() + static_cast<long>(at + 8 + len));
        at += 12 + len;
    }
    return {};
}

Bytes read_fixture(const char* name) {
    std::ifstream in(std::string(DOSPC_TEST_FILES) + "/imgconv/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The sizes cover both full screens, the smallest and largest width and height, and odd crops.
// Besides the round trip, the chunks are read as raw bytes, because a decoder would hide the bit
// depth and the palette length.
TEST(ImgconvRoundTrip, WholeScreensAndCropsComeBackByteForByte) {
    struct Case {
        unsigned w, h;
    };
    for (const Case c : {Case{80, 480}, Case{80, 350}, Case{1, 1}, Case{80, 1}, Case{1, 480},
                         Case{2, 17}, Case{37, 211}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        // The seed is built from the size (80 x 480 gives 80480), so each case has its own data.
        const Bytes file = random_image(c.w, c.h, c.w * 1000 + c.h);
        Bytes png, back;
        ASSERT_EQ(imgconv::image_to_png(file, png), std::nullopt);
        ASSERT_EQ(imgconv::png_to_image(png, back), std::nullopt);
        EXPECT_EQ(back, file);

        const Bytes ihdr = chunk(png, "IHDR");
        ASSERT_EQ(ihdr.size(), 13u);
        // IHDR holds width and height in four bytes each, then the bit depth at offset 8 and the
        // colour type at 9.
        EXPECT_EQ(ihdr[8], 4) << "bit depth";
        EXPECT_EQ(ihdr[9], PNG_COLOR_TYPE_PALETTE);
        // 16 colours of three bytes each.
        EXPECT_EQ(chunk(png, "PLTE").size(), 48u);
        // A tEXt chunk is a keyword, a zero byte and the text. The zero is added as a
        // one-character string because a literal holding it would be cut short there.
        const std::string text = "Comment" + std::string(1, '\0') + "width_bytes " +
                                 std::to_string(c.w) + ", height_rows " + std::to_string(c.h);
        const Bytes want_text(text.begin(), text.end());
        EXPECT_EQ(chunk(png, "tEXt"), want_text);
        // pHYs is two big-endian 32-bit numbers and a unit byte. Both numbers fit in one byte
        // here, so offsets 3 and 7 hold their low bytes.
        const Bytes phys = chunk(png, "pHYs");
        ASSERT_EQ(phys.size(), 9u);
        const bool tall = c.w == 80 && c.h == 350;
        EXPECT_EQ(phys[3], tall ? 48 : 1) << "pixels per unit across";
        EXPECT_EQ(phys[7], tall ? 35 : 1) << "pixels per unit down";
    }
}

TEST(ImgconvToPng, EachPlaneBitGivesItsColourAtItsPixel) {
    // Row 1 of a 2 x 2 image: plane 0 sets pixel 0, plane 1 pixel 1, plane 2 pixel 8 (the
    // second byte), plane 3 and plane 0 pixel 15: colours 1, 2, 4 and 9.
    Bytes file = header(2, 2);
    // Header plus 4 planes x 2 bytes x 2 rows, 20 bytes in all, with every pixel black until a bit
    // is set below.
    file.resize(4 + 4 * 2 * 2, 0);
    // Skips the header and row 0, which takes 4 planes x 2 bytes. Within a row the index is plane
    // * 2 + byte.
    uint8_t* row1 = file.data() + 4 + 8;
    row1[0 * 2 + 0] = 0x80;
    row1[1 * 2 + 0] = 0x40;
    row1[2 * 2 + 1] = 0x80;
    row1[3 * 2 + 1] = 0x01;
    row1[0 * 2 + 1] = 0x01;
    Bytes png;
    ASSERT_EQ(imgconv::image_to_png(file, png), std::nullopt);
    png_uint_32 w = 0, h = 0;
    const Bytes rgb = decode_rgb(png, w, h);
    ASSERT_EQ(w, 16u);
    ASSERT_EQ(h, 2u);
    // Joins the three samples as 0xRRGGBB, the layout of the pc::ega_palette entries it is
    // compared with.
    auto at = [&](unsigned x, unsigned y) {
        const uint8_t* p = &rgb[3 * (y * w + x)];
        return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    };
    EXPECT_EQ(at(0, 1), pc::ega_palette[1]);
    EXPECT_EQ(at(1, 1), pc::ega_palette[2]);
    EXPECT_EQ(at(8, 1), pc::ega_palette[4]);
    EXPECT_EQ(at(15, 1), pc::ega_palette[9]);
    // Neighbours of the set pixels and the edges of both bytes, where a shift by one or a reversed
    // bit order would show.
    for (unsigned x : {2u, 7u, 9u, 14u})
        EXPECT_EQ(at(x, 1), 0u) << x;
    // Row 0 has no bits set, so colour here would mean that rows are mixed up.
    for (unsigned x = 0; x < 16; ++x)
        EXPECT_EQ(at(x, 0), 0u) << x;
}

TEST(ImgconvFromPng, ForeignColoursTakeTheNearestPaletteColour) {
    // An RGB picture 8 x 1: near-black, near-bright-white, dark brown (6), a slightly off light
    // blue (9), and exact colours 3, 12, 7, 8.
    const Bytes rgb = {10, 5,    0,    250,  250,  240,  0xA0, 0x50, 0x08, 0x50, 0x60, 0xF0,
                       0,  0xAA, 0xAA, 0xFF, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55};
    Bytes image;
    ASSERT_EQ(imgconv::png_to_image(encode(rgb, 8, 1, PNG_FORMAT_RGB), image), std::nullopt);
    // Four header bytes and one byte for each of the four planes.
    ASSERT_EQ(image.size(), 8u);
    // Colours 0, 15, 6, 9, 3, 12, 7, 8 bit by bit, plane 0 first.
    EXPECT_EQ(image, (Bytes{1, 0, 1, 0, 0b01011010, 0b01101010, 0b01100110, 0b01010101}));
}

// Every input goes to the converter that is_png picks, as in convert_file, and must fail with the
// expected words and leave the output as it was.
TEST(ImgconvRefuses, BadScreenImagesAndPictures) {
    struct Case {
        const char* what;
        Bytes input;
        const char* message; // part of the message
    };
    // 3 x 5 needs 4 + 4 * 3 * 5 = 64 bytes, the number the two length cases below expect in the
    // message.
    Bytes good = random_image(3, 5, 1);
    Bytes long_by_one = good;
    long_by_one.push_back(0);
    Bytes short_by_one(good.begin(), good.end() - 1);
    // With a width of 0 the four header bytes are exactly the length the header asks for, so only
    // the range check can refuse this input.
    Bytes zero_width = header(0, 5);
    // This image and the next have bodies that match their headers, so they too fail on range and
    // not on length.
    Bytes wide = random_image(81, 1, 2);
    Bytes tall = random_image(1, 481, 3);
    Bytes zero_height = header(4, 0);
    Bytes png;
    ASSERT_EQ(imgconv::image_to_png(good, png), std::nullopt);
    // Half the file still begins with the PNG signature, so it goes to the PNG reader and not to
    // the screen image reader.
    Bytes cut(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    Bytes garbage = png;
    // The signature and the IHDR chunk take the first 33 bytes and stay intact, so the file is
    // still taken as a PNG and fails further in.
    for (std::size_t i = 40; i < garbage.size(); ++i)
        garbage[i] ^= 0x5A;
    const Bytes rgb9(9 * 2 * 3, 0x80);
    const Bytes rgb648(648 * 1 * 3, 0x80);
    const Bytes rgb481(8 * 481 * 3, 0x80);
    const Bytes grey(8 * 2, 0x80);
    const Bytes rgba(8 * 2 * 4, 0x80);
    const Case cases[] = {
        {"empty", {}, "too short"},
        {"three bytes", {1, 0, 1}, "too short"},
        {"zero width", zero_width, "not a rectangle of the screen"},
        {"zero height", zero_height, "not a rectangle of the screen"},
        {"81 bytes wide", wide, "not a rectangle of the screen"},
        {"481 rows", tall, "not a rectangle of the screen"},
        {"one byte long", long_by_one, "holds 65 bytes; its header 3 x 5 needs 64"},
        {"one byte short", short_by_one, "holds 63 bytes"},
        {"cut PNG", cut, "bad PNG"},
        {"scrambled PNG", garbage, "bad PNG"},
        {"9 pixels wide", encode(rgb9, 9, 2, PNG_FORMAT_RGB), "the picture is 9 x 2"},
        {"648 pixels wide", encode(rgb648, 648, 1, PNG_FORMAT_RGB), "the picture is 648 x 1"},
        {"481 rows", encode(rgb481, 8, 481, PNG_FORMAT_RGB), "the picture is 8 x 481"},
        {"grey", encode(grey, 8, 2, PNG_FORMAT_GRAY), "grey"},
        {"alpha", encode(rgba, 8, 2, PNG_FORMAT_RGBA), "transparency"},
        // A chunk declaring a gigabyte in a file of 190 bytes (found by fuzzing): refused
        // before libpng allocates its length.
        {"chunk past the end", read_fixture("chunk_past_the_end.png"),
         "a chunk runs past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A marker value: an output that was cleared or partly written would no longer equal it.
        Bytes out = {42};
        const std::optional<std::string> failed = imgconv::is_png(c.input)
                                                      ? imgconv::png_to_image(c.input, out)
                                                      : imgconv::image_to_png(c.input, out);
        ASSERT_TRUE(failed.has_value());
        EXPECT_NE(failed->find(c.message), std::string::npos) << *failed;
        EXPECT_EQ(out, Bytes{42}) << "the output is left alone";
    }
}

// Gives each test a scratch directory and helpers to write, read and list files in it.
class ImgconvFiles : public ::testing::Test {
  protected:
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // can be read at once.
    void put(const fs::path& p, const Bytes& b) {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    Bytes get(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Sorted because directory_iterator gives no fixed order. The whole listing is compared, so a
    // leftover temporary file fails the test too.
    std::vector<std::string> names() {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(dir))
            n.push_back(e.path().filename());
        std::sort(n.begin(), n.end());
        return n;
    }
    // Must stay above dir: members are initialised in order of declaration, and dir takes its
    // value from scratch.
    test_support::ScratchDir scratch{"imgconv_test"};
    const fs::path dir = scratch.path();
};

// The input name has no image extension; the direction comes from the content alone.
TEST_F(ImgconvFiles, ConvertsBothWaysThroughTheCommandLine) {
    const Bytes file = random_image(80, 350, 7);
    put(dir / "picdump.0", file);
    const std::vector<std::string> to_png = {(dir / "picdump.0").string(),
                                             (dir / "a.png").string()};
    ASSERT_EQ(imgconv::run(to_png), 0);
    const std::vector<std::string> back = {(dir / "a.png").string(), (dir / "b.img").string()};
    ASSERT_EQ(imgconv::run(back), 0);
    EXPECT_EQ(get(dir / "b.img"), file);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.png", "b.img", "picdump.0"}));
}

TEST_F(ImgconvFiles, AFailureLeavesNoOutputAndAnOldOneUntouched) {
    // Only a header: it asks for 4 + 4 * 80 * 480 = 153604 bytes and the file has 4, so the
    // conversion fails before any output is opened.
    put(dir / "bad", header(80, 480));
    put(dir / "old.png", {1, 2, 3});
    EXPECT_EQ(
        imgconv::run(std::vector<std::string>{(dir / "bad").string(), (dir / "old.png").string()}),
        1);
    EXPECT_EQ(get(dir / "old.png"), (Bytes{1, 2, 3}));
    EXPECT_EQ(
        imgconv::run(std::vector<std::string>{(dir / "bad").string(), (dir / "new.png").string()}),
        1);
    EXPECT_EQ(
        imgconv::run(std::vector<std::string>{(dir / "none").string(), (dir / "new.png").string()}),
        1);
    put(dir / "good", random_image(1, 1, 9));
    // Calls convert_file directly to see the message, which run would only print. The input is
    // good; the missing directory makes creating the output fail.
    const std::optional<std::string> failed =
        imgconv::convert_file((dir / "good").string(), (dir / "no" / "such" / "dir.png").string());
    ASSERT_TRUE(failed.has_value());
    // The message names the file asked for, not the temporary one written first.
    EXPECT_EQ(
        failed->rfind("cannot create " + (dir / "no" / "such" / "dir.png").string() + ": ", 0), 0u)
        << *failed;
    EXPECT_EQ(names(), (std::vector<std::string>{"bad", "good", "old.png"}));
}

// Status 0 goes with text on stdout, and status 2, wrong usage, with text on stderr. None of these
// cases gets as far as opening a file.
TEST(ImgconvCommandLine, HelpVersionAndUsage) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"--help"}, 0}, {{"--version"}, 0},   {{}, 2},
        {{"one"}, 2},    {{"a", "b", "c"}, 2}, {{"-x", "a", "b"}, 2},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = imgconv::run(c.args);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.args.size();
        EXPECT_NE((status == 0 ? out : err).find("imgconv"), std::string::npos);
    }
}

} // namespace
