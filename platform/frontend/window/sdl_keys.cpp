/*
 * Translates a physical key position into the PC keyboard's scan code, for the window's event loop
 * to expand into make and break codes. Runs of neighbouring SDL codes are handled by arithmetic,
 * and the remaining keys by a table in the switch. The function keeps no state, so a key's press
 * and its release resolve to the same PC key.
 */
#include "sdl_keys.h"

namespace pc {

kbd::Key pc_key_of(SDL_Scancode sc) {
    using kbd::char_key;
    // SDL numbers A to Z consecutively, so the offset gives the letter: SDL_SCANCODE_C is A + 2,
    // hence 'c'. The PC's codes follow the keyboard rows instead, so char_key has to look each one
    // up. The result is dereferenced unchecked: char_key must know every letter and digit passed
    // here.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return *char_key(static_cast<char32_t>('a' + (sc - SDL_SCANCODE_A)));
    // SDL places 0 after 9, not before 1, so 0 can't join this range and has its own case below.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return *char_key(static_cast<char32_t>('1' + (sc - SDL_SCANCODE_1)));
    // Stops at F10 because the PC codes for F11 and F12 (0x57, 0x58) do not follow on from it.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10)
        return kbd::plain_key(static_cast<uint8_t>(kbd::scan::f1 + (sc - SDL_SCANCODE_F1)));
    switch (sc) {
    case SDL_SCANCODE_0: return *char_key('0');
    case SDL_SCANCODE_RETURN: return kbd::plain_key(0x1C);
    case SDL_SCANCODE_ESCAPE: return kbd::plain_key(0x01);
    case SDL_SCANCODE_BACKSPACE: return kbd::plain_key(0x0E);
    case SDL_SCANCODE_TAB: return kbd::plain_key(0x0F);
    case SDL_SCANCODE_SPACE: return kbd::plain_key(0x39);
    case SDL_SCANCODE_MINUS: return kbd::plain_key(0x0C);
    case SDL_SCANCODE_EQUALS: return kbd::plain_key(0x0D);
    case SDL_SCANCODE_LEFTBRACKET: return kbd::plain_key(0x1A);
    case SDL_SCANCODE_RIGHTBRACKET: return kbd::plain_key(0x1B);
    case SDL_SCANCODE_BACKSLASH: return kbd::plain_key(0x2B);
    case SDL_SCANCODE_NONUSHASH: return kbd::plain_key(0x2B);
    case SDL_SCANCODE_SEMICOLON: return kbd::plain_key(0x27);
    case SDL_SCANCODE_APOSTROPHE: return kbd::plain_key(0x28);
    case SDL_SCANCODE_GRAVE: return kbd::plain_key(0x29);
    case SDL_SCANCODE_COMMA: return kbd::plain_key(0x33);
    case SDL_SCANCODE_PERIOD: return kbd::plain_key(0x34);
    case SDL_SCANCODE_SLASH: return kbd::plain_key(0x35);
    case SDL_SCANCODE_CAPSLOCK: return kbd::plain_key(0x3A);
    case SDL_SCANCODE_F11: return kbd::plain_key(0x57);
    case SDL_SCANCODE_F12: return kbd::plain_key(0x58);
    // Shares 0x37 with keypad multiply; only the extended form tells them apart.
    case SDL_SCANCODE_PRINTSCREEN: return kbd::extended_key(0x37);
    case SDL_SCANCODE_SCROLLLOCK: return kbd::plain_key(0x46);
    // The navigation keys reuse the keypad's codes in extended form: Home is extended 0x47, keypad
    // 7 plain 0x47. Swapping the two forms would exchange the keys.
    case SDL_SCANCODE_INSERT: return kbd::extended_key(0x52);
    case SDL_SCANCODE_HOME: return kbd::extended_key(0x47);
    case SDL_SCANCODE_PAGEUP: return kbd::extended_key(0x49);
    case SDL_SCANCODE_DELETE: return kbd::extended_key(0x53);
    case SDL_SCANCODE_END: return kbd::extended_key(0x4F);
    case SDL_SCANCODE_PAGEDOWN: return kbd::extended_key(0x51);
    case SDL_SCANCODE_RIGHT: return kbd::extended_key(0x4D);
    case SDL_SCANCODE_LEFT: return kbd::extended_key(0x4B);
    case SDL_SCANCODE_DOWN: return kbd::extended_key(0x50);
    case SDL_SCANCODE_UP: return kbd::extended_key(0x48);
    case SDL_SCANCODE_NUMLOCKCLEAR: return kbd::plain_key(0x45);
    case SDL_SCANCODE_KP_DIVIDE: return kbd::extended_key(0x35);
    case SDL_SCANCODE_KP_MULTIPLY: return kbd::plain_key(0x37);
    case SDL_SCANCODE_KP_MINUS: return kbd::plain_key(0x4A);
    case SDL_SCANCODE_KP_PLUS: return kbd::plain_key(0x4E);
    case SDL_SCANCODE_KP_ENTER: return kbd::extended_key(0x1C);
    case SDL_SCANCODE_KP_1: return kbd::plain_key(0x4F);
    case SDL_SCANCODE_KP_2: return kbd::plain_key(0x50);
    case SDL_SCANCODE_KP_3: return kbd::plain_key(0x51);
    case SDL_SCANCODE_KP_4: return kbd::plain_key(0x4B);
    case SDL_SCANCODE_KP_5: return kbd::plain_key(0x4C);
    case SDL_SCANCODE_KP_6: return kbd::plain_key(0x4D);
    case SDL_SCANCODE_KP_7: return kbd::plain_key(0x47);
    case SDL_SCANCODE_KP_8: return kbd::plain_key(0x48);
    case SDL_SCANCODE_KP_9: return kbd::plain_key(0x49);
    case SDL_SCANCODE_KP_0: return kbd::plain_key(0x52);
    case SDL_SCANCODE_KP_PERIOD: return kbd::plain_key(0x53);
    case SDL_SCANCODE_NONUSBACKSLASH: return kbd::plain_key(0x56);
    case SDL_SCANCODE_LCTRL: return kbd::plain_key(0x1D);
    case SDL_SCANCODE_LSHIFT: return kbd::plain_key(0x2A);
    case SDL_SCANCODE_LALT: return kbd::plain_key(0x38);
    case SDL_SCANCODE_LGUI: return kbd::extended_key(0x5B);
    case SDL_SCANCODE_RCTRL: return kbd::extended_key(0x1D);
    // The Shift keys have separate codes, whereas right Ctrl and right Alt are the left key's code
    // in extended form.
    case SDL_SCANCODE_RSHIFT: return kbd::plain_key(0x36);
    case SDL_SCANCODE_RALT: return kbd::extended_key(0x38);
    case SDL_SCANCODE_RGUI: return kbd::extended_key(0x5C);
    case SDL_SCANCODE_APPLICATION: return kbd::extended_key(0x5D);
    // Pause ends here too; WindowFrontend::service substitutes kbd::break_key when Ctrl is held.
    default: return {};
    }
}

} // namespace pc
