// The I/O floor of a kvad run: moves the same bytes through the same files as kvad does, without
// computing anything, so that kvad's time can be held against the time its own traffic takes.
//
//   kvad_bench_io source work_bytes rows pages page_cols out.kvd
//
// It reads the source, writes a work file of work_bytes and reads it back (and deletes it), writes
// the wide structogram file of rows rows of pages x page_cols bytes, and for 2 to 10 pages reads
// it back, cuts every row into its pages through one page file per page, and writes the page
// files one after the other over the structogram file, as kvad rearranges it (the page files are
// appended in the kernel where the system allows it, as kvad does).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t buffer_size = 256 * 1024;

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

void write_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) fail("write");
        data += done;
        n -= static_cast<std::size_t>(done);
    }
}

// Reads the whole file through the buffer, handing every piece to take.
template <typename Take> void read_all(int fd, std::vector<char>& buffer, Take take) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail("read");
        if (got == 0) return;
        take(buffer.data(), static_cast<std::size_t>(got));
    }
}

int open_new(const std::string& name, int flags) {
    const int fd = ::open(name.c_str(), flags | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) fail(name.c_str());
    return fd;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fputs("usage: kvad_bench_io source work_bytes rows pages page_cols out.kvd\n", stderr);
        return 2;
    }
    const std::string source = argv[1];
    const long work_bytes = std::atol(argv[2]);
    const long rows = std::atol(argv[3]);
    const int pages = std::atoi(argv[4]);
    const int page_cols = std::atoi(argv[5]);
    const std::string out = argv[6];
    const std::size_t line_width =
        static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_cols);
    if (work_bytes < 0 || rows < 0 || pages < 1 || page_cols < 10 || line_width < 4) {
        std::fputs("bad arguments\n", stderr);
        return 2;
    }
    std::vector<char> buffer(buffer_size, ' ');

    // The source, and the work file written and read back.
    const int src = ::open(source.c_str(), O_RDONLY);
    if (src < 0) fail(source.c_str());
    read_all(src, buffer, [](const char*, std::size_t) {});
    ::close(src);
    const std::string work = out + ".wrk";
    const int wrk = open_new(work, O_RDWR);
    for (long left = work_bytes; left > 0;) {
        const auto n =
            static_cast<std::size_t>(std::min<long>(left, static_cast<long>(buffer_size)));
        write_all(wrk, buffer.data(), n);
        left -= static_cast<long>(n);
    }
    if (::lseek(wrk, 0, SEEK_SET) < 0) fail("lseek");
    read_all(wrk, buffer, [](const char*, std::size_t) {});
    ::close(wrk);
    ::unlink(work.c_str());

    // The wide structogram file: a control byte, the rows, a control byte, the rows going out
    // in blocks of as many as fit the buffer.
    const std::size_t rows_per_block = std::max<std::size_t>(1, buffer_size / line_width);
    std::vector<char> block(rows_per_block * line_width, ' ');
    for (std::size_t r = 0; r < rows_per_block; ++r) {
        block[r * line_width + line_width - 2] = '\r';
        block[r * line_width + line_width - 1] = '\n';
    }
    const int kvd = open_new(out, O_RDWR);
    write_all(kvd, "\x0f", 1);
    for (long left = rows; left > 0;) {
        const auto n = std::min<std::size_t>(rows_per_block, static_cast<std::size_t>(left));
        write_all(kvd, block.data(), n * line_width);
        left -= static_cast<long>(n);
    }
    write_all(kvd, "\x12", 1);
    if (pages < 2 || pages > 10) return ::close(kvd) == 0 ? 0 : 1;

    // The rows read back in the same blocks and cut into page files, through a buffer each.
    std::vector<int> page_fds;
    std::vector<std::vector<char>> page_buffers(static_cast<std::size_t>(pages));
    std::vector<std::size_t> page_used(static_cast<std::size_t>(pages), 0);
    constexpr std::size_t page_buffer_size = 64 * 1024;
    for (int i = 0; i < pages; ++i) {
        page_fds.push_back(open_new(out + ".k0" + std::to_string(i), O_RDWR));
        page_buffers[static_cast<std::size_t>(i)].resize(page_buffer_size);
    }
    const auto cols = static_cast<std::size_t>(page_cols);
    off_t at = 1;
    for (long left = rows; left > 0;) {
        const auto n = std::min<std::size_t>(rows_per_block, static_cast<std::size_t>(left));
        if (::pread(kvd, block.data(), n * line_width, at) != static_cast<ssize_t>(n * line_width))
            fail("read");
        at += static_cast<off_t>(n * line_width);
        left -= static_cast<long>(n);
        for (std::size_t r = 0; r < n; ++r) {
            const char* row = block.data() + r * line_width;
            for (int i = 0; i < pages; ++i) {
                const auto k = static_cast<std::size_t>(i);
                std::vector<char>& b = page_buffers[k];
                std::size_t& used = page_used[k];
                const std::size_t take = i + 1 < pages ? cols : cols - 2;
                if (used + take + 2 > b.size()) {
                    write_all(page_fds[k], b.data(), used);
                    used = 0;
                }
                std::memcpy(b.data() + used, row + k * cols, take);
                used += take;
                b[used++] = '\r';
                b[used++] = '\n';
            }
        }
    }
    for (int i = 0; i < pages; ++i) {
        const auto k = static_cast<std::size_t>(i);
        write_all(page_fds[k], page_buffers[k].data(), page_used[k]);
    }

    // The page files over the structogram file, each after a form feed.
    if (::lseek(kvd, 0, SEEK_SET) < 0) fail("lseek");
    off_t written = 0;
    for (int i = 0; i < pages; ++i) {
        write_all(kvd, "\x0c", 1);
        ++written;
        const int fd = page_fds[static_cast<std::size_t>(i)];
        if (::lseek(fd, 0, SEEK_SET) < 0) fail("lseek");
        for (;;) {
            const ssize_t moved =
                ::copy_file_range(fd, nullptr, kvd, nullptr, std::size_t{1} << 30, 0);
            if (moved > 0) {
                written += moved;
                continue;
            }
            if (moved == 0) break;
            if (errno == EINTR) continue;
            read_all(fd, buffer, [&](const char* data, std::size_t n) {
                write_all(kvd, data, n);
                written += static_cast<off_t>(n);
            });
            break;
        }
        ::close(fd);
        ::unlink((out + ".k0" + std::to_string(i)).c_str());
    }
    write_all(kvd, "\x12", 1);
    ++written;
    if (::ftruncate(kvd, written) != 0) fail("ftruncate");
    return ::close(kvd) == 0 ? 0 : 1;
}
