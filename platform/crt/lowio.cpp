// Low-level files: DOS handles, with the library's text mode on handles opened as text.
#include <cstdio>
#include <vector>

#include "crt.h"
#include "dosio.h"
#include "runtime.h"

namespace crt {

namespace {

constexpr uint8_t ctrl_z = 0x1A;

// Null marks a handle outside 0 to 19. read and write report that as an error, while remember and
// close just skip the flags.
uint8_t* flags_of(int handle) {
    if (handle < 0 || handle >= max_handles) return nullptr;
    return &runtime().handle_flags[static_cast<std::size_t>(handle)];
}

int remember(int handle, int access) {
    // DOS reuses handle numbers, so the flags start from 0 and nothing carries over from an
    // earlier file.
    if (uint8_t* f = flags_of(handle)) {
        *f = 0;
        if (access & o_text) *f |= h_text;
        if (access & o_append) *f |= h_append;
    }
    return handle;
}

} // namespace

int open(const char* path, int access) {
    if (path == nullptr) return -1;
    // o_rdwr is tested first, so it wins if o_wronly is set as well.
    const uint8_t mode = (access & o_rdwr) ? 2 : (access & o_wronly) ? 1 : 0;
    int handle = -1;
    if ((access & o_creat) && (access & o_excl)) {
        handle = detail::dos_create(path, 0, true);
        if (handle >= 0 && mode == 0) {
            // Created for reading only: DOS opens a new file for both; reopen as asked.
            (void)detail::dos_close(handle);
            handle = detail::dos_open(path, mode);
        }
    } else if (access & o_trunc) {
        handle = detail::dos_create(path, 0, false);
    } else {
        handle = detail::dos_open(path, mode);
        // Only error 2, file not found, leads to a create. After any other failure the file may
        // exist, and dos_create would empty it.
        if (handle < 0 && (access & o_creat) && runtime().doserrno == 2)
            handle = detail::dos_create(path, 0, false);
    }
    if (handle < 0) return -1;
    return remember(handle, access);
}

int creat(const char* path, int dos_attributes) {
    if (path == nullptr) return -1;
    const int handle =
        detail::dos_create(path, static_cast<uint16_t>(dos_attributes & 0x27), false);
    return handle < 0 ? -1 : remember(handle, o_binary);
}

int read(int handle, void* buf, unsigned count) {
    uint8_t* flags = flags_of(handle);
    if (flags == nullptr || buf == nullptr) {
        // 6 is DOS's invalid handle code; a null buffer reports it too.
        runtime().doserrno = 6;
        return -1;
    }
    if (!(*flags & h_text)) return static_cast<int>(detail::dos_read(handle, buf, count));
    // Text: CRs are dropped and the file ends at a Ctrl-Z, which stays unread.
    auto* out = static_cast<uint8_t*>(buf);
    unsigned done = 0;
    std::vector<uint8_t> raw(count);
    // Dropped CRs leave room in the caller's buffer, so another read asks for just the shortfall.
    // With count 4 and the bytes a, CR, LF, b, three are kept and the next pass asks for 1.
    while (done < count) {
        const long n = detail::dos_read(handle, raw.data(), count - done);
        if (n < 0) return done > 0 ? static_cast<int>(done) : -1;
        if (n == 0) break;
        for (long i = 0; i < n; ++i) {
            const uint8_t b = raw[static_cast<std::size_t>(i)];
            // The seek goes back over the Ctrl-Z and what follows it: found at index 3 of 10
            // bytes, it moves by -7, and the next read meets it again.
            if (b == ctrl_z) {
                (void)detail::dos_seek(handle, i - n, SEEK_CUR);
                return static_cast<int>(done);
            }
            if (b != '\r') out[done++] = b;
        }
        // A console read ends at its line; a file read fills up or ends.
        if (handle < 5) break;
    }
    return static_cast<int>(done);
}

int write(int handle, const void* buf, unsigned count) {
    uint8_t* flags = flags_of(handle);
    if (flags == nullptr || buf == nullptr) {
        runtime().doserrno = 6;
        return -1;
    }
    // The end is sought before every write, as the position may have moved since the last one.
    if (*flags & h_append) (void)detail::dos_seek(handle, 0, SEEK_END);
    if (!(*flags & h_text)) return static_cast<int>(detail::dos_write(handle, buf, count));
    const auto* in = static_cast<const uint8_t*>(buf);
    std::vector<uint8_t> cooked;
    cooked.reserve(count + count / 8);
    for (unsigned i = 0; i < count; ++i) {
        if (in[i] == '\n') cooked.push_back('\r');
        cooked.push_back(in[i]);
    }
    const long n = detail::dos_write(handle, cooked.data(), cooked.size());
    if (n < 0) return -1;
    // The added CRs are not counted on success: 10 bytes with 2 newlines send 12 to DOS and return
    // 10.
    return n == static_cast<long>(cooked.size()) ? static_cast<int>(count) : static_cast<int>(n);
}

int close(int handle) {
    if (!detail::dos_close(handle)) return -1;
    // The flags are cleared only once DOS has closed the handle; a failed close keeps its mode.
    if (uint8_t* f = flags_of(handle)) *f = 0;
    return 0;
}

long lseek(int handle, long offset, int whence) {
    return detail::dos_seek(handle, offset, whence);
}

long filelength(int handle) {
    // The position is saved first because measuring moves it to the end; it is put back before
    // returning.
    const long here = detail::dos_seek(handle, 0, SEEK_CUR);
    if (here < 0) return -1;
    const long end = detail::dos_seek(handle, 0, SEEK_END);
    (void)detail::dos_seek(handle, here, SEEK_SET);
    return end;
}

int setmode(int handle, int mode) {
    uint8_t* f = flags_of(handle);
    if (f == nullptr || (mode != o_text && mode != o_binary)) return -1;
    // The old mode is taken before the flag changes, so a caller can restore it later. h_append is
    // left as it was.
    const int old = (*f & h_text) ? o_text : o_binary;
    *f = static_cast<uint8_t>(mode == o_text ? (*f | h_text) : (*f & ~h_text));
    return old;
}

int doserrno() {
    return runtime().doserrno;
}

} // namespace crt
