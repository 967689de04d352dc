// The programs on pcshell's disk: every DOS program of the repository (kvad is a host program
// and is not on it). A new program goes here, with its library in CMakeLists.txt.
#include "disk.h"

#include "crop/pictrim.h"
#include "grabber/picsnap.h"
#include "sound/demo/tunlab.h"
#include "tavo/demo/tv_demo.h"

namespace pc::shell {

void fill_pcshell_disk(ProgramDisk& disk) {
    disk.add("tv_demo", tv_demo_main);
    disk.add("tunlab", tunlab::tunlab_main);
    disk.add("picsnap", picsnap::picsnap_main);
    disk.add("pictrim", pictrim::pictrim_main);
}

} // namespace pc::shell
