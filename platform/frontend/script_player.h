// Types a key script into a machine as the program asks for keys.
//
// A key token is typed
//  (a) when the program reads a key and the buffer is empty, again and again while such a read
//      goes on waiting (so the script goes on under a read that a hooked handler keeps empty);
//  (b) when the program tests for a waiting key, the buffer is empty, and a timer tick has been
//      delivered since the previous key token was typed, or no key has been typed yet;
//  (c) right after a wait has run out when it follows a wait: at the first checkpoint after
//      it, whatever the program is doing (also after wait:0, with the key before still in the
//      buffer).
// Directives (snap, disk) are carried out when the program next asks for a key after the token
// before them (and after a pending wait has run out), in order, up to the next key. A wait counts
// from the moment the token before it was carried out (machine time 0 at the start).
// "The buffer is empty" means the BIOS key buffer and the keyboard controller both hold nothing.
//
// When the program asks for a key, the buffer is empty and the script has nothing left, the
// player calls its end hook with 124 (after "pc: key script exhausted" on standard error), or
// with 0 while the command prompt itself is reading (set_at_prompt), when ends_run is set; a
// front end with a person at the keyboard leaves it unset and the person's keys follow.
//
// Errors: none of its own; the hooks report theirs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "keyscript.h"
#include "platform/machine/machine.h"

namespace pc {

class ScriptPlayer : public MachineObserver {
  public:
    struct Hooks {
        std::function<void(const std::string& path)> snap;
        std::function<void(DiskFault)> disk;
        std::function<void(int status)> end; // ends the run; does not return
    };

    ScriptPlayer(Machine& m, std::vector<ScriptToken> tokens, Hooks hooks, bool ends_run);
    ~ScriptPlayer() override;
    ScriptPlayer(const ScriptPlayer&) = delete;
    ScriptPlayer& operator=(const ScriptPlayer&) = delete;

    // Observes the machine from now on; a leading wait starts counting at machine time 0.
    void start();
    void stop();

    void set_at_prompt(bool at_prompt) { at_prompt_ = at_prompt; }
    bool exhausted() const { return next_ >= tokens_.size(); }
    std::size_t position() const { return next_; }

    void on_key_request(KeyAsk how) override;
    void on_alarm() override;

  private:
    bool buffer_empty();
    void type_next_key();
    // Carries out directives and waits from next_ on; stops before a key or under a wait.
    void run_directives();
    void begin_wait(uint32_t ms);

    Machine& m_;
    std::vector<ScriptToken> tokens_;
    Hooks hooks_;
    bool ends_run_;
    bool started_ = false;
    bool at_prompt_ = false;
    bool busy_ = false;    // inside a hook or a typing: no nested steps
    std::size_t next_ = 0; // the next token
    uint64_t anchor_ = 0;  // when the token before next_ was carried out
    bool waiting_ = false;
    uint64_t wait_end_ = 0;
    bool typed_any_ = false;
    uint64_t ticks_at_last_key_ = 0;
};

} // namespace pc
