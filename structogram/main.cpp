#include <cstdio>

#include "driver.h"

int main(int argc, char** argv) {
    const int result = kvad::kvad_main(argc, argv);
    std::fflush(stdout);
    return result;
}
