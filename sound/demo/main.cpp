#include "platform/loader/standalone.h"
#include "tunlab.h"

int main(int argc, char** argv) {
    return pc::run_standalone("tunlab", tunlab::tunlab_main, argc, argv);
}
