#include "coroutine.h"

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>
#include <cstdio>
#include <exception>

#if defined(__SANITIZE_ADDRESS__)
#define PC_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PC_ASAN_FIBERS 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define PC_TSAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PC_TSAN_FIBERS 1
#endif
#endif

#if defined(PC_ASAN_FIBERS)
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(PC_TSAN_FIBERS)
#include <sanitizer/tsan_interface.h>
#endif

namespace pc {

namespace ctx = boost::context;

namespace {

thread_local Coroutine* running = nullptr;

// Tells the sanitizer which stack the next switch enters (bottom and size) and then that the
// switch has happened; without AddressSanitizer both do nothing.
struct SwitchNote {
    void* fake_stack = nullptr;
    void start(void** save, const void* bottom, std::size_t size) {
#if defined(PC_ASAN_FIBERS)
        __sanitizer_start_switch_fiber(save, bottom, size);
#else
        (void)save;
        (void)bottom;
        (void)size;
#endif
    }
    void finish(void* save, const void** bottom_old, std::size_t* size_old) {
#if defined(PC_ASAN_FIBERS)
        __sanitizer_finish_switch_fiber(save, bottom_old, size_old);
#else
        (void)save;
        (void)bottom_old;
        (void)size_old;
#endif
    }
};

// ThreadSanitizer keeps a context per stack: one for the coroutine, created with it, and the
// context of whoever resumed it, to go back to. Each switch names the context it enters just
// before the stack changes; without ThreadSanitizer all of this does nothing.
struct FiberContext {
#if defined(PC_TSAN_FIBERS)
    void* own = __tsan_create_fiber(0);
    void* back = nullptr;
    FiberContext() = default;
    FiberContext(const FiberContext&) = delete;
    FiberContext& operator=(const FiberContext&) = delete;
    ~FiberContext() {
        __tsan_destroy_fiber(own);
    }
    void enter() {
        back = __tsan_get_current_fiber();
        __tsan_switch_to_fiber(own, 0);
    }
    void leave() {
        __tsan_switch_to_fiber(back, 0);
    }
#else
    void enter() {}
    void leave() {}
#endif
};

// The guarded stack, remembering where it lies for the sanitizer.
class GuardedStack {
  public:
    GuardedStack(ctx::protected_fixedsize_stack& inner, ctx::stack_context& record)
        : inner_(inner), record_(record) {}
    ctx::stack_context allocate() {
        record_ = inner_.allocate();
        return record_;
    }
    void deallocate(ctx::stack_context& sctx) noexcept { inner_.deallocate(sctx); }

  private:
    ctx::protected_fixedsize_stack& inner_;
    ctx::stack_context& record_;
};

} // namespace

struct Coroutine::Impl {
    std::function<void()> body;
    ctx::protected_fixedsize_stack allocator;
    ctx::stack_context stack{};
    ctx::fiber fiber;  // the coroutine, while suspended
    ctx::fiber caller; // whoever resumed it, while it runs
    bool started = false;
    bool finished = false;
    bool cancel = false;
    Coroutine* outer = nullptr; // the coroutine that was running before resume()
    // The stack resume() was called on, as the sanitizer reported it.
    const void* caller_bottom = nullptr;
    std::size_t caller_size = 0;
    SwitchNote note;
    FiberContext tsan;

    explicit Impl(std::size_t bytes) : allocator(bytes) {}

    const void* stack_bottom() const { return static_cast<const char*>(stack.sp) - stack.size; }
};

Coroutine::Coroutine(std::function<void()> body, std::size_t stack_bytes)
    : impl_(std::make_unique<Impl>(stack_bytes < program_stack_bytes ? program_stack_bytes
                                                                     : stack_bytes)) {
    impl_->body = std::move(body);
    Impl* self = impl_.get();
    impl_->fiber =
        ctx::fiber(std::allocator_arg, GuardedStack(self->allocator, self->stack),
                   [self](ctx::fiber&& caller) {
                       self->caller = std::move(caller);
                       self->note.finish(nullptr, &self->caller_bottom, &self->caller_size);
                       try {
                           if (!self->cancel) self->body();
                       } catch (const CoroutineCancelled&) {
                       } catch (...) {
                           std::fputs("pc: an exception left a program's stack\n", stderr);
                           std::terminate();
                       }
                       self->finished = true;
                       // Leaving for good: the sanitizer may drop this stack's fake frames.
                       self->note.start(nullptr, self->caller_bottom, self->caller_size);
                       self->tsan.leave();
                       return std::move(self->caller);
                   });
}

Coroutine::~Coroutine() {
    if (impl_->started && !impl_->finished) {
        impl_->cancel = true;
        resume();
        return;
    }
    // Never started: boost unwinds the fiber on its own stack without running the body, which
    // is a switch like any other for ThreadSanitizer.
    if (!impl_->started) {
        impl_->tsan.enter();
        impl_->fiber = ctx::fiber{};
        impl_->tsan.leave();
    }
}

bool Coroutine::resume() {
    Impl& s = *impl_;
    if (s.finished) return true;
    s.started = true;
    s.outer = running;
    running = this;
    void* save = nullptr;
    s.note.start(&save, s.stack_bottom(), s.stack.size);
    s.tsan.enter();
    s.fiber = std::move(s.fiber).resume();
    s.note.finish(save, nullptr, nullptr);
    running = s.outer;
    return s.finished;
}

void Coroutine::suspend() {
    Impl& s = *impl_;
    void* save = nullptr;
    s.note.start(&save, s.caller_bottom, s.caller_size);
    s.tsan.leave();
    s.caller = std::move(s.caller).resume();
    s.note.finish(save, &s.caller_bottom, &s.caller_size);
    if (s.cancel) throw CoroutineCancelled{};
}

bool Coroutine::started() const {
    return impl_->started;
}
bool Coroutine::finished() const {
    return impl_->finished;
}
Coroutine* Coroutine::current() {
    return running;
}

} // namespace pc
