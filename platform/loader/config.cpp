/*
 * Turns named text settings into a checked SessionConfig. read_session_config fetches each value
 * through the caller's lookup, tests it and stores it, with small parsers for numbers, dates and
 * key script files beneath it. It stops at the first bad value with a message, so fields set
 * before that point keep their new values. A setting that is absent or empty leaves its field as
 * the caller passed it in.
 */
#include "config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <string_view>

#include "platform/bios/bios.h"

namespace pc {

namespace {

// The whole text must be a number: "0x12" gives 18, while "12a" is refused. A bare "0x" is too
// short for the prefix test, so it is read as decimal and fails at the "x". Negative values can
// come back, so callers check the range.
std::optional<long> parse_number(std::string_view s) {
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Builds messages such as PC_CLOCK='fast': real or virtual expected.
std::string bad(const char* name, std::string_view value, const char* expected) {
    return std::string(name) + "='" + std::string(value) + "': " + expected;
}

// Exactly `digits` decimal digits at s[at], within [low, high].
std::optional<int> field(std::string_view s, std::size_t at, std::size_t digits, int low,
                         int high) {
    if (at + digits > s.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        // Testing each character keeps out the signs and blanks a general number parser might
        // accept.
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    if (v < low || v > high) return std::nullopt;
    return v;
}

// The text of a key script file, read up to max_key_script_bytes; a directory, a device that
// never ends (/dev/zero) and a file too large for a script are refused.
const char* read_key_file(const std::string& path, std::string& text) {
    // O_CLOEXEC keeps the descriptor from passing to a program started by exec.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "the file cannot be read";
    struct stat st {};
    // Opening a directory read-only succeeds, so it has to be recognised here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return "the file cannot be read (it is a directory)";
    }
    text.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal can interrupt the read before any data arrives; that is no failure, so it is
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return "the file cannot be read";
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        // Tested after every chunk, which is what ends the reading of an endless device; the text
        // exceeds the limit by at most one buffer. Exactly 1 MiB is still accepted.
        if (text.size() > max_key_script_bytes) {
            ::close(fd);
            text.clear();
            return "a key script may be at most 1 MiB";
        }
    }
    ::close(fd);
    // A null pointer means success; any other result is the problem's text for the error message.
    return nullptr;
}

} // namespace

std::optional<int64_t> parse_start_time(std::string_view s) {
    // YYYY-MM-DDTHH:MM:SS; the years DOS's date services take.
    if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
        s[16] != ':')
        return std::nullopt;
    const auto year = field(s, 0, 4, 1980, 2099);
    const auto month = field(s, 5, 2, 1, 12);
    const auto day = field(s, 8, 2, 1, 31);
    const auto hour = field(s, 11, 2, 0, 23);
    const auto minute = field(s, 14, 2, 0, 59);
    const auto second = field(s, 17, 2, 0, 59);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = *year % 4 == 0 && (*year % 100 != 0 || *year % 400 == 0);
    // The day was only held to 31 so far. 1999-02-29 fails against 28, while 2000-02-29 passes
    // because 2000 is divisible by 400.
    if (*day > month_days[*month - 1] + (*month == 2 && leap ? 1 : 0)) return std::nullopt;
    // The machine shows its time of day as local time, so the start is taken as local time.
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0.
    tm.tm_year = *year - 1900;
    tm.tm_mon = *month - 1;
    tm.tm_mday = *day;
    tm.tm_hour = *hour;
    tm.tm_min = *minute;
    tm.tm_sec = *second;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // -1 would also be the last second before 1970, but the years start at 1980, so here it can
    // only mean failure.
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<int64_t>(t);
}

bool read_session_config(const std::function<const char*(const char*)>& lookup, SessionConfig& c,
                         std::string& error) {
    // The view points into the memory lookup returned, so values to be kept are copied into
    // strings.
    auto get = [&lookup](const char* name) -> std::optional<std::string_view> {
        const char* v = lookup(name);
        if (v == nullptr || *v == '\0') return std::nullopt;
        return std::string_view(v);
    };
    if (auto v = get("PC_DISPLAY")) {
        if (*v != "auto" && *v != "terminal" && *v != "window" && *v != "headless") {
            error = bad("PC_DISPLAY", *v, "auto, terminal, window or headless expected");
            return false;
        }
        c.display = std::string(*v);
    }
    if (auto v = get("PC_CLOCK")) {
        if (*v == "real")
            c.clock = ClockMode::real_time;
        else if (*v == "virtual")
            c.clock = ClockMode::virtual_time;
        else {
            error = bad("PC_CLOCK", *v, "real or virtual expected");
            return false;
        }
    }
    // PC_KEYS wins: when it is set, the file is not even opened.
    if (auto v = get("PC_KEYS")) {
        c.keys = std::string(*v);
    } else if (auto f = get("PC_KEYS_FILE")) {
        if (const char* problem = read_key_file(std::string(*f), c.keys)) {
            error = bad("PC_KEYS_FILE", *f, problem);
            return false;
        }
    }
    if (auto v = get("PC_VIDEO_MODE")) {
        const auto n = parse_number(*v);
        // The range is tested before the value is narrowed to int for supported_mode.
        if (!n || *n < 0 || *n > 0xFF || !bios::supported_mode(static_cast<int>(*n))) {
            error = bad("PC_VIDEO_MODE", *v,
                        "2, 3, 7, 16 or 18 (0x10, 0x12) expected, decimal or 0x-hex");
            return false;
        }
        c.video_mode = static_cast<int>(*n);
    }
    if (auto v = get("PC_DOS_VERSION")) {
        const auto version = dos::parse_dos_version(*v);
        if (!version) {
            error = bad("PC_DOS_VERSION", *v, "MAJOR.MINOR from 2.0 to 6.99 expected");
            return false;
        }
        c.dos_version = *version;
    }
    if (auto v = get("PC_MEMORY_KB")) {
        const auto n = parse_number(*v);
        // These bounds also guarantee that the value fits the uint16_t field.
        if (!n || *n < 64 || *n > 640) {
            error = bad("PC_MEMORY_KB", *v, "64 to 640 expected");
            return false;
        }
        c.memory_kb = static_cast<uint16_t>(*n);
    }
    if (auto v = get("PC_START")) {
        const auto start = parse_start_time(*v);
        if (!start) {
            error = bad("PC_START", *v, "YYYY-MM-DDTHH:MM:SS from 1980 to 2099 expected");
            return false;
        }
        c.start_unix_seconds = *start;
    }
    if (auto v = get("PC_SPEAKER_LOG")) c.speaker_log = std::string(*v);
    if (auto v = get("PC_AUDIO")) {
        // The size test demands something after "wav:", so the bare prefix is refused.
        if (*v != "auto" && *v != "sdl" && *v != "none" &&
            !(v->size() > 4 && v->substr(0, 4) == "wav:")) {
            error = bad("PC_AUDIO", *v, "auto, sdl, none or wav:PATH expected");
            return false;
        }
        c.audio = std::string(*v);
    }
    // Only checked here, so that a misspelt value stops the start; no field of the configuration
    // receives it.
    if (auto v = get("PC_COLORS")) {
        if (*v != "16" && *v != "256" && *v != "truecolor") {
            error = bad("PC_COLORS", *v, "16, 256 or truecolor expected");
            return false;
        }
    }
    if (auto v = get("PC_SNAP_AT_EXIT")) c.snap_at_exit = std::string(*v);
    if (auto v = get("PC_DISK_FAULT")) {
        const auto fault = parse_disk_fault(*v);
        // DiskFault::ok is refused too: having no fault is expressed by leaving the variable
        // unset.
        if (!fault || *fault == DiskFault::ok) {
            error = bad("PC_DISK_FAULT", *v, "writeprotect or notready expected");
            return false;
        }
        c.disk_fault = *fault;
    }
    if (auto v = get("PC_EXEC_LOG")) c.exec_log = std::string(*v);
    return true;
}

} // namespace pc
