// The terminal's input decoder: bytes in chunks at advancing host times, with the timeout
// settling whatever is held; it must end holding nothing once the timeout has passed.
#include <string_view>

#include "platform/frontend/terminal/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    pc::term::KeyDecoder decoder;
    uint64_t now_ms = 0;
    std::size_t at = 0;
    // Each chunk: a byte giving its length (low 4 bits) and the time before it (high 4 bits,
    // in steps of 10 ms, so some chunks arrive after the ESC timeout), then its bytes.
    while (at < size) {
        const uint8_t control = data[at++];
        const std::size_t n = std::min<std::size_t>(control & 0x0F, size - at);
        now_ms += (control >> 4) * 10u;
        (void)decoder.poll(now_ms);
        (void)decoder.feed(std::string_view(reinterpret_cast<const char*>(data + at), n), now_ms);
        at += n;
    }
    if (const auto deadline = decoder.deadline()) (void)decoder.poll(*deadline);
    (void)decoder.poll(now_ms + 10 * pc::term::esc_timeout_ms);
    if (decoder.holding()) __builtin_trap();
    return 0;
}
