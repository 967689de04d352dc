/*
 * Converts between planar screen images and 16-colour PNGs, wholly in memory. run parses the
 * arguments and calls convert_file, which reads the input under a size limit, lets is_png choose
 * between image_to_png and png_to_image, and writes the result only if that succeeded. Writing
 * uses libpng's row interface, which needs setjmp; reading uses its simplified png_image
 * interface, after pixel_chunks has checked the chunk lengths. Both converters build their result
 * in a local buffer and move it to the caller's at the very end, so a failure leaves the output
 * alone.
 */
#include "imgconv.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/frontend/window/picture.h"

namespace imgconv {
namespace {

constexpr std::size_t header_bytes = 4;
constexpr int planes = 4;

// The caller must make sure that at + 1 lies inside the data; image_to_png checks the length
// first.
unsigned le16(std::span<const uint8_t> d, std::size_t at) {
    return d[at] | static_cast<unsigned>(d[at + 1]) << 8;
}

void put_le16(Bytes& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

std::string dims(unsigned w, unsigned h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

// Write callback for libpng, which passes back the Bytes pointer given to png_set_write_fn. The
// encoded file grows piece by piece in memory.
void append_png(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Has to exist although it does nothing: given a null flush function, libpng falls back to its
// own, which treats the I/O pointer as a FILE.
void no_flush(png_structp) {}

// libpng reports errors by longjmp, so this function holds no object with a destructor between
// setjmp and the calls that may jump: the rows are packed before it is called.
bool write_indexed_png(Bytes& out, png_uint_32 width, png_uint_32 height,
                       const std::vector<png_bytep>& rows, const char* header_text,
                       png_uint_32 aspect_x, png_uint_32 aspect_y) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // Any libpng error below jumps back here and returns false. png and info are set before setjmp
    // and must not be assigned between it and a jump, or their values here would be indeterminate.
    // png_destroy_write_struct accepts a null info, so both failures share one exit.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append_png, no_flush);
    // Four bits a pixel means two pixels in each row byte, which is how image_to_png packs its
    // rows.
    png_set_IHDR(png, info, width, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = pc::ega_palette[static_cast<std::size_t>(i)];
        // Palette entries are 0xRRGGBB; the casts keep the low byte after each shift.
        palette[i] = png_color{static_cast<png_byte>(rgb >> 16), static_cast<png_byte>(rgb >> 8),
                               static_cast<png_byte>(rgb)};
    }
    png_set_PLTE(png, info, palette, 16);
    // With the unit unknown, the two numbers state only a ratio.
    png_set_pHYs(png, info, aspect_x, aspect_y, PNG_RESOLUTION_UNKNOWN);
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    // png_text has non-const pointers, but png_set_text copies the strings and does not change
    // them.
    text.key = const_cast<png_charp>("Comment");
    text.text = const_cast<png_charp>(header_text);
    png_set_text(png, info, &text, 1);
    // Writes everything set so far, so the palette, aspect and text must be set before this call
    // and the rows must follow it.
    png_write_info(png, info);
    for (png_bytep row : rows)
        png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The palette colour nearest to an RGB colour (squared distance; the lower number on a tie).
uint8_t nearest_colour(uint8_t r, uint8_t g, uint8_t b) {
    uint8_t best = 0;
    long best_d = -1;
    for (uint8_t i = 0; i < 16; ++i) {
        const uint32_t c = pc::ega_palette[i];
        const long dr = static_cast<long>(c >> 16 & 0xFF) - r;
        const long dg = static_cast<long>(c >> 8 & 0xFF) - g;
        const long db = static_cast<long>(c & 0xFF) - b;
        const long d = dr * dr + dg * dg + db * db;
        // A negative best_d marks the first pass. The strict comparison keeps the lower number on
        // a tie.
        if (best_d < 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

// Owns what libpng allocates between begin and finish, so each early return in png_to_image
// releases it. Copying is disabled because two copies would free the same state.
struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    ~PngImage() { png_image_free(&image); }
};

uint32_t be32(std::span<const uint8_t> d, std::size_t at) {
    return uint32_t{d[at]} << 24 | uint32_t{d[at + 1]} << 16 | uint32_t{d[at + 2]} << 8 | d[at + 3];
}

// The chunks the pixels come from (IHDR, PLTE, tRNS, IDAT, IEND), copied whole, when every
// chunk lies inside the data; std::nullopt otherwise. Text, colour profiles and the other
// ancillary chunks play no part in the mapping to the palette and are left out: libpng
// allocates a chunk's declared length (or its inflated text) before it finds the file short.
std::optional<Bytes> pixel_chunks(std::span<const uint8_t> png) {
    Bytes out(png.begin(), png.begin() + 8);
    std::size_t at = 8;
    // Fewer than 12 bytes cannot hold a chunk, so such a tail ends the walk without an error here;
    // libpng then judges what was copied.
    while (at + 12 <= png.size()) {
        const uint32_t length = be32(png, at);
        // The loop condition keeps this subtraction from wrapping. Comparing against the space
        // left also avoids a sum with a length that can be near 4 GB.
        if (length > png.size() - at - 12) return std::nullopt;
        const std::string_view type(reinterpret_cast<const char*>(png.data() + at + 4), 4);
        const std::size_t end = at + 12 + length;
        if (type == "IHDR" || type == "PLTE" || type == "tRNS" || type == "IDAT" || type == "IEND")
            out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(at),
                       png.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
        // Whatever follows IEND is ignored.
        if (type == "IEND") break;
    }
    return out;
}

std::optional<Bytes> read_all(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    Bytes data;
    char buf[65536];
    // The last block is usually short: read then reports failure, but gcount is above zero and the
    // bytes still count. The next read gets nothing and ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        data.insert(data.end(), buf, buf + in.gcount());
        // Checked after each block, so a huge or endless input stops at most one buffer past the
        // limit.
        if (data.size() > max_png_bytes) {
            error = path + ": too large for a screen image or its picture";
            return std::nullopt;
        }
    }
    if (in.bad()) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return data;
}

std::optional<std::string> write_complete(const std::string& path, const Bytes& data) {
    // In the same directory as the target, so that rename stays on one file system and can replace
    // an old file in one step. The process id keeps two simultaneous runs from sharing a temporary
    // file.
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) return "cannot create " + path + ": " + std::strerror(errno);
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fflush and fclose stand before && ok so that they run even after a failed write; the file
    // must be closed in every case.
    ok = std::fflush(f) == 0 && ok;
    const int write_errno = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::remove(temp.c_str());
        return "cannot write " + path + ": " + std::strerror(write_errno ? write_errno : EIO);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        // Saved first, because remove may change errno.
        const int e = errno;
        std::remove(temp.c_str());
        return "cannot write " + path + ": " + std::strerror(e);
    }
    return std::nullopt;
}

constexpr const char* usage =
    "usage: imgconv INPUT OUTPUT\n"
    "Converts a screen image file to a PNG picture, or a PNG picture to a screen image file;\n"
    "the input's content decides which. A PNG must be indexed or RGB, 8 to 640 pixels wide in\n"
    "steps of 8 and 1 to 480 rows high; its colours become the nearest of the 16 EGA colours.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

} // namespace

bool is_png(std::span<const uint8_t> data) {
    // The size test comes first because png_sig_cmp reads eight bytes. No valid screen image
    // passes: the signature's first two bytes, 89 50, would be a width of 0x5089 = 20617, far over
    // 80.
    return data.size() >= 8 && png_sig_cmp(data.data(), 0, 8) == 0;
}

std::optional<std::string> image_to_png(std::span<const uint8_t> image, Bytes& png) {
    if (image.size() < header_bytes) return "too short for a screen image file";
    const unsigned w = le16(image, 0);
    const unsigned h = le16(image, 2);
    // The range check comes before the size is computed, so want is at most 4 + 4 * 80 * 480 =
    // 153604.
    if (w < 1 || w > max_width_bytes || h < 1 || h > max_height_rows)
        return "header " + dims(w, h) + " (bytes x rows) is not a rectangle of the screen";
    const std::size_t want = header_bytes + std::size_t{planes} * w * h;
    // An exact match is what keeps every index in the loops below inside the image.
    if (image.size() != want)
        return "holds " + std::to_string(image.size()) + " bytes; its header " + dims(w, h) +
               " needs " + std::to_string(want);

    // Two pixels a byte, left pixel in the high nibble; each colour from the four planes' bits.
    const std::size_t packed_row = 4 * std::size_t{w};
    Bytes packed(packed_row * h);
    for (unsigned r = 0; r < h; ++r) {
        // A row is four slices of w bytes, one for each plane, and the rows follow one another.
        const uint8_t* slices = image.data() + header_bytes + std::size_t{planes} * w * r;
        uint8_t* out = packed.data() + packed_row * r;
        // For w = 2, pixel 9 is bit 6 of byte 1 in each slice and goes to the low nibble of
        // out[4].
        for (unsigned x = 0; x < 8 * w; ++x) {
            const unsigned byte = x / 8;
            const unsigned bit = 7 - x % 8;
            unsigned colour = 0;
            for (unsigned p = 0; p < planes; ++p)
                colour |= ((slices[p * w + byte] >> bit) & 1u) << p;
            // Relies on packed starting as zeros, since two pixels are merged into each byte.
            out[x / 2] |= static_cast<uint8_t>(x % 2 ? colour : colour << 4);
        }
    }
    std::vector<png_bytep> rows(h);
    for (unsigned r = 0; r < h; ++r)
        rows[r] = packed.data() + packed_row * r;
    const std::string text =
        "width_bytes " + std::to_string(w) + ", height_rows " + std::to_string(h);
    // 640 x 350 on a 4:3 screen: (640 / 4) : (350 / 3) is 48 : 35 pixels per unit. Any crop gets 1
    // : 1, even one from such a screen.
    const bool tall_pixels = w == max_width_bytes && h == 350;
    Bytes out;
    if (!write_indexed_png(out, 8 * w, h, rows, text.c_str(), tall_pixels ? 48 : 1,
                           tall_pixels ? 35 : 1))
        return "the PNG encoder failed";
    png = std::move(out);
    return std::nullopt;
}

std::optional<std::string> png_to_image(std::span<const uint8_t> png, Bytes& image) {
    if (png.size() > max_png_bytes) return "too large for a picture of the screen";
    if (!is_png(png)) return "not a PNG picture";
    // Must run before libpng sees the data, because it bounds every length the library will act
    // on.
    const std::optional<Bytes> pixels = pixel_chunks(png);
    if (!pixels) return "bad PNG: a chunk runs past the end of the file";
    PngImage in;
    if (!png_image_begin_read_from_memory(&in.image, pixels->data(), pixels->size()))
        return std::string("bad PNG: ") + in.image.message;
    const png_uint_32 width = in.image.width;
    const png_uint_32 height = in.image.height;
    if (width < 8 || width > 8 * max_width_bytes || width % 8 != 0 || height < 1 ||
        height > max_height_rows)
        return "the picture is " + dims(width, height) +
               "; a screen image is 8 to 640 pixels wide in steps of 8 and 1 to 480 rows high";
    // libpng reports an indexed file with the colour flag set, so palettes pass. Both flag tests
    // must come before format is overwritten below, as they describe the file and not the wanted
    // output.
    if ((in.image.format & PNG_FORMAT_FLAG_COLOR) == 0)
        return "a grey picture; only indexed or RGB pictures are taken";
    if ((in.image.format & PNG_FORMAT_FLAG_ALPHA) != 0)
        return "the picture has transparency; only indexed or RGB pictures are taken";
    in.image.format = PNG_FORMAT_RGB;
    // The dimension check above limits this to 640 * 480 * 3 = 921600 bytes.
    Bytes rgb(PNG_IMAGE_SIZE(in.image));
    if (!png_image_finish_read(&in.image, nullptr, rgb.data(), 0, nullptr))
        return std::string("bad PNG: ") + in.image.message;

    const unsigned w = width / 8;
    Bytes out;
    out.reserve(header_bytes + std::size_t{planes} * w * height);
    put_le16(out, w);
    put_le16(out, height);
    Bytes colours(width);
    for (png_uint_32 r = 0; r < height; ++r) {
        const uint8_t* px = rgb.data() + std::size_t{3} * width * r;
        for (png_uint_32 x = 0; x < width; ++x)
            colours[x] = nearest_colour(px[3 * x], px[3 * x + 1], px[3 * x + 2]);
        // Each row is matched to palette numbers once and then split into four slices, plane 0
        // first, the order image_to_png reads.
        for (unsigned p = 0; p < planes; ++p)
            for (unsigned byte = 0; byte < w; ++byte) {
                uint8_t bits = 0;
                for (unsigned i = 0; i < 8; ++i)
                    bits = static_cast<uint8_t>(bits << 1 | ((colours[8 * byte + i] >> p) & 1u));
                out.push_back(bits);
            }
    }
    image = std::move(out);
    return std::nullopt;
}

std::optional<std::string> convert_file(const std::string& from, const std::string& to) {
    std::string error;
    const std::optional<Bytes> input = read_all(from, error);
    if (!input) return error;
    Bytes output;
    const std::optional<std::string> failed =
        is_png(*input) ? png_to_image(*input, output) : image_to_png(*input, output);
    if (failed) return from + ": " + *failed;
    return write_complete(to, output);
}

// Arguments are handled in order, so --help or --version wins over anything after it, while an
// unknown option before it gives status 2. A lone "-" is taken as a file name.
int run(std::span<const std::string> args) {
    std::vector<std::string> files;
    for (const std::string& a : args) {
        if (a == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::fputs("imgconv 1.0\n", stdout);
            return 0;
        }
        if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "imgconv: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        }
        files.push_back(a);
    }
    if (files.size() != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (const std::optional<std::string> failed = convert_file(files[0], files[1])) {
        std::fprintf(stderr, "imgconv: %s\n", failed->c_str());
        return 1;
    }
    return 0;
}

} // namespace imgconv
