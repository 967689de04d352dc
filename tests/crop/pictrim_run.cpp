/*
 * Runs a program's main on a headless session, gathering its exit status, output, tones and final
 * video mode, and makes, reads and cuts the screen images that tests compare with its files. Runs
 * go through run_main, which brackets the program with graphics resets so that one run's graphics
 * state does not reach the next. The image functions share one layout, a little-endian header and
 * then row by row four plane slices, so a crop made here can be compared directly with a saved
 * one.
 */
#include "pictrim_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

#include "pictrim.h"
#include "platform/graphics/graphics.h"
#include "platform/loader/session.h"
#include "platform/machine/machine.h"
#include "support/headless_session.h"

namespace pictrim_test {

namespace {

// The tones: a channel 2 divisor is written, then the speaker switched on.
struct ToneRecorder : pc::MachineObserver {
    std::vector<uint32_t>* tones = nullptr;
    uint32_t divisor = 0;
    void on_event(const pc::MachineEvent& e) override {
        // The divisor is held until the speaker goes on (value 3), so one tone gives one entry;
        // switching off adds nothing.
        if (e.kind == pc::EventKind::pit2) divisor = e.value;
        if (e.kind == pc::EventKind::spk && e.value == 3) tones->push_back(divisor);
    }
};

} // namespace

PictrimRun run_pictrim(const std::vector<std::string>& args, const std::string& keys) {
    return run_main(pictrim::pictrim_main, args, keys);
}

PictrimRun run_main(int (*main)(int, char**), const std::vector<std::string>& args,
                    const std::string& keys) {
    PictrimRun run;
    auto session = test_support::open_headless_session(keys);
    // Without a session the result keeps its defaults, and status -1 tells this from a program
    // that ran.
    if (!session) return run;
    test_support::keep_standard_output(*session, run.output);
    ToneRecorder recorder;
    recorder.tones = &run.tones;
    session->machine().add_observer(&recorder);
    gfx::reset();
    pc::ProgramRun program;
    program.name = "pictrim";
    program.main = main;
    program.args = args;
    const pc::RunResult result = session->run(program);
    // The recorder is destroyed before the session, being declared after it, so the session must
    // let go of it first.
    session->machine().remove_observer(&recorder);
    run.video_mode = session->machine().mem.read8(pc::bda::linear(pc::bda::video_mode));
    run.status = session->finish(result.code);
    gfx::reset();
    return run;
}

int Image::colour(int x, int y) const {
    int c = 0;
    // Plane p supplies bit p of the colour, and the leftmost pixel of a byte is its top bit: x =
    // 10 is byte 1, mask 0x20.
    for (int p = 0; p < 4; ++p)
        if (at(y, p, x / 8) & (0x80 >> (x % 8))) c |= 1 << p;
    return c;
}

void Image::xor_pixel(int x, int y, int colour) {
    for (int p = 0; p < 4; ++p)
        if (colour & (1 << p)) at(y, p, x / 8) ^= static_cast<uint8_t>(0x80 >> (x % 8));
}

std::string Image::bytes() const {
    std::string out{static_cast<char>(width & 0xFF), static_cast<char>(width >> 8),
                    static_cast<char>(height & 0xFF), static_cast<char>(height >> 8)};
    out.append(body.begin(), body.end());
    return out;
}

Image random_screen(uint16_t rows, uint32_t seed) {
    Image im;
    im.width = 80;
    im.height = rows;
    std::mt19937 gen(seed);
    im.body.resize(std::size_t{4} * 80 * rows);
    for (uint8_t& b : im.body)
        b = static_cast<uint8_t>(gen() & 0xFF);
    return im;
}

Image read_image(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    Image im;
    if (bytes.size() < 4) return im;
    const auto w = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    const auto h = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
    // The size must match exactly, so one byte too many also gives the empty image. For 80 x 480
    // that is 4 + 153600 bytes.
    if (bytes.size() != 4 + std::size_t{4} * w * h) return im;
    im.width = w;
    im.height = h;
    im.body.assign(bytes.begin() + 4, bytes.end());
    return im;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

Image crop(const Image& screen, int left_byte, int top, int width, int height) {
    Image im;
    im.width = static_cast<uint16_t>(width);
    im.height = static_cast<uint16_t>(height);
    for (int r = 0; r < height; ++r)
        for (int p = 0; p < 4; ++p)
            for (int i = 0; i < width; ++i)
                im.body.push_back(screen.at(top + r, p, left_byte + i));
    return im;
}

} // namespace pictrim_test
