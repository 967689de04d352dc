#include "pictrim.h"
#include "platform/loader/standalone.h"

int main(int argc, char** argv) {
    return pc::run_standalone("pictrim", pictrim::pictrim_main, argc, argv);
}
