// The statement table: every token kvad recognises, as fixed records. A record is named in the
// work file by its 16-bit statement identifier; identifier 0 is the null statement of the root.
#pragma once

#include <array>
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

// Statement kinds that the hooks and the renderer look at.
inline constexpr uint8_t kind_block = 11;
inline constexpr uint8_t kind_if = 12;
inline constexpr uint8_t kind_switch = 13;
inline constexpr uint8_t kind_for = 14;
inline constexpr uint8_t kind_while = 15;
inline constexpr uint8_t kind_do_loop = 16;
inline constexpr uint8_t kind_then = 21;
inline constexpr uint8_t kind_else = 22;
inline constexpr uint8_t kind_elsif = 23;
inline constexpr uint8_t kind_case = 25;
inline constexpr uint8_t kind_default = 26;
inline constexpr uint8_t kind_comment = 41;
inline constexpr uint8_t kind_line_comment = 42;
inline constexpr uint8_t kind_other_text = 48;
inline constexpr uint8_t kind_tab = 49;

// match flags
inline constexpr uint8_t WHOLE_WORD = 0x80;
inline constexpr uint8_t NOT_ESCAPED = 0x10;
inline constexpr uint8_t REDIRECT = 0x08;
inline constexpr uint8_t TEST_HOOK = 0x04;

struct statement;
// A test hook or an after hook of the recognizer. A test hook's non-zero result rejects the record
// (it may set the record's alternative, which REDIRECT follows); an after hook's result is the
// again-flag of the main loop.
using statement_hook = int (*)(statement& s);

struct statement {
    uint8_t group = 0;
    uint8_t level = 0;
    uint8_t kind = 0;
    uint8_t match_flags = 0;
    bool after_hook = false; // AFTER_HOOK
    const char* name = "";
    statement* alternative = nullptr;
    statement_hook hook = nullptr;
    uint16_t id = 0; // the statement identifier, filled in by statement_id
};

// Clears the alternatives that the hooks set while running, as they are at the start (part of
// reset).
void reset_statements();

// The 16-bit identifier of a record of the table, and the record of an identifier (nullptr for
// an identifier that names no record).
uint16_t statement_id(const statement& s);
const statement* statement_by_id(uint16_t id);

// Character classes, indexed by the byte value taken as unsigned.
inline constexpr uint8_t DELIMITER = 0x80;
inline constexpr uint8_t WORD_CHAR = 0x40;
inline constexpr uint8_t CONTROL_CHAR = 0x04;
inline constexpr uint8_t LETTER = 0x02;
inline constexpr uint8_t DIGIT = 0x01;
extern const std::array<uint8_t, 256> char_class;
inline uint8_t class_of(char c) {
    return char_class[static_cast<unsigned char>(c)];
}

// The null statement of the root structure (identifier 0).
extern statement st_null;

// The search list, in the order the records are tried.
extern statement st_open_brace, st_if, st_switch, st_for, st_while, st_do, st_close_brace, st_elsif,
    st_else, st_case, st_default, st_comment, st_line_comment, st_char_literal, st_string_literal,
    st_tab, st_assign, st_open_paren, st_close_paren, st_semicolon, st_blank;
inline constexpr int search_list_len = 21;
extern const std::array<statement*, search_list_len> search_list;

// Records reached only through hooks and alternatives.
extern statement st_block_begin, st_block_end, st_unrelated_end, st_loop_body, st_case_end,
    st_case_end_stmt, st_if_end_1, st_if_end_2, st_if_end_3, st_if_end_stmt, st_if_end_next,
    st_skip, st_loop_end, st_loop_end_stmt, st_do_loop_end_stmt, st_condition_end, st_do_loop,
    st_then, st_while_loop, st_do_loop_condition, st_comment_end;

} // namespace kvad
