#include "scanner.h"

#include "settings.h"
#include "workfile_writer.h"

namespace kvad {

TextFile source_file;

std::array<char, line_buffer_size> line_buffer{};
int cursor = 0;
int match_end = 0;
statement* current_statement = &st_blank;
statement* searched_statement = &st_blank;
statement* closing_statement = nullptr;
bool end_of_source = false;
int32_t line_number = 0;
uint8_t last_output = output_line_end;
uint8_t line_kinds = 0;

namespace {

char at(int pos) { return line_buffer[static_cast<std::size_t>(pos)]; }
char here() { return at(cursor); }
bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

void emit(char c, uint8_t kind) {
    put_char(c);
    last_output = kind;
}

// The number of characters of name that stand at cursor, or -1 when they do not all match. Most
// records differ in the first character, so that one is compared first.
int match_name(const char* name) {
    const char* p = &line_buffer[static_cast<std::size_t>(cursor)];
    if (*p != name[0]) return -1;
    int i = 1;
    while (name[i] != '\0' && p[i] == name[i]) ++i;
    return name[i] == '\0' ? i : -1;
}

bool delimiter_before() { return cursor == 0 || (class_of(at(cursor - 1)) & DELIMITER) != 0; }
bool escaped() { return cursor > 0 && at(cursor - 1) == escape_char; }

// The WHOLE_WORD and NOT_ESCAPED tests of a record whose name of len characters stands at cursor.
bool word_and_escape_ok(const statement& s, int len) {
    if ((s.match_flags & WHOLE_WORD) != 0 &&
        ((class_of(at(cursor + len)) & DELIMITER) == 0 || !delimiter_before()))
        return false;
    if ((s.match_flags & NOT_ESCAPED) != 0 && escaped()) return false;
    return true;
}

// Whether a comment starting here enters the text stream: not when comments behind structure
// statements are dropped and the line so far holds structure statements only.
bool comment_is_emitted() {
    return !(settings.drop_trailing_comments && line_kinds == line_has_end);
}

// At the end of a piece of a long line (no line end in the buffer) the next piece continues it.
// Returns false at the end of the source.
bool continue_with_next_piece() {
    read_source_line();
    return !end_of_source;
}

void comment_procedure() {
    const bool emitted = comment_is_emitted();
    closing_statement = st_comment.alternative;
    if (emitted) {
        emit(comment_mark, output_text);
        line_kinds |= line_has_text;
    }
    cursor = match_end;
    for (;;) {
        const char c = here();
        if (is_blank_or_tab(c) && settings.squeeze_comment_blanks) {
            squeeze_blanks();
            if (end_of_source) return;
        } else if (c == '\n') {
            if (emitted && last_output != output_line_end) put_char('\n');
            last_output = output_line_end;
            read_source_line();
            if (end_of_source) return;
        } else if (c == '\0') {
            if (!continue_with_next_piece()) return;
        } else if (match_closing()) {
            return;
        } else {
            if (emitted) {
                if (c == '\t')
                    emit(' ', output_blank);
                else
                    emit(c, output_text);
            }
            ++cursor;
        }
    }
}

void line_comment_procedure() {
    const bool emitted = comment_is_emitted();
    if (emitted) {
        emit(comment_mark, output_text);
        line_kinds |= line_has_text;
    }
    cursor = match_end;
    for (char c = here(); c != '\n' && c != '\0'; c = here()) {
        if (is_blank_or_tab(c) && settings.squeeze_comment_blanks) {
            if (emitted) emit(' ', output_blank);
            while (is_blank_or_tab(here())) ++cursor;
        } else {
            if (emitted) {
                if (c == '\t')
                    emit(' ', output_blank);
                else
                    emit(c, output_text);
            }
            ++cursor;
        }
    }
}

void literal_procedure() {
    closing_statement = current_statement;
    for (;;) {
        const char c = here();
        if (is_blank_or_tab(c) && settings.squeeze_string_blanks) {
            squeeze_blanks();
            if (end_of_source) break;
        } else if (c == '\n') {
            if (last_output != output_line_end) put_char('\n');
            last_output = output_line_end;
            read_source_line();
            if (end_of_source) break;
        } else if (c == '\0') {
            if (!continue_with_next_piece()) break;
        } else {
            emit(c, output_text);
            if (match_closing()) break;
            ++cursor;
        }
    }
    line_kinds |= line_has_text;
}

}  // namespace

void read_source_line() {
    if (!source_file.read_line(line_buffer.data(), line_buffer_size)) {
        end_of_source = true;
        return;
    }
    ++line_number;
    cursor = 0;
    last_output = output_line_end;
    line_kinds = 0;
}

void recognize() {
    statement* taken = nullptr;
    int taken_len = 0;
    for (statement* s : search_list) {
        const int len = match_name(s->name);
        if (len < 0) continue;
        if (s->match_flags != 0) {
            if (!word_and_escape_ok(*s, len)) continue;
            if ((s->match_flags & TEST_HOOK) != 0 && s->hook != nullptr && s->hook(*s) != 0) continue;
        }
        taken = s;
        taken_len = len;
        break;
    }
    if (taken == nullptr) {
        taken = &st_blank;
        match_end = cursor;
    } else {
        match_end = cursor + taken_len;
    }
    searched_statement = taken;
    current_statement = (taken->match_flags & REDIRECT) != 0 && taken->alternative != nullptr
                            ? taken->alternative
                            : taken;
}

bool match_closing() {
    if (closing_statement == nullptr) return false;
    const int len = match_name(closing_statement->name);
    if (len < 0 || !word_and_escape_ok(*closing_statement, len)) return false;
    cursor += len;
    return true;
}

void emit_text() {
    switch (current_statement->kind) {
    case 41:
        comment_procedure();
        return;
    case 42:
        line_comment_procedure();
        return;
    case 43:
    case 44:
        emit(here(), output_text);
        line_kinds |= line_has_text;
        ++cursor;
        literal_procedure();
        return;
    case 49:
        ++cursor;
        return;
    default:
        break;
    }
    const char c = here();
    if (is_blank_or_tab(c)) {
        squeeze_blanks();
        return;
    }
    if (c == '\0') return;  // the end of the buffer: the main loop reads on
    if ((class_of(c) & WORD_CHAR) != 0) {
        do {
            put_char(here());
            ++cursor;
        } while ((class_of(here()) & WORD_CHAR) != 0);
    } else {
        put_char(c);
        ++cursor;
    }
    last_output = output_text;
    line_kinds |= line_has_text;
}

void squeeze_blanks() {
    bool blank = last_output != output_line_end;
    for (;;) {
        while (is_blank_or_tab(here())) ++cursor;
        if (here() != '\n') break;
        if (last_output != output_line_end) put_char('\n');
        last_output = output_line_end;
        blank = false;
        read_source_line();
        if (end_of_source) break;
    }
    if (blank) emit(' ', output_blank);
}

void reset_scanner() {
    line_buffer.fill('\0');
    cursor = 0;
    match_end = 0;
    current_statement = &st_blank;
    searched_statement = &st_blank;
    closing_statement = nullptr;
    end_of_source = false;
    line_number = 0;
    last_output = output_line_end;
    line_kinds = 0;
}

}  // namespace kvad
