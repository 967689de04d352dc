// The library's state back to that at program start, module by module.
#include "tavo.h"

void tv_reset() {
    tv_reset_video();
    tv_reset_boxes();
    tv_reset_keyboard();
    tv_reset_help();
    tv_reset_menus();
    tv_reset_fields();
}
