/*
 * Hands the arguments after the program name to imgconv::run and returns its status.
 */
#include <string>
#include <vector>

#include "imgconv.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return imgconv::run(args);
}
