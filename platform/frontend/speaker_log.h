// The speaker and timer log (PC_SPEAKER_LOG): one line per machine event, in time order, as
// format_event writes it ("T pit0 D", "T pit2 D", "T spk B", "T key S", "T bios S").
//
// Errors: open() returns false when the file cannot be created; a failed write is reported by
// close().
#pragma once

#include <cstdio>
#include <string>

#include "platform/machine/machine.h"

namespace pc {

class SpeakerLog : public MachineObserver {
  public:
    SpeakerLog() = default;
    ~SpeakerLog() override;
    SpeakerLog(const SpeakerLog&) = delete;
    SpeakerLog& operator=(const SpeakerLog&) = delete;

    // Creates the file and observes m from now on.
    [[nodiscard]] bool open(Machine& m, const std::string& path);
    // Stops observing and closes the file; false when a write failed.
    [[nodiscard]] bool close();
    // Why open or a write failed: the first errno, EIO when the host gave none.
    int error() const { return error_; }

    void on_event(const MachineEvent& e) override;

  private:
    void note_failure();
    Machine* machine_ = nullptr;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    int error_ = 0;
};

} // namespace pc
