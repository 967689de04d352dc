#include "recognizer.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "blocks.h"
#include "layout.h"
#include "messages.h"
#include "scanner.h"
#include "settings.h"
#include "workfile.h"
#include "workfile_writer.h"

namespace kvad {
namespace {

// Node state.
constexpr uint8_t state_new = 0;
constexpr uint8_t state_head = 1;
constexpr uint8_t state_body = 2;
constexpr uint8_t state_else = 3;

// Groups a node accepts while it is innermost.
constexpr uint8_t allow_parts = 1;
constexpr uint8_t allow_ends = 2;
constexpr uint8_t allow_starts = 4;

// One entry of the nesting stack. A node's parent is the entry below it.
struct struct_node {
    statement* stmt = &st_null;
    int32_t record_pos = 0;
    int32_t next_part_pos = 0;
    int32_t line = 0;
    int16_t loops = 0;
    int16_t columns = 0;
    int16_t empties = 0;
    int16_t widest = 0;
    int16_t paren_depth = 0;
    uint8_t state = state_new;
    uint8_t allowed = 0;
    bool brace_seen = false;
    bool while_seen = false;
    bool condition_closed = false;
    bool then_complete = false;
};

// Nodes are obtained in blocks of 100 and given back when their block is empty again. The root
// is node 0; a node's parent is the entry below it.
block_stack<struct_node, 100> nodes;

bool pending_check = false;
bool pending_by_semicolon = false;
bool in_initializer = false;
int16_t brace_depth = 0;
uint8_t part_kind = 0;

struct_node& top() {
    return nodes.top();
}
struct_node& parent_of_top() {
    return nodes.at(nodes.size() - 2);
}
uint8_t top_kind() {
    return top().stmt->kind;
}

// Counters are 16-bit; a sum beyond the range stays at its limit instead of wrapping round.
int16_t add_counts(int16_t a, int32_t b) {
    const int32_t sum = a + b;
    return static_cast<int16_t>(
        sum > std::numeric_limits<int16_t>::max() ? std::numeric_limits<int16_t>::max() : sum);
}

void trace_line(const char* text) {
    if (settings.trace) std::fputs(text, stdout);
}

void arm_pending_check(bool by_semicolon) {
    pending_check = true;
    pending_by_semicolon = by_semicolon;
}

void write_node(const struct_node& n) {
    write_struct_record(n.record_pos, *n.stmt,
                        struct_counts{n.next_part_pos, n.loops, n.columns, n.empties});
}

void write_part(uint8_t kind) {
    part_kind = kind;
    write_part_record(part_kind, *top().stmt, *current_statement);
}

// No node can be had: the work file stays as far as it was written, and the run stops.
void out_of_memory() {
    print_error(10, "malloc", ENOMEM);
    run_status = status_out_of_memory;
    flush_work_file();
    stop(255);
}

// Puts a node on the stack; false (and the run stopped) when no memory can be had.
bool obtain_node(const struct_node& n) {
    if (nodes.push(n)) return true;
    out_of_memory();
    return false;
}

void push_node(uint8_t state, uint8_t allowed) {
    flush_text();
    struct_node fresh;
    fresh.stmt = current_statement;
    fresh.record_pos = work_pos;
    fresh.line = line_number;
    if (!obtain_node(fresh)) return; // the run stops; the stack stays as it was
    struct_node& n = top();
    write_node(n);
    n.state = state;
    n.allowed = allowed;
}

void pop_node() {
    struct_node& n = top();
    write_node(n);
    const int16_t w = node_width(n.loops, n.columns, n.empties);
    struct_node& p = parent_of_top();
    if (w > p.widest) {
        p.loops = n.loops;
        p.columns = n.columns;
        p.empties = n.empties;
        p.widest = w;
    }
    nodes.pop();
}

void add_to_parent() {
    const struct_node& n = top();
    struct_node& p = parent_of_top();
    p.columns = add_counts(p.columns, n.columns);
    p.empties = add_counts(p.empties, n.empties);
    p.loops = add_counts(p.loops, n.loops);
}

void close_part() {
    struct_node& n = top();
    if (n.columns == 0) n.columns = 1;
    add_to_parent();
    write_node(n);
    nodes.pop();
}

void report_not_allowed() {
    print_error(11, static_cast<long>(line_number), current_statement->name);
    cursor = match_end;
}

void report_unclosed() {
    while (nodes.size() > 1 && top().stmt->group != 0) {
        print_error(9, static_cast<long>(top().line), top().stmt->name);
        run_status = status_not_completed;
        nodes.pop();
    }
    while (nodes.size() > 1)
        nodes.pop();
}

// Closes the if whose then, else or elsif part n is top: the part goes into the if, a then part
// without an else brings the empty block of the missing else, and the if closes.
void close_if_through_part() {
    const bool missing_else = top().state == state_body;
    close_part();
    if (missing_else) top().empties = add_counts(top().empties, 1);
    write_part(part_structure_end);
    pop_node(); // writes the if's record with the part's counts in it
}

// Closes the if through its part n, then every if of an elsif chain whose nested if that was.
void close_if_chain() {
    close_if_through_part();
    while (top_kind() == kind_elsif)
        close_if_through_part();
}

void close_loop() {
    struct_node& n = top();
    if (n.columns == 0) n.columns = 1;
    n.loops = add_counts(n.loops, 1);
    write_part(part_structure_end);
    pop_node();
}

bool top_is_loop_in_body() {
    const uint8_t k = top_kind();
    return (k == kind_for || k == kind_while) && top().state == state_body;
}

void cssablka() {
    push_node(state_new, 0);
    struct_node& n = top();
    switch (current_statement->level) {
    case level_block:
        n.state = state_body;
        n.allowed = allow_ends | allow_starts;
        break;
    case level_if:
    case level_switch:
    case level_loop:
        n.state = state_head;
        n.allowed = allow_parts;
        break;
    case level_do_loop:
        n.state = state_body;
        n.allowed = allow_parts | allow_ends | allow_starts;
        write_part(part_body_begins);
        break;
    default: std::fputs("cssablka : Fehler 99\n", stdout); break;
    }
}

void cssablke() {
    struct_node& n = top();
    if (n.columns == 0) n.columns = 1;
    switch (n.stmt->level) {
    case level_block:
        write_part(part_structure_end);
        pop_node();
        break;
    case level_if:
        if (n.state == state_head) {
            print_error(11, static_cast<long>(n.line), n.stmt->name);
            return;
        }
        close_if_chain();
        // An if closed by the token after its then part, or by the brace after it, was the whole
        // body of a for or while loop, or the whole unbraced then or else part of another if,
        // that encloses it directly: that loop or if ends with it, and so on outwards. (A brace
        // closes an enclosing else part through test_nest_end.)
        if (current_statement == &st_if_end_next || current_statement == &st_if_end_3) {
            for (;;) {
                if (top_is_loop_in_body()) {
                    close_loop();
                } else if (top_kind() == kind_then ||
                           (top_kind() == kind_else && current_statement == &st_if_end_next)) {
                    close_if_chain();
                } else {
                    break;
                }
            }
        }
        break;
    case level_switch:
        close_part();
        write_part(part_structure_end);
        pop_node(); // writes the switch's record with the last case in it
        break;
    case level_loop:
    case level_do_loop: close_loop(); break;
    default: std::fputs("cssablke : Fehler Nummer 101\n", stdout); break;
    }
}

void cssaform() {
    struct_node& n = top();
    statement* s = current_statement;
    switch (s->level) {
    case level_if:
        if (s->kind == kind_then) {
            if (n.state == state_head)
                push_node(state_body, allow_parts | allow_ends | allow_starts);
            else
                report_not_allowed();
        } else if (s->kind == kind_else || s->kind == kind_elsif) {
            // A second else, or an else while the if is still in its head, is reported and
            // dropped: nothing is opened or closed.
            if (n.state == state_else || n.state == state_head) {
                print_error(11, static_cast<long>(line_number), s->name);
                return;
            }
            close_part();
            push_node(state_else, allow_ends | allow_starts);
            if (s->kind == kind_elsif) {
                current_statement = s->alternative;
                push_node(state_head, allow_parts);
            }
        } else {
            std::printf("cssaform : Fehler Nummer 101, name=%1x\n", static_cast<unsigned>(s->kind));
        }
        break;
    case level_switch:
        n.next_part_pos = work_pos;
        if (n.state != state_head) {
            close_part();
            if (s == &st_default) {
                while (line_buffer[static_cast<std::size_t>(match_end)] == ' ')
                    ++match_end;
                if (line_buffer[static_cast<std::size_t>(match_end)] == case_label_terminator)
                    ++match_end;
            }
        }
        push_node(state_body, allow_parts | allow_ends | allow_starts);
        break;
    case level_loop:
        write_part(part_body_begins);
        n.state = state_body;
        n.allowed = allow_ends | allow_starts;
        break;
    case level_do_loop:
        if (n.while_seen) {
            print_error(11, static_cast<long>(line_number), s->name);
            break;
        }
        n.while_seen = true;
        write_part(part_do_condition_begins);
        n.state = state_body;
        n.allowed = allow_parts | allow_ends | allow_starts;
        // The parentheses of an unbraced body are behind us: only the condition's count from here.
        n.paren_depth = 0;
        break;
    default: std::fputs("cssaform : Fehler Nummer 201\n", stdout); break;
    }
}

// The else check, at the first token after a complete then part: an else or elsif continues the
// if; anything else closes it first (through st_if_end_next) and is then handled again.
void test_else_end() {
    trace_line(pending_by_semicolon ? "cssidori : test_else_end\n"
                                    : "cssidori : test_contx_stme\n");
    switch (current_statement->kind) {
    case kind_else:
    case kind_elsif: pending_check = false; break;
    case kind_comment:
    case kind_line_comment:
    case kind_tab: break;
    case kind_other_text: {
        const char c = line_buffer[static_cast<std::size_t>(cursor)];
        if (c == ' ' || (class_of(c) & CONTROL_CHAR) != 0) break;
        st_if_end_next.alternative = searched_statement;
        current_statement = &st_if_end_next;
        pending_check = false;
        break;
    }
    default:
        if (top().then_complete) {
            st_if_end_next.alternative = searched_statement;
            current_statement = &st_if_end_next;
            top().then_complete = false;
        }
        pending_check = false;
        break;
    }
}

// Handles the statement s that the main loop took: prints its trace line (for every group but
// text) and passes it to the handler of its group, or reports it where the innermost structure
// does not accept it.
void handle_statement(statement* s) {
    if (settings.trace && s->group != group_text) {
        const char c = line_buffer[static_cast<std::size_t>(cursor)];
        std::printf("cssrcaly : line = %ld, src = %c, typ = %d, sid = %s\n",
                    static_cast<long>(line_number), c == '\0' ? ' ' : c, s->kind, s->name);
    }
    const struct_node& t = top();
    switch (s->group) {
    case group_text: emit_text(); break;
    case group_start:
        if ((t.allowed & allow_starts) != 0) {
            cssablka();
            line_kinds |= line_has_start;
        } else {
            report_not_allowed();
        }
        break;
    case group_end:
        if (s->level == t.stmt->level && (t.allowed & allow_ends) != 0) {
            flush_text();
            cssablke();
            line_kinds |= line_has_end;
        } else {
            report_not_allowed();
        }
        break;
    case group_part:
        if ((s->kind == kind_else || s->kind == kind_elsif) && t.state == state_head &&
            s->level == t.stmt->level) {
            // An else while its if is still in its head is reported and dropped whole; the
            // condition's text stays in one piece.
            report_not_allowed();
        } else if (s->level == t.stmt->level && (t.allowed & allow_parts) != 0) {
            flush_text();
            cssaform();
            line_kinds |= line_has_part;
        } else {
            report_not_allowed();
        }
        break;
    case group_skip: cursor = match_end; break;
    default:
        std::printf("cssrcaly : Fehler Nummer 101, grp=%1x\n", static_cast<unsigned>(s->group));
        cursor = match_end;
        break;
    }
}

} // namespace

bool else_check_pending() {
    return pending_check;
}

void reset_recognizer() {
    nodes.clear();
    pending_check = false;
    pending_by_semicolon = false;
    in_initializer = false;
    brace_depth = 0;
    part_kind = 0;
}

int test_open_brace(statement& s) {
    if (in_initializer) {
        ++brace_depth;
        return 1;
    }
    struct_node& t = top();
    if (t.stmt->kind == kind_switch && !t.brace_seen) {
        t.brace_seen = true;
        s.alternative = &st_skip; // the switch's own brace is dropped
    } else {
        s.alternative = &st_block_begin;
    }
    return 0;
}

int test_close_brace(statement& s) {
    if (in_initializer) {
        if (brace_depth > 0) --brace_depth;
        return 1;
    }
    struct_node& t = top();
    switch (t.stmt->kind) {
    case kind_block: s.alternative = &st_block_end; break;
    case kind_switch:
        s.alternative = t.brace_seen ? &st_case_end : &st_unrelated_end;
        t.brace_seen = false;
        break;
    case kind_for:
    case kind_while:
        s.alternative = t.state == state_body ? &st_loop_end : &st_unrelated_end;
        break;
    case kind_then:
        s.alternative = t.then_complete ? &st_if_end_3 : &st_unrelated_end;
        t.then_complete = false;
        break;
    case kind_case:
    case kind_default: s.alternative = &st_case_end; break;
    default: s.alternative = &st_unrelated_end; break;
    }
    return 0;
}

int test_open_paren(statement&) {
    top().paren_depth = add_counts(top().paren_depth, 1);
    return 0;
}

int test_close_paren(statement& s) {
    struct_node& t = top();
    switch (t.stmt->kind) {
    case kind_if:
        --t.paren_depth;
        if (t.paren_depth != 0) return 1;
        st_condition_end.alternative = &st_then;
        s.alternative = &st_condition_end;
        return 0;
    case kind_for:
    case kind_while:
        --t.paren_depth;
        if (t.paren_depth != 0 || t.state == state_body) return 1;
        st_condition_end.alternative = &st_loop_body;
        s.alternative = &st_condition_end;
        return 0;
    case kind_do_loop:
        if (t.while_seen) {
            --t.paren_depth;
            if (t.paren_depth == 0) {
                t.condition_closed = true;
                t.while_seen = false;
            }
        }
        return 1; // the parenthesis stays text
    default: return 1;
    }
}

int test_semicolon(statement& s) {
    struct_node& t = top();
    int result = 1;
    switch (t.stmt->kind) {
    case kind_for:
    case kind_while:
        if (t.state == state_body) {
            s.alternative = &st_loop_end_stmt;
            result = 0;
        }
        break;
    case kind_do_loop:
        if (t.condition_closed) {
            s.alternative = &st_do_loop_end_stmt;
            result = 0;
        }
        break;
    case kind_then:
        arm_pending_check(true);
        t.then_complete = true;
        break;
    case kind_else:
        s.alternative = &st_if_end_stmt;
        result = 0;
        break;
    default: break;
    }
    in_initializer = false;
    return result;
}

int test_assign(statement&) {
    in_initializer = true;
    brace_depth = 0;
    return 0;
}

int test_do(statement& s) {
    const uint8_t k = top_kind();
    // In the head of a for or while loop "do" begins its body; in the body it opens a do loop.
    s.alternative = (k == kind_for || k == kind_while) && top().state == state_head ? &st_loop_body
                                                                                    : &st_do_loop;
    return 0;
}

int test_while(statement& s) {
    s.alternative = top_kind() == kind_do_loop ? &st_do_loop_condition : &st_while_loop;
    return 0;
}

int cont_cond(statement&) {
    trace_line("cssidori : cont_cond\n");
    in_initializer = false;
    current_statement = st_condition_end.alternative;
    return 1;
}

int cont_fi(statement&) {
    trace_line("cssidori : cont_fi\n");
    statement* r = st_if_end_next.alternative;
    if (r == nullptr) return 0;
    if ((r->match_flags & TEST_HOOK) != 0 && r->hook != nullptr) r->hook(*r);
    if ((r->match_flags & REDIRECT) != 0 && r->alternative != nullptr) r = r->alternative;
    current_statement = r;
    return 1;
}

namespace {

// test_contx_end and test_contx_stme: after a structure closed, by the kind of the structure that
// enclosed it. by_semicolon chooses the records of a structure closed by a semicolon.
int context_end(bool by_semicolon) {
    struct_node& t = top();
    switch (t.stmt->kind) {
    case kind_switch:
        if (!t.brace_seen) return 0;
        t.brace_seen = false;
        current_statement = by_semicolon ? &st_case_end_stmt : &st_case_end;
        return 1;
    case kind_for:
    case kind_while:
        if (t.state != state_body) return 0;
        current_statement = by_semicolon ? &st_loop_end_stmt : &st_loop_end;
        return 1;
    case kind_then:
        arm_pending_check(by_semicolon);
        t.then_complete = true;
        return 0;
    case kind_else: current_statement = by_semicolon ? &st_if_end_stmt : &st_if_end_2; return 1;
    default: return 0;
    }
}

} // namespace

int test_contx_end(statement&) {
    trace_line("cssidori : test_contx_end\n");
    return context_end(false);
}

int test_contx_stme(statement&) {
    trace_line("cssidori : test_contx_stme\n");
    return context_end(true);
}

int test_nest_end(statement&) {
    trace_line("cssidori : test_nest_end\n");
    struct_node& t = top();
    switch (t.stmt->kind) {
    case kind_block: current_statement = &st_block_end; break;
    case kind_switch:
        current_statement = t.brace_seen ? &st_case_end_stmt : &st_block_end;
        t.brace_seen = false;
        break;
    case kind_for:
    case kind_while:
        current_statement = t.state == state_body ? &st_loop_end : &st_unrelated_end;
        break;
    case kind_then:
        current_statement = t.then_complete ? &st_if_end_3 : &st_unrelated_end;
        t.then_complete = false;
        break;
    case kind_else: current_statement = &st_if_end_1; break;
    case kind_case:
    case kind_default: current_statement = &st_case_end; break;
    default: current_statement = &st_unrelated_end; break;
    }
    return 1;
}

void cssrcaly() {
    start_work_writer();

    // The root stands for the whole source and is never closed.
    struct_node root;
    root.stmt = &st_null;
    root.record_pos = 0;
    root.next_part_pos = -1; // FFFFFFFFh
    root.allowed = allow_starts;
    if (!obtain_node(root)) return;
    write_node(root);

    bool again = false;
    while (!stopping()) {
        const bool armed = pending_check;
        if (!again) {
            if (line_buffer[static_cast<std::size_t>(cursor)] == '\0') read_source_line();
            if (end_of_source) break;
            if (armed) {
                recognize();
            } else {
                // Plain text is taken in runs; the loop goes on at the next token that needs a
                // decision.
                const int before = cursor;
                const int32_t line_before = line_number;
                if (!scan_plain_text()) {
                    if (cursor != before || line_number != line_before || end_of_source) continue;
                    recognize();
                }
            }
        }
        if (armed) test_else_end();
        statement* s = current_statement;
        handle_statement(s);
        again = s->after_hook && s->hook != nullptr && s->hook(*s) != 0;
        if (!again && s->group != group_text) {
            cursor = match_end;
            while (line_buffer[static_cast<std::size_t>(cursor)] == ' ')
                ++cursor;
            if (line_buffer[static_cast<std::size_t>(cursor)] == '\n') ++cursor;
        }
    }

    if (stopping()) return;
    // A source may end with a complete then part: the if closes as it would at any other token.
    if (pending_check && top().then_complete) {
        trace_line(pending_by_semicolon ? "cssidori : test_else_end\n"
                                        : "cssidori : test_contx_stme\n");
        st_if_end_next.alternative = nullptr;
        current_statement = &st_if_end_next;
        top().then_complete = false;
        pending_check = false;
        handle_statement(current_statement);
    }
    pending_check = false;

    write_end_record();
    if (nodes.size() > 1) report_unclosed();
    write_node(nodes.at(0));
    flush_work_file();
}

} // namespace kvad
