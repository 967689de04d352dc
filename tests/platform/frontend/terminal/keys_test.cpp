/*
 * Feeds the byte sequences terminals send to a KeyDecoder and checks the keys that come out, then
 * checks the scan codes made from such keys. One table of cases runs twice, whole and byte by
 * byte, so a new entry is covered both ways. Time is just a number handed to feed and poll, which
 * lets the Esc timeout be tested without waiting. The last test joins both halves: a chord decoded
 * from the terminal must give the same scan codes as its key script token.
 */
#include "platform/frontend/terminal/keys.h"

#include "platform/frontend/keyscript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc::term {
namespace {

constexpr uint8_t S = mod_shift;
constexpr uint8_t C = mod_ctrl;
constexpr uint8_t A = mod_alt;

// A key without the E0 prefix and with no code page 437 character.
Key k(uint8_t scan, uint8_t mods = 0) {
    return Key{scan, false, mods, 0};
}
// The same with the E0 prefix, which tells apart keys that share a scan code: k(0x1C) is Enter,
// e(0x1C) keypad Enter.
Key e(uint8_t scan, uint8_t mods = 0) {
    return Key{scan, true, mods, 0};
}

// Key lists are compared as text so that a failure prints them readably. All four fields go in, so
// equal text means equal keys: k(0x1E) gives "[1E m0 c00]", and an empty list gives "".
std::string show(const std::vector<Key>& keys) {
    std::string s;
    char buf[40];
    for (const Key& key : keys) {
        std::snprintf(buf, sizeof buf, "[%s%02X m%u c%02X]", key.extended ? "E0 " : "", key.scan,
                      key.mods, key.cp437);
        s += buf;
    }
    return s;
}

// bytes is a std::string rather than a pointer because one case starts with a zero byte; such an
// entry must give its length.
struct Case {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
};

// Every case is fed in one piece and then settled after the timeout.
const std::vector<Case> cases = {
    {"letters and shifted characters", "aZ!", {k(0x1E), k(0x2C, S), k(0x02, S)}},
    {"space, digits and punctuation",
     " 0=/`~",
     {k(0x39), k(0x0B), k(0x0D), k(0x35), k(0x29), k(0x29, S)}},
    {"Enter, Tab, Backspace (DEL and BS)", "\r\t\x7f\x08", {k(0x1C), k(0x0F), k(0x0E), k(0x0E)}},
    {"Ctrl+letters", "\x01\x1a\x0a", {k(0x1E, C), k(0x2C, C), k(0x24, C)}},
    {"Ctrl+2, Ctrl+], Ctrl+6, Ctrl+-",
     std::string("\x00\x1d\x1e\x1f", 4),
     {k(0x03, C), k(0x1B, C), k(0x07, C), k(0x0C, C)}},
    {"Ctrl+\\ is the quit key", "\x1c", {quit_key}},
    {"lone Esc after the timeout", "\x1b", {k(0x01)}},
    {"Alt+letter as ESC prefix", "\x1bx\x1bX", {k(0x2D, A), k(0x2D, A | S)}},
    {"Alt+Ctrl+letter", "\x1b\x01", {k(0x1E, A | C)}},
    {"Alt+Backspace", "\x1b\x7f", {k(0x0E, A)}},
    {"xterm cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {e(0x48), e(0x50), e(0x4D), e(0x4B)}},
    {"application cursor keys", "\x1bOA\x1bOD\x1bOH\x1bOF", {e(0x48), e(0x4B), e(0x47), e(0x4F)}},
    {"Ctrl, Shift and Alt cursor keys",
     "\x1b[1;5D\x1b[1;2A\x1b[1;3C\x1b[1;8B",
     {e(0x4B, C), e(0x48, S), e(0x4D, A), e(0x50, C | A | S)}},
    {"Home End (xterm, VT220, rxvt)",
     "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     {e(0x47), e(0x4F), e(0x47), e(0x4F), e(0x47), e(0x4F)}},
    {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {e(0x52), e(0x53), e(0x49), e(0x51)}},
    {"Ctrl+PgDn, Shift+Del", "\x1b[6;5~\x1b[3;2~", {e(0x51, C), e(0x53, S)}},
    {"F1-F4 (SS3)", "\x1bOP\x1bOQ\x1bOR\x1bOS", {k(0x3B), k(0x3C), k(0x3D), k(0x3E)}},
    {"F5-F12",
     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {k(0x3F), k(0x40), k(0x41), k(0x42), k(0x43), k(0x44), k(0x57), k(0x58)}},
    {"F1-F4 with modifiers", "\x1b[1;2P\x1b[1;5Q\x1bO3R", {k(0x3B, S), k(0x3C, C), k(0x3D, A)}},
    {"Shift+F12, Alt+F10", "\x1b[24;2~\x1b[21;3~", {k(0x58, S), k(0x44, A)}},
    {"rxvt F1-F4", "\x1b[11~\x1b[14~", {k(0x3B), k(0x3E)}},
    {"Linux console F1-F5", "\x1b[[A\x1b[[E", {k(0x3B), k(0x3F)}},
    {"Linux console Shift+F3, Shift+F10", "\x1b[25~\x1b[34~", {k(0x3D, S), k(0x44, S)}},
    {"rxvt Shift and Ctrl cursor, Ctrl+Home",
     "\x1b[a\x1bOd\x1b[7^",
     {e(0x48, S), e(0x4B, C), e(0x47, C)}},
    {"Shift+Tab", "\x1b[Z", {k(0x0F, S)}},
    {"keypad Enter in application keypad mode", "\x1bOM", {e(0x1C)}},
    {"keypad operators and digits",
     "\x1bOj\x1bOk\x1bOm\x1bOo\x1bOp\x1bOy\x1bOn",
     {k(0x37), k(0x4E), k(0x4A), e(0x35), k(0x0B), k(0x0A), k(0x34)}},
    {"modifyOtherKeys Ctrl+Alt+. and Ctrl+Tab",
     "\x1b[27;7;46~\x1b[27;5;9~",
     {k(0x34, C | A), k(0x0F, C)}},
    {"modifyOtherKeys Ctrl+Shift+A (upper case code)", "\x1b[27;6;65~", {k(0x1E, C | S)}},
    {"CSI u Ctrl+Alt+. and Ctrl+Enter", "\x1b[46;7u\x1b[13;5u", {k(0x34, C | A), k(0x1C, C)}},
    {"kitty Esc, keypad Enter, keypad 5",
     "\x1b[27u\x1b[57414u\x1b[57404u",
     {k(0x01), e(0x1C), k(0x06)}},
    {"kitty sub-parameters are ignored", "\x1b[97:65;6:1u", {k(0x1E, C | S)}},
    {"Alt+cursor as ESC prefix (rxvt)", "\x1b\x1b[A", {e(0x48, A)}},
    {"terminal replies and focus reports are dropped", "\x1b[?62;c\x1b[?1u\x1b[I\x1b[O", {}},
    {"unknown sequences are dropped", "\x1b[99~\x1b[1;5Yq", {k(0x10)}},
    {"UTF-8 letter of code page 437",
     "\xc3\xa4\xe2\x96\x88",
     {Key{0, false, 0, 0x84}, Key{0, false, 0, 0xDB}}},
    {"UTF-8 outside code page 437 is dropped", "\xe2\x82\xacx", {k(0x2D)}},
    {"Esc timeout turns an unfinished CSI into Alt+[", "\x1b[", {k(0x1A, A)}},
};

TEST(KeyDecoder, DecodesTheTerminalForms) {
    for (const Case& c : cases) {
        KeyDecoder d;
        std::vector<Key> got = d.feed(c.bytes, 1000);
        // Some input is settled only by time: a lone Esc gives nothing from feed and becomes a key
        // here. The results are joined in that order, so keys stay in the order typed.
        const std::vector<Key> late = d.poll(1000 + esc_timeout_ms);
        got.insert(got.end(), late.begin(), late.end());
        EXPECT_EQ(show(got), show(c.keys)) << c.what;
        // Bytes still held would be taken as the start of the next key.
        EXPECT_FALSE(d.holding()) << c.what;
    }
}

TEST(KeyDecoder, SequencesSplitAcrossReadsStillDecode) {
    for (const Case& c : cases) {
        KeyDecoder d;
        std::vector<Key> got;
        // All bytes carry the same time, so the Esc timeout cannot run out inside a sequence.
        // Building the string from a count and a character passes a zero byte on as well.
        for (char b : c.bytes) {
            const auto part = d.feed(std::string(1, b), 1000);
            got.insert(got.end(), part.begin(), part.end());
        }
        const auto late = d.poll(1000 + esc_timeout_ms);
        got.insert(got.end(), late.begin(), late.end());
        EXPECT_EQ(show(got), show(c.keys)) << c.what;
    }
}

TEST(KeyDecoder, EscIsHeldUntilTheTimeout) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed("\x1b", 100).empty());
    EXPECT_EQ(d.deadline(), std::optional<uint64_t>(100 + esc_timeout_ms));
    // One unit before the deadline the Esc is still held; at the deadline itself it is released,
    // and no deadline remains.
    EXPECT_TRUE(d.poll(100 + esc_timeout_ms - 1).empty());
    EXPECT_EQ(show(d.poll(100 + esc_timeout_ms)), show({k(0x01)}));
    EXPECT_FALSE(d.deadline().has_value());
}

TEST(KeyDecoder, EscThenAKeyWithinTheTimeoutIsAlt) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed("\x1b", 100).empty());
    EXPECT_EQ(show(d.feed("f", 110)), show({k(0x21, A)}));
}

TEST(KeyDecoder, EscThenAKeyAfterTheTimeoutIsTwoKeys) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed("\x1b", 100).empty());
    // No poll in between: the late bytes still settle the held Esc first.
    EXPECT_EQ(show(d.feed("f", 200)), show({k(0x01), k(0x21)}));
}

TEST(KeyDecoder, EscPressedTwiceIsTwoEscapes) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed("\x1b", 100).empty());
    EXPECT_TRUE(d.poll(110).empty());
    // The results of each call are gathered, so it does not matter which one releases an Esc. The
    // times do matter: nothing may come 10 units after the first Esc, and the second must be out
    // 30 units after it was fed, so the test holds only for a timeout above 10 and up to 30.
    auto got = d.poll(130);
    auto more = d.feed("\x1b", 300);
    got.insert(got.end(), more.begin(), more.end());
    more = d.poll(330);
    got.insert(got.end(), more.begin(), more.end());
    EXPECT_EQ(show(got), show({k(0x01), k(0x01)}));
}

TEST(KeyDecoder, RunawaySequenceIsDroppedNotHeldForever) {
    KeyDecoder d;
    // A hundred parameter digits with no final byte. Times 0 and 1 keep the timeout out of it, so
    // the decoder must give up by length. Were the sequence still open, the x fed next would end
    // it instead of being typed.
    EXPECT_TRUE(d.feed("\x1b[" + std::string(100, '1'), 0).empty());
    EXPECT_FALSE(d.holding());
    EXPECT_EQ(show(d.feed("x", 1)), show({k(0x2D)}));
}

struct ScanCase {
    const char* what;
    Key key;
    std::vector<uint8_t> codes;
};

// A break code is the make code plus 80h, so 1Eh is released as 9Eh, and an E0 prefix is repeated
// before the break. Modifiers go down before the key and come up after it in reverse order. A key
// with only a character code is typed as Alt held over its decimal digits on the keypad: 132 is
// 4Fh, 51h, 50h for 1, 3, 2, each made and broken between 38h and B8h.
TEST(ScanCodes, ModifiersMakeAndBreakAroundTheKey) {
    const std::vector<ScanCase> scan_cases = {
        {"plain a", k(0x1E), {0x1E, 0x9E}},
        {"A with Shift", k(0x1E, S), {0x2A, 0x1E, 0x9E, 0xAA}},
        {"Ctrl+Alt+.", k(0x34, C | A), {0x1D, 0x38, 0x34, 0xB4, 0xB8, 0x9D}},
        {"Up (grey, E0)", e(0x48), {0xE0, 0x48, 0xE0, 0xC8}},
        {"Ctrl+Left", e(0x4B, C), {0x1D, 0xE0, 0x4B, 0xE0, 0xCB, 0x9D}},
        {"Shift+Ctrl+Alt+Right: Shift, Ctrl, Alt down, up in reverse",
         e(0x4D, S | C | A),
         {0x2A, 0x1D, 0x38, 0xE0, 0x4D, 0xE0, 0xCD, 0xB8, 0x9D, 0xAA}},
        {"Pause", kbd::break_key, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
        {"Ctrl+Break", e(0x46, C), {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}},
        {"keypad Enter", e(0x1C), {0xE0, 0x1C, 0xE0, 0x9C}},
        {"code 132 by Alt+keypad",
         Key{0, false, 0, 132},
         {0x38, 0x4F, 0xCF, 0x51, 0xD1, 0x50, 0xD0, 0xB8}},
    };
    for (const ScanCase& c : scan_cases) {
        const kbd::ScanCodes sc = kbd::chord_codes(c.key);
        EXPECT_EQ(std::vector<uint8_t>(sc.begin(), sc.end()), c.codes) << c.what;
    }
}

// A hooked keyboard handler must see the same bytes whether a person typed the chord in the
// terminal or a key script typed it.
TEST(ScanCodes, TheTerminalTypesAChordAsTheKeyScriptDoes) {
    // In the sequences with a modifier number, that number is 1 plus Shift 1, Alt 2 and Ctrl 4: 6
    // is Shift+Ctrl, 4 Shift+Alt, 7 Ctrl+Alt and 8 all three.
    const struct {
        const char* terminal_bytes;
        const char* script_token;
    } chords[] = {
        {"\x1b[1;6D", "S-C-Left"},
        {"\x1b[1;4A", "S-A-Up"},
        {"\x1b[1;8H", "S-C-A-Home"},
        {"\x1b[13;6u", "S-C-Enter"},
        {"\x1b[Z", "S-Tab"},
        {"\x1b[1;7P", "C-A-F1"},
        {"\x1b[15;2~", "S-F5"},
        {"X", "X"},
        {"\x01", "C-a"},
        {"\x1bX", "A-X"},
        {"\x1b[27;6;9~", "S-C-Tab"},
    };
    for (const auto& c : chords) {
        KeyDecoder d;
        std::vector<Key> keys = d.feed(c.terminal_bytes, 0);
        const std::vector<Key> late = d.poll(1000);
        keys.insert(keys.end(), late.begin(), late.end());
        // Must stop the test on failure, since keys[0] is read next and the list could be empty.
        ASSERT_EQ(keys.size(), 1u) << c.script_token;
        const kbd::ScanCodes typed = kbd::chord_codes(keys[0]);
        const auto scripted = key_token_scans(c.script_token);
        ASSERT_TRUE(scripted) << c.script_token;
        EXPECT_EQ(std::vector<uint8_t>(typed.begin(), typed.end()), *scripted) << c.script_token;
    }
}

} // namespace
} // namespace pc::term
