// The keyboard controller: port 60h holds the last scan code (set 1: make, break = make | 80h,
// extended keys as E0 then the code), port 64h its status, port 61h bit 7 the XT-style
// acknowledge. A front end or key script feeds scan codes; each one raises IRQ 1 when it reaches
// port 60h. The next code moves up once the previous one's interrupt has ended (its EOI).
//
// Errors: feed() returns false when the controller's queue is full; the code is dropped, as a
// keyboard drops keys it cannot send.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

inline constexpr uint8_t scan_e0 = 0xE0;
inline constexpr uint8_t scan_break = 0x80;

class KeyboardController {
  public:
    void reset();

    // Queues a scan code. Returns false when the queue is full.
    [[nodiscard]] bool push(uint8_t scan);
    // Moves the next queued code into port 60h when the output buffer is free; returns true
    // when it did (the machine then raises IRQ 1).
    bool load_next();
    // The program or a handler acknowledged the code (port 61h bit 7, or the end of its IRQ 1).
    void consume() { full_ = false; }

    uint8_t data() const { return data_; }           // port 60h
    uint8_t status() const { return full_ ? 1 : 0; } // port 64h: bit 0 output buffer full
    bool full() const { return full_; }
    std::size_t queued() const { return count_; }

    static constexpr std::size_t capacity = 64;

  private:
    std::array<uint8_t, capacity> queue_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    uint8_t data_ = 0;
    bool full_ = false;
};

} // namespace pc
