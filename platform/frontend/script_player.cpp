#include "script_player.h"

#include <cstdio>

namespace pc {

ScriptPlayer::ScriptPlayer(Machine& m, std::vector<ScriptToken> tokens, Hooks hooks, bool ends_run)
    : m_(m), tokens_(std::move(tokens)), hooks_(std::move(hooks)), ends_run_(ends_run) {}

ScriptPlayer::~ScriptPlayer() {
    stop();
}

void ScriptPlayer::start() {
    if (started_) return;
    started_ = true;
    m_.add_observer(this);
    anchor_ = 0;
    // A wait at the very start counts from machine time 0; a key after it is typed when it runs
    // out, whether or not the program asks.
    if (next_ < tokens_.size() && tokens_[next_].kind == ScriptTokenKind::wait) run_directives();
}

void ScriptPlayer::stop() {
    if (!started_) return;
    started_ = false;
    if (waiting_) m_.clock.cancel_alarm();
    m_.remove_observer(this);
}

bool ScriptPlayer::buffer_empty() {
    const uint16_t head = m_.mem.read16(bda::linear(bda::kbd_head));
    const uint16_t tail = m_.mem.read16(bda::linear(bda::kbd_tail));
    return head == tail && m_.kbd.queued() == 0 && !m_.kbd.full();
}

void ScriptPlayer::type_next_key() {
    const ScriptToken& t = tokens_[next_++];
    for (uint8_t scan : t.scans)
        (void)m_.feed(scan);
    typed_any_ = true;
    ticks_at_last_key_ = m_.pic.delivered(irq_timer);
    anchor_ = m_.now();
    // A wait after a key starts counting now, whether or not the program asks again.
    while (!waiting_ && next_ < tokens_.size() && tokens_[next_].kind == ScriptTokenKind::wait)
        begin_wait(tokens_[next_++].wait_ms);
}

void ScriptPlayer::begin_wait(uint32_t ms) {
    // A wait already over (wait:0, or one that ran out while no checkpoint came) still goes
    // through the alarm: it is taken at the next checkpoint, where a key after it is typed.
    wait_end_ = anchor_ + ms_to_clocks(ms);
    waiting_ = true;
    m_.set_alarm(wait_end_);
}

void ScriptPlayer::run_directives() {
    while (!waiting_ && next_ < tokens_.size()) {
        const ScriptToken& t = tokens_[next_];
        if (t.kind == ScriptTokenKind::key) return;
        ++next_;
        switch (t.kind) {
        case ScriptTokenKind::wait: begin_wait(t.wait_ms); break;
        case ScriptTokenKind::snap:
            if (hooks_.snap) hooks_.snap(t.path);
            anchor_ = m_.now();
            break;
        case ScriptTokenKind::disk:
            if (hooks_.disk) hooks_.disk(t.fault);
            anchor_ = m_.now();
            break;
        case ScriptTokenKind::key: break;
        }
    }
}

void ScriptPlayer::on_alarm() {
    if (!waiting_ || busy_ || m_.now() < wait_end_) return;
    busy_ = true;
    waiting_ = false;
    anchor_ = wait_end_;
    // Rule (c): the key after a wait goes in now; a wait after a wait starts at once.
    while (!waiting_ && next_ < tokens_.size()) {
        const ScriptTokenKind kind = tokens_[next_].kind;
        if (kind == ScriptTokenKind::key) {
            type_next_key();
            break;
        }
        if (kind != ScriptTokenKind::wait) break;
        begin_wait(tokens_[next_++].wait_ms);
    }
    busy_ = false;
}

void ScriptPlayer::on_key_request(KeyAsk how) {
    if (busy_) return;
    busy_ = true;
    if (waiting_ && m_.now() >= wait_end_) {
        // The alarm has run out but no checkpoint has taken it yet.
        busy_ = false;
        on_alarm();
        busy_ = true;
    }
    // A key still in the buffer is the program's to read first: only once it asks with the buffer
    // empty has it finished with the token before (a read that wakes up to find its key asks too).
    if (!buffer_empty()) {
        busy_ = false;
        return;
    }
    bool typed = false;
    if (!waiting_) {
        run_directives();
        if (!waiting_ && next_ < tokens_.size() && buffer_empty()) {
            const bool tick_since = m_.pic.delivered(irq_timer) != ticks_at_last_key_;
            if (how == KeyAsk::read || !typed_any_ || tick_since) {
                type_next_key();
                typed = true;
            }
        }
    }
    busy_ = false;
    if (typed || !buffer_empty()) return;
    if (!waiting_ && next_ >= tokens_.size() && ends_run_) {
        if (at_prompt_) {
            if (hooks_.end) hooks_.end(0);
            return;
        }
        std::fputs("pc: key script exhausted\n", stderr);
        std::fflush(stderr);
        if (hooks_.end) hooks_.end(124);
    }
    // A test that finds nothing lets time pass in the BIOS, so a polling program moves the clock.
}

} // namespace pc
