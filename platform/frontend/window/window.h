// The window front end (SDL2): the machine's screen as draw_screen (picture.h) paints it, in a
// window scaled by the largest integer factor that fits the display, aspect kept; the keys as PC
// scan code set 1 make and break codes from the physical keys (so held modifiers and chords
// reach the BIOS as on a PC); the speaker through SDL audio for PC_AUDIO=auto. Closing the
// window ends the run (status 130). SDL_VIDEODRIVER=offscreen or dummy work without a display.
//
// A frame clock thread asks the machine for a poll 60 times a second (Machine::request_poll) and
// wakes it; at that checkpoint, and on the machine's own calls (idle, key requests, speaker
// events), SDL's events are read on the CPU's thread and a due frame is drawn, unless the screen
// is unchanged: at most 60 frames a second, and at once when the program reads a key, so the
// window follows a program that runs without waiting.
//
// Errors: create returns nullptr when SDL's video cannot start (with a message unless chosen
// automatically).
#pragma once

#include <memory>

#include "platform/frontend/audio/audio.h"
#include "platform/frontend/frontend.h"

namespace pc {

// The registry entry {"window", create}; registered at start-up, together with the SDL audio
// backend (set_live_audio) and the .png snapshot writer (set_png_writer).
FrontendEntry window_frontend_entry();

// PC_AUDIO=auto's live output: nullptr when no audio device opens.
std::unique_ptr<AudioOutput> open_sdl_audio(Machine& m);

} // namespace pc
