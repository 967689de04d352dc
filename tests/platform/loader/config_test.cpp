// The environment variables a session reads, as a table: each value read as the driving
// contract gives it, or refused with a message naming the variable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include "platform/loader/config.h"
#include "support/scratch_dir.h"

namespace {

using Env = std::map<std::string, std::string>;

// Hands a map to the configuration reader in place of the process environment, so tests neither
// change nor depend on the host's variables. A name missing from the map gives null, as getenv
// does, while one set to nothing gives an empty string; the two are different inputs. The pointers
// lead into env, which outlives the call. Results come back in c, and a refusal is reported by
// false with its message in error.
bool read(const Env& env, pc::SessionConfig& c, std::string& error) {
    return pc::read_session_config(
        [&env](const char* name) -> const char* {
            const auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        },
        c, error);
}

TEST(SessionConfig, DefaultsWithNothingSet) {
    pc::SessionConfig c;
    std::string error;
    ASSERT_TRUE(read({}, c, error)) << error;
    EXPECT_EQ(c.display, "auto");
    // The clock is an optional value and stays empty when unset, so a default is distinguishable
    // from an explicit choice.
    EXPECT_FALSE(c.clock);
    EXPECT_EQ(c.video_mode, 3);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(c.dos_version, (pc::dos::DosVersion{5, 0}));
    EXPECT_EQ(c.memory_kb, 640);
    EXPECT_EQ(c.audio, "auto");
    EXPECT_EQ(c.disk_fault, pc::DiskFault::ok);
    EXPECT_TRUE(c.keys.empty() && c.speaker_log.empty() && c.snap_at_exit.empty() &&
                c.exec_log.empty());
}

// One row of the table: a variable, its text, and the result expected. field turns the setting
// concerned into a string, so numbers, versions, enums and optional values can share one
// comparison.
struct ValueCase {
    const char* name;
    const char* value;
    std::string (*field)(const pc::SessionConfig&);
    const char* expected;
};

std::string mode(const pc::SessionConfig& c) {
    return std::to_string(c.video_mode);
}
// The minor part is printed as the plain number stored. Digits after the dot count as hundredths,
// so 3.1 is stored as 10 and shown as 3.10, while 4.01 is stored as 1 and shown as 4.1.
std::string version(const pc::SessionConfig& c) {
    return std::to_string(c.dos_version.major) + "." + std::to_string(c.dos_version.minor);
}
std::string memory(const pc::SessionConfig& c) {
    return std::to_string(c.memory_kb);
}
// Three results, because an unset clock must not look like either of the modes.
std::string clock(const pc::SessionConfig& c) {
    return !c.clock ? "default" : *c.clock == pc::ClockMode::real_time ? "real" : "virtual";
}
// The enum's number, which the table gives as 1 for writeprotect and 2 for notready.
std::string fault(const pc::SessionConfig& c) {
    return std::to_string(static_cast<int>(c.disk_fault));
}
std::string display(const pc::SessionConfig& c) {
    return c.display;
}
// PC_START as the machine's local time shows it again.
std::string start(const pc::SessionConfig& c) {
    if (!c.start_unix_seconds) return "host";
    // The stored seconds go back through the host's local time zone. The table can therefore hold
    // the same text for input and output without naming a zone.
    const auto t = static_cast<std::time_t>(*c.start_unix_seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The formatted text is 19 characters and a terminator, so 32 bytes are enough.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    return text;
}

// Carries the table row alone; each row becomes a test of its own.
class Values : public ::testing::TestWithParam<ValueCase> {};

TEST_P(Values, AreReadAsTheContractGivesThem) {
    const ValueCase& v = GetParam();
    pc::SessionConfig c;
    std::string error;
    // One variable is set at a time, and a refusal stops the row here, with the message shown,
    // before the field is compared.
    ASSERT_TRUE(read({{v.name, v.value}}, c, error)) << v.name << "=" << v.value << ": " << error;
    EXPECT_EQ(v.field(c), v.expected) << v.name << "=" << v.value;
}

// Modes are accepted in decimal and in hexadecimal, so 0x12 must come out as 18. Memory is tried
// at both ends of its range, 64 and 640. The dates include the first second of 1980 and the leap
// day of 2000, a year divisible by 400. An empty PC_START, PC_CLOCK or PC_DISPLAY gives the same
// result as leaving it unset.
INSTANTIATE_TEST_SUITE_P(
    Contract, Values,
    ::testing::Values(
        ValueCase{"PC_VIDEO_MODE", "7", mode, "7"}, ValueCase{"PC_VIDEO_MODE", "0x07", mode, "7"},
        ValueCase{"PC_VIDEO_MODE", "16", mode, "16"},
        ValueCase{"PC_VIDEO_MODE", "0x12", mode, "18"}, ValueCase{"PC_VIDEO_MODE", "2", mode, "2"},
        ValueCase{"PC_VIDEO_MODE", "0x10", mode, "16"},
        ValueCase{"PC_VIDEO_MODE", "18", mode, "18"}, ValueCase{"PC_VIDEO_MODE", "0x3", mode, "3"},
        ValueCase{"PC_START", "1980-01-01T00:00:00", start, "1980-01-01T00:00:00"},
        ValueCase{"PC_START", "2000-02-29T23:59:59", start, "2000-02-29T23:59:59"},
        ValueCase{"PC_START", "2099-12-31T12:34:56", start, "2099-12-31T12:34:56"},
        ValueCase{"PC_START", "", start, "host"},
        ValueCase{"PC_DOS_VERSION", "3.1", version, "3.10"},
        ValueCase{"PC_DOS_VERSION", "3.10", version, "3.10"},
        ValueCase{"PC_DOS_VERSION", "2.0", version, "2.0"},
        ValueCase{"PC_DOS_VERSION", "6.22", version, "6.22"},
        ValueCase{"PC_DOS_VERSION", "4.01", version, "4.1"},
        ValueCase{"PC_MEMORY_KB", "64", memory, "64"},
        ValueCase{"PC_MEMORY_KB", "640", memory, "640"},
        ValueCase{"PC_CLOCK", "real", clock, "real"},
        ValueCase{"PC_CLOCK", "virtual", clock, "virtual"},
        ValueCase{"PC_CLOCK", "", clock, "default"},
        ValueCase{"PC_DISK_FAULT", "writeprotect", fault, "1"},
        ValueCase{"PC_DISK_FAULT", "notready", fault, "2"},
        ValueCase{"PC_DISPLAY", "headless", display, "headless"},
        ValueCase{"PC_DISPLAY", "", display, "auto"}));

TEST(SessionConfig, BadValuesAreRefusedNamingTheVariable) {
    // Many rows lie just past a limit: 63 and 641 KB, the last second of 1979, the first of 2100.
    // Others are nearly well formed: a 0x without digits, three digits in 5.000, a blank instead
    // of the T, a trailing Z, or a plus sign where a digit belongs, which a lenient number parser
    // would take. The name ok is refused for PC_DISK_FAULT although the default value is called
    // that in the code.
    const std::pair<const char*, const char*> bad[] = {
        {"PC_VIDEO_MODE", "4"},
        {"PC_VIDEO_MODE", "0x"},
        {"PC_VIDEO_MODE", "-3"},
        {"PC_VIDEO_MODE", "three"},
        {"PC_DOS_VERSION", "7.0"},
        {"PC_DOS_VERSION", "3"},
        {"PC_DOS_VERSION", "1.25"},
        {"PC_DOS_VERSION", "5.000"},
        {"PC_MEMORY_KB", "63"},
        {"PC_MEMORY_KB", "641"},
        {"PC_MEMORY_KB", "lots"},
        {"PC_CLOCK", "fast"},
        {"PC_DISPLAY", "tv"},
        {"PC_AUDIO", "wav:"},
        {"PC_AUDIO", "loud"},
        {"PC_DISK_FAULT", "ok"},
        {"PC_DISK_FAULT", "full"},
        {"PC_KEYS_FILE", "no/such/file"},
        {"PC_VIDEO_MODE", "0x11"},
        {"PC_VIDEO_MODE", "0"},
        {"PC_VIDEO_MODE", "19"},
        {"PC_START", "1991-02-29T12:00:00"},
        {"PC_START", "1900-02-28T12:00:00"},
        {"PC_START", "1979-12-31T23:59:59"},
        {"PC_START", "2100-01-01T00:00:00"},
        {"PC_START", "1991-03-04 12:30:15"},
        {"PC_START", "1991-3-04T12:30:15"},
        {"PC_START", "1991-03-04T24:00:00"},
        {"PC_START", "1991-03-04T12:60:00"},
        {"PC_START", "1991-03-04T12:30:60"},
        {"PC_START", "1991-03-04T12:30:15Z"},
        {"PC_START", "1991-04-31T12:00:00"},
        {"PC_START", "+991-03-04T12:30:15"},
    };
    for (const auto& [name, value] : bad) {
        pc::SessionConfig c;
        std::string error;
        EXPECT_FALSE(read({{name, value}}, c, error)) << name << "=" << value;
        // Searching backwards from position 0 can match at the very start or not at all, so this
        // tests for a prefix. For the row with 63 the message must begin with PC_MEMORY_KB='63';
        // the explanation after it is left open.
        EXPECT_EQ(error.rfind(std::string(name) + "='" + value + "'", 0), 0u) << error;
    }
}

TEST(SessionConfig, KeysComeFromPcKeysBeforeTheFile) {
    const test_support::ScratchDir scratch{"pc_config_test"};
    const auto file = scratch / "keys.txt";
    {
        // The file is written and closed inside this block, so its bytes have left the stdio
        // buffer before the reader opens it.
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("a b\r\nEnter\n", f);
        std::fclose(f);
    }
    pc::SessionConfig c;
    std::string error;
    ASSERT_TRUE(read({{"PC_KEYS_FILE", file.string()}}, c, error)) << error;
    // The text arrives byte for byte, the carriage return included; splitting it into keys is not
    // done at this stage.
    EXPECT_EQ(c.keys, "a b\r\nEnter\n");
    // The same c is used again and still holds the file's text, so PC_KEYS has to replace the keys
    // and not add to them.
    ASSERT_TRUE(read({{"PC_KEYS", "x"}, {"PC_KEYS_FILE", file.string()}}, c, error)) << error;
    EXPECT_EQ(c.keys, "x");
}

TEST(SessionConfig, AKeyFileMustBeAFileOfAScriptsSize) {
    const test_support::ScratchDir scratch{"pc_config_test"};
    const std::filesystem::path& dir = scratch.path();
    // Makes a file of exactly the given length from single x keys with blanks between them, and
    // returns its path for use as the variable's value.
    const auto write = [&dir](const char* name, std::size_t bytes) {
        std::FILE* f = std::fopen((dir / name).c_str(), "wb");
        for (std::size_t i = 0; i < bytes; ++i)
            std::fputc(i % 2 == 0 ? 'x' : ' ', f);
        std::fclose(f);
        return (dir / name).string();
    };
    // The limit is inclusive: a file of exactly that size is read, one byte more is refused.
    const std::string largest = write("largest.txt", pc::max_key_script_bytes);
    const std::string too_large = write("too_large.txt", pc::max_key_script_bytes + 1);
    struct Case {
        std::string path;
        const char* problem; // nullptr: read
    };
    // /dev/zero has no end and reports no useful length, so the reader has to stop by counting
    // what it reads. A directory can be opened for reading on Linux, but reading from it fails,
    // and it needs a message of its own.
    const Case cases[] = {
        {largest, nullptr},
        {too_large, "a key script may be at most 1 MiB"},
        {"/dev/zero", "a key script may be at most 1 MiB"},
        {dir.string(), "the file cannot be read (it is a directory)"},
    };
    for (const Case& k : cases) {
        pc::SessionConfig c;
        std::string error;
        const bool ok = read({{"PC_KEYS_FILE", k.path}}, c, error);
        if (k.problem == nullptr) {
            EXPECT_TRUE(ok) << k.path << ": " << error;
            // The full length shows that the largest script was not cut short.
            EXPECT_EQ(c.keys.size(), pc::max_key_script_bytes);
        } else {
            EXPECT_FALSE(ok) << k.path;
            // The whole message is compared here, both the prefix with the path and the reason.
            EXPECT_EQ(error, "PC_KEYS_FILE='" + k.path + "': " + k.problem);
        }
    }
}

} // namespace
