// The effects: each turns its frequencies into channel 2 divisors, writes its entries into the
// ring by the queuing rule (engine.h) and returns at once. Every effect but the single tone is
// one block that the engine repeats.
//
// An effect whose entries do not all fit into the free part of the ring queues nothing.
#include "effects.h"

#include "engine.h"
#include "quib.h"

namespace quib {

namespace {

// Writes one entry at p and returns the position after it.
uint16_t put(uint16_t p, uint16_t code, uint16_t value) {
    snd_write(p, {code, value});
    return snd_next(p);
}

// The two header entries of a block of n entries.
uint16_t put_header(uint16_t p, uint16_t repeat, uint16_t n) {
    p = put(p, snd_code_header, repeat);
    return put(p, snd_code_silence, n);
}

} // namespace

void SndTone(uint16_t freq, uint16_t ticks) {
    if (!snd_room(1)) return;
    snd_publish(put(snd_tail, snd_divisor(freq), ticks));
}

void SndString(const SndNote* notes, uint16_t n, uint16_t repeat) {
    if (n == 0 || notes == nullptr) return;
    if (!snd_room(uint32_t{n} + 2)) return;
    uint16_t p = put_header(snd_tail, repeat, n);
    for (uint16_t i = 0; i < n; ++i)
        p = put(p, snd_divisor(notes[i].freq), notes[i].ticks);
    snd_publish(p);
}

void SndSlide(uint16_t freq, int16_t step, uint16_t n, uint16_t repeat) {
    if (n == 0) return;
    if (!snd_room(uint32_t{n} + 2)) return;
    uint16_t p = put_header(snd_tail, repeat, n);
    for (uint16_t i = 0; i < n; ++i) {
        p = put(p, snd_divisor(freq), 1);
        freq = static_cast<uint16_t>(freq + static_cast<uint16_t>(step)); // wraps at 16 bits
    }
    snd_publish(p);
}

void SndTrill(uint16_t freq1, uint16_t freq2, uint16_t ticks1, uint16_t ticks2, uint16_t repeat) {
    if (!snd_room(4)) return;
    uint16_t p = put_header(snd_tail, repeat, 2);
    p = put(p, snd_divisor(freq1), ticks1);
    p = put(p, snd_divisor(freq2), ticks2);
    snd_publish(p);
}

} // namespace quib
