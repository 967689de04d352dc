// The register set a native handler receives and returns, the flags bits, and the handler type.
#pragma once

#include <bit>
#include <cstdint>

namespace pc {

inline constexpr uint16_t flag_cf = 0x0001;
inline constexpr uint16_t flag_pf = 0x0004;
inline constexpr uint16_t flag_af = 0x0010;
inline constexpr uint16_t flag_zf = 0x0040;
inline constexpr uint16_t flag_sf = 0x0080;
inline constexpr uint16_t flag_tf = 0x0100;
inline constexpr uint16_t flag_if = 0x0200;
inline constexpr uint16_t flag_df = 0x0400;
inline constexpr uint16_t flag_of = 0x0800;

static_assert(std::endian::native == std::endian::little,
              "the 8-bit halves assume a little-endian host");

// AX..DI, DS, ES and the flags. The 8-bit halves are references into the words: r.ah() = 0x0E.
struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0;
    uint16_t ds = 0, es = 0;
    uint16_t flags = flag_if;

    uint8_t& al() { return lo(ax); }
    uint8_t& ah() { return hi(ax); }
    uint8_t& bl() { return lo(bx); }
    uint8_t& bh() { return hi(bx); }
    uint8_t& cl() { return lo(cx); }
    uint8_t& ch() { return hi(cx); }
    uint8_t& dl() { return lo(dx); }
    uint8_t& dh() { return hi(dx); }
    uint8_t al() const { return static_cast<uint8_t>(ax); }
    uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
    uint8_t bl() const { return static_cast<uint8_t>(bx); }
    uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
    uint8_t cl() const { return static_cast<uint8_t>(cx); }
    uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
    uint8_t dl() const { return static_cast<uint8_t>(dx); }
    uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }

    bool cf() const { return (flags & flag_cf) != 0; }
    bool zf() const { return (flags & flag_zf) != 0; }
    void set_cf(bool on) { set_flag(flag_cf, on); }
    void set_zf(bool on) { set_flag(flag_zf, on); }
    void set_flag(uint16_t bit, bool on) {
        flags = static_cast<uint16_t>(on ? (flags | bit) : (flags & ~bit));
    }

  private:
    // Character types may alias any object, so these are well-defined views of the words.
    static uint8_t& lo(uint16_t& w) { return reinterpret_cast<uint8_t*>(&w)[0]; }
    static uint8_t& hi(uint16_t& w) { return reinterpret_cast<uint8_t*>(&w)[1]; }
};

// A native handler: BIOS, DOS and every handler a program installs. It receives the registers
// of its caller (with the flags as the handler sees them: IF as the CPU has it) and changes them
// in place; how the flags go back is its return convention (see Cpu::frame()).
using Handler = void (*)(Regs&);

// How a handler returns to a caller that entered it as an interrupt (flags pushed, far call).
enum class ReturnKind : uint8_t {
    iret,      // IRET: the stacked flags come back (IF included); the handler's flag results are
               // lost unless it changed the stacked copy (Frame::stacked_flags)
    retf2,     // RETF 2: the handler's own flags come back; the stacked copy is dropped
    retf_keep, // RETF: the handler's own flags come back and the stacked copy stays on the
               // caller's stack (as INT 25h/26h leave it); the caller must drop it
};

} // namespace pc
