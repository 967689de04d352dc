// A session for a program run in this process as the tests drive it: the headless display, the
// virtual clock, a key script and no sound.
#pragma once

#include <memory>
#include <string>

#include "platform/loader/session.h"

namespace test_support {

// The session driven by the key script keys; nullptr, recorded as a test failure with the
// reason, when it cannot open.
std::unique_ptr<pc::Session> open_headless_session(const std::string& keys);

// Appends to out, which must outlive the run, what the program writes to DOS standard output.
void keep_standard_output(pc::Session& session, std::string& out);

} // namespace test_support
