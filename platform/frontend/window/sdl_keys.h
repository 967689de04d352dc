// SDL scan codes (the physical key, whatever the host's layout) to PC scan code set 1.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <cstdint>

namespace pc {

struct PcKey {
    uint8_t code = 0;      // set 1 make code; 0: the key has none
    bool extended = false; // sent after an E0 prefix
};

PcKey pc_key_of(SDL_Scancode sc);

// The scan codes one press (make) or release (break) of the key sends: E0 first for an
// extended key, the break code with bit 7 set. Returns the count (0 to 2).
int pc_key_codes(PcKey key, bool make, uint8_t out[2]);

} // namespace pc
