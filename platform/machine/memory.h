// The real-mode address space: far pointers, the 1 MiB + 64 KiB of memory, the vector table and
// the BIOS data area at their PC addresses.
//
// Errors: accessors never fail; addresses past the top of the space wrap to its start (the space
// is a little larger than FFFF:FFFF reaches, so no far pointer wraps). ptr() returns nullptr when
// the span is not plain RAM (it leaves the space or touches the EGA/VGA window).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

class Vga;

// A segment:offset pair. As a 32-bit value (raw) the segment is the high word, as in the vector
// table and in a far pointer stored in memory (offset first, little-endian).
struct FarPtr {
    uint16_t offset = 0;
    uint16_t segment = 0;

    constexpr FarPtr() = default;
    constexpr FarPtr(uint16_t seg, uint16_t off) : offset(off), segment(seg) {}
    static constexpr FarPtr from_raw(uint32_t raw) {
        return {static_cast<uint16_t>(raw >> 16), static_cast<uint16_t>(raw & 0xFFFF)};
    }
    constexpr uint32_t raw() const { return (uint32_t{segment} << 16) | offset; }
    constexpr uint32_t linear() const { return uint32_t{segment} * 16 + offset; }
    // Comparing far pointers compares both halves, as a program comparing vectors does.
    friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

inline constexpr uint32_t memory_size = 0x110000;     // 1 MiB plus the 64 KiB above it
inline constexpr uint32_t vga_window_start = 0xA0000; // A000:0000, the EGA/VGA planes
inline constexpr uint32_t vga_window_size = 0x10000;
inline constexpr uint16_t text_colour_segment = 0xB800; // modes 2 and 3
inline constexpr uint16_t text_mono_segment = 0xB000;   // mode 7
inline constexpr uint16_t handler_segment = 0xF000;     // native handlers' far addresses live here

// The BIOS data area: offsets in segment 0040h.
namespace bda {
inline constexpr uint16_t segment = 0x0040;
inline constexpr uint16_t com_ports = 0x00;   // 4 words
inline constexpr uint16_t lpt_ports = 0x08;   // 3 words
inline constexpr uint16_t equipment = 0x10;   // word
inline constexpr uint16_t memory_kb = 0x13;   // word: conventional memory in KiB
inline constexpr uint16_t shift_state = 0x17; // byte: Ins Caps Num Scroll Alt Ctrl LShift RShift
inline constexpr uint16_t shift_state2 =
    0x18; // byte: keys held down (Ins Caps Num Scroll Pause SysRq LAlt LCtrl)
inline constexpr uint16_t alt_keypad = 0x19; // byte: Alt+keypad number being typed
inline constexpr uint16_t kbd_head = 0x1A;   // word: offset in 0040h of the next key to read
inline constexpr uint16_t kbd_tail = 0x1C;   // word: offset in 0040h of the next free slot
inline constexpr uint16_t kbd_buffer = 0x1E; // 16 words of key codes, up to 003Eh
inline constexpr uint16_t kbd_buffer_limit = 0x3E;
inline constexpr uint16_t disk_recalibrate = 0x3E;
inline constexpr uint16_t disk_motor = 0x3F;
inline constexpr uint16_t disk_motor_timeout = 0x40;
inline constexpr uint16_t disk_status = 0x41;      // byte: status of the last disk operation
inline constexpr uint16_t video_mode = 0x49;       // byte
inline constexpr uint16_t video_columns = 0x4A;    // word
inline constexpr uint16_t video_page_size = 0x4C;  // word: bytes per page
inline constexpr uint16_t video_page_start = 0x4E; // word: offset of the active page
inline constexpr uint16_t cursor_pos = 0x50;   // 8 words, one per page: low byte column, high row
inline constexpr uint16_t cursor_shape = 0x60; // word: low byte end scan line, high byte start
inline constexpr uint16_t video_page = 0x62;   // byte: active page
inline constexpr uint16_t crtc_base = 0x63;    // word: 3D4h colour, 3B4h mono
inline constexpr uint16_t crt_mode_control = 0x65; // byte
inline constexpr uint16_t crt_palette = 0x66;      // byte
inline constexpr uint16_t tick_count = 0x6C;       // dword: ticks since midnight
inline constexpr uint16_t tick_overflow = 0x70;    // byte: set when the count passes midnight
inline constexpr uint16_t break_flag = 0x71;       // byte: bit 7 set by Ctrl+Break
inline constexpr uint16_t reset_flag = 0x72;       // word
inline constexpr uint16_t kbd_buffer_start = 0x80; // word: offset in 0040h of the key buffer
inline constexpr uint16_t kbd_buffer_end = 0x82;   // word: offset just past it
inline constexpr uint16_t video_rows = 0x84;       // byte: rows on screen minus one
inline constexpr uint16_t char_height = 0x85;      // word: scan lines per character
inline constexpr uint16_t video_control = 0x87;    // byte: EGA/VGA control
inline constexpr uint16_t video_switches = 0x88;   // byte
inline constexpr uint16_t kbd_status3 = 0x96;      // byte: bit 1 E0 prefix seen, bit 4 101/102 keys
inline constexpr uint16_t kbd_leds = 0x97;         // byte
inline constexpr uint32_t linear(uint16_t off) {
    return uint32_t{segment} * 16 + off;
}
} // namespace bda

// Flat memory. Byte and word access dispatch by address: A000:0000-AFFF:FFFF goes through the
// EGA/VGA registers (latches, map mask, read map ...), everything else is plain RAM. Words are
// little-endian; a word straddling the window's edge is two byte accesses.
class Memory {
  public:
    explicit Memory(Vga& vga);

    uint8_t read8(uint32_t linear);
    void write8(uint32_t linear, uint8_t value);
    uint16_t read16(uint32_t linear);
    void write16(uint32_t linear, uint16_t value);
    uint32_t read32(uint32_t linear);
    void write32(uint32_t linear, uint32_t value);

    uint8_t read8(FarPtr p) { return read8(p.linear()); }
    void write8(FarPtr p, uint8_t v) { write8(p.linear(), v); }
    uint16_t read16(FarPtr p) { return read16(p.linear()); }
    void write16(FarPtr p, uint16_t v) { write16(p.linear(), v); }
    uint32_t read32(FarPtr p) { return read32(p.linear()); }
    void write32(FarPtr p, uint32_t v) { write32(p.linear(), v); }

    // Direct access to plain RAM (never the VGA window): nullptr when [p, p+len) is not RAM.
    [[nodiscard]] uint8_t* ptr(FarPtr p, std::size_t len = 1);
    [[nodiscard]] uint8_t* ptr_linear(uint32_t linear, std::size_t len = 1);

    // The interrupt vector table at 0000:0000, vector n at 4n (offset, then segment).
    FarPtr vector(uint8_t n) const;
    void set_vector(uint8_t n, FarPtr target);

    // All of it, for snapshots and front ends (the VGA window's bytes here are unused).
    std::vector<uint8_t>& raw() { return bytes_; }
    void clear();

  private:
    static bool in_window(uint32_t linear) { return linear - vga_window_start < vga_window_size; }
    std::vector<uint8_t> bytes_;
    Vga& vga_;
};

} // namespace pc
