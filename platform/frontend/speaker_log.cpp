#include "speaker_log.h"

namespace pc {

SpeakerLog::~SpeakerLog() { (void)close(); }

bool SpeakerLog::open(Machine& m, const std::string& path) {
    (void)close();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    failed_ = false;
    machine_ = &m;
    m.add_observer(this);
    return true;
}

bool SpeakerLog::close() {
    if (machine_ != nullptr) machine_->remove_observer(this);
    machine_ = nullptr;
    if (file_ == nullptr) return true;
    const bool ok = std::fclose(file_) == 0 && !failed_;
    file_ = nullptr;
    return ok;
}

void SpeakerLog::on_event(const MachineEvent& e) {
    if (file_ == nullptr) return;
    char line[48];
    const std::size_t n = format_event(e, line, sizeof line - 1);
    line[n] = '\n';
    if (std::fwrite(line, 1, n + 1, file_) != n + 1) failed_ = true;
}

}  // namespace pc
