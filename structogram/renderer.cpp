#include "renderer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "blocks.h"
#include "layout.h"
#include "messages.h"
#include "rowcache.h"
#include "settings.h"
#include "statements.h"
#include "workfile.h"
#include "workfile_reader.h"

namespace kvad {

namespace {

constexpr std::size_t default_row_cache_budget = std::size_t{4} << 20;
std::size_t row_cache_budget = default_row_cache_budget;

// Frame flags.
constexpr uint8_t rule_drawn = 0x01;
constexpr uint8_t rule_pending = 0x02;
constexpr uint8_t cases_laid = 0x04;
constexpr uint8_t closes_parent = 0x08;

// Structure record body offsets (from the body's start).
constexpr int body_statement = struct_off_statement - header_len_bytes;
constexpr int body_next_part_pos = struct_off_next_part_pos - header_len_bytes;
constexpr int body_loops = struct_off_loops - header_len_bytes;
constexpr int body_columns = struct_off_columns - header_len_bytes;
constexpr int body_empties = struct_off_empties - header_len_bytes;

// One rectangular column area of the picture.
struct draw_frame {
    uint16_t statement = 0;
    int32_t start_row = 0; // the row above the frame's first row
    int32_t reach_row = 0; // the last row known to be covered by the frame's column
    int16_t left = 0;
    int16_t width = 0;
    int16_t inner_left = 0;
    int16_t inner_width = 0;
    uint8_t flags = 0;
    part_share share; // of an if or a switch: how its parts divide its width
};

struct counts {
    int16_t loops;
    int16_t columns;
    int16_t empties;
};

counts counts_of(const unsigned char* body) {
    return {static_cast<int16_t>(get_u16(body + body_loops)),
            static_cast<int16_t>(get_u16(body + body_columns)),
            static_cast<int16_t>(get_u16(body + body_empties))};
}

const char* name_of(uint16_t id) {
    const statement* s = statement_by_id(id);
    return s != nullptr && s->name != nullptr ? s->name : "";
}

uint8_t kind_of(uint16_t id) {
    const statement* s = statement_by_id(id);
    return s != nullptr ? s->kind : 0;
}

int16_t narrow(int v) {
    return static_cast<int16_t>(v);
}

// The drawing state of one rendering pass. Frames form a stack: the parent of a frame (the
// enclosing one, or the part to its left) is always the one below it.
class render_pass {
  public:
    explicit render_pass(int output_fd) : out_fd_(output_fd) {}
    void run();

  private:
    draw_frame& cur() { return frames_.top(); }
    draw_frame& frame_below_top() { return frames_.at(frames_.size() - 2); }
    void put(int col, char c) {
        if (col >= 0 && col < line_width - 2) row_[static_cast<std::size_t>(col)] = c;
    }
    void set_background(int col, char c) {
        if (col >= 0 && col < line_width - 2) background_[static_cast<std::size_t>(col)] = c;
    }
    char background_at(int col) const {
        return col >= 0 && col < line_width ? background_[static_cast<std::size_t>(col)] : '|';
    }
    // Starts the next row as a copy of the background: in the row cache's window when it will
    // be a new row of the file, so that it is built where it is kept.
    void copy_background() {
        const int32_t r = current_row_ + 1;
        row_ = r > cur().reach_row && r > rows_in_file_ ? cache_.new_row(r) : scratch_.data();
        std::memcpy(row_, background_.data(), background_.size());
    }

    void write_row();
    void write_control(const std::string& s, bool at_start);
    void draw_rule();
    int draw_text(const char* text, int n);
    void draw_heading(uint16_t statement_id);
    void push_frame(uint16_t statement_id);
    void pop_frame();
    void push_side_frame(uint16_t statement_id);
    void draw_branch_row(int16_t w, int right_border);
    void draw_case_row();
    void structure_record();
    void part_record();
    void internal_error(const char* text);
    void out_of_memory();

    int out_fd_;
    // Frames are obtained in blocks of 100.
    block_stack<draw_frame, 100> frames_;
    std::string background_;
    std::string scratch_; // a row that patches one already in the file
    char* row_ = nullptr; // the row being built: scratch_, or its place in the row cache
    int32_t current_row_ = 0;
    int32_t rows_in_file_ = 0;
    int32_t header_len_ = 0;
    int seg_start_ = 0;
    int seg_end_ = 0;
    row_cache cache_;
};

void render_pass::write_row() {
    const int32_t r = ++current_row_;
    const draw_frame& f = cur();
    if (r <= f.reach_row) {
        cache_.patch(r, seg_start_, seg_end_, row_);
    } else if (r > rows_in_file_) {
        rows_in_file_ = r;
        cache_.put_row(r, row_);
    } else {
        // The row exists, written by a column further left: write from the outermost frame whose
        // parent has not reached it yet, so that the columns left of it stay as they are.
        int g = frames_.size() - 1;
        while (g > 0 && frames_.at(g - 1).reach_row < r)
            --g;
        int start = frames_.at(g).left + 1;
        if (seg_start_ < start) start = frames_.at(g).left;
        cache_.patch(r, start, line_width, row_);
    }
}

void render_pass::write_control(const std::string& s, bool at_start) {
    if (s.empty() || stopping()) return;
    if (::lseek(out_fd_, 0, at_start ? SEEK_SET : SEEK_END) < 0) {
        fatal_io("lseek", errno);
        return;
    }
    for (std::size_t written = 0; written < s.size();) {
        const ssize_t done = ::write(out_fd_, s.data() + written, s.size() - written);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            fatal_io("write-2", done < 0 ? errno : ENOSPC);
            return;
        }
        written += static_cast<std::size_t>(done);
    }
    header_len_ += static_cast<int32_t>(s.size());
}

void render_pass::draw_rule() {
    draw_frame& f = cur();
    copy_background();
    put(f.left, '+');
    const int right = f.left + f.width;
    {
        // Lines open inside the frame become crossings and end here.
        const int lo = std::max(f.left + 1, 0);
        const int hi = std::min(right, line_width - 2);
        char* row = row_;
        char* bg = background_.data();
        for (int c = lo; c < hi; ++c) {
            row[c] = bg[c] == ' ' ? '-' : '+';
            bg[c] = ' ';
        }
    }
    put(right, '+');
    seg_start_ = f.left;
    seg_end_ = right + 1;
    write_row();
    f.flags = static_cast<uint8_t>((f.flags | rule_drawn) & ~rule_pending);
}

// Returns the number of text rows written. A frame too narrow for one character draws none, and
// a continuation row gets its leading blank only when there is room for a character behind it.
int render_pass::draw_text(const char* text, int n) {
    {
        draw_frame& f = cur();
        if ((f.flags & rule_pending) != 0) {
            if ((f.flags & rule_drawn) != 0) {
                f.flags = static_cast<uint8_t>(f.flags & ~rule_pending);
            } else {
                draw_rule();
            }
        }
    }
    const int inner_left = cur().inner_left;
    const int inner_width = cur().inner_width;
    if (inner_width < 1) return 0;
    int rows = 0;
    int i = 0;
    bool lead_blank = false;
    while (i < n) {
        copy_background();
        int copied = 0;
        if (lead_blank) {
            put(inner_left, ' ');
            copied = 1;
            lead_blank = false;
        }
        {
            // The characters up to the row's end, the text's end or a line end, copied where
            // their columns lie inside the row.
            const int limit = std::min(inner_width - copied, n - i);
            const void* nl =
                limit > 0 ? std::memchr(text + i, '\n', static_cast<std::size_t>(limit)) : nullptr;
            const int take = nl != nullptr
                                 ? static_cast<int>(static_cast<const char*>(nl) - (text + i))
                                 : std::max(limit, 0);
            const int first_col = inner_left + copied;
            const int lo = std::max(first_col, 0);
            const int hi = std::min(first_col + take, line_width - 2);
            if (hi > lo)
                std::memcpy(row_ + lo, text + i + (lo - first_col),
                            static_cast<std::size_t>(hi - lo));
            copied += take;
            i += take;
        }
        if (copied > 0) {
            seg_start_ = inner_left;
            seg_end_ = inner_left + copied;
            write_row();
            cur().flags = static_cast<uint8_t>(cur().flags & ~rule_drawn);
            ++rows;
        }
        if (i < n) {
            if (text[i] == '\n') {
                ++i;
            } else {
                while (i < n && text[i] == ' ')
                    ++i;
                lead_blank = inner_width >= 2;
            }
        }
    }
    return rows;
}

void render_pass::draw_heading(uint16_t statement_id) {
    const char* name = name_of(statement_id);
    const int k = static_cast<int>(std::strlen(name));
    const int rows = draw_text(name, k);
    draw_frame& f = cur();
    const int space = std::max(0, f.width - k - heading_indent - right_gap);
    if (next_type == record_text) {
        if (f.reach_row < current_row_) f.reach_row = current_row_;
        // The condition goes on the heading's row, if the name got one; in a frame too narrow
        // for any of it, the row stays the name's.
        const bool on_heading_row = rows > 0;
        if (on_heading_row) --current_row_;
        f.inner_width = narrow(f.inner_width - (text_indent + k));
        f.inner_left = narrow(f.inner_left + text_indent + k);
        read_record();
        const auto* text = reinterpret_cast<const char*>(record_body());
        const int len = current_body_len;
        int n = 0;
        while (n < len && n < space && text[n] != '\n')
            ++n;
        if (draw_text(text, n) == 0 && on_heading_row) ++current_row_;
        draw_frame& g = cur();
        g.inner_width = narrow(g.width - text_indent - heading_indent - right_gap);
        g.inner_left = narrow(g.left + text_indent + heading_indent);
        if (n < len) draw_text(text + n, len - n);
    } else {
        f.inner_width = narrow(f.width - heading_indent - right_gap);
        f.inner_left = narrow(f.left + heading_indent);
    }
}

void render_pass::push_frame(uint16_t statement_id) {
    draw_frame& f = cur();
    f.reach_row = current_row_;
    draw_frame g;
    g.statement = statement_id;
    g.left = f.left;
    g.width = f.width;
    g.inner_width = narrow(g.width - 3);
    g.inner_left = narrow(g.left + 2);
    g.start_row = current_row_;
    g.reach_row = f.reach_row;
    g.flags = (f.flags & rule_drawn) != 0 ? rule_drawn : rule_pending;
    if (!frames_.push(g)) out_of_memory();
}

// No frame can be had: the rows drawn so far go to the file, and the run stops.
void render_pass::out_of_memory() {
    print_error(10, "malloc", 0);
    run_status = status_out_of_memory;
    cache_.flush();
    stop(255);
}

void render_pass::pop_frame() {
    if (frames_.size() < 2) return; // the root frame is never closed
    cur().reach_row = current_row_;
    seg_end_ = cur().left + cur().width + 1;
    for (;;) {
        draw_frame& f = cur();
        draw_frame& p = frame_below_top();
        if (p.reach_row < current_row_) {
            p.reach_row = current_row_;
        } else if (p.reach_row > f.reach_row) {
            // A column to the left went further down: fill this column with the background.
            const int32_t n = p.reach_row - f.reach_row;
            f.reach_row = p.reach_row;
            copy_background();
            seg_start_ = f.left + 1;
            for (int32_t i = 0; i < n; ++i)
                write_row();
        }
        if ((f.flags & rule_drawn) == 0) p.flags = static_cast<uint8_t>(p.flags & ~rule_drawn);
        const bool more = (f.flags & closes_parent) != 0;
        frames_.pop();
        if (!more || frames_.size() < 2) break;
    }
    draw_frame& p = cur();
    p.inner_width = narrow(p.width - 3);
    p.inner_left = narrow(p.left + 2);
    current_row_ = p.reach_row;
    p.flags |= rule_pending;
}

void render_pass::push_side_frame(uint16_t statement_id) {
    draw_frame& f = cur();
    f.reach_row = current_row_;
    draw_frame g = f;
    g.statement = statement_id;
    g.left = narrow(f.left + f.width);
    int c = g.left + 1;
    while (c < line_width && background_at(c) == ' ')
        ++c;
    g.width = narrow(c - g.left);
    g.inner_left = narrow(g.left + 2);
    g.inner_width = narrow(g.width - 3);
    g.flags |= rule_drawn;
    push_frame(statement_id); // obtains the frame; its contents are the copy made above
    if (stopping()) return;
    cur() = g;
    current_row_ = g.start_row;
}

void render_pass::draw_branch_row(int16_t w, int right_border) {
    const draw_frame& g = cur();
    copy_background();
    int col = g.left;
    put(col++, '+');
    put(col++, '-');
    put(col++, 'T');
    while (col <= g.left + w - 1)
        put(col++, '-');
    col = g.left + w;
    put(col++, '+');
    put(col++, '-');
    put(col++, 'F');
    while (col < right_border)
        put(col++, '-');
    col = std::max(col, right_border);
    put(col++, '+');
    seg_start_ = g.left;
    seg_end_ = col;
    write_row();
}

void render_pass::draw_case_row() {
    const int32_t saved_pos = work_pos;
    const part_share share = frame_below_top().share;
    const int left = cur().left;
    copy_background();
    put(left, '+');
    int col = left + 1;
    int32_t loops = 0;
    int32_t columns = 0;
    int32_t empties = 0;
    int i = 0;
    int32_t pos = current_record_pos;
    for (;;) {
        const unsigned char* body = record_body();
        const counts c = counts_of(body);
        loops += c.loops;
        columns += c.columns;
        empties += c.empties;
        const int16_t w = part_width(share, loops, columns, empties);
        if (i == 0) {
            cur().width = w;
            cur().inner_width = narrow(w - 3);
            cur().flags |= cases_laid;
        }
        put(col++, '-');
        ++i;
        const std::string label =
            kind_of(get_u16(body + body_statement)) == kind_default ? "F" : std::to_string(i);
        for (const char ch : label)
            put(col++, ch);
        while (col < left + w)
            put(col++, '-');
        put(col++, '+');
        set_background(left + w, '|');
        const int32_t next = get_i32(body + body_next_part_pos);
        // The case parts follow each other in the file; a chain that does not is damaged.
        if (next == 0 || next <= pos) break;
        pos = next;
        reread_struct(next);
    }
    seg_start_ = left;
    seg_end_ = col;
    write_row();
    seek_work(saved_pos);
    cur().start_row = current_row_;
}

void render_pass::structure_record() {
    const unsigned char* body = record_body();
    const uint16_t id = get_u16(body + body_statement);
    const counts c = counts_of(body);
    switch (kind_of(id)) {
    case kind_block:
        push_frame(id);
        cur().flags |= rule_pending;
        break;
    case kind_for:
    case kind_while:
    case kind_do_loop:
        push_frame(id);
        draw_heading(id);
        break;
    case kind_if:
    case kind_switch: {
        const part_share share = share_of(cur().width, c.loops, c.columns, c.empties);
        push_frame(id);
        cur().share = share;
        draw_heading(id);
        break;
    }
    case kind_then: {
        const draw_frame& parent = cur();
        const int16_t w = part_width(parent.share, c.loops, c.columns, c.empties);
        const int right_border = parent.left + parent.width;
        push_frame(id);
        draw_frame& g = cur();
        g.reach_row = g.start_row;
        g.flags |= rule_drawn | closes_parent;
        g.width = w;
        g.inner_width = narrow(w - 3);
        draw_branch_row(w, right_border);
        draw_frame& h = cur();
        h.inner_width = narrow(w - 3);
        h.inner_left = narrow(h.left + 2);
        h.start_row = current_row_;
        set_background(h.left + w, '|');
        break;
    }
    case kind_else:
    case kind_elsif: push_side_frame(id); break;
    case kind_case:
    case kind_default:
        if ((cur().flags & cases_laid) != 0) {
            push_side_frame(id);
        } else {
            push_frame(id);
            draw_case_row();
            draw_frame& g = cur();
            g.reach_row = g.start_row;
            g.flags |= rule_drawn | closes_parent;
        }
        break;
    default: internal_error("cscrenas : Fehler Nummer 101\n");
    }
}

void render_pass::part_record() {
    const unsigned char* body = record_body();
    draw_frame& f = cur();
    switch (body[0]) {
    case part_structure_end: pop_frame(); break;
    case part_body_begins:
        f.width = narrow(f.width - loop_margin);
        f.left = narrow(f.left + loop_margin);
        f.inner_width = narrow(f.width - 3);
        f.inner_left = narrow(f.left + 2);
        set_background(f.left, '|');
        draw_rule();
        break;
    case part_do_condition_begins: {
        const uint16_t id = get_u16(body + 3);
        draw_rule();
        draw_frame& g = cur();
        set_background(g.left, ' ');
        g.width = narrow(g.width + loop_margin);
        g.left = narrow(g.left - loop_margin);
        g.inner_width = narrow(g.width - 3);
        g.inner_left = narrow(g.left + 2);
        draw_heading(id);
        break;
    }
    default: internal_error("cscrenas : Fehler Nummer 201\n");
    }
}

// A work record that the analysis pass cannot have written: the rows drawn so far go to the
// file, and the run stops.
void render_pass::internal_error(const char* text) {
    cache_.flush();
    std::fputs(text, stdout);
    stop(255);
}

void render_pass::run() {
    start_reading();
    const counts root = counts_of(record_body());
    if (!page_setup(root.loops, root.columns, root.empties)) return;

    const auto lw = static_cast<std::size_t>(line_width);
    background_.assign(lw, ' ');
    background_[left_margin] = '|';
    background_[lw - 4] = '|';
    background_[lw - 2] = '\r';
    background_[lw - 1] = '\n';
    scratch_ = background_;
    row_ = scratch_.data();

    header_len_ = 0;
    current_row_ = 0;
    rows_in_file_ = 0;
    write_control(settings.page_start_control, true);
    cache_.open(out_fd_, header_len_, line_width, row_cache_budget);

    frames_.clear();
    draw_frame root_frame;
    root_frame.left = left_margin;
    root_frame.width = narrow(line_width - left_margin - right_margin);
    root_frame.inner_left = narrow(left_margin + text_indent);
    root_frame.inner_width = narrow(root_frame.width - text_indent - right_gap);
    root_frame.flags = rule_pending;
    if (!frames_.push(root_frame)) {
        out_of_memory();
        return;
    }

    while (next_type != record_end && !stopping()) {
        read_record();
        switch (current_type) {
        case record_text:
            draw_text(reinterpret_cast<const char*>(record_body()), current_body_len);
            break;
        case record_structure: structure_record(); break;
        case record_part: part_record(); break;
        default: std::fputs("cscrenas : Fehler Nummer 55", stdout);
        }
    }
    if (stopping()) return;
    if (run_status == status_running && (cur().flags & rule_drawn) == 0) draw_rule();
    cache_.flush();
    if (run_status == status_running) write_control(settings.page_end_control, false);
}

} // namespace

void reset_renderer() {
    row_cache_budget = default_row_cache_budget;
}

void set_row_cache_budget(std::size_t bytes) {
    row_cache_budget = bytes;
}

void cscrenas(int output_fd) {
    render_pass pass(output_fd);
    pass.run();
}

} // namespace kvad
