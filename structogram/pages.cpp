#include "pages.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver.h"
#include "layout.h"
#include "messages.h"
#include "settings.h"
#include "textfile.h"

namespace kvad {

namespace {

constexpr int max_split_pages = 10;
// The structogram file is read as text in pieces of at most this many characters.
constexpr int line_piece_chars = 1999;
constexpr std::size_t read_chunk = 256 * 1024;
constexpr std::size_t page_buffer_size = 64 * 1024;

// prog.kvd gives prog.k00, prog.k01, ...: the name up to its first "." (at least its first
// character), then ".k" and the page number.
std::string page_file_name(int page) {
    std::size_t base = output_name.find('.');
    if (base == std::string::npos) base = output_name.size();
    if (base == 0 && !output_name.empty()) base = 1;
    return output_name.substr(0, base) + (page < 10 ? ".k0" : ".k") + std::to_string(page);
}

// fopen "rb" and "wb" on descriptors.
int open_for_reading(const std::string& name) {
    return ::open(name.c_str(), O_RDONLY);
}
int open_for_writing(const std::string& name) {
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
}

bool write_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            if (done == 0) errno = ENOSPC;
            return false;
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

// A page file being written, through a buffer of its own.
struct page_writer {
    int fd = -1;
    std::vector<char> buffer;
    std::size_t used = 0;

    bool flush() {
        const bool ok = write_all(fd, buffer.data(), used);
        used = 0;
        return ok;
    }
    // Appends n characters (none of them a line end) and the line's CR LF.
    bool put_line(const char* text, std::size_t n) {
        if (buffer.size() - used < n + 2 && !flush()) return false;
        if (n + 2 > buffer.size()) {
            return write_all(fd, text, n) && write_all(fd, "\r\n", 2);
        }
        std::memcpy(buffer.data() + used, text, n);
        used += n;
        buffer[used++] = '\r';
        buffer[used++] = '\n';
        return true;
    }
};

std::array<page_writer, max_split_pages> page_writers;

// The page files still open; at an early end what they were given so far still goes out.
void close_page_files() {
    for (page_writer& w : page_writers) {
        if (w.fd < 0) continue;
        if (w.used > 0) w.flush();
        ::close(w.fd);
        w.fd = -1;
        std::vector<char>().swap(w.buffer);
    }
}

// Reports a failure of the rearrangement and stops the run with exit_code.
void fail(const char* operation, int error_number, int text, int exit_code) {
    close_page_files();
    print_error(6, operation, error_number);
    print_error(text);
    stop(exit_code);
}

// Removes page files first to last - 1.
void remove_page_files(int first, int last) {
    for (int i = first; i < last; ++i)
        std::remove(page_file_name(i).c_str());
}

// Cuts one row of the structogram file into its pages. As text (without CR bytes) the row is
// text_size characters long, its newline included when it has one; its characters before the
// newline are at row. A write that fails stops the run; nothing more is written then.
void cut_row(const char* row, std::size_t text_size, bool has_newline, int page_count) {
    if (stopping()) return;
    const auto page_cols = static_cast<std::size_t>(settings.page_cols);
    if (text_size <= page_cols) return; // the closing control byte alone, or a stray short line
    std::size_t p = 0;
    const std::string& start = settings.page_start_control;
    if (!start.empty() && row[0] == start[0]) p = 1;
    const std::size_t size = has_newline ? text_size - 1 : text_size;
    for (int i = 0; i < page_count; ++i) {
        page_writer& page = page_writers[static_cast<std::size_t>(i)];
        const bool ok = p < size ? page.put_line(row + p, std::min(page_cols, size - p))
                                 : page.put_line("  ", 2);
        if (!ok) {
            fail("write", errno, 14, 3);
            return;
        }
        p += page_cols;
    }
}

// Reads the structogram file as text and hands its rows to cut_row. As text a CR byte is
// dropped and a Ctrl-Z ends the file; the file is read in pieces of at most 1999 characters,
// a row is put together from its pieces, and a piece counts only up to a NUL byte in it. A row
// that holds none of these bytes except the CR before its newline is cut straight from the
// read buffer.
class row_reader {
  public:
    row_reader(int fd, int page_count) : fd_(fd), pages_(page_count), in_(read_chunk) {}

    void run() {
        std::size_t kept = 0; // bytes of an unfinished line at the start of in_
        while (!stopping()) {
            const ssize_t got = ::read(fd_, in_.data() + kept, in_.size() - kept);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                // A read error ends the reading as the end of the file would.
                feed(in_.data(), kept);
                break;
            }
            const std::size_t len = kept + static_cast<std::size_t>(got);
            std::size_t done = take_lines(in_.data(), len);
            if (ended_) return;
            if (done == 0 && len == in_.size()) {
                // A line longer than the buffer goes through the row being put together.
                feed(in_.data(), len);
                if (ended_) return;
                done = len;
            }
            kept = len - done;
            std::memmove(in_.data(), in_.data() + done, kept);
        }
        cut_pending_row();
    }

  private:
    void cut_pending_row() {
        if (!row_.empty()) cut_row(row_.data(), row_.size(), row_.back() == '\n', pages_);
        row_.clear();
    }

    // Handles the complete lines at the start of data; returns the bytes used.
    std::size_t take_lines(const char* data, std::size_t len) {
        std::size_t pos = 0;
        while (pos < len) {
            const auto* nl = static_cast<const char*>(std::memchr(data + pos, '\n', len - pos));
            if (nl == nullptr) break;
            const std::size_t end = static_cast<std::size_t>(nl - data) + 1;
            const char* line = data + pos;
            const std::size_t n = end - pos;
            if (row_.empty() && piece_chars_ == 0 && is_plain(line, n)) {
                const bool cr = n >= 2 && line[n - 2] == '\r';
                cut_row(line, cr ? n - 1 : n, true, pages_);
            } else {
                feed(line, n);
                if (ended_) return end;
            }
            pos = end;
        }
        return pos;
    }

    // Whether a line (its newline included) reads as text exactly as its bytes without the CR
    // in front of the newline.
    static bool is_plain(const char* line, std::size_t n) {
        const void* cr = std::memchr(line, '\r', n);
        if (cr != nullptr && static_cast<const char*>(cr) != line + n - 2) return false;
        return std::memchr(line, '\0', n) == nullptr && std::memchr(line, ctrl_z, n) == nullptr;
    }

    // Takes bytes one by one as the text reading would.
    void feed(const char* data, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) {
            const char c = data[k];
            if (c == ctrl_z) {
                ended_ = true;
                cut_pending_row();
                return;
            }
            if (c == '\r') continue;
            if (c == '\0') piece_cut_ = true;
            if (!piece_cut_) row_ += c;
            ++piece_chars_;
            if (c == '\n') {
                // The piece ends here; the row ends with it unless a NUL cut the piece short.
                if (!piece_cut_) cut_pending_row();
                piece_chars_ = 0;
                piece_cut_ = false;
            } else if (piece_chars_ == line_piece_chars) {
                piece_chars_ = 0;
                piece_cut_ = false;
            }
        }
    }

    int fd_;
    int pages_;
    std::vector<char> in_;
    std::string row_;
    int piece_chars_ = 0;    // characters of the current piece read so far
    bool piece_cut_ = false; // a NUL ended what counts of the current piece
    bool ended_ = false;     // a Ctrl-Z was read
};

// The rearranged structogram file is written over the old contents, whose pages the system
// holds already, instead of into an emptied file; written counts its bytes, and the file is cut
// to that length at the end, and also when the rearrangement fails on the way, so that it ends
// as it would have ended had it been emptied first.
struct rewritten_file {
    int fd = -1;
    off_t written = 0;

    bool put(const char* data, std::size_t n) {
        if (!write_all(fd, data, n)) return false;
        written += static_cast<off_t>(n);
        return true;
    }
    // Writes s with each newline as CR LF.
    bool put_text(const std::string& s) {
        return put_as_text(s.data(), s.size(),
                           [this](const char* data, std::size_t n) { return put(data, n); });
    }
    bool cut() { return ::ftruncate(fd, written) == 0; }
};

// Appends a page file to the structogram file. A page file holds lines without CR, NUL, Ctrl-Z
// or line ends inside, each ended by CR LF, so reading it as text and writing it as text gives
// its bytes unchanged: they are copied as they are.
bool append_page(rewritten_file& to, int from) {
    for (;;) {
        const ssize_t moved =
            ::copy_file_range(from, nullptr, to.fd, nullptr, std::size_t{1} << 30, 0);
        if (moved > 0) {
            to.written += static_cast<off_t>(moved);
            continue;
        }
        if (moved == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return false;
        break; // no copy in the kernel between these files: copy through a buffer
    }
    std::vector<char> buffer(page_buffer_size);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        if (!to.put(buffer.data(), static_cast<std::size_t>(got))) return false;
    }
}

} // namespace

void split_pages() {
    const int page_count = pages;
    if (page_count < 2 || page_count > max_split_pages) return;

    const int structogram = open_for_reading(output_name);
    if (structogram < 0) {
        fail("fopen", errno, 13, 254);
        return;
    }

    for (int i = 0; i < page_count; ++i) {
        const std::string name = page_file_name(i);
        // A page file never replaces the source (prog.k00 given as the source, for instance).
        if (same_file_as_source(name)) {
            ::close(structogram);
            fail("fopen", EEXIST, 14, 3);
            return;
        }
        page_writer& w = page_writers[static_cast<std::size_t>(i)];
        w.fd = open_for_writing(name);
        if (w.fd < 0) {
            const int error_number = errno;
            ::close(structogram);
            fail("fopen", error_number, 14, 3);
            return;
        }
        w.buffer.resize(page_buffer_size);
        w.used = 0;
    }

    {
        row_reader reader(structogram, page_count);
        reader.run();
    }
    ::close(structogram);
    for (int i = 0; i < page_count && !stopping(); ++i) {
        page_writer& w = page_writers[static_cast<std::size_t>(i)];
        const bool ok = w.flush();
        const int error_number = errno;
        const bool closed = ::close(w.fd) == 0;
        w.fd = -1;
        std::vector<char>().swap(w.buffer);
        if (!ok || !closed) fail("write", ok ? errno : error_number, 14, 3);
    }
    if (stopping()) {
        // The structogram file is still whole and unsplit; the page files are incomplete.
        close_page_files();
        remove_page_files(0, page_count);
        return;
    }

    rewritten_file out;
    out.fd = ::open(output_name.c_str(), O_WRONLY | O_CREAT, 0666);
    if (out.fd < 0) {
        fail("fopen", errno, 13, 254);
        return;
    }
    std::array<int, max_split_pages> page_fds{};
    page_fds.fill(-1);
    const auto close_pages = [&page_fds]() {
        for (int& fd : page_fds) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    };
    for (int i = 0; i < page_count; ++i) {
        page_fds[static_cast<std::size_t>(i)] = open_for_reading(page_file_name(i));
        if (page_fds[static_cast<std::size_t>(i)] < 0) {
            const int error_number = errno;
            out.cut();
            ::close(out.fd);
            close_pages();
            fail("fopen", error_number, 14, 3);
            return;
        }
    }

    // Pages wholly in the structogram file so far; the file's length after the last of them.
    int pages_done = 0;
    off_t pages_done_end = 0;
    bool ok = true;
    for (int i = 0; i < page_count && ok; ++i) {
        ok = out.put_text(settings.page_break_control) &&
             append_page(out, page_fds[static_cast<std::size_t>(i)]);
        if (ok) {
            pages_done = i + 1;
            pages_done_end = out.written;
        }
    }
    ok = ok && out.put_text(settings.page_end_control);
    int error_number = errno;
    if (!out.cut() && ok) {
        ok = false;
        error_number = errno;
    }
    if (::close(out.fd) != 0 && ok) {
        ok = false;
        error_number = errno;
    }
    close_pages();
    if (ok) {
        remove_page_files(0, page_count);
        return;
    }

    // The rearranged file could not be written whole: it keeps the pages that it holds whole,
    // and the page files of the others, now their one copy, stay.
    print_error(6, "write", error_number);
    print_error(13);
    if (::truncate(output_name.c_str(), pages_done_end) != 0) pages_done = 0;
    if (pages_done < page_count) {
        const int first = pages_done + 1;
        const std::string first_file = page_file_name(first - 1);
        if (first == page_count)
            print_text("Structogramm file '%s' is incomplete: page %d is only in '%s'",
                       output_name.c_str(), first, first_file.c_str());
        else
            print_text("Structogramm file '%s' is incomplete: pages %d to %d are only in '%s' to "
                       "'%s'",
                       output_name.c_str(), first, page_count, first_file.c_str(),
                       page_file_name(page_count - 1).c_str());
    } else {
        print_text("Structogramm file '%s' is incomplete", output_name.c_str());
    }
    remove_page_files(0, pages_done);
    stop(254);
}

} // namespace kvad
