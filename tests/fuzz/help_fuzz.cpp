// Help files: tv_demo reading its tv_demo.hlp (the index at the first F1, then the screens of
// the main menu and of the calculator's fields).
#include "fuzz_support.h"
#include "tv_demo.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::enter_scratch_dir();
    fuzz::hold_back_alarms();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::write_file("tv_demo.hlp", data, size);
    (void)fuzz::run_program("tv_demo", tv_demo_main, {},
                            "F1 Right Down Esc f F1 Esc Enter F1 Left Esc Enter F1 Esc Tab F1 "
                            "Esc Esc Esc Esc y");
    fuzz::clear_scratch_dir();
    return 0;
}
