// The sound engine: the ring queue, the timer interrupt that plays it, opening and closing, and
// the control and query operations.
//
// The engine reaches the machine as a DOS program does, through the run-time: the handler's far
// address, the vectors through DOS (INT 21h 35h/25h) and the chain to the previous handler; the
// timer (40h-43h), the speaker bits of port 61h and the interrupt controller (20h) through its
// port access; the queue in a DOS memory block. The handler runs at the machine's checkpoints,
// never in the middle of the program's own code, as IRQ 0 does on a PC.
#include "engine.h"

#include "platform/crt/crt.h"
#include "quib.h"

namespace quib {

pc::FarPtr snd_old_timer{};
uint16_t snd_queue_seg = 0;
uint16_t snd_queue_start = 0;
uint16_t snd_queue_end = 0;
uint16_t snd_head = 0;
uint16_t snd_tail = 0;
int16_t snd_countdown = -1;
uint8_t snd_hold = 0;
int16_t snd_repeat_left = 0;
uint16_t snd_repeat_pos = 0;
uint16_t snd_block_end = 0;
uint8_t snd_chain_count = 0;
uint8_t snd_chain_mask = 0;
uint8_t snd_time_base = 0;
uint8_t snd_saved_port = 0;

namespace {

constexpr uint16_t pit_channel0 = 0x40;
constexpr uint16_t pit_channel2 = 0x42;
constexpr uint16_t pit_control = 0x43;
constexpr uint8_t pit_channel0_square = 0x36; // channel 0, low then high byte, mode 3
constexpr uint8_t pit_channel2_square = 0xB6; // channel 2, low then high byte, mode 3
constexpr uint16_t system_port = 0x61;
constexpr uint8_t speaker_bits = 0x03; // channel 2 gate and speaker data
constexpr uint16_t pic_command = 0x20;
constexpr uint8_t eoi_timer = 0x60; // specific end-of-interrupt for line 0
constexpr uint8_t timer_vector = 0x08;

// The first entry lies one paragraph into the segment below the block (see engine.h); the end
// position must still fit 16 bits.
constexpr uint16_t ring_offset = 0x10;
constexpr uint32_t largest_ring = 0xFFFF - ring_offset - 3; // 0xFFEC, a multiple of 4

bool is_open() {
    return snd_old_timer.segment != 0;
}

void speaker_off() {
    crt::outportb(system_port, static_cast<uint8_t>(crt::inportb(system_port) & ~speaker_bits));
}

void speaker_tone(uint16_t divisor) {
    crt::outportb(pit_control, pit_channel2_square);
    crt::outportb(pit_channel2, static_cast<uint8_t>(divisor));
    crt::outportb(pit_channel2, static_cast<uint8_t>(divisor >> 8));
    crt::outportb(system_port, static_cast<uint8_t>(crt::inportb(system_port) | speaker_bits));
}

// Channel 0's control word and both bytes of its count must not be split by an interrupt.
void program_channel0(uint16_t divisor) {
    crt::disable();
    crt::outportb(pit_control, pit_channel0_square);
    crt::outportb(pit_channel0, static_cast<uint8_t>(divisor));
    crt::outportb(pit_channel0, static_cast<uint8_t>(divisor >> 8));
    crt::enable();
}

// The time base (SndOpen and SndTbase): how many fast ticks make one of the previous handler's,
// and channel 0's rate for it.
void set_time_base(uint8_t tbase) {
    const unsigned shift = tbase & 7u;
    snd_time_base = tbase;
    snd_chain_mask = static_cast<uint8_t>(7u >> shift);
    program_channel0(static_cast<uint16_t>(0x2000u << shift)); // time base 3 writes 0: 65536
}

// Sounds the entry at p (its tone, or silence); returns the position it was taken from (a block
// header moves it to the block's first entry).
uint16_t start_entry(uint16_t p, snd_entry& e) {
    e = snd_read(p);
    while (e.code == snd_code_header) {
        snd_repeat_left = e.value == 0 ? int16_t{-1} : static_cast<int16_t>(e.value);
        p = snd_next(p);
        const uint16_t n = snd_read(p).value;
        p = snd_next(p);
        snd_repeat_pos = p;
        snd_head = p;
        uint16_t end = p;
        for (uint16_t i = 0; i < n; ++i)
            end = snd_next(end);
        snd_block_end = end;
        e = snd_read(p);
    }
    if (e.code == snd_code_silence)
        speaker_off();
    else
        speaker_tone(e.code);
    return p;
}

} // namespace

snd_entry snd_read(uint16_t p) {
    return {static_cast<uint16_t>(crt::peek(snd_queue_seg, p)),
            static_cast<uint16_t>(crt::peek(snd_queue_seg, static_cast<uint16_t>(p + 2)))};
}

void snd_write(uint16_t p, snd_entry e) {
    crt::poke(snd_queue_seg, p, e.code);
    crt::poke(snd_queue_seg, static_cast<uint16_t>(p + 2), e.value);
}

void snd_timer_isr(pc::Regs& regs) {
    // Pass-on: the previous handler keeps its 18.2 Hz whatever the time base; it ends the
    // interrupt itself.
    snd_chain_count = static_cast<uint8_t>((snd_chain_count + 1) & snd_chain_mask);
    if (snd_chain_count != 0)
        crt::outportb(pic_command, eoi_timer);
    else
        (void)crt::chain_interrupt(snd_old_timer, regs);

    if (snd_hold != 0) return;
    if (snd_countdown < 0) return;
    if (snd_countdown > 0) {
        --snd_countdown;
        return;
    }

    uint16_t p;
    if (snd_repeat_left != 0) {
        p = snd_repeat_pos;
    } else {
        p = snd_head;
        if (p == snd_tail) {
            speaker_off();
            snd_countdown = -1;
            return;
        }
    }

    snd_entry e{};
    p = start_entry(p, e);
    snd_countdown = static_cast<int16_t>(e.value - 1); // the present tick counts
    p = snd_next(p);

    if (snd_repeat_left == 0) {
        snd_head = p;
        return;
    }
    if (p != snd_block_end) {
        snd_repeat_pos = p;
        return;
    }
    // One pass of the block has been started in full.
    if (snd_repeat_left > 0) --snd_repeat_left;
    if (snd_repeat_left == 0)
        snd_head = snd_block_end; // the rest follows once the entry just started runs out
    else
        snd_repeat_pos = snd_head;
}

int16_t SndOpen(uint16_t size, uint8_t tbase) {
    if (is_open()) return snd_already_open;
    const uint32_t bytes = size - size % 4u;
    if (bytes == 0) return snd_done;
    if (bytes > largest_ring) return snd_no_memory;

    const pc::FarPtr isr = crt::handler_address(snd_timer_isr, "Quib timer");
    if (crt::is_null(isr)) return snd_no_memory;
    const pc::FarPtr block = crt::farmalloc(bytes);
    if (crt::is_null(block)) return snd_no_memory;

    snd_queue_seg = static_cast<uint16_t>(block.segment - 1);
    snd_queue_start = static_cast<uint16_t>(block.offset + ring_offset);
    snd_queue_end = static_cast<uint16_t>(snd_queue_start + bytes);
    snd_head = snd_queue_start;
    snd_tail = snd_queue_start;
    snd_countdown = -1;
    snd_repeat_left = 0;

    // The vector is hooked before the timer is sped up.
    snd_old_timer = crt::getvect(timer_vector);
    crt::setvect(timer_vector, isr);
    set_time_base(tbase);
    return snd_done;
}

void SndClose() {
    if (!is_open()) return;
    snd_chain_mask = 0;  // from now on every tick goes to the previous handler
    program_channel0(0); // 65536, the standard rate
    crt::setvect(timer_vector, snd_old_timer);
    snd_old_timer = {};
    if (snd_queue_start != 0)
        crt::farfree(pc::FarPtr{static_cast<uint16_t>(snd_queue_seg + 1),
                                static_cast<uint16_t>(snd_queue_start - ring_offset)});
    snd_queue_start = 0;
    snd_queue_end = 0;
    snd_head = 0;
    snd_tail = 0;
    speaker_off();
}

int16_t SndTbase(uint8_t tbase) {
    // 7 -> 0, 3 -> 1, 1 -> 2, 0 -> 3: three minus the one bits of the mask.
    int16_t ones = 0;
    for (uint8_t m = snd_chain_mask; m != 0; m = static_cast<uint8_t>(m >> 1))
        ones = static_cast<int16_t>(ones + (m & 1));
    const auto previous = static_cast<int16_t>(3 - ones);
    set_time_base(tbase);
    return previous;
}

int16_t SndHold(uint8_t on) {
    const uint8_t previous = snd_hold;
    const uint8_t port = crt::inportb(system_port);
    if (on != 0) {
        if (previous != 1) snd_saved_port = port;
        crt::outportb(system_port, static_cast<uint8_t>(port & ~speaker_bits));
        snd_hold = 1;
    } else {
        crt::outportb(system_port, static_cast<uint8_t>(port | (snd_saved_port & speaker_bits)));
        snd_hold = 0;
    }
    return previous;
}

void SndFlush() {
    crt::disable();
    snd_head = snd_queue_start;
    snd_tail = snd_queue_start;
    snd_countdown = 0; // the next tick finds the queue empty and switches the speaker off
    snd_repeat_left = 0;
    crt::enable();
}

void SndTerm() {
    crt::disable();
    if (snd_repeat_left != 0) {
        snd_repeat_left = 0;
        snd_head = snd_block_end;
    }
    snd_countdown = 0;
    crt::enable();
}

uint16_t SndLen() {
    const uint16_t head = snd_head;
    const uint16_t tail = snd_tail;
    if (tail >= head) return static_cast<uint16_t>(tail - head);
    return static_cast<uint16_t>(tail - head + (snd_queue_end - snd_queue_start));
}

uint16_t SndMs(uint16_t ms) {
    if (ms == 0) return 0;
    constexpr uint32_t ticks_per_ms_divisor = 55969; // 8152 / 55969 ticks a millisecond at 0
    const uint32_t factor = snd_time_base < 16 ? 8152u >> snd_time_base : 0u;
    const uint32_t product = factor * ms;
    uint32_t quotient = product / ticks_per_ms_divisor;
    if (quotient == 0) return 1;
    if (product % ticks_per_ms_divisor >= ticks_per_ms_divisor / 2) ++quotient;
    return static_cast<uint16_t>(quotient);
}

bool snd_room(uint32_t entries) {
    if (snd_tail == 0) return false;
    const uint32_t ring = uint32_t{snd_queue_end} - snd_queue_start;
    // One entry always stays free, so that a full ring never reads as empty.
    return entries * snd_entry_size + SndLen() + snd_entry_size <= ring;
}

void snd_publish(uint16_t tail) {
    snd_tail = tail;
    if (snd_countdown < 0) snd_countdown = 0;
}

void snd_reset() {
    snd_old_timer = {};
    snd_queue_seg = 0;
    snd_queue_start = 0;
    snd_queue_end = 0;
    snd_head = 0;
    snd_tail = 0;
    snd_countdown = -1;
    snd_hold = 0;
    snd_repeat_left = 0;
    snd_repeat_pos = 0;
    snd_block_end = 0;
    snd_chain_count = 0;
    snd_chain_mask = 0;
    snd_time_base = 0;
    snd_saved_port = 0;
}

} // namespace quib
