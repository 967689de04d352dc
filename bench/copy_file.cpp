// A plain user-space copy, the baseline a program that computes its output can be held to: reads
// and writes through one 64 KiB buffer, without the in-kernel copy (copy_file_range) that cp uses.
//
//   kvad_bench_copy from to
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: kvad_bench_copy from to\n", stderr);
        return 2;
    }
    const int in = ::open(argv[1], O_RDONLY);
    const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) {
        std::perror("open");
        return 1;
    }
    static std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            std::perror("read");
            return 1;
        }
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t n =
                ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                std::perror("write");
                return 1;
            }
            done += n;
        }
    }
    return ::close(out) == 0 && ::close(in) == 0 ? 0 : 1;
}
