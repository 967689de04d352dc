#include "workfile_writer.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

#include "messages.h"
#include "workfile.h"

namespace kvad {

namespace {

// The first three bytes are the header of the pending text record.
std::array<unsigned char, record_buffer_size> record_buffer{};
int pending = 0;
// The end of the work file as the records written so far make it. Only this writer changes the
// file, so it is known without asking.
int32_t file_end = 0;

// Records go to the file through an append buffer: it holds the bytes from out_pos to file_end,
// which are not yet in the file. A record never straddles its start, so a structure record that
// is rewritten lies either wholly in the buffer or wholly in the file.
constexpr int out_buffer_size = 128 * 1024;
std::array<unsigned char, out_buffer_size> out_buffer{};
int32_t out_pos = 0;

// Writes all n bytes at position pos; a failure stops the run, and once it is stopped nothing
// more is written.
void write_at(int32_t pos, const unsigned char* data, int n) {
    while (n > 0 && !stopping()) {
        const ssize_t done = ::pwrite(work_fd, data, static_cast<std::size_t>(n), pos);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            fatal_io("write", done < 0 ? errno : ENOSPC);
            return;
        }
        data += done;
        pos += static_cast<int32_t>(done);
        n -= static_cast<int>(done);
    }
}

int buffered() {
    return static_cast<int>(file_end - out_pos);
}

// Appends n bytes (one whole record) at the end of the file; positions are 32-bit.
void append(const unsigned char* data, int n) {
    if (file_end > std::numeric_limits<int32_t>::max() - n) {
        if (!stopping()) fatal_io("write", EFBIG);
        return;
    }
    if (buffered() + n > out_buffer_size) flush_work_file();
    std::memcpy(out_buffer.data() + buffered(), data, static_cast<std::size_t>(n));
    file_end += n;
}

// Rewrites n bytes of a record at pos, in the buffer when the record is still there.
void rewrite_at(int32_t pos, const unsigned char* data, int n) {
    if (pos >= out_pos)
        std::memcpy(out_buffer.data() + (pos - out_pos), data, static_cast<std::size_t>(n));
    else
        write_at(pos, data, n);
}

} // namespace

void flush_work_file() {
    write_at(out_pos, out_buffer.data(), buffered());
    out_pos = file_end;
}

void put_char(char c) {
    if (pending == max_text_chars) flush_text();
    if (pending == 0 && c == '\n') return;
    record_buffer[static_cast<std::size_t>(header_len_bytes + pending)] =
        static_cast<unsigned char>(c);
    ++pending;
    ++work_pos;
}

void put_chars(const char* text, int n) {
    while (n > 0) {
        if (pending == max_text_chars) flush_text();
        const int take = std::min(n, max_text_chars - pending);
        std::memcpy(record_buffer.data() + header_len_bytes + pending, text,
                    static_cast<std::size_t>(take));
        pending += take;
        work_pos += take;
        text += take;
        n -= take;
    }
}

void flush_text() {
    work_pos = file_end;
    if (pending == 0) return;
    const int n = pending + header_len_bytes;
    put_u16(record_buffer.data(), static_cast<uint16_t>(n));
    record_buffer[2] = record_text;
    append(record_buffer.data(), n);
    work_pos += n;
    pending = 0;
}

void write_struct_record(int32_t record_pos, const statement& s, const struct_counts& counts) {
    flush_text();
    work_pos = record_pos;
    std::array<unsigned char, structure_record_len> r{};
    put_u16(r.data(), structure_record_len);
    r[2] = record_structure;
    put_u16(r.data() + struct_off_statement, statement_id(s));
    put_i32(r.data() + struct_off_next_part_pos, counts.next_part_pos);
    put_u16(r.data() + struct_off_loops, static_cast<uint16_t>(counts.loops));
    put_u16(r.data() + struct_off_columns, static_cast<uint16_t>(counts.columns));
    put_u16(r.data() + struct_off_empties, static_cast<uint16_t>(counts.empties));
    if (record_pos == file_end)
        append(r.data(), structure_record_len);
    else
        rewrite_at(record_pos, r.data(), structure_record_len);
    work_pos += structure_record_len;
}

void write_part_record(uint8_t part_kind, const statement& structure, const statement& cause) {
    flush_text();
    std::array<unsigned char, part_record_len> r{};
    put_u16(r.data(), part_record_len);
    r[2] = record_part;
    r[3] = part_kind;
    put_u16(r.data() + 4, statement_id(structure));
    put_u16(r.data() + 6, statement_id(cause));
    append(r.data(), part_record_len);
    work_pos += part_record_len;
}

void write_end_record() {
    flush_text();
    std::array<unsigned char, header_len_bytes> r{};
    put_u16(r.data(), header_len_bytes);
    r[2] = record_end;
    append(r.data(), header_len_bytes);
    work_pos += header_len_bytes;
}

void reset_work_writer() {
    work_fd = -1;
    work_pos = 0;
    pending = 0;
    file_end = out_pos = 0;
}

void start_work_writer() {
    pending = 0;
    work_pos = 0;
    file_end = out_pos = 0;
    const off_t end = ::lseek(work_fd, 0, SEEK_END);
    if (end < 0 || end > std::numeric_limits<int32_t>::max()) {
        fatal_io("lseek", end < 0 ? errno : EFBIG);
        return;
    }
    file_end = static_cast<int32_t>(end);
    out_pos = file_end;
}

} // namespace kvad
