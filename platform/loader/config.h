// The driving contract's environment variables, read at machine start.
//
//   PC_DISPLAY       auto, terminal, window, headless            (default auto)
//   PC_CLOCK         real, virtual          (default: virtual headless, real otherwise)
//   PC_KEYS          a key script; PC_KEYS_FILE names a file holding one instead (at most
//                    max_key_script_bytes)
//   PC_VIDEO_MODE    2, 3, 7, 16 or 18 (0x10, 0x12), decimal or 0x-hex: the mode to boot in
//                    (default 3)
//   PC_DOS_VERSION   MAJOR.MINOR                                  (default 5.00)
//   PC_MEMORY_KB     64 to 640                                    (default 640)
//   PC_START         YYYY-MM-DDTHH:MM:SS, local time, years 1980-2099: the date and time of
//                    day at machine time 0 (default the host's, rounded down to a second)
//   PC_SPEAKER_LOG   path of the speaker and timer log
//   PC_AUDIO         auto, sdl, none, wav:PATH                    (default auto: live sound
//                    on a front end with a screen on the real clock, else none; sdl: live
//                    sound asked for, on any front end and clock)
//   PC_SNAP_AT_EXIT  path of a snapshot taken when the session ends
//   PC_COLORS        16, 256, truecolor: the terminal's colours (default: as COLORTERM and
//                    the terminfo entry tell, else 16); read by the terminal front end
//   PC_DISK_FAULT    writeprotect, notready: a disk: directive at start
//   PC_EXEC_LOG      path of the log of programs run
// An empty value is the same as none.
//
// Errors: read_session_config returns false with a message naming the variable and its value.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/frontend/keyscript.h"
#include "platform/machine/clock.h"

namespace pc {

inline constexpr std::size_t max_key_script_bytes = std::size_t{1} << 20;

struct SessionConfig {
    std::string display = "auto";
    std::optional<ClockMode> clock;
    std::string keys; // the script's text (from PC_KEYS or the file PC_KEYS_FILE names)
    int video_mode = 3;
    dos::DosVersion dos_version{};
    uint16_t memory_kb = 640;
    std::optional<int64_t> start_unix_seconds; // PC_START; none: the host's time
    std::string speaker_log;
    std::string audio = "auto"; // auto, sdl, none or wav:PATH
    std::string snap_at_exit;
    DiskFault disk_fault = DiskFault::ok;
    std::string exec_log;
};

// PC_START's value as seconds since 1970, or std::nullopt when it is not a valid date and time.
std::optional<int64_t> parse_start_time(std::string_view text);

// lookup(name) gives a variable's value or nullptr (std::getenv in the programs).
[[nodiscard]] bool read_session_config(const std::function<const char*(const char*)>& lookup,
                                       SessionConfig& config, std::string& error);

} // namespace pc
