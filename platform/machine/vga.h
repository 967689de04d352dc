// The EGA/VGA adapter for the 16-colour planar modes (10h, 12h): four 64 KiB bit planes behind
// the A000:0000 window, the graphics controller (3CEh index, 3CFh data), the sequencer (3C4h/3C5h)
// and the CRT controller's cursor registers (3D4h/3D5h, 3B4h/3B5h for mono).
//
// Errors: none; unknown register indexes are stored and read back, out-of-range offsets wrap to
// the 64 KiB of a plane.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pc {

// Graphics controller register indexes.
namespace gc {
inline constexpr uint8_t set_reset = 0;
inline constexpr uint8_t enable_set_reset = 1;
inline constexpr uint8_t color_compare = 2;
inline constexpr uint8_t data_rotate = 3; // bits 0-2 rotate count, bits 3-4 function
inline constexpr uint8_t read_map = 4;    // bits 0-1: plane that read mode 0 returns
inline constexpr uint8_t mode = 5;        // bits 0-1 write mode, bit 3 read mode
inline constexpr uint8_t misc = 6;
inline constexpr uint8_t color_dont_care = 7;
inline constexpr uint8_t bit_mask = 8;
inline constexpr uint8_t count = 9;
} // namespace gc

// Sequencer register indexes.
namespace seq {
inline constexpr uint8_t reset = 0;
inline constexpr uint8_t clocking = 1;
inline constexpr uint8_t map_mask = 2; // bits 0-3: planes a CPU write reaches
inline constexpr uint8_t char_map = 3;
inline constexpr uint8_t memory_mode = 4;
inline constexpr uint8_t count = 5;
} // namespace seq

// CRT controller register indexes the BIOS and the front ends use.
namespace crtc {
inline constexpr uint8_t cursor_start = 0x0A;
inline constexpr uint8_t cursor_end = 0x0B;
inline constexpr uint8_t start_high = 0x0C;
inline constexpr uint8_t start_low = 0x0D;
inline constexpr uint8_t cursor_high = 0x0E;
inline constexpr uint8_t cursor_low = 0x0F;
inline constexpr uint8_t count = 0x19;
} // namespace crtc

inline constexpr uint32_t plane_size = 0x10000;

class Vga {
  public:
    Vga() { reset(); }
    void reset(); // power-on state: planes cleared, map mask 0Fh, bit mask FFh, the rest 0

    // CPU access to the A000 window, offset 0-FFFFh. A read loads all four latches.
    uint8_t read(uint16_t offset);
    void write(uint16_t offset, uint8_t value);

    // Ports 3C4h/3C5h, 3CEh/3CFh, 3D4h/3D5h (3B4h/3B5h), 3DAh (3BAh).
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);

    // Direct views for front ends and snapshots (they bypass the registers).
    std::span<uint8_t, plane_size> plane(int p) { return planes_[static_cast<unsigned>(p & 3)]; }
    std::span<const uint8_t, plane_size> plane(int p) const {
        return planes_[static_cast<unsigned>(p & 3)];
    }
    uint8_t gc_reg(uint8_t index) const { return gc_[index % gc::count]; }
    uint8_t seq_reg(uint8_t index) const { return seq_[index % seq::count]; }
    uint8_t crtc_reg(uint8_t index) const { return crtc_[index % crtc::count]; }
    uint8_t latch(int p) const { return latches_[static_cast<unsigned>(p & 3)]; }

  private:
    std::array<std::array<uint8_t, plane_size>, 4> planes_{};
    std::array<uint8_t, 4> latches_{};
    std::array<uint8_t, gc::count> gc_{};
    std::array<uint8_t, seq::count> seq_{};
    std::array<uint8_t, crtc::count> crtc_{};
    uint8_t gc_index_ = 0;
    uint8_t seq_index_ = 0;
    uint8_t crtc_index_ = 0;
    uint8_t status_ = 0; // input status 1: retrace bits toggle on every read, so waits end
};

} // namespace pc
