// Sound for every front end, as PC_AUDIO chooses: "auto" (the default: played live when a
// live backend is registered and its device opens, else nothing; the session takes it as "none"
// on the headless front end and on the virtual clock, where nobody hears the sound in step),
// "sdl" (played live, and an error when no device opens), "none", or "wav:PATH" (the speaker
// rendered into a 44 100 Hz 16-bit mono WAV file; its length is the machine time of the run, so
// in virtual time it is exact).
//
// The session opens the output after the machine is built and before the program starts, and
// calls finish() with the machine when the run ends.
//
// Errors: open_audio returns nullptr with error set when a WAV file cannot be created, "sdl"
// finds no device, or the value is not one of the above; nullptr with error empty means no sound.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace pc {

class AudioOutput : public MachineObserver {
  public:
    // Renders what is left up to the machine's present time and closes the output; false with
    // a message on standard error when the file could not be written.
    [[nodiscard]] virtual bool finish(Machine& m) = 0;
};

// A live backend (the window front end's SDL audio registers one): nullptr when no device opens.
using LiveAudioOpen = std::unique_ptr<AudioOutput> (*)(Machine& m);
void set_live_audio(LiveAudioOpen open);

// Observes m from now on (the output removes itself at finish()).
std::unique_ptr<AudioOutput> open_audio(Machine& m, std::string_view setting, std::string& error);

} // namespace pc
