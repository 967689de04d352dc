#include "platform/loader/standalone.h"
#include "tv_demo.h"

int main(int argc, char** argv) {
    // The help file: in the current directory, as on DOS, else the installed copy.
    static constexpr const char* data_files[] = {"tv_demo.hlp"};
    return pc::run_standalone("tv_demo", tv_demo_main, argc, argv, data_files);
}
