#include "vga.h"

namespace pc {

namespace {

uint8_t rotate_right(uint8_t v, unsigned n) {
    n &= 7;
    if (n == 0) return v;
    return static_cast<uint8_t>((v >> n) | (v << (8 - n)));
}

// The ALU of write modes 0 and 2: data rotate bits 3-4 choose replace, AND, OR or XOR with the
// latch.
uint8_t apply_function(uint8_t v, uint8_t latch, unsigned function) {
    switch (function & 3) {
    case 1: return static_cast<uint8_t>(v & latch);
    case 2: return static_cast<uint8_t>(v | latch);
    case 3: return static_cast<uint8_t>(v ^ latch);
    default: return v;
    }
}

} // namespace

void Vga::reset() {
    for (auto& p : planes_)
        p.fill(0);
    latches_.fill(0);
    gc_.fill(0);
    seq_.fill(0);
    crtc_.fill(0);
    seq_[seq::map_mask] = 0x0F;
    seq_[seq::memory_mode] = 0x06;
    gc_[gc::bit_mask] = 0xFF;
    gc_[gc::color_dont_care] = 0x0F;
    gc_index_ = seq_index_ = crtc_index_ = 0;
    status_ = 0;
}

uint8_t Vga::read(uint16_t offset) {
    for (unsigned p = 0; p < 4; ++p)
        latches_[p] = planes_[p][offset];
    if ((gc_[gc::mode] & 0x08) == 0) return latches_[gc_[gc::read_map] & 3];
    // Read mode 1: a bit is set where every plane that "colour don't care" selects matches the
    // colour compare register.
    uint8_t result = 0xFF;
    for (unsigned p = 0; p < 4; ++p) {
        if ((gc_[gc::color_dont_care] & (1u << p)) == 0) continue;
        const uint8_t want = (gc_[gc::color_compare] & (1u << p)) ? 0xFF : 0x00;
        result = static_cast<uint8_t>(result & ~(latches_[p] ^ want));
    }
    return result;
}

void Vga::write(uint16_t offset, uint8_t value) {
    const unsigned write_mode = gc_[gc::mode] & 3;
    const unsigned function = (gc_[gc::data_rotate] >> 3) & 3;
    const uint8_t rotated = rotate_right(value, gc_[gc::data_rotate] & 7);
    uint8_t mask = gc_[gc::bit_mask];
    if (write_mode == 3) mask = static_cast<uint8_t>(mask & rotated);
    for (unsigned p = 0; p < 4; ++p) {
        if ((seq_[seq::map_mask] & (1u << p)) == 0) continue;
        const uint8_t latch = latches_[p];
        uint8_t v = 0;
        switch (write_mode) {
        case 0:
            v = rotated;
            if (gc_[gc::enable_set_reset] & (1u << p))
                v = (gc_[gc::set_reset] & (1u << p)) ? 0xFF : 0x00;
            v = apply_function(v, latch, function);
            break;
        case 1: v = latch; break; // the latches are copied as they are, bit mask ignored
        case 2: v = apply_function((value & (1u << p)) ? 0xFF : 0x00, latch, function); break;
        default:
            v = apply_function((gc_[gc::set_reset] & (1u << p)) ? 0xFF : 0x00, latch, function);
            break;
        }
        if (write_mode != 1) v = static_cast<uint8_t>((v & mask) | (latch & ~mask));
        planes_[p][offset] = v;
    }
}

uint8_t Vga::in(uint16_t port) {
    switch (port) {
    case 0x3C4: return seq_index_;
    case 0x3C5: return seq_index_ < seq::count ? seq_[seq_index_] : 0xFF;
    case 0x3CE: return gc_index_;
    case 0x3CF: return gc_index_ < gc::count ? gc_[gc_index_] : 0xFF;
    case 0x3B4:
    case 0x3D4: return crtc_index_;
    case 0x3B5:
    case 0x3D5: return crtc_index_ < crtc::count ? crtc_[crtc_index_] : 0xFF;
    case 0x3BA:
    case 0x3DA:
        // Display enable (bit 0) and vertical retrace (bit 3) toggle on every read, so a program
        // that waits for a retrace edge sees one.
        status_ = static_cast<uint8_t>(status_ ^ 0x09);
        return status_;
    default: return 0xFF;
    }
}

void Vga::out(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x3C4: seq_index_ = value; break;
    case 0x3C5:
        if (seq_index_ < seq::count) seq_[seq_index_] = value;
        break;
    case 0x3CE: gc_index_ = value; break;
    case 0x3CF:
        if (gc_index_ < gc::count) gc_[gc_index_] = value;
        break;
    case 0x3B4:
    case 0x3D4: crtc_index_ = value; break;
    case 0x3B5:
    case 0x3D5:
        if (crtc_index_ < crtc::count) crtc_[crtc_index_] = value;
        break;
    default: break;
    }
}

} // namespace pc
