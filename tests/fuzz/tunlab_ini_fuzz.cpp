// tunlab.ini: tunlab reading its panel values at start, then playing and saving them on Esc.
#include "fuzz_support.h"
#include "tunlab.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_scratch_dir();
    fuzz::hold_back_alarms();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::write_file("tunlab.ini", data, size);
    (void)fuzz::run_program("tunlab", tunlab::tunlab_main, {}, "F1 wait:50 F10 Esc");
    fuzz::clear_scratch_dir();
    return 0;
}
