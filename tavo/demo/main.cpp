#include "platform/loader/standalone.h"
#include "tv_demo.h"

int main(int argc, char** argv) {
    return pc::run_standalone("TV_DEMO", tv_demo_main, argc, argv);
}
