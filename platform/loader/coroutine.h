// A coroutine on a stack of its own: boost::context::fiber on a guarded stack, with the
// AddressSanitizer told of every switch (__sanitizer_start_switch_fiber and
// __sanitizer_finish_switch_fiber) and ThreadSanitizer too (__tsan_create_fiber,
// __tsan_switch_to_fiber, __tsan_destroy_fiber), so both follow the stacks and a stack overflow
// meets the guard page instead of other memory.
//
// resume() runs the body until it calls suspend() or ends; suspend() goes back to whoever
// resumed it. Destroying a coroutine that has not ended cancels it: it is resumed once more and
// suspend() throws CoroutineCancelled there, which unwinds its stack to the top of the body (the
// body must let it pass). Coroutines nest: a body may resume another coroutine.
//
// Errors: the constructor throws std::bad_alloc when no stack can be mapped; nothing else throws
// out of it. An exception that leaves the body ends the process (it must not cross stacks).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace pc {

inline constexpr std::size_t program_stack_bytes = 256 * 1024;

struct CoroutineCancelled {};

class Coroutine {
  public:
    explicit Coroutine(std::function<void()> body, std::size_t stack_bytes = program_stack_bytes);
    ~Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    // Runs the body until it suspends or ends. Returns true when it has ended.
    bool resume();
    // Inside the body: back to the resume() that entered it.
    void suspend();

    bool started() const;
    bool finished() const;
    // The coroutine whose body is running now (innermost), or nullptr on the host's own stack.
    static Coroutine* current();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

} // namespace pc
