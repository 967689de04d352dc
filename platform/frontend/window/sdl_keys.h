// SDL scan codes (the physical key, whatever the host's layout) to the PC keyboard's keys.
#pragma once

#include <SDL2/SDL_scancode.h>

#include "platform/frontend/pc_keyboard.h"

namespace pc {

// The PC key at the place of sc (no modifiers: the window sends the modifier keys' own make and
// break codes as they are pressed); a key with scan 0 when the PC keyboard has none there. Send
// it with kbd::press_codes.
kbd::Key pc_key_of(SDL_Scancode sc);

} // namespace pc
