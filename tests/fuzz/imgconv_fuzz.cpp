// imgconv's two readers: any bytes as a screen image file or a PNG; whatever converts must come
// back unchanged (a screen image file through its PNG and back).
#include "imgconv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> input(data, size);
    imgconv::Bytes out, back;
    if (imgconv::is_png(input)) {
        if (imgconv::png_to_image(input, out)) return 0;
        // A screen image file made from a PNG converts to PNG and back to itself.
        if (imgconv::image_to_png(out, back) || imgconv::png_to_image(back, back)) __builtin_trap();
        if (back != out) __builtin_trap();
        return 0;
    }
    if (imgconv::image_to_png(input, out)) return 0;
    if (imgconv::png_to_image(out, back)) __builtin_trap();
    if (!std::equal(back.begin(), back.end(), input.begin(), input.end())) __builtin_trap();
    return 0;
}
