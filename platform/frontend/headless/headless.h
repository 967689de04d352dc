// The headless front end: no display and no person. Keys come only from the key script, an
// exhausted script ends the run, DOS's standard output and error go to the host's, and the clock
// is virtual unless PC_CLOCK=real. Registered as "headless".
#pragma once

#include <memory>

#include "platform/frontend/frontend.h"

namespace pc {

std::unique_ptr<Frontend> create_headless(const FrontendOptions& options);

} // namespace pc
