#include "workfile_reader.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "messages.h"
#include "workfile.h"

namespace kvad {

uint8_t current_type = record_end;
int16_t current_body_len = 0;
uint8_t next_type = record_end;
int16_t next_body_len = 0;
int32_t current_record_pos = 0;

namespace {

std::array<unsigned char, record_buffer_size> record_buffer{};

// The records are read in order through a read-ahead window, so reading a record costs no system
// call of its own. window_pos is the work-file position of window[0]; window holds window_len
// bytes.
constexpr int window_size = 64 * 1024;
std::array<unsigned char, window_size> window{};
int32_t window_pos = 0;
int window_len = 0;

// Copies n bytes at work_pos into dest, refilling the window as needed. Returns the bytes copied
// (fewer at the end of the file, or after a failing read that is not fatal); a failing seek, or
// a failing read when fatal_read, stops the run.
int read_bytes(unsigned char* dest, int n, bool fatal_read = true) {
    int done = 0;
    while (done < n && !stopping()) {
        const int32_t offset = work_pos - window_pos;
        if (offset >= 0 && offset < window_len) {
            const int take = std::min(n - done, window_len - offset);
            std::memcpy(dest + done, window.data() + offset, static_cast<std::size_t>(take));
            done += take;
            work_pos += take;
            continue;
        }
        if (::lseek(work_fd, work_pos, SEEK_SET) < 0) {
            fatal_io("lseek", errno);
            break;
        }
        const ssize_t got = ::read(work_fd, window.data(), window.size());
        if (got < 0) {
            if (fatal_read) fatal_io("read", errno);
            break;
        }
        window_pos = work_pos;
        window_len = static_cast<int>(got);
        if (got == 0) break;
    }
    return done;
}

// Nothing more is read once the run stops: the record after the current one is the end.
void no_next_record() {
    next_type = record_end;
    next_body_len = 0;
}

void take_next_header(const unsigned char* header) {
    const int length = get_u16(header);
    next_type = header[2];
    next_body_len = static_cast<int16_t>(length - header_len_bytes);
    // A record is 3 to 2000 bytes long; any other length means the file is damaged.
    if (length < header_len_bytes || length > record_buffer_size) {
        fatal_io("read", 0);
        no_next_record();
    }
}

} // namespace

const unsigned char* record_body() {
    return record_buffer.data();
}

void reset_work_reader() {
    current_type = next_type = record_end;
    current_body_len = next_body_len = 0;
    current_record_pos = 0;
    window_pos = 0;
    window_len = 0;
}

void start_reading() {
    work_pos = 0;
    window_pos = 0;
    window_len = 0;
    no_next_record();
    if (::lseek(work_fd, 0, SEEK_SET) < 0) {
        fatal_io("lseek", errno);
        return;
    }
    read_record();
    read_record();
}

void read_record() {
    current_type = next_type;
    current_body_len = next_body_len;
    current_record_pos = work_pos - header_len_bytes;
    const int n = current_body_len + header_len_bytes;
    errno = 0;
    if (read_bytes(record_buffer.data(), n) < n) {
        if (!stopping()) fatal_io("read", errno);
        no_next_record();
        return;
    }
    take_next_header(record_buffer.data() + current_body_len);
}

void reread_struct(int32_t pos) {
    work_pos = pos + header_len_bytes;
    if (stopping()) return;
    // The case parts of a switch lie close behind it, mostly in the read-ahead window already.
    errno = 0;
    if (read_bytes(record_buffer.data(), structure_body_len, false) != structure_body_len &&
        !stopping())
        print_error(6, "read", errno);
}

void seek_work(int32_t pos) {
    // Reading seeks to work_pos itself when it goes to the file.
    work_pos = pos;
}

} // namespace kvad
