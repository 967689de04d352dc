// Standard error sent to /dev/null for the guard's life. Host libraries print their own
// diagnostics while they look for a device (ALSA's "cannot find card", SDL's video drivers);
// when an automatic choice finds none, the run has nothing to say, and the standard error a test
// reads stays the program's and ours.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace pc {

class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) (void)::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        (void)::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

} // namespace pc
