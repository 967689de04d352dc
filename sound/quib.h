// Quib: sound effects on the PC speaker, played in the background from a queue that the timer
// interrupt (vector 08h) works through while the program goes on.
//
// The program opens the engine once with SndOpen, queues sound with the effects below, uses the
// control operations, and calls SndClose before it ends: the engine arranges nothing to run at
// program exit, and a program that ends without SndClose leaves vector 08h pointing at a handler
// that is no longer there.
//
// Every duration is counted in ticks of the time base (see SndTbase): 145.65 ticks a second at
// time base 0, 72.83 at 1, 36.41 at 2 and 18.21 (the standard clock) at 3. SndMs turns
// milliseconds into ticks.
//
// Errors: SndOpen returns a small code (below); the other operations return no error. Every
// operation on a closed engine does nothing (SndLen gives 0), except SndTbase, which must only be
// called while the engine is open.
//
// A full queue: an effect whose entries do not all fit into the free part of the ring queues
// nothing at all and leaves the queue as it was; entries not yet played are never overwritten.
// A queue of size bytes holds size / 4 - 1 entries waiting to play; each effect needs the
// entries listed beside it, 4 bytes each, the unit SndLen reports.
#pragma once

#include <cstdint>

namespace quib {

// One note of the table SndString plays: a frequency in hertz (0 is a silence) and its duration
// in ticks. Four bytes, no gaps between the elements of a table.
struct SndNote {
    uint16_t freq;
    uint16_t ticks;
};

// SndOpen results.
inline constexpr int16_t snd_done = 0;
inline constexpr int16_t snd_already_open = 1;
inline constexpr int16_t snd_no_memory = 4;

// Allocates a queue of size bytes rounded down to a multiple of 4, hooks vector 08h and runs
// timer channel 0 at time base tbase (0-3). Returns 0 done, 1 already open (nothing changes),
// 4 the queue cannot be allocated (nothing is hooked; also for more than 65516 bytes, which the
// 16-bit positions of one segment cannot reach). A size below 4 returns 0 and leaves the engine
// closed.
int16_t SndOpen(uint16_t size, uint8_t tbase);
// Puts channel 0 back at the standard rate, gives vector 08h back, frees the queue and switches
// the speaker off. Does nothing on a closed engine.
void SndClose();
// Sets the time base (0-3) and returns the previous one. Queued entries keep their tick counts.
int16_t SndTbase(uint8_t tbase);
// on nonzero: the queue stands still and the speaker goes quiet; 0: the held note resumes with
// the ticks it had left. Returns the previous hold state, 0 or 1.
int16_t SndHold(uint8_t on);
// Empties the queue; the speaker goes off at the next tick.
void SndFlush();
// Ends the entry now sounding (and a repeating block) at the next tick; the next queued entry
// follows.
void SndTerm();
// Bytes held in the queue, 4 per entry, the headers of blocks included.
uint16_t SndLen();
// ms milliseconds in ticks of the current time base (0 for 0, at least 1 otherwise).
uint16_t SndMs(uint16_t ms);

// The effects. Frequencies are in hertz (0 is a silence), durations in ticks; a repeat count of
// 1 to 32767 plays the effect's block that many times, 0 and 32768 and above without end (until
// SndTerm or SndFlush).

// One tone (1 entry).
void SndTone(uint16_t freq, uint16_t ticks);
// A silence (1 entry): SndTone(0, ticks).
inline void SndPause(uint16_t ticks) {
    SndTone(0, ticks);
}
// The n notes of a table, as a block (n + 2 entries). n = 0 queues nothing.
void SndString(const SndNote* notes, uint16_t n, uint16_t repeat);
// n notes of one tick, from freq on by step hertz (wrapping at 16 bits), as a block
// (n + 2 entries). n = 0 queues nothing.
void SndSlide(uint16_t freq, int16_t step, uint16_t n, uint16_t repeat);
// freq1 for ticks1 and freq2 for ticks2, as a block (4 entries).
void SndTrill(uint16_t freq1, uint16_t freq2, uint16_t ticks1, uint16_t ticks2, uint16_t repeat);
// freq for on ticks, then silence for off ticks, as a block (4 entries).
inline void SndPulse(uint16_t freq, uint16_t on, uint16_t off, uint16_t repeat) {
    SndTrill(freq, 0, on, off, repeat);
}

} // namespace quib
