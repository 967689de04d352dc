// Screen image files: save_image reads the planes through the graphics controller's Read Map
// Select, load_image writes them through the sequencer's Map Mask, one row slice at a time
// through an 80-byte buffer in each direction.
#include "imagefile.h"

#include <array>

#include "platform/crt/crt.h"
#include "platform/graphics/graphics.h"

namespace imagefile {

namespace {

constexpr uint16_t video_segment = 0xA000;
constexpr uint16_t gc_index = 0x3CE;
constexpr uint16_t gc_data = 0x3CF;
constexpr uint16_t seq_index = 0x3C4;
constexpr uint16_t seq_data = 0x3C5;
constexpr uint8_t gc_set_reset_enable = 1;
constexpr uint8_t gc_rotate = 3;
constexpr uint8_t gc_read_map = 4;
constexpr uint8_t gc_mode = 5;
constexpr uint8_t gc_bit_mask = 8;
constexpr uint8_t seq_map_mask = 2;
constexpr uint8_t all_planes = 0x0F;
constexpr uint8_t read_mode_1 = 0x08; // bit 3 of the graphics mode register

std::array<uint8_t, row_stride> save_row{};
std::array<uint8_t, row_stride> load_row{};

void gc_write(uint8_t index, uint8_t value) {
    crt::outportb(gc_index, index);
    crt::outportb(gc_data, value);
}

void seq_write(uint8_t index, uint8_t value) {
    crt::outportb(seq_index, index);
    crt::outportb(seq_data, value);
}

void put_word(uint16_t value, uint8_t* out) {
    out[0] = static_cast<uint8_t>(value & 0xFF);
    out[1] = static_cast<uint8_t>(value >> 8);
}

// Reading sees one plane only in read mode 0; the write mode is left as it was.
void select_read_mode_0() {
    crt::outportb(gc_index, gc_mode);
    const uint8_t mode = crt::inportb(gc_data);
    crt::outportb(gc_data, static_cast<uint8_t>(mode & ~read_mode_1));
}

// Bytes go into the planes unchanged: write mode 0, no rotation, replace, no set/reset, every
// bit of the byte.
void select_plain_writes() {
    crt::outportb(gc_index, gc_mode);
    const uint8_t mode = crt::inportb(gc_data);
    crt::outportb(gc_data, static_cast<uint8_t>(mode & read_mode_1));
    gc_write(gc_rotate, 0);
    gc_write(gc_set_reset_enable, 0);
    gc_write(gc_bit_mask, 0xFF);
}

void bios_beep() {
    crt::Regs r;
    r.ah() = 0x0E; // teletype output: the bell character sounds the speaker
    r.al() = 7;
    r.bx = 0; // page 0
    crt::int86(0x10, r);
}

} // namespace

uint16_t offset_xy(int16_t x, int16_t y) {
    if (x < 0 || x > gfx::getmaxx() || y < 0 || y > gfx::getmaxy()) return 0;
    return static_cast<uint16_t>(x / 8 + y * row_stride);
}

int16_t save_image(int16_t left, int16_t top, int16_t right, int16_t bottom, const char* name) {
    const int width_bytes = right / 8 - left / 8 + 1;
    // A rectangle wider than a screen row or upside down would overrun the row buffer.
    if (width_bytes < 1 || width_bytes > row_stride || bottom < top) return 0;
    crt::FILE* f = crt::fopen(name, "wb");
    if (f == nullptr) return 0;
    const auto width = static_cast<uint16_t>(width_bytes);
    const auto height = static_cast<uint16_t>(bottom - top + 1);
    std::array<uint8_t, 4> header{};
    put_word(width, header.data());
    put_word(height, header.data() + 2);
    bool written = crt::fwrite(header.data(), 1, header.size(), f) == header.size();
    const uint16_t start = offset_xy(left, top);
    select_read_mode_0();
    for (uint16_t r = 0; written && r < height; ++r) {
        const auto row = static_cast<uint16_t>(start + r * row_stride);
        for (uint8_t p = 0; written && p < 4; ++p) {
            gc_write(gc_read_map, p);
            for (uint16_t i = 0; i < width; ++i)
                save_row[i] = static_cast<uint8_t>(crt::peekb(video_segment, row + i));
            written = crt::fwrite(save_row.data(), 1, width, f) == width;
        }
    }
    // A write the disk refused may show only when the last buffer goes out at the close.
    const bool closed = crt::fclose(f) == 0;
    gc_write(gc_read_map, 0);
    if (written && closed) return 1;
    (void)crt::unlink(name);
    return 0;
}

int16_t load_image(int16_t x, int16_t y, const char* name) {
    bios_beep();
    crt::FILE* f = crt::fopen(name, "rb");
    if (f == nullptr) return 0;
    std::array<uint8_t, 4> header{};
    const bool have_header = crt::fread(header.data(), 1, header.size(), f) == header.size();
    const uint16_t width = static_cast<uint16_t>(header[0] | header[1] << 8);
    const uint16_t height = static_cast<uint16_t>(header[2] | header[3] << 8);
    const int32_t right = int32_t{x} + 8 * int32_t{width} - 1;
    const int32_t bottom = int32_t{y} + int32_t{height} - 1;
    // A file shorter than its header promises is refused before anything is drawn.
    // Both header words at their largest make a body past 32 bits.
    const int64_t body = int64_t{4} * width * height;
    if (!have_header || width > row_stride || right > gfx::getmaxx() || bottom > gfx::getmaxy() ||
        int64_t{crt::filelength(crt::fileno(f))} < 4 + body) {
        (void)crt::fclose(f);
        return 0;
    }
    const uint16_t start = offset_xy(x, y);
    select_plain_writes();
    bool complete = true;
    for (uint16_t r = 0; complete && r < height; ++r) {
        const auto row = static_cast<uint16_t>(start + r * row_stride);
        for (uint8_t mask = 1; complete && mask <= 8; mask = static_cast<uint8_t>(mask << 1)) {
            complete = crt::fread(load_row.data(), 1, width, f) == width;
            if (!complete) break;
            seq_write(seq_map_mask, mask);
            for (uint16_t i = 0; i < width; ++i)
                crt::pokeb(video_segment, static_cast<uint16_t>(row + i),
                           static_cast<char>(load_row[i]));
        }
    }
    (void)crt::fclose(f);
    seq_write(seq_map_mask, all_planes);
    return complete ? 1 : 0;
}

} // namespace imagefile
