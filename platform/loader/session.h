// A session: one machine driven by the contract of the environment variables. It builds the
// machine on the chosen front end's clock, boots the BIOS (in PC_VIDEO_MODE) and DOS (with
// PC_DOS_VERSION and PC_MEMORY_KB), opens the speaker and exec logs and the sound (PC_AUDIO),
// starts the key script, copies DOS's standard output and error to the host's on the headless
// front end, and runs programs through its loader. finish() takes the PC_SNAP_AT_EXIT snapshot,
// lets the front end go, finishes the sound and closes the logs.
//
// A signal that ends the process ends the session first, as an exit does, and then the process
// by that signal (signals.h).
//
// A snapshot that is refused or cannot be written ends the run with status 125 and a message;
// an exhausted key script ends it with 124 (see script_player.h); a fatal machine error
// (Machine::fatal) ends it with 125. Each ends the running program and the session finishes as
// after any run.
//
// PC_DISK_FAULT and the key script's disk: directives set the fixed disk's fault in the BIOS
// (pc::bios::set_disk_fault), which DOS's creates, writes and deletes meet as critical errors.
//
// Errors: open() returns nullptr with a message; the caller ends with status 125. A sound file
// that cannot be written makes finish() return 125.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "config.h"
#include "loader.h"
#include "platform/frontend/audio/audio.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/script_player.h"
#include "platform/frontend/speaker_log.h"
#include "signals.h"

namespace pc {

class Session {
  public:
    static std::unique_ptr<Session> open(const SessionConfig& config,
                                         std::unique_ptr<Frontend> frontend, std::string& error);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Machine& machine() { return *machine_; }
    dos::Dos& dos() { return *dos_; }
    Loader& loader() { return *loader_; }
    ScriptPlayer& player() { return *player_; }
    Frontend& frontend() { return *frontend_; }

    RunResult run(const ProgramRun& program);
    // Ends the session after a run that gave code; returns the process status.
    int finish(int code);

  private:
    Session() = default;
    void snap(const std::string& path);

    SessionConfig config_;
    std::unique_ptr<Frontend> frontend_;
    std::unique_ptr<Machine> machine_;
    std::unique_ptr<MachineScope> scope_;
    std::unique_ptr<dos::Dos> dos_;
    std::unique_ptr<Loader> loader_;
    std::unique_ptr<ScriptPlayer> player_;
    SpeakerLog speaker_log_;
    std::unique_ptr<AudioOutput> audio_;
    std::FILE* exec_log_ = nullptr;
    std::unique_ptr<SessionSignals> signals_;
    bool attached_ = false;
    bool finished_ = false;
};

} // namespace pc
