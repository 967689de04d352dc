// kvad over a whole run: the first byte picks options (comments kept, blanks kept, no page
// control, narrow pages, small blocks), the rest is the source; scanner, recognizer, work file,
// renderer and the page rearrangement all see it.
#include <string>
#include <vector>

#include "driver.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_scratch_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    fuzz::write_file("src.c", data + 1, size - 1);
    std::vector<std::string> args = {"kvad", "src.c", "-v"};
    if (pick & 1) args.emplace_back("-c");
    if (pick & 2) args.emplace_back("-k");
    if (pick & 4) args.emplace_back("-x");
    if (pick & 8) args.emplace_back("-p40");
    if (pick & 16) args.emplace_back("-b6");
    if (pick & 32) args.emplace_back("-e2");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    (void)kvad::kvad_main(static_cast<int>(args.size()), argv.data());
    fuzz::clear_scratch_dir();
    return 0;
}
