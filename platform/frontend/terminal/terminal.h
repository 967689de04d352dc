// The terminal front end: shows the machine's text screen on the terminal it runs in and types
// the person's keys into the keyboard controller.
//
// On attach it saves the terminal's settings, switches to raw mode and the alternate screen,
// turns on application cursor and keypad modes, xterm's modifyOtherKeys level 2 and the kitty
// keyboard protocol's unambiguous reports, and reads the terminal on a thread of its own that
// wakes the machine. That thread also keeps a 60 Hz frame clock that asks the machine for a poll
// (Machine::request_poll), so a program that runs without waiting is still shown. On the CPU's
// own calls (a poll at a checkpoint, the machine idles, the program asks for a key, a speaker
// event) it decodes the bytes read, feeds each key's scan codes with its modifiers' make and
// break codes around it, and redraws the changed cells, at most 60 frames a second and at once
// when the program reads a key.
//
// The terminal is given back as it was at detach, at Ctrl+\ (the run ends with status 130), at
// every signal that ends the process and at process exit; then the last screen's rows down to
// the cursor row are printed on the normal screen. SIGTSTP gives it back and stops; continued,
// the front end takes the terminal again and draws the whole screen. A terminal smaller than
// 80 x 25 is asked to grow to it (CSI 8;25;80 t) and given its size back at the end; while it
// stays smaller it shows a message until it grows.
// A graphics mode ends the run with status 125 and a message naming the front ends that show it.
//
// Errors: create returns nullptr when standard input or output is not a terminal (with a message
// unless chosen automatically).
#pragma once

#include <memory>

#include "platform/frontend/frontend.h"
#include "render.h"

namespace pc {

// The registry entry {"terminal", create}. Registered at start-up as well; a program that links
// pc_terminal can also register it explicitly with register_frontend(terminal_frontend_entry()).
FrontendEntry terminal_frontend_entry();

// The text screen as the BIOS shows it: the active page's cells, the cursor's position and
// shape from the BIOS data area, blink or bright backgrounds, mono in mode 7.
term::TextScreen capture_text_screen(Machine& m);

} // namespace pc
