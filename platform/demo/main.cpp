/*
 * Runs the demo under the standalone loader and returns its result.
 */
#include "demo.h"
#include "platform/loader/standalone.h"

int main(int argc, char** argv) {
    return pc::run_standalone("pc_demo", pc_demo_main, argc, argv);
}
