// Key scripts (PC_KEYS, PC_KEYS_FILE): the parser, and every key token it accepts typed back
// through the keyboard table on its own.
#include <string>
#include <string_view>

#include "platform/frontend/keyscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto tokens = pc::parse_key_script(text, error);
    if (!tokens && error.empty()) __builtin_trap(); // a refusal always says why
    const auto scans = pc::key_token_scans(text);
    if (scans && scans->empty()) __builtin_trap(); // a key always types something
    (void)pc::parse_disk_fault(text);
    return 0;
}
