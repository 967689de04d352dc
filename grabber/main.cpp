#include "picsnap.h"
#include "platform/loader/standalone.h"

int main(int argc, char** argv) {
    return pc::run_standalone("picsnap", picsnap::picsnap_main, argc, argv);
}
