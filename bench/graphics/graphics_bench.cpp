// What drawing costs when every pixel goes through the adapter's registers: moving the crop
// tool's frame (eight XOR line images), clearing the screen, putting a whole-screen image, and a
// line of text in each font.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/bios/bios.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/machine.h"

namespace {

struct Screen {
    pc::Machine m{pc::MachineConfig{pc::ClockMode::real_time, 0}};
    pc::MachineScope scope{m};
    Screen() {
        gfx::reset();
        (void)pc::bios::install(m, 3, 640);
        gfx::registerbgidriver(gfx::EGAVGA_driver);
        int driver = gfx::VGA, mode = gfx::VGAHI;
        gfx::initgraph(&driver, &mode, "");
    }
    ~Screen() { gfx::reset(); }
};

void BM_FrameMove(benchmark::State& state) {
    Screen s;
    gfx::setcolor(gfx::WHITE);
    gfx::line(0, 0, 639, 0);
    std::vector<uint8_t> hline(gfx::imagesize(0, 0, 639, 0));
    gfx::getimage(0, 0, 639, 0, hline.data());
    gfx::line(0, 0, 0, 479);
    std::vector<uint8_t> vline(gfx::imagesize(0, 0, 0, 479));
    gfx::getimage(0, 0, 0, 479, vline.data());
    int top = 10;
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) { // erase at the old place, draw at the new
            const int y = top + pass;
            gfx::putimage(0, y, hline.data(), gfx::XOR_PUT);
            gfx::putimage(0, y + 100, hline.data(), gfx::XOR_PUT);
            gfx::putimage(80, 0, vline.data(), gfx::XOR_PUT);
            gfx::putimage(559, 0, vline.data(), gfx::XOR_PUT);
        }
        top = top == 10 ? 11 : 10;
    }
}
BENCHMARK(BM_FrameMove);

void BM_ClearDevice(benchmark::State& state) {
    Screen s;
    for (auto _ : state)
        gfx::cleardevice();
}
BENCHMARK(BM_ClearDevice);

void BM_WholeScreenImage(benchmark::State& state) {
    Screen s;
    // 640 x 102 rows is the largest image under 64 KiB; put it at unaligned x as well.
    std::vector<uint8_t> image(gfx::imagesize(0, 0, 639, 101));
    gfx::getimage(0, 0, 639, 101, image.data());
    const int x = static_cast<int>(state.range(0));
    for (auto _ : state)
        gfx::putimage(x, 0, image.data(), gfx::COPY_PUT);
    state.SetLabel(x == 0 ? "aligned" : "unaligned");
}
BENCHMARK(BM_WholeScreenImage)->Arg(0)->Arg(3);

void BM_TextLine(benchmark::State& state) {
    Screen s;
    const bool stroked = state.range(0) != 0;
    gfx::settextstyle(stroked ? gfx::SANS_SERIF_FONT : gfx::DEFAULT_FONT, gfx::HORIZ_DIR,
                      stroked ? 4 : 1);
    for (auto _ : state)
        gfx::outtextxy(0, 100, "The quick brown fox jumps over the lazy dog 0123456789");
    state.SetLabel(stroked ? "stroked, size 4" : "bitmap, size 1");
}
BENCHMARK(BM_TextLine)->Arg(0)->Arg(1);

} // namespace
