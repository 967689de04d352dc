#include "scanner.h"

#include <cstring>

#include "messages.h"
#include "recognizer.h"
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

char at(int pos) {
    return line_buffer[static_cast<std::size_t>(pos)];
}
char here() {
    return at(cursor);
}
bool is_blank_or_tab(char c) {
    return c == ' ' || c == '\t';
}

// The position of the first character from pos on that is neither a blank nor a tab. Runs of
// blanks (indentation) are stepped over eight at a time; the line's NUL ends every run.
int skip_blanks(int pos) {
    constexpr uint64_t eight_blanks = 0x2020202020202020ULL;
    const char* b = line_buffer.data();
    for (uint64_t word = 0; pos + 8 <= line_buffer_size; pos += 8) {
        std::memcpy(&word, b + pos, 8);
        if (word != eight_blanks) break;
    }
    while (is_blank_or_tab(b[pos]))
        ++pos;
    return pos;
}

void emit(char c, uint8_t kind) {
    put_char(c);
    last_output = kind;
}

// A line end inside a comment, a literal or a run of blanks: it enters the text once (when the
// text is emitted at all), and the next line is read. False at the end of the source.
bool next_line_at_line_end(bool emitted) {
    if (emitted && last_output != output_line_end) put_char('\n');
    last_output = output_line_end;
    read_source_line();
    return !end_of_source;
}

// For every byte value, the records of the search list whose name begins with it, in the order
// of the search list. Only those can match at a position, so only those are compared.
struct candidates {
    uint8_t count = 0;
    std::array<uint8_t, search_list_len> index{};
    std::array<uint8_t, search_list_len> name_len{};
};
using candidate_table = std::array<candidates, 256>;

candidate_table make_candidates() {
    candidate_table t{};
    for (std::size_t i = 0; i < search_list.size(); ++i) {
        const auto first = static_cast<unsigned char>(search_list[i]->name[0]);
        candidates& c = t[first];
        c.name_len[c.count] = static_cast<uint8_t>(std::strlen(search_list[i]->name));
        c.index[c.count++] = static_cast<uint8_t>(i);
    }
    return t;
}

const candidate_table& candidates_of_byte() {
    static const candidate_table table = make_candidates();
    return table;
}

// The number of characters of name that stand at cursor, or -1 when they do not all match. Most
// records differ in the first character, so that one is compared first.
int match_name(const char* name) {
    const char* p = &line_buffer[static_cast<std::size_t>(cursor)];
    if (*p != name[0]) return -1;
    int i = 1;
    while (name[i] != '\0' && p[i] == name[i])
        ++i;
    return name[i] == '\0' ? i : -1;
}

bool delimiter_before() {
    return cursor == 0 || (class_of(at(cursor - 1)) & DELIMITER) != 0;
}
bool escaped() {
    return cursor > 0 && at(cursor - 1) == escape_char;
}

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

// Starts a comment or line comment: whether it is emitted, and if so its mark written.
bool start_comment() {
    const bool emitted = comment_is_emitted();
    if (emitted) {
        emit(comment_mark, output_text);
        line_kinds |= line_has_text;
    }
    return emitted;
}

// A character of an emitted comment; a tab becomes a blank.
void emit_comment_char(char c) {
    if (c == '\t')
        emit(' ', output_blank);
    else
        emit(c, output_text);
}

void comment_procedure() {
    const bool emitted = start_comment();
    closing_statement = st_comment.alternative;
    cursor = match_end;
    for (;;) {
        const char c = here();
        if (is_blank_or_tab(c) && settings.squeeze_comment_blanks) {
            squeeze_blanks();
            if (end_of_source) return;
        } else if (c == '\n') {
            if (!next_line_at_line_end(emitted)) return;
        } else if (c == '\0') {
            if (!continue_with_next_piece()) return;
        } else if (match_closing()) {
            return;
        } else if (c == '\t' || c == comment_mark) {
            if (emitted) emit_comment_char(c);
            ++cursor;
        } else {
            // A run of characters that can neither close the comment nor need a rule of their
            // own goes out in one piece.
            const int start = cursor;
            const bool squeeze = settings.squeeze_comment_blanks;
            for (char d = c;
                 d != '\n' && d != '\0' && d != '\t' && d != comment_mark && !(d == ' ' && squeeze);
                 d = here())
                ++cursor;
            if (emitted) {
                put_chars(&line_buffer[static_cast<std::size_t>(start)], cursor - start);
                last_output = output_text;
            }
        }
    }
}

void line_comment_procedure() {
    const bool emitted = start_comment();
    cursor = match_end;
    for (char c = here(); c != '\n' && c != '\0'; c = here()) {
        if (is_blank_or_tab(c) && settings.squeeze_comment_blanks) {
            if (emitted) emit(' ', output_blank);
            while (is_blank_or_tab(here()))
                ++cursor;
        } else {
            if (emitted) emit_comment_char(c);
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
            if (!next_line_at_line_end(true)) break;
        } else if (c == '\0') {
            if (!continue_with_next_piece()) break;
        } else if (c == closing_statement->name[0]) {
            emit(c, output_text);
            if (match_closing()) break;
            ++cursor;
        } else {
            // A run of characters that cannot close the literal goes out in one piece.
            const int start = cursor;
            const char quote = closing_statement->name[0];
            const bool squeeze = settings.squeeze_string_blanks;
            for (char d = c;
                 d != '\n' && d != '\0' && d != quote && !(is_blank_or_tab(d) && squeeze);
                 d = here())
                ++cursor;
            put_chars(&line_buffer[static_cast<std::size_t>(start)], cursor - start);
            last_output = output_text;
        }
    }
    line_kinds |= line_has_text;
}

} // namespace

void read_source_line() {
    // A stopped run reads no further: every loop of the scanner ends at the end of the source.
    if (stopping() || !source_file.read_line(line_buffer.data(), line_buffer_size)) {
        end_of_source = true;
        return;
    }
    ++line_number;
    cursor = 0;
    last_output = output_line_end;
    line_kinds = 0;
}

namespace {

// What scan_plain_text does with the byte at its position.
enum plain_action : uint8_t {
    take_text = 0, // a character of program text that begins no record
    take_word = 1, // a run of word characters that begins no record
    check_word,    // a run of word characters that may be a keyword
    check_star,    // "/" or ":", a comment when "*" follows
    take_blank,    // a blank
    take_tab,      // a tab: nothing is emitted
    take_line_end, // a line end in program text
    take_paren,    // "(" or "=": its hook counts and accepts it as text
    check_hook,    // ")" or ";": its hook decides whether it is text
    take_literal,  // a quote
    stop_plain,    // the end of the buffer, or a sign that only recognize can take
};

std::array<uint8_t, 256> make_plain_actions() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] =
            (char_class[static_cast<std::size_t>(c)] & WORD_CHAR) != 0 ? take_word : take_text;
    for (const statement* s : search_list) {
        const auto first = static_cast<unsigned char>(s->name[0]);
        uint8_t& a = t[first];
        if (s == &st_blank)
            a = take_blank;
        else if (s == &st_tab)
            a = take_tab;
        else if (s == &st_comment || s == &st_line_comment)
            a = check_star;
        else if (s == &st_open_paren || s == &st_assign)
            a = take_paren;
        else if (s == &st_close_paren || s == &st_semicolon)
            a = check_hook;
        else if (s == &st_char_literal || s == &st_string_literal)
            a = take_literal;
        else if ((class_of(s->name[0]) & WORD_CHAR) != 0)
            a = check_word;
        else
            a = stop_plain;
    }
    t['\n'] = take_line_end;
    t[0] = stop_plain;
    return t;
}

const std::array<uint8_t, 256>& plain_actions() {
    static const std::array<uint8_t, 256> table = make_plain_actions();
    return table;
}

// Whether the word of len characters at pos is a keyword of the search list standing as a whole
// word. A word run ends at a delimiter, so only a name of exactly its length can match.
bool is_keyword(int pos, int len) {
    if (pos > 0 && (class_of(at(pos - 1)) & DELIMITER) == 0) return false;
    const char* p = &line_buffer[static_cast<std::size_t>(pos)];
    const candidates& list = candidates_of_byte()[static_cast<unsigned char>(*p)];
    for (int k = 0; k < list.count; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (list.name_len[i] == len &&
            std::memcmp(search_list[list.index[i]]->name, p, static_cast<std::size_t>(len)) == 0)
            return true;
    }
    return false;
}

} // namespace

bool scan_plain_text() {
    const uint8_t* action = plain_actions().data();
    const char* buf = line_buffer.data();
    int p = cursor;
    // Source characters that go into the text as they stand are collected as one span from
    // `span` to p and appended together; the span, last_output and the line's text bit are given
    // out before anything else is emitted and before another line is read.
    int span = p;
    uint8_t last = last_output;
    bool text = false;
    const auto sync = [&]() {
        if (p > span) put_chars(buf + span, p - span);
        span = p;
        cursor = p;
        last_output = last;
        if (text) line_kinds |= line_has_text;
        text = false;
    };
    // After a procedure of emit_text, which may have read further lines.
    const auto resume = [&]() {
        p = span = cursor;
        last = last_output;
    };
    for (;;) {
        // The common case first, without a dispatch per token: program text and the single
        // blanks between its words.
        uint8_t a = action[static_cast<unsigned char>(buf[p])];
        if (a <= take_word || (a == take_blank && last != output_line_end)) {
            const int start = p;
            bool blank_last = false;
            for (;; a = action[static_cast<unsigned char>(buf[p])]) {
                if (a == take_text) {
                    ++p;
                } else if (a == take_word) {
                    do {
                        ++p;
                    } while ((class_of(buf[p]) & WORD_CHAR) != 0);
                } else if (a == take_blank) {
                    const char next = buf[p + 1];
                    if (next == ' ' || next == '\t' || next == '\n') break;
                    ++p;
                    blank_last = true;
                    continue;
                } else {
                    break;
                }
                blank_last = false;
                text = true;
            }
            if (p != start) {
                last = blank_last ? output_blank : output_text;
                continue;
            }
        }
        const char c = buf[p];
        switch (a) {
        case take_text:
            ++p;
            last = output_text;
            text = true;
            break;
        case check_word: {
            int q = p + 1;
            while ((class_of(buf[q]) & WORD_CHAR) != 0)
                ++q;
            if (is_keyword(p, q - p)) {
                sync();
                return false;
            }
            p = q;
            last = output_text;
            text = true;
            break;
        }
        case take_word: {
            do {
                ++p;
            } while ((class_of(buf[p]) & WORD_CHAR) != 0);
            last = output_text;
            text = true;
            break;
        }
        case check_star:
            if (buf[p + 1] == comment_mark) {
                sync();
                current_statement = c == '/' ? &st_comment : &st_line_comment;
                searched_statement = current_statement;
                match_end = p + 2;
                emit_text();
                if (end_of_source) return false;
                resume();
            } else {
                ++p;
                last = output_text;
                text = true;
            }
            break;
        case take_blank: {
            const char next = buf[p + 1];
            if (next != ' ' && next != '\t' && next != '\n') {
                // A single blank before text: squeeze_blanks keeps it unless at a line start.
                if (last != output_line_end) {
                    ++p;
                    last = output_blank;
                } else {
                    sync();
                    span = ++p;
                }
                break;
            }
            sync();
            squeeze_blanks();
            if (end_of_source) return false;
            resume();
            break;
        }
        case take_tab:
            sync();
            span = ++p;
            break;
        case take_line_end:
            // A line end may be dropped at the start of a text record: it goes out on its own.
            sync();
            put_char(c);
            span = ++p;
            last = output_text;
            text = true;
            break;
        case take_paren: {
            statement& s = c == '(' ? st_open_paren : st_assign;
            s.hook(s); // accepts: the sign is text
            ++p;
            last = output_text;
            text = true;
            break;
        }
        case check_hook: {
            statement& s = c == ')' ? st_close_paren : st_semicolon;
            sync();
            if (s.hook(s) == 0) {
                // A structure statement, or text that its after hook turns into one: the main
                // loop handles it as recognize would have given it.
                searched_statement = &s;
                current_statement = s.alternative != nullptr ? s.alternative : &s;
                match_end = p + 1;
                return true;
            }
            ++p;
            last = output_text;
            text = true;
            // A semicolon that completes a then part: the next token decides about the else.
            if (c == ';' && else_check_pending()) {
                sync();
                return false;
            }
            break;
        }
        case take_literal:
            if (p > 0 && buf[p - 1] == escape_char) {
                ++p; // an escaped quote opens no literal
                last = output_text;
                text = true;
                break;
            }
            sync();
            current_statement = searched_statement =
                c == '"' ? &st_string_literal : &st_char_literal;
            match_end = p + 1;
            emit_text();
            if (end_of_source) return false;
            resume();
            break;
        default: // stop_plain
            sync();
            return false;
        }
    }
}

void recognize() {
    statement* taken = nullptr;
    int taken_len = 0;
    const candidates& list = candidates_of_byte()[static_cast<unsigned char>(here())];
    for (int k = 0; k < list.count; ++k) {
        statement* s = search_list[list.index[static_cast<std::size_t>(k)]];
        const int len = match_name(s->name);
        if (len < 0) continue;
        if (s->match_flags != 0) {
            if (!word_and_escape_ok(*s, len)) continue;
            if ((s->match_flags & TEST_HOOK) != 0 && s->hook != nullptr && s->hook(*s) != 0)
                continue;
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
    case 41: comment_procedure(); return;
    case 42: line_comment_procedure(); return;
    case 43:
    case 44:
        emit(here(), output_text);
        line_kinds |= line_has_text;
        ++cursor;
        literal_procedure();
        return;
    case 49: ++cursor; return;
    default: break;
    }
    const char c = here();
    if (is_blank_or_tab(c)) {
        squeeze_blanks();
        return;
    }
    if (c == '\0') return; // the end of the buffer: the main loop reads on
    if ((class_of(c) & WORD_CHAR) != 0) {
        const int start = cursor;
        do {
            ++cursor;
        } while ((class_of(here()) & WORD_CHAR) != 0);
        put_chars(&line_buffer[static_cast<std::size_t>(start)], cursor - start);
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
        cursor = skip_blanks(cursor);
        if (here() != '\n') break;
        blank = false;
        if (!next_line_at_line_end(true)) break;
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

} // namespace kvad
