// The programs on pcshell's disk (disk.cpp).
#pragma once

#include "platform/loader/disk.h"

namespace pc::shell {

// Puts every DOS program of the repository on disk.
void fill_pcshell_disk(ProgramDisk& disk);

} // namespace pc::shell
