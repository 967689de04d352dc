// The 16 colours of the EGA/VGA default palette, 0x00RRGGBB, in PC colour order: what the
// window draws and what the terminal asks for when it can show any colour.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

inline constexpr std::array<uint32_t, 16> vga_palette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

} // namespace pc
