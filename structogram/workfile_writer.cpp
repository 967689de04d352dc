#include "workfile_writer.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <limits>

#include "messages.h"
#include "workfile.h"

namespace kvad {

namespace {

// The first three bytes are the header of the pending text record.
std::array<unsigned char, record_buffer_size> record_buffer{};
int pending = 0;
// The end of the work file. Only this writer changes the file, so it is known without asking.
int32_t file_end = 0;

// Writes all n bytes at position pos; a failure or a short write ends the program.
void write_at(int32_t pos, const unsigned char* data, int n) {
    while (n > 0) {
        const ssize_t done = ::pwrite(work_fd, data, static_cast<std::size_t>(n), pos);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) fatal_io("write", done < 0 ? errno : ENOSPC);
        data += done;
        pos += static_cast<int32_t>(done);
        n -= static_cast<int>(done);
    }
}

// Appends n bytes at the end of the file; positions are 32-bit.
void append(const unsigned char* data, int n) {
    if (file_end > std::numeric_limits<int32_t>::max() - n) fatal_io("write", EFBIG);
    write_at(file_end, data, n);
    file_end += n;
}

}  // namespace

void put_char(char c) {
    if (pending == max_text_chars) flush_text();
    if (pending == 0 && c == '\n') return;
    record_buffer[static_cast<std::size_t>(header_len_bytes + pending)] = static_cast<unsigned char>(c);
    ++pending;
    ++work_pos;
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
        write_at(record_pos, r.data(), structure_record_len);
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

void start_work_writer() {
    pending = 0;
    work_pos = 0;
    const off_t end = ::lseek(work_fd, 0, SEEK_END);
    if (end < 0) fatal_io("lseek", errno);
    if (end > std::numeric_limits<int32_t>::max()) fatal_io("lseek", EFBIG);
    file_end = static_cast<int32_t>(end);
}

}  // namespace kvad
