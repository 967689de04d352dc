// Critical errors: a BIOS disk write that fails is put to INT 24h, whose answer decides how the
// DOS call goes on; and DOS's own INT 24h handler, which asks the person at the console.
#include <array>
#include <cctype>
#include <string>

#include "state.h"

namespace pc::dos {

namespace {

constexpr uint8_t drive_c = 2;
constexpr uint8_t status_write_protected = 0x03; // INT 13h's AH for a write-protected disk
constexpr uint8_t code_write_protect = 0;
constexpr uint8_t code_not_ready = 2;

// AH of INT 24h.
constexpr uint8_t ah_write = 0x01;
constexpr uint8_t ah_allow_fail = 0x08;
constexpr uint8_t ah_allow_retry = 0x10;
constexpr uint8_t ah_allow_ignore = 0x20;
constexpr uint8_t ah_not_disk = 0x80;

enum class Action : uint8_t { ignore = 0, retry = 1, abort = 2, fail = 3 };

// The critical-error byte at 1 and the flag for nested errors, for as long as INT 24h runs.
class InCriticalError {
  public:
    explicit InCriticalError(Dos::State& st) : st_(st) {
        st_.dw8(st_.crit_offset(), 1);
        st_.in_critical_error = true;
    }
    ~InCriticalError() {
        st_.dw8(st_.crit_offset(), 0);
        st_.in_critical_error = false;
    }
    InCriticalError(const InCriticalError&) = delete;
    InCriticalError& operator=(const InCriticalError&) = delete;

  private:
    Dos::State& st_;
};

// Puts the error to INT 24h with InDOS down, as DOS does, and returns what DOS does next.
Action ask_handler(Dos::State& st, uint8_t code, DiskArea area) {
    uint8_t ah = static_cast<uint8_t>(ah_write | (static_cast<uint8_t>(area) << 1));
    if (st.v3()) ah |= ah_allow_fail | ah_allow_retry | ah_allow_ignore;
    Regs r;
    r.ah() = ah;
    r.al() = drive_c;
    r.di = code;
    r.bp = layout::data_segment;
    r.si = layout::disk_device;
    r.ds = layout::data_segment;
    st.set_extended_error(code == code_write_protect ? DosError::write_protect
                                                     : DosError::not_ready);
    Dos::State::Call* const call = st.call;
    const bool lowered = call != nullptr && !call->indos_lowered;
    if (lowered) {
        st.lower_indos();
        call->indos_lowered = true;
    }
    {
        const InCriticalError in_handler(st);
        (void)int86(0x24, r);
    }
    if (call != nullptr && call->terminated) return Action::abort;
    if (lowered) {
        st.raise_indos();
        call->indos_lowered = false;
    }
    const uint8_t al = r.al();
    if (!st.v3()) return al == 0 ? Action::ignore : al == 1 ? Action::retry : Action::abort;
    // From 3.0 an answer the flags do not allow becomes fail, a fail not allowed abort.
    switch (al) {
    case 0: return (ah & ah_allow_ignore) ? Action::ignore : Action::fail;
    case 1: return (ah & ah_allow_retry) ? Action::retry : Action::fail;
    case 3: return (ah & ah_allow_fail) ? Action::fail : Action::abort;
    default: return Action::abort;
    }
}

constexpr std::array<const char*, 13> error_names{
    "Write protect",   "Bad unit",   "Not ready",       "Bad command",      "Data",
    "Bad call format", "Seek",       "Non-DOS disk",    "Sector not found", "Printer out of paper",
    "Write fault",     "Read fault", "General failure",
};

void console_text(Dos::State& st, const std::string& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    con_write(st, bytes, text.size());
    report_output(st, OutputStream::standard_output, bytes, text.size());
}

} // namespace

DiskWrite disk_write(Dos::State& st, uint32_t bytes, DiskArea area) {
    uint32_t sectors = bytes == 0 ? 1 : (bytes + disk_sector_bytes - 1) / disk_sector_bytes;
    while (sectors > 0) {
        const uint32_t chunk = std::min<uint32_t>(sectors, 128);
        for (;;) {
            const uint8_t status = bios_disk(disk_write_function, chunk);
            if (status == 0) break;
            // A critical error while INT 24h runs fails the call without asking again.
            if (st.in_critical_error) {
                st.set_extended_error(DosError::fail_on_int24);
                return DiskWrite::failed;
            }
            const uint8_t code =
                status == status_write_protected ? code_write_protect : code_not_ready;
            const Action action = ask_handler(st, code, area);
            if (action == Action::ignore) break;
            if (action == Action::retry) continue;
            if (action == Action::fail) {
                st.set_extended_error(DosError::fail_on_int24);
                return DiskWrite::failed;
            }
            if (st.call == nullptr || !st.call->terminated)
                terminate_process(st, 0, TerminationKind::critical_error);
            return DiskWrite::aborted;
        }
        sectors -= chunk;
    }
    return DiskWrite::done;
}

void critical_error_default(Regs& r) {
    Dos::State* st = current_state();
    const uint8_t flags = r.ah();
    if (st == nullptr || (flags & ah_not_disk)) {
        r.al() = static_cast<uint8_t>(Action::fail);
        return;
    }
    const bool v3 = st->v3();
    const uint8_t code = static_cast<uint8_t>(r.di);
    std::string text = "\r\n";
    text += code < error_names.size() ? error_names[code] : "General failure";
    text += (flags & ah_write) ? " error writing drive " : " error reading drive ";
    text.push_back(static_cast<char>('A' + (r.al() & 0x1F)));
    text += v3 ? "\r\nAbort, Retry, Fail?" : "\r\nAbort, Retry, Ignore?";
    console_text(*st, text);
    for (;;) {
        Regs key;
        key.ah() = 0x00;
        (void)int86(0x16, key);
        const char c = static_cast<char>(std::toupper(key.al()));
        Action action;
        if (c == 'A')
            action = Action::abort;
        else if (c == 'R')
            action = Action::retry;
        else if (c == 'I' && (!v3 || (flags & ah_allow_ignore)))
            action = Action::ignore;
        else if (c == 'F' && v3 && (flags & ah_allow_fail))
            action = Action::fail;
        else
            continue;
        console_text(*st, std::string(1, static_cast<char>(key.al())) + "\r\n");
        r.al() = static_cast<uint8_t>(action);
        return;
    }
}

} // namespace pc::dos
