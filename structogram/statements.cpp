#include "statements.h"

#include "recognizer.h"

namespace kvad {
namespace {

constexpr std::array<uint8_t, 256> make_char_class() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        uint8_t v = DELIMITER; // blank, signs, and every byte from 7Fh up
        if (c < 0x20) {
            v = DELIMITER | CONTROL_CHAR;
        } else if (c >= '0' && c <= '9') {
            v = WORD_CHAR | DIGIT;
        } else if (c == '#' || c == '@' || c == '^' || c == '_' || (c >= 'A' && c <= 'Z') ||
                   (c >= 'a' && c <= 'z')) {
            v = WORD_CHAR | LETTER;
        }
        t[static_cast<std::size_t>(c)] = v;
    }
    return t;
}

} // namespace

const std::array<uint8_t, 256> char_class = make_char_class();

// Fields: group, level, kind, match flags, after hook, name, alternative, hook.
statement st_null{0, 0, 0, 0, false, "", nullptr, nullptr};

// The search list.
statement st_open_brace{group_start, level_block, 11,      TEST_HOOK | REDIRECT,
                        false,       "{",         nullptr, test_open_brace};
statement st_if{group_start, level_if, 12, WHOLE_WORD, false, "if", nullptr, nullptr};
statement st_switch{group_start, level_switch, 13, WHOLE_WORD, false, "switch", nullptr, nullptr};
statement st_for{group_start, level_loop, 14, WHOLE_WORD, false, "for", nullptr, nullptr};
statement st_while{group_start, level_loop, 15,      WHOLE_WORD | TEST_HOOK | REDIRECT,
                   false,       "while",    nullptr, test_while};
statement st_do{group_part, level_loop, 24,      WHOLE_WORD | TEST_HOOK | REDIRECT,
                false,      "do",       nullptr, test_do};
statement st_close_brace{group_end, level_block, 31,      TEST_HOOK | REDIRECT,
                         false,     "}",         nullptr, test_close_brace};
statement st_elsif{group_part, level_if, 23, WHOLE_WORD, false, "elsif", &st_if, nullptr};
statement st_else{group_part, level_if, 22, WHOLE_WORD, false, "else", nullptr, nullptr};
statement st_case{group_part, level_switch, 25, WHOLE_WORD, false, "case", nullptr, nullptr};
statement st_default{group_part, level_switch, 26, WHOLE_WORD, false, "default", nullptr, nullptr};
statement st_comment{group_text, level_text, 41, 0, false, "/*", &st_comment_end, nullptr};
statement st_line_comment{group_text, level_text, 42, 0, false, ":*", nullptr, nullptr};
statement st_char_literal{group_text, level_text, 43, NOT_ESCAPED, false, "'", nullptr, nullptr};
statement st_string_literal{group_text, level_text, 44, NOT_ESCAPED, false, "\"", nullptr, nullptr};
statement st_tab{group_text, level_text, 49, 0, false, "\t", nullptr, nullptr};
statement st_assign{group_text, level_text, 48, TEST_HOOK, false, "=", nullptr, test_assign};
statement st_open_paren{group_text, level_text, 48,      TEST_HOOK,
                        false,      "(",        nullptr, test_open_paren};
statement st_close_paren{group_text, level_text, 48,      TEST_HOOK | REDIRECT,
                         false,      ")",        nullptr, test_close_paren};
statement st_semicolon{group_text, level_text, 48,      TEST_HOOK | REDIRECT,
                       false,      ";",        nullptr, test_semicolon};
statement st_blank{group_text, level_text, 48, 0, false, " ", nullptr, nullptr};

// Records reached through hooks and alternatives only.
statement st_block_begin{group_start, level_block, 11, 0, false, "{ (Begin)", nullptr, nullptr};
statement st_block_end{group_end, level_block, 31, 0, true, "} (Bend)", nullptr, test_contx_end};
statement st_unrelated_end{group_end, level_block, 31, 0, false, "}  (unrel)", nullptr, nullptr};
statement st_loop_body{group_part, level_loop, 24, 0, false, "do (Cycle)", nullptr, nullptr};
statement st_case_end{group_end, level_switch, 33, 0, true, "} (Case)", nullptr, test_contx_end};
statement st_case_end_stmt{group_end, level_switch, 33,      0,
                           true,      "; (Case)",   nullptr, test_contx_end};
statement st_if_end_1{group_end, level_if, 32, 0, true, "} (Fi-1)", nullptr, test_nest_end};
statement st_if_end_2{group_end, level_if, 32, 0, true, "} (Fi-2)", nullptr, test_contx_end};
statement st_if_end_3{group_end, level_if, 32, 0, true, "} (Fi-3)", nullptr, test_nest_end};
statement st_if_end_stmt{group_end, level_if, 32, 0, true, "; (Fi)", nullptr, test_contx_stme};
statement st_if_end_next{group_end, level_if, 32, 0, true, "; (Fi-2)", nullptr, cont_fi};
statement st_skip{group_skip, level_text, 48, 0, false, " ", nullptr, nullptr};
statement st_loop_end{group_end, level_loop, 34, 0, true, "} (Do)", nullptr, test_contx_end};
statement st_loop_end_stmt{group_end, level_loop, 34, 0, true, "; (Do)", nullptr, test_contx_stme};
statement st_do_loop_end_stmt{group_end, level_do_loop, 35,      0,
                              true,      "; (Loop)",    nullptr, test_contx_stme};
statement st_condition_end{group_text, level_text, 48, 0, true, ")", nullptr, cont_cond};
statement st_do_loop{group_start, level_do_loop, 16, 0, false, "do (Loop)", nullptr, nullptr};
statement st_then{group_part, level_if, 21, 0, false, ") (Then)", nullptr, nullptr};
statement st_while_loop{group_start, level_loop, 15, 0, false, "while", nullptr, nullptr};
statement st_do_loop_condition{group_part, level_do_loop, 27, 0, false, "while", nullptr, nullptr};
statement st_comment_end{group_text, level_text, 41, WHOLE_WORD, false, "*/", nullptr, nullptr};

const std::array<statement*, search_list_len> search_list = {
    &st_open_brace,   &st_if,           &st_switch,         &st_for,  &st_while,   &st_do,
    &st_close_brace,  &st_elsif,        &st_else,           &st_case, &st_default, &st_comment,
    &st_line_comment, &st_char_literal, &st_string_literal, &st_tab,  &st_assign,  &st_open_paren,
    &st_close_paren,  &st_semicolon,    &st_blank,
};

namespace {

// Every record of the table; a record's identifier is its index here.
const std::array<statement*, 43> all_statements = {
    &st_null,
    &st_open_brace,
    &st_if,
    &st_switch,
    &st_for,
    &st_while,
    &st_do,
    &st_close_brace,
    &st_elsif,
    &st_else,
    &st_case,
    &st_default,
    &st_comment,
    &st_line_comment,
    &st_char_literal,
    &st_string_literal,
    &st_tab,
    &st_assign,
    &st_open_paren,
    &st_close_paren,
    &st_semicolon,
    &st_blank,
    &st_block_begin,
    &st_block_end,
    &st_unrelated_end,
    &st_loop_body,
    &st_case_end,
    &st_case_end_stmt,
    &st_if_end_1,
    &st_if_end_2,
    &st_if_end_3,
    &st_if_end_stmt,
    &st_if_end_next,
    &st_skip,
    &st_loop_end,
    &st_loop_end_stmt,
    &st_do_loop_end_stmt,
    &st_condition_end,
    &st_do_loop,
    &st_then,
    &st_while_loop,
    &st_do_loop_condition,
    &st_comment_end,
};

} // namespace

namespace {

// Gives every record of the table its identifier once.
bool number_statements() {
    for (std::size_t i = 0; i < all_statements.size(); ++i)
        all_statements[i]->id = static_cast<uint16_t>(i);
    return true;
}

} // namespace

void reset_statements() {
    for (statement* s : {&st_open_brace, &st_while, &st_do, &st_close_brace, &st_close_paren,
                         &st_semicolon, &st_condition_end, &st_if_end_next})
        s->alternative = nullptr;
}

uint16_t statement_id(const statement& s) {
    static const bool numbered = number_statements();
    (void)numbered;
    // A record outside the table keeps the identifier 0.
    return s.id;
}

const statement* statement_by_id(uint16_t id) {
    return id < all_statements.size() ? all_statements[id] : nullptr;
}

} // namespace kvad
