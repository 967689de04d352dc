// The key script's grammar, from plain strings.
#include <gtest/gtest.h>

#include "platform/frontend/cp437.h"
#include "platform/frontend/keyscript.h"

namespace {

using pc::ScriptTokenKind;
using Scans = std::vector<uint8_t>;

// One token and the bytes the keyboard sends for it: a release is the press code plus 80h, and E0h
// comes before each code of an extended key.
struct KeyCase {
    const char* token;
    Scans scans;
};

class KeyTokens : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTokens, TypeAsAPcKeyboard) {
    const KeyCase& c = GetParam();
    std::string error;
    const auto tokens = pc::parse_key_script(c.token, error);
    ASSERT_TRUE(tokens) << c.token << ": " << error;
    // An ASSERT, because the lines below index the first token.
    ASSERT_EQ(tokens->size(), 1u) << c.token;
    EXPECT_EQ((*tokens)[0].kind, ScriptTokenKind::key);
    EXPECT_EQ((*tokens)[0].scans, c.scans) << c.token;
}

// For x, 2Dh is the press and ADh the release. Modifiers wrap the key and are released in reverse
// order, Ctrl outside Alt however the token orders them, so C-A-. and A-C-. are equal. In C-- the
// last dash is the key, and a lone colon is a key too, not a directive. down: and up: give just
// one half of a keystroke.
INSTANTIATE_TEST_SUITE_P(
    Grammar, KeyTokens,
    ::testing::Values(
        KeyCase{"x", {0x2D, 0xAD}}, KeyCase{"X", {0x2A, 0x2D, 0xAD, 0xAA}},
        KeyCase{"5", {0x06, 0x86}}, KeyCase{".", {0x34, 0xB4}}, KeyCase{"-", {0x0C, 0x8C}},
        KeyCase{"!", {0x2A, 0x02, 0x82, 0xAA}}, KeyCase{"\\", {0x2B, 0xAB}},
        KeyCase{"Enter", {0x1C, 0x9C}}, KeyCase{"Esc", {0x01, 0x81}},
        KeyCase{"Space", {0x39, 0xB9}}, KeyCase{"Backspace", {0x0E, 0x8E}},
        KeyCase{"F1", {0x3B, 0xBB}}, KeyCase{"F10", {0x44, 0xC4}}, KeyCase{"F12", {0x58, 0xD8}},
        KeyCase{"Up", {0xE0, 0x48, 0xE0, 0xC8}}, KeyCase{"PgDn", {0xE0, 0x51, 0xE0, 0xD1}},
        KeyCase{"KpEnter", {0xE0, 0x1C, 0xE0, 0x9C}}, KeyCase{"S-Tab", {0x2A, 0x0F, 0x8F, 0xAA}},
        KeyCase{"C-Left", {0x1D, 0xE0, 0x4B, 0xE0, 0xCB, 0x9D}},
        KeyCase{"A-x", {0x38, 0x2D, 0xAD, 0xB8}},
        KeyCase{"C-A-.", {0x1D, 0x38, 0x34, 0xB4, 0xB8, 0x9D}},
        KeyCase{"A-C-.", {0x1D, 0x38, 0x34, 0xB4, 0xB8, 0x9D}},
        KeyCase{"C--", {0x1D, 0x0C, 0x8C, 0x9D}},
        KeyCase{"C-Break", {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}},
        KeyCase{"Break", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}}, KeyCase{"down:Ctrl", {0x1D}},
        KeyCase{"up:Ctrl", {0x9D}}, KeyCase{"down:RShift", {0x36}}, KeyCase{"up:LShift", {0xAA}},
        KeyCase{"down:Alt", {0x38}}, KeyCase{"down:Del", {0xE0, 0x53}}, KeyCase{"up:x", {0xAD}},
        KeyCase{":", {0x2A, 0x27, 0xA7, 0xAA}}));

TEST(KeyScript, StringTypesEachCharacterBlanksAndEscapesIncluded) {
    std::string error;
    // The raw string hands over the quotes and backslashes as they stand. The script's string is
    // a, blank, B, quote and backslash: five characters, each a key token of its own.
    const auto tokens = pc::parse_key_script(R"("a B\"\\")", error);
    ASSERT_TRUE(tokens) << error;
    ASSERT_EQ(tokens->size(), 5u);
    EXPECT_EQ((*tokens)[0].scans, (Scans{0x1E, 0x9E}));
    EXPECT_EQ((*tokens)[1].scans, (Scans{0x39, 0xB9}));
    EXPECT_EQ((*tokens)[2].scans, (Scans{0x2A, 0x30, 0xB0, 0xAA}));
    EXPECT_EQ((*tokens)[3].scans, (Scans{0x2A, 0x28, 0xA8, 0xAA}));
    EXPECT_EQ((*tokens)[4].scans, (Scans{0x2B, 0xAB}));
}

TEST(KeyScript, DirectivesInOrder) {
    std::string error;
    const auto tokens =
        pc::parse_key_script("  wait:250\nsnap:a.txt\tdisk:writeprotect x disk:ok wait:0 ", error);
    ASSERT_TRUE(tokens) << error;
    // Blanks, newlines and tabs all separate tokens, also at both ends of the script, where they
    // add none.
    ASSERT_EQ(tokens->size(), 6u);
    EXPECT_EQ((*tokens)[0].kind, ScriptTokenKind::wait);
    EXPECT_EQ((*tokens)[0].wait_ms, 250u);
    EXPECT_EQ((*tokens)[1].kind, ScriptTokenKind::snap);
    EXPECT_EQ((*tokens)[1].path, "a.txt");
    EXPECT_EQ((*tokens)[2].kind, ScriptTokenKind::disk);
    EXPECT_EQ((*tokens)[2].fault, pc::DiskFault::writeprotect);
    EXPECT_EQ((*tokens)[3].kind, ScriptTokenKind::key);
    EXPECT_EQ((*tokens)[4].fault, pc::DiskFault::ok);
    EXPECT_EQ((*tokens)[5].wait_ms, 0u);
}

TEST(KeyScript, EmptyScriptHasNoTokens) {
    std::string error;
    const auto tokens = pc::parse_key_script(" \n\t ", error);
    // An empty script is a success with an empty list, unlike a refusal, which gives no list.
    ASSERT_TRUE(tokens);
    EXPECT_TRUE(tokens->empty());
}

TEST(KeyScript, BadTokensAreRefusedWithTheirText) {
    // Key names are case-sensitive, so "enter" is unknown. down:X fails because X needs Shift as
    // well and isn't a single key. A string must be closed, have a separator after it and hold no
    // tab.
    const char* bad[] = {"Foo",     "S-",           "Q-x",       "wait:",        "wait:-1",
                         "wait:1x", "snap:",        "disk:full", "\"abc",        "\"ab\"cd",
                         "down:X",  "down:Nothing", "enter",     "\"tab\there\""};
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(pc::parse_key_script(text, error)) << text;
        EXPECT_NE(error.find("key script"), std::string::npos) << text << ": " << error;
    }
}

TEST(KeyScript, AStringWithACharacterNoKeyTypesIsQuotedWhole) {
    std::string error;
    // The accented letter is the two UTF-8 bytes C3h A9h. The message shows the token from quote
    // to quote, blank included, and not just the character at fault.
    EXPECT_FALSE(pc::parse_key_script("x \"caf\xC3\xA9 ok\" y", error));
    EXPECT_EQ(error, "key script: no key types a character in '\"caf\xC3\xA9 ok\"'");
}

TEST(KeyScript, ABadTokenIsShownEscapedAndCut) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::string error;
    };
    // Control characters and bytes that aren't valid UTF-8 are shown as \xNN and a backslash is
    // doubled, while the accented letter stays readable. C2h 9Bh is valid UTF-8 but encodes a
    // control character, so it is escaped too. Long tokens are cut to 40 characters before the
    // dots: "wait:1" and 34 x. The s suffix keeps the text after the NUL, and the split literals
    // stop "31m" from being read as part of the hex escape.
    const Case cases[] = {
        {"a\0b"s, "key script: unknown key name 'a\\x00b'"},
        {"\x1b[2J\x1b]0;title\x07", "key script: unknown key name '\\x1B[2J\\x1B]0;title\\x07'"},
        {"\xC2\x9B"
         "31m",
         "key script: unknown key name '\\xC2\\x9B31m'"}, // C1 CSI
        {"\xFF\xC3"
         "(",
         "key script: unknown key name '\\xFF\\xC3('"},
        {"caf\xC3\xA9", "key script: unknown key name 'caf\xC3\xA9'"},
        {"C-\\x", "key script: unknown key name 'C-\\\\x'"},
        {std::string(1000000, 'k'),
         "key script: unknown key name '" + std::string(40, 'k') + "...'"},
        {"snap:" + std::string(100, 'p') + " wait:1" + std::string(50, 'x'),
         "key script: bad wait in 'wait:1" + std::string(34, 'x') + "...' (milliseconds expected)"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(pc::parse_key_script(c.text, error));
        EXPECT_EQ(error, c.error) << c.text.substr(0, 60);
    }
}

TEST(Cp437, ControlGlyphsLineDrawingAndUtf8) {
    // The table gives the glyphs the screen shows, not control codes: 0 is a blank and 1 a smiling
    // face.
    EXPECT_EQ(pc::cp437_unicode[0x00], U' ');
    EXPECT_EQ(pc::cp437_unicode[0x01], U'\u263A');
    EXPECT_EQ(pc::cp437_unicode[0x7F], U'\u2302');
    EXPECT_EQ(pc::cp437_unicode[0x41], U'A');
    EXPECT_EQ(pc::cp437_unicode[0xC9], U'\u2554');
    EXPECT_EQ(pc::cp437_unicode[0xE1], U'\u00DF');
    EXPECT_EQ(pc::cp437_unicode[0xFF], U'\u00A0');
    // Three bytes hold the longest sequence expected here. The length is the return value, and the
    // checks build their strings from it without relying on a final NUL.
    char out[3];
    ASSERT_EQ(pc::cp437_to_utf8(0x41, out), 1u);
    EXPECT_EQ(out[0], 'A');
    ASSERT_EQ(pc::cp437_to_utf8(0x82, out), 2u); // é
    EXPECT_EQ(std::string(out, 2), "\xC3\xA9");
    ASSERT_EQ(pc::cp437_to_utf8(0xDB, out), 3u); // █
    EXPECT_EQ(std::string(out, 3), "\xE2\x96\x88");
}

} // namespace
