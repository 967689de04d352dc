#include "session.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/bios/bios.h"
#include "platform/frontend/quiet_stderr.h"
#include "platform/frontend/snapshot.h"

namespace pc {

namespace {

bios::DiskFault bios_fault(DiskFault fault) {
    switch (fault) {
    case DiskFault::writeprotect: return bios::DiskFault::write_protect;
    case DiskFault::notready: return bios::DiskFault::not_ready;
    case DiskFault::ok: break;
    }
    return bios::DiskFault::none;
}

} // namespace

std::unique_ptr<Session> Session::open(const SessionConfig& config,
                                       std::unique_ptr<Frontend> frontend, std::string& error) {
    std::unique_ptr<Session> s(new Session());
    s->config_ = config;
    s->frontend_ = std::move(frontend);

    std::vector<ScriptToken> tokens;
    {
        auto parsed = parse_key_script(config.keys, error);
        if (!parsed) return nullptr;
        tokens = std::move(*parsed);
    }

    MachineConfig mc;
    mc.clock = config.clock.value_or(s->frontend_->default_clock());
    mc.start_unix_seconds = config.start_unix_seconds;
    s->machine_ = std::make_unique<Machine>(mc);
    s->scope_ = std::make_unique<MachineScope>(*s->machine_);
    Machine& m = *s->machine_;
    if (!bios::install(m, config.video_mode, config.memory_kb)) {
        error = "the BIOS cannot boot in video mode " + std::to_string(config.video_mode);
        return nullptr;
    }
    dos::DosConfig dc;
    dc.version = config.dos_version;
    dc.memory_kb = config.memory_kb;
    s->dos_ = dos::install(m, dc);
    if (!s->dos_) {
        error = "DOS cannot be installed";
        return nullptr;
    }
    s->loader_ = std::make_unique<Loader>(m, *s->dos_);

    if (!config.exec_log.empty()) {
        s->exec_log_ = std::fopen(config.exec_log.c_str(), "wb");
        if (s->exec_log_ == nullptr) {
            error = "cannot write PC_EXEC_LOG " + config.exec_log + ": " + std::strerror(errno);
            return nullptr;
        }
        s->loader_->set_exec_log(s->exec_log_);
    }
    if (!config.speaker_log.empty() && !s->speaker_log_.open(m, config.speaker_log)) {
        error = "cannot write PC_SPEAKER_LOG " + config.speaker_log + ": " +
                std::strerror(s->speaker_log_.error());
        return nullptr;
    }
    // Live sound is automatic only where a person hears it in step with the program.
    const bool in_step = !s->frontend_->is_headless() && mc.clock == ClockMode::real_time;
    if (config.audio == "auto") {
        if (in_step) {
            const QuietStderr quiet;
            s->audio_ = open_audio(m, config.audio, error);
        }
    } else {
        s->audio_ = open_audio(m, config.audio, error);
    }
    if (!s->audio_ && !error.empty()) return nullptr;
    if (s->frontend_->is_headless()) {
        s->dos_->set_output_hook([](dos::OutputStream stream, const uint8_t* bytes, std::size_t n) {
            std::FILE* out = stream == dos::OutputStream::standard_error ? stderr : stdout;
            (void)std::fwrite(bytes, 1, n, out);
        });
    }
    // PC_DISK_FAULT is the same as a disk: directive at start: the fixed disk's fault, which
    // DOS's creates, writes and deletes meet as critical errors.
    bios::set_disk_fault(m, bios_fault(config.disk_fault));

    Session* const self = s.get();
    ScriptPlayer::Hooks hooks;
    hooks.snap = [self](const std::string& path) { self->snap(path); };
    hooks.disk = [self](DiskFault fault) {
        bios::set_disk_fault(*self->machine_, bios_fault(fault));
    };
    hooks.end = [self](int status) { self->loader_->end_session(status); };
    // A fatal machine error ends the running program as an ended session does, so the session
    // still finishes; off every program's stack there is nothing to unwind, and it finishes here.
    m.set_fatal_handler([self](int status) {
        self->loader_->end_session(status);
        const int final_status = self->finish(status);
        std::fflush(nullptr);
        std::_Exit(final_status);
    });
    s->player_ = std::make_unique<ScriptPlayer>(m, std::move(tokens), std::move(hooks),
                                                s->frontend_->is_headless());

    if (!s->frontend_->attach(m)) {
        error = std::string("the ") + s->frontend_->name() + " front end cannot show this machine";
        return nullptr;
    }
    s->attached_ = true;
    // Installed after the front end's own, which a second signal falls back on.
    s->signals_ = std::make_unique<SessionSignals>(
        m,
        [](void* session, int status) {
            static_cast<Session*>(session)->loader_->end_session(status);
        },
        self);
    s->player_->start();
    return s;
}

Session::~Session() {
    if (!finished_) (void)finish(0);
}

void Session::snap(const std::string& path) {
    if (auto problem = write_snapshot(*machine_, path)) {
        std::fprintf(stderr, "pc: %s\n", problem->c_str());
        loader_->end_session(125);
    }
}

RunResult Session::run(const ProgramRun& program) {
    return loader_->run(program);
}

int Session::finish(int code) {
    if (finished_) return code;
    finished_ = true;
    int status = loader_ && loader_->session_ended() ? loader_->session_status() : code;
    if (player_) player_->stop();
    // Only a session that came up takes its snapshot; one refused at open() ran nothing.
    if (attached_ && !config_.snap_at_exit.empty() && machine_) {
        if (auto problem = write_snapshot(*machine_, config_.snap_at_exit)) {
            std::fprintf(stderr, "pc: %s\n", problem->c_str());
            status = 125;
        }
    }
    std::fflush(stdout);
    if (attached_) frontend_->detach(*machine_, status);
    attached_ = false;
    if (audio_ && !audio_->finish(*machine_)) status = 125;
    audio_.reset();
    if (!speaker_log_.close()) {
        std::fprintf(stderr, "pc: cannot write PC_SPEAKER_LOG %s: %s\n",
                     config_.speaker_log.c_str(), std::strerror(speaker_log_.error()));
        status = 125;
    }
    if (exec_log_ != nullptr) {
        loader_->set_exec_log(nullptr);
        errno = 0;
        const bool closed = std::fclose(exec_log_) == 0;
        const int error = loader_->exec_log_errno() != 0 ? loader_->exec_log_errno() : errno;
        exec_log_ = nullptr;
        if (!closed || loader_->exec_log_errno() != 0) {
            std::fprintf(stderr, "pc: cannot write PC_EXEC_LOG %s: %s\n", config_.exec_log.c_str(),
                         std::strerror(error != 0 ? error : EIO));
            status = 125;
        }
    }
    // A session a signal ended ends the process by that signal, now that it is finished.
    if (signals_) {
        const int sig = signals_->taken();
        signals_.reset();
        if (sig != 0) end_by_signal(sig);
    }
    // The machine stays until the session is destroyed: resident programs unwind with the loader.
    return status;
}

} // namespace pc
