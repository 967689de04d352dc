// Keys one at a time, with what was typed ahead thrown away.
#pragma once

#include <cstdint>

namespace pictrim {

// Empties the BIOS keyboard buffer.
void flush();
// Flushes, then waits for a key: its character code, or its scan code * 256 for an extended key
// (Up 4800h, Ctrl+Left 7300h).
int16_t getkey();

} // namespace pictrim
