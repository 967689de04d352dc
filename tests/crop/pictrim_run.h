// Runs pictrim in this process on a headless session with a key script, in a scratch directory
// that is current while it lives, and keeps what it printed and the tones it played.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace pictrim_test {

// A directory of its own for one test, made current while it lives.
struct ScratchDir : test_support::ScratchDir {
    ScratchDir() : test_support::ScratchDir("pictrim_test", Enter::yes) {}
};

struct PictrimRun {
    int status = -1;
    std::string output;          // DOS standard output
    std::vector<uint32_t> tones; // the channel 2 divisor of each tone the speaker sounded
    uint8_t video_mode = 0;      // the BIOS video mode the run ended in
};

// Runs a program (pictrim_run: pictrim) with args and the key script in the current directory.
PictrimRun run_main(int (*main)(int, char**), const std::vector<std::string>& args,
                    const std::string& keys);
PictrimRun run_pictrim(const std::vector<std::string>& args, const std::string& keys);

// A screen image file: header and rows of four plane slices.
struct Image {
    uint16_t width = 0, height = 0; // bytes per plane row, rows
    std::vector<uint8_t> body;
    // Byte i of plane p in row r.
    uint8_t at(int r, int p, int i) const {
        return body[static_cast<std::size_t>((r * 4 + p) * width + i)];
    }
    uint8_t& at(int r, int p, int i) {
        return body[static_cast<std::size_t>((r * 4 + p) * width + i)];
    }
    // The colour number of pixel (x, y).
    int colour(int x, int y) const;
    void xor_pixel(int x, int y, int colour);
    std::string bytes() const;
    friend bool operator==(const Image&, const Image&) = default;
};

// A whole screen (80 bytes wide) of pseudo-random bytes.
Image random_screen(uint16_t rows, uint32_t seed);
Image read_image(const std::filesystem::path& path); // width 0 when unreadable or short
void write_file(const std::filesystem::path& path, const std::string& bytes);
// The rectangle of whole bytes from column byte `left_byte`, row top, of a whole screen.
Image crop(const Image& screen, int left_byte, int top, int width, int height);

} // namespace pictrim_test
