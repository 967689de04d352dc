// The statement table: every token kvad recognises, as fixed records. A record is named in the
// work file by its 16-bit statement identifier; identifier 0 is the null statement of the root.
#pragma once

#include <cstdint>

namespace kvad {

// group
inline constexpr uint8_t group_text = 1;
inline constexpr uint8_t group_start = 3;
inline constexpr uint8_t group_end = 4;
inline constexpr uint8_t group_part = 5;
inline constexpr uint8_t group_skip = 6;

// level (structure family)
inline constexpr uint8_t level_block = 2;
inline constexpr uint8_t level_if = 3;
inline constexpr uint8_t level_switch = 4;
inline constexpr uint8_t level_loop = 5;
inline constexpr uint8_t level_do_loop = 6;
inline constexpr uint8_t level_text = 7;

// match flags
inline constexpr uint8_t WHOLE_WORD = 0x80;
inline constexpr uint8_t NOT_ESCAPED = 0x10;
inline constexpr uint8_t REDIRECT = 0x08;
inline constexpr uint8_t TEST_HOOK = 0x04;

struct statement;
// A test hook or an after hook of the recognizer. An after hook's result is the again-flag of
// the main loop; a test hook's result is ignored (it works by setting the record's alternative).
using statement_hook = int (*)(statement& s);

struct statement {
    uint8_t group = 0;
    uint8_t level = 0;
    uint8_t kind = 0;
    uint8_t match_flags = 0;
    bool after_hook = false;  // AFTER_HOOK
    const char* name = "";
    statement* alternative = nullptr;
    statement_hook hook = nullptr;
};

// The 16-bit identifier of a record of the table, and the record of an identifier (nullptr for
// an identifier that names no record).
uint16_t statement_id(const statement& s);
const statement* statement_by_id(uint16_t id);

}  // namespace kvad
