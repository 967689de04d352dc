// TAVO, a library of text-screen user-interface functions for 80 x 25 text screens.
#pragma once

#include "boxes.h"    // IWYU pragma: export
#include "fields.h"   // IWYU pragma: export
#include "format.h"   // IWYU pragma: export
#include "forms.h"    // IWYU pragma: export
#include "help.h"     // IWYU pragma: export
#include "keyboard.h" // IWYU pragma: export
#include "menus.h"    // IWYU pragma: export
#include "textedit.h" // IWYU pragma: export
#include "video.h"    // IWYU pragma: export

// Returns every setting and state of the library to its value at program start, so tests can
// start clean on a fresh machine.
void tv_reset();
