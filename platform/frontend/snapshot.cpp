#include "snapshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "cp437.h"

namespace pc {

namespace {

constexpr int text_rows = 25;
constexpr int text_columns = 80;
constexpr std::size_t text_cells_bytes = text_rows * text_columns * 2;
constexpr uint16_t graphics_bytes_per_row = 80;

PngWriter png_writer = nullptr;

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The first byte of the visible text page.
uint32_t text_page_linear(Machine& m) {
    const uint16_t segment = bios_video_mode(m) == 7 ? text_mono_segment : text_colour_segment;
    const uint16_t start = m.mem.read16(bda::linear(bda::video_page_start));
    return uint32_t{segment} * 16 + start;
}

// The failure says why, as the host gave it ("No space left on device").
std::optional<std::string> write_file(const std::string& path, const void* data, std::size_t size) {
    const auto failed = [&path] {
        return "cannot write the snapshot " + path + ": " + std::strerror(errno != 0 ? errno : EIO);
    };
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f) return failed();
    if (size != 0 && std::fwrite(data, 1, size, f.get()) != size) return failed();
    if (std::fclose(f.release()) != 0) return failed();
    return std::nullopt;
}

} // namespace

bool is_text_mode(uint8_t mode) {
    return mode <= 3 || mode == 7;
}

uint8_t bios_video_mode(Machine& m) {
    return m.mem.read8(bda::linear(bda::video_mode));
}

uint16_t graphics_rows(uint8_t mode) {
    switch (mode) {
    case 0x0F:
    case 0x10: return 350;
    case 0x11:
    case 0x12: return 480;
    default: return 200;
    }
}

std::string snapshot_text(Machine& m) {
    const uint32_t base = text_page_linear(m);
    std::string out;
    out.reserve(text_rows * (text_columns * 3 + 1));
    char utf8[3];
    for (int row = 0; row < text_rows; ++row) {
        for (int col = 0; col < text_columns; ++col) {
            const uint8_t ch =
                m.mem.read8(base + static_cast<uint32_t>((row * text_columns + col) * 2));
            out.append(utf8, cp437_to_utf8(ch, utf8));
        }
        out.push_back('\n');
    }
    return out;
}

std::string snapshot_state(Machine& m) {
    const uint8_t page = m.mem.read8(bda::linear(bda::video_page));
    const uint16_t cursor =
        m.mem.read16(bda::linear(static_cast<uint16_t>(bda::cursor_pos + 2 * (page & 7))));
    const uint16_t shape = m.mem.read16(bda::linear(bda::cursor_shape));
    const uint32_t ticks = m.mem.read32(bda::linear(bda::tick_count));
    char buf[256];
    const int n =
        std::snprintf(buf, sizeof buf,
                      "mode=%u\ncursor=%u,%u\ncursor_shape=%u,%u\npage=%u\nticks=%lu\ntime=%llu\n",
                      unsigned{bios_video_mode(m)}, unsigned{cursor} >> 8, unsigned{cursor} & 0xFFu,
                      unsigned{shape} >> 8, unsigned{shape} & 0xFFu, unsigned{page},
                      static_cast<unsigned long>(ticks), static_cast<unsigned long long>(m.now()));
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::vector<uint8_t> snapshot_cells(Machine& m) {
    const uint32_t base = text_page_linear(m);
    std::vector<uint8_t> out(text_cells_bytes);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = m.mem.read8(base + static_cast<uint32_t>(i));
    return out;
}

std::vector<uint8_t> snapshot_screen_image(Machine& m) {
    const uint16_t rows = graphics_rows(bios_video_mode(m));
    std::vector<uint8_t> out;
    out.reserve(4 + std::size_t{rows} * 4 * graphics_bytes_per_row);
    auto word = [&out](uint16_t w) {
        out.push_back(static_cast<uint8_t>(w));
        out.push_back(static_cast<uint8_t>(w >> 8));
    };
    word(graphics_bytes_per_row);
    word(rows);
    for (uint16_t row = 0; row < rows; ++row) {
        for (int p = 0; p < 4; ++p) {
            const auto plane = m.vga.plane(p);
            const std::size_t start = std::size_t{row} * graphics_bytes_per_row;
            out.insert(out.end(), plane.begin() + static_cast<std::ptrdiff_t>(start),
                       plane.begin() + static_cast<std::ptrdiff_t>(start + graphics_bytes_per_row));
        }
    }
    return out;
}

void set_png_writer(PngWriter writer) {
    png_writer = writer;
}

std::optional<std::string> write_snapshot(Machine& m, const std::string& path) {
    const bool text = is_text_mode(bios_video_mode(m));
    if (ends_with(path, ".txt")) {
        if (!text)
            return "a .txt snapshot needs a text mode; the screen is in graphics mode (" + path +
                   ")";
        const std::string s = snapshot_text(m);
        return write_file(path, s.data(), s.size());
    }
    if (ends_with(path, ".state")) {
        const std::string s = snapshot_state(m);
        return write_file(path, s.data(), s.size());
    }
    if (ends_with(path, ".png")) {
        if (png_writer == nullptr)
            return "a .png snapshot needs the window front end's pictures (" + path + ")";
        return png_writer(m, path);
    }
    const std::vector<uint8_t> bytes = text ? snapshot_cells(m) : snapshot_screen_image(m);
    return write_file(path, bytes.data(), bytes.size());
}

} // namespace pc
