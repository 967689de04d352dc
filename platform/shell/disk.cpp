// The programs on pcshell's disk: every DOS program of the repository (kvad is a host program
// and is not on it). A new program goes here, with its library in CMakeLists.txt.
#include "disk.h"

#include "sound/demo/tunlab.h"
#include "tavo/demo/tv_demo.h"

namespace pc::shell {

namespace {

constexpr std::array<DiskProgram, 2> programs{{
    {"tv_demo", tv_demo_main},
    {"tunlab", tunlab::tunlab_main},
}};

} // namespace

std::span<const DiskProgram> pcshell_disk() {
    return programs;
}

} // namespace pc::shell
