#include "memory.h"

#include <algorithm>

#include "vga.h"

namespace pc {

Memory::Memory(Vga& vga) : bytes_(memory_size, 0), vga_(vga) {}

void Memory::clear() {
    std::fill(bytes_.begin(), bytes_.end(), uint8_t{0});
}

uint8_t Memory::read8(uint32_t linear) {
    linear %= memory_size;
    if (in_window(linear)) return vga_.read(static_cast<uint16_t>(linear - vga_window_start));
    return bytes_[linear];
}

void Memory::write8(uint32_t linear, uint8_t value) {
    linear %= memory_size;
    if (in_window(linear)) {
        vga_.write(static_cast<uint16_t>(linear - vga_window_start), value);
        return;
    }
    bytes_[linear] = value;
}

uint16_t Memory::read16(uint32_t linear) {
    return static_cast<uint16_t>(read8(linear) | (read8(linear + 1) << 8));
}

void Memory::write16(uint32_t linear, uint16_t value) {
    write8(linear, static_cast<uint8_t>(value));
    write8(linear + 1, static_cast<uint8_t>(value >> 8));
}

uint32_t Memory::read32(uint32_t linear) {
    return read16(linear) | (uint32_t{read16(linear + 2)} << 16);
}

void Memory::write32(uint32_t linear, uint32_t value) {
    write16(linear, static_cast<uint16_t>(value));
    write16(linear + 2, static_cast<uint16_t>(value >> 16));
}

uint8_t* Memory::ptr(FarPtr p, std::size_t len) {
    return ptr_linear(p.linear(), len);
}

uint8_t* Memory::ptr_linear(uint32_t linear, std::size_t len) {
    if (linear >= memory_size || len > memory_size - linear) return nullptr;
    const uint32_t end = linear + static_cast<uint32_t>(len);
    if (len > 0 && linear < vga_window_start + vga_window_size && end > vga_window_start)
        return nullptr;
    return bytes_.data() + linear;
}

FarPtr Memory::vector(uint8_t n) const {
    const uint32_t at = uint32_t{n} * 4;
    const auto b = [&](uint32_t i) { return uint32_t{bytes_[at + i]}; };
    return FarPtr::from_raw(b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24));
}

void Memory::set_vector(uint8_t n, FarPtr target) {
    const uint32_t at = uint32_t{n} * 4;
    const uint32_t raw = target.raw();
    for (uint32_t i = 0; i < 4; ++i)
        bytes_[at + i] = static_cast<uint8_t>(raw >> (8 * i));
}

} // namespace pc
