// The engine's own state and internals, shared by the effects module (which queues entries by the
// queuing rule below) and by tests. Programs use quib.h.
//
// The queuing rule: with snd_tail null (closed engine) queue nothing; write the entries at the
// tail position, advancing with snd_next after each; store the final position into snd_tail in
// one store; then, if snd_countdown is negative (idle), set it to 0 so that the next tick starts
// the new entries. The handler never reads beyond snd_tail, so this needs no lock.
#pragma once

#include <cstdint>

#include "platform/machine/memory.h"
#include "platform/machine/regs.h"

namespace quib {

// A queue entry: code 0 silence, 1 block header, 2 and above a tone (the channel 2 divisor);
// value: the duration in ticks, or for the headers the repeat count and then the block's length.
struct snd_entry {
    uint16_t code;
    uint16_t value;
};
inline constexpr uint16_t snd_entry_size = 4;
inline constexpr uint16_t snd_code_silence = 0;
inline constexpr uint16_t snd_code_header = 1;

// The engine state, one instance per program. Positions are 16-bit pointers into the queue's
// segment, snd_queue_seg: SndOpen takes it one paragraph below the DOS block so that the first
// entry lies at offset 0010h and a null position never names an entry.
extern pc::FarPtr snd_old_timer; // previous vector 08h; open while its segment is nonzero
extern uint16_t snd_queue_seg;   // the segment of the positions below
extern uint16_t snd_queue_start; // first byte of the ring
extern uint16_t snd_queue_end;   // one past its last byte
extern uint16_t snd_head;        // the next entry to start, or the repeating block's first
extern uint16_t snd_tail;        // where the next entry goes; null while closed
extern int16_t snd_countdown;    // ticks still to run of the entry playing; -1 idle
extern uint8_t snd_hold;         // 1 while held
extern int16_t snd_repeat_left;  // passes still to start; 0 no block, negative endless
extern uint16_t snd_repeat_pos;  // next entry to play inside the repeating block
extern uint16_t snd_block_end;   // just past the repeating block
extern uint8_t snd_chain_count;  // ticks modulo snd_chain_mask + 1
extern uint8_t snd_chain_mask;   // 7 >> time base: the previous handler runs when the count is 0
extern uint8_t snd_time_base;    // 0-3
extern uint8_t snd_saved_port;   // port 61h as it was when a hold began

// The position after p, wrapping from snd_queue_end to snd_queue_start.
inline uint16_t snd_next(uint16_t p) {
    p = static_cast<uint16_t>(p + snd_entry_size);
    return p == snd_queue_end ? snd_queue_start : p;
}

// The entry at position p of the queue, and writing one there.
snd_entry snd_read(uint16_t p);
void snd_write(uint16_t p, snd_entry e);

// The timer interrupt handler hooked on vector 08h while the engine is open.
void snd_timer_isr(pc::Regs& regs);

// Whether `entries` more entries fit into the free part of the ring without reaching the read
// position (false on a closed engine).
bool snd_room(uint32_t entries);
// The last two steps of the queuing rule: publish tail, then wake an idle engine.
void snd_publish(uint16_t tail);

// Every variable back at its value at program start, the machine left alone (for tests).
void snd_reset();

} // namespace quib
