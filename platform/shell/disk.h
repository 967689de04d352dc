// The programs on pcshell's disk (disk.cpp).
#pragma once

#include <array>
#include <span>

#include "shell.h"

namespace pc::shell {

std::span<const DiskProgram> pcshell_disk();

} // namespace pc::shell
