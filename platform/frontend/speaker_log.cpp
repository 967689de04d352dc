#include "speaker_log.h"

#include <cerrno>

namespace pc {

SpeakerLog::~SpeakerLog() {
    (void)close();
}

bool SpeakerLog::open(Machine& m, const std::string& path) {
    (void)close();
    failed_ = false;
    error_ = 0;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error_ = errno != 0 ? errno : EIO;
        return false;
    }
    machine_ = &m;
    m.add_observer(this);
    return true;
}

bool SpeakerLog::close() {
    if (machine_ != nullptr) machine_->remove_observer(this);
    machine_ = nullptr;
    if (file_ == nullptr) return error_ == 0;
    errno = 0;
    if (std::fclose(file_) != 0) note_failure();
    file_ = nullptr;
    return !failed_;
}

void SpeakerLog::on_event(const MachineEvent& e) {
    if (file_ == nullptr) return;
    char line[48];
    const std::size_t n = format_event(e, line, sizeof line - 1);
    line[n] = '\n';
    if (std::fwrite(line, 1, n + 1, file_) != n + 1) note_failure();
}

void SpeakerLog::note_failure() {
    if (!failed_) error_ = errno != 0 ? errno : EIO;
    failed_ = true;
}

} // namespace pc
