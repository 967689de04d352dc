// The 8259 interrupt controller, lines 0 (timer) and 1 (keyboard), command port 20h and mask
// register 21h.
//
// A line is not delivered again before its end-of-interrupt, as on the 8259. Timer ticks that
// fall due are counted, never lost: each due tick is one delivery of line 0.
//
// Errors: none; unsupported commands (ICWs, poll, rotate) are accepted and ignored.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

inline constexpr uint8_t irq_timer = 0;
inline constexpr uint8_t irq_keyboard = 1;
inline constexpr uint8_t pic_vector_base = 0x08; // line n is vector 08h + n
inline constexpr uint8_t eoi_nonspecific = 0x20;
inline constexpr uint8_t eoi_specific = 0x60; // plus the line

class Pic {
  public:
    void reset();

    // Requests.
    void add_ticks(uint64_t n) { pending_ticks_ += n; }
    void raise(uint8_t line) { irr_ = static_cast<uint8_t>(irr_ | (1u << line)); }
    void lower(uint8_t line) { irr_ = static_cast<uint8_t>(irr_ & ~(1u << line)); }

    // The line the CPU would take now (highest priority, requested, unmasked, not in service and
    // not below a line in service), or -1.
    int next_line() const;
    // The CPU takes line: it goes in service and its request is consumed. Returns the vector.
    uint8_t acknowledge(uint8_t line);

    // Ports 20h and 21h.
    uint8_t in(uint16_t port) const;
    void out(uint16_t port, uint8_t value);
    // Returns the line an end-of-interrupt ended, or -1; the machine watches line 1's.
    int last_eoi() const { return last_eoi_; }

    uint64_t pending_ticks() const { return pending_ticks_; }
    uint8_t in_service() const { return isr_; }
    uint8_t mask() const { return imr_; }
    uint64_t delivered(uint8_t line) const { return delivered_[line & 7]; }

  private:
    uint8_t requested() const { return static_cast<uint8_t>(irr_ | (pending_ticks_ ? 1u : 0u)); }
    uint64_t pending_ticks_ = 0;
    uint8_t irr_ = 0;
    uint8_t isr_ = 0;
    uint8_t imr_ = 0;
    uint8_t read_isr_ = 0; // OCW3: port 20h reads IRR (0) or ISR (1)
    int last_eoi_ = -1;
    std::array<uint64_t, 8> delivered_{};
};

} // namespace pc
