// Screen image files as the programs read them. The first byte picks the reader: bit 0 the
// screen (640 x 480 or 640 x 350), bit 1 pictrim (the rest made a whole-screen dump of that
// screen's length, so its header and body are the input, then a frame moved and saved) or
// load_image at the position of bytes 1-4 (two 16-bit numbers) on that screen.
#include <cstring>

#include "fuzz_support.h"
#include "imagefile.h"
#include "pictrim.h"
#include "platform/graphics/graphics.h"

namespace {

int screen_mode = gfx::VGAHI;
int16_t at_x = 0;
int16_t at_y = 0;

int load_image_main(int, char**) {
    if (gfx::registerbgidriver(gfx::EGAVGA_driver) < 0) return 90;
    int driver = gfx::VGA;
    int mode = screen_mode;
    gfx::initgraph(&driver, &mode, "");
    if (gfx::graphresult() != gfx::grOk) return 91;
    const int16_t drawn = imagefile::load_image(at_x, at_y, "img");
    gfx::closegraph();
    return drawn;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_scratch_dir();
    fuzz::hold_back_alarms();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const bool tall = (data[0] & 1) == 0;
    screen_mode = tall ? gfx::VGAHI : gfx::VGAMED;
    at_x = static_cast<int16_t>(data[1] | data[2] << 8);
    at_y = static_cast<int16_t>(data[3] | data[4] << 8);
    const uint8_t* file = data + 5;
    const std::size_t file_size = size - 5;
    if (data[0] & 2) {
        std::vector<uint8_t> dump(
            static_cast<std::size_t>(tall ? imagefile::dump_480_bytes : imagefile::dump_350_bytes));
        std::memcpy(dump.data(), file, std::min(file_size, dump.size()));
        fuzz::write_file("picdump.0", dump.data(), dump.size());
        (void)fuzz::run_program("pictrim", pictrim::pictrim_main, {"picdump.0", "crop.img"},
                                "Space x b PgUp r C-Left Enter");
    } else {
        fuzz::write_file("img", file, file_size);
        (void)fuzz::run_program("loadimg", load_image_main, {}, "");
    }
    gfx::reset();
    fuzz::clear_scratch_dir();
    return 0;
}
