// Streams: buffered files over DOS handles, with the text mode of the programs' C library.
#include <cstdio>
#include <cstring>
#include <string>

#include "crt.h"
#include "dosio.h"
#include "runtime.h"

namespace crt {

namespace {

constexpr int eof = -1;
constexpr uint8_t ctrl_z = 0x1A;

// s_used marks a slot as taken. fclose clears it, so a closed stream is refused until fopen hands
// the slot out again.
bool valid(const FILE* f) {
    return f != nullptr && (f->flags & s_used) != 0;
}

// Makes no DOS call: the handle is taken to be open already, and only the slot is reset and
// labelled.
void open_standard(FILE& f, int handle, uint16_t flags) {
    f = FILE{};
    f.handle = handle;
    f.flags = static_cast<uint16_t>(s_used | s_text | s_standard | flags);
}

// Sends the write buffer to DOS.
bool flush_writes(FILE* f) {
    if (f->write_len == 0) return true;
    // Reads or seeks may have moved the DOS position, so an append stream goes back to the end
    // before its data is sent.
    if (f->flags & s_append) (void)detail::dos_seek(f->handle, 0, SEEK_END);
    const long n = detail::dos_write(f->handle, f->buffer.data(), f->write_len);
    const bool ok = n == static_cast<long>(f->write_len);
    // The buffer is emptied even after a failed write, so raw_put still finds room for its next
    // byte. The loss is recorded in s_error.
    f->write_len = 0;
    if (!ok) f->flags |= s_error;
    return ok;
}

// Gives back the bytes read ahead, so the DOS position is the stream's.
void drop_reads(FILE* f) {
    // DOS stands at the end of what was buffered, not at what was handed out. With 512 bytes read
    // and 100 consumed, the seek is -412.
    const std::size_t ahead = f->read_len - f->read_pos;
    if (ahead > 0) (void)detail::dos_seek(f->handle, -static_cast<long>(ahead), SEEK_CUR);
    f->read_pos = f->read_len = 0;
}

// The next raw byte of the file, or eof.
int raw_get(FILE* f) {
    if (f->read_pos == f->read_len) {
        // Reads and writes share one buffer, so waiting output must go to DOS before a read
        // overwrites it.
        if (!flush_writes(f)) return eof;
        f->read_pos = f->read_len = 0;
        // The console delivers a line at a time; a file a buffer at a time.
        const long n = detail::dos_read(f->handle, f->buffer.data(), f->buffer.size());
        if (n < 0) {
            f->flags |= s_error;
            return eof;
        }
        if (n == 0) {
            f->flags |= s_eof;
            return eof;
        }
        f->read_len = static_cast<std::size_t>(n);
    }
    return f->buffer[f->read_pos++];
}

bool raw_put(FILE* f, uint8_t b) {
    // A non-zero read_len means the buffer still belongs to reading, even if every byte was
    // consumed. Resetting it first keeps the two uses from mixing.
    if (f->read_len != 0) drop_reads(f);
    f->buffer[f->write_len++] = b;
    // Flushing as soon as the buffer is full means write_len is below its size on each entry, so
    // the store above stays in range.
    return f->write_len < f->buffer.size() || flush_writes(f);
}

void after_call(FILE* f) {
    if (f->flags & s_autoflush) (void)flush_writes(f);
}

// Returns the byte as 0 to 255, so writing 0xFF gives 255 and can't be mistaken for eof. In text
// mode a newline goes out as CR, LF.
int put_one(FILE* f, int c) {
    const auto b = static_cast<uint8_t>(c);
    if ((f->flags & s_text) && b == '\n' && !raw_put(f, '\r')) return eof;
    if (!raw_put(f, b)) return eof;
    return b;
}

int write_bytes(FILE* f, const char* s, std::size_t n) {
    if (!valid(f) || !(f->flags & s_write)) return eof;
    for (std::size_t i = 0; i < n; ++i)
        if (put_one(f, static_cast<unsigned char>(s[i])) == eof) return eof;
    // An autoflush stream is flushed once after the whole run, not after each byte.
    after_call(f);
    return static_cast<int>(n);
}

__attribute__((format(printf, 1, 0))) std::string format(const char* fmt, std::va_list args) {
    std::va_list copy;
    // vsnprintf uses up the list it is given, so the first pass works on a copy and args stays
    // intact for a second.
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    // n excludes the null: 255 characters still fit in small, while 256 take the second pass.
    if (static_cast<std::size_t>(n) < sizeof small)
        return std::string(small, static_cast<std::size_t>(n));
    // The extra byte holds the null that vsnprintf writes; the resize below removes it.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

} // namespace

namespace detail {
__attribute__((format(printf, 1, 0))) std::string vformat(const char* fmt, std::va_list args) {
    return format(fmt, args);
}
} // namespace detail

Runtime::Runtime() {
    open_standard(streams[0], 0, s_read);
    open_standard(streams[1], 1, s_write | s_autoflush);
    open_standard(streams[2], 2, s_write | s_autoflush);
    open_standard(streams[3], 3, s_read | s_write);
    open_standard(streams[4], 4, s_write);
    // The same handles are marked as text for the low-level calls, so read and write translate
    // them as the streams do.
    for (int h = 0; h < 5; ++h)
        handle_flags[static_cast<std::size_t>(h)] = h_text;
}

FILE* stdin_stream() {
    return &runtime().streams[0];
}
FILE* stdout_stream() {
    return &runtime().streams[1];
}
FILE* stderr_stream() {
    return &runtime().streams[2];
}
FILE* stdaux_stream() {
    return &runtime().streams[3];
}
FILE* stdprn_stream() {
    return &runtime().streams[4];
}

FILE* fopen(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) return nullptr;
    // Text is the default; a b in the mode turns it off. Suffixes come in any order, so "rb+" and
    // "r+b" mean the same.
    uint16_t flags = s_used | s_text;
    int kind = mode[0];
    bool plus = false;
    for (const char* m = mode + 1; *m != '\0'; ++m) {
        if (*m == '+')
            plus = true;
        else if (*m == 'b')
            flags = static_cast<uint16_t>(flags & ~s_text);
        else if (*m == 't')
            flags |= s_text;
        else
            return nullptr;
    }
    Runtime& rt = runtime();
    FILE* f = nullptr;
    // The slot is found before DOS is asked for a handle, so a full table leaves no file open.
    for (FILE& s : rt.streams) {
        if (!(s.flags & s_used)) {
            f = &s;
            break;
        }
    }
    if (f == nullptr) {
        rt.doserrno = 4; // too many open files
        return nullptr;
    }
    int handle = -1;
    switch (kind) {
    case 'r':
        handle = detail::dos_open(path, plus ? 2 : 0);
        flags |= plus ? (s_read | s_write) : s_read;
        break;
    case 'w':
        handle = detail::dos_create(path, 0, false);
        flags |= plus ? (s_read | s_write) : s_write;
        break;
    case 'a':
        handle = detail::dos_open(path, plus ? 2 : 1);
        // Only a missing file is created; after another error, creating could empty a file that
        // exists.
        if (handle < 0 && rt.doserrno == 2) handle = detail::dos_create(path, 0, false);
        flags |= s_append | (plus ? (s_read | s_write) : s_write);
        break;
    default: return nullptr;
    }
    // The slot has not been touched yet, so a failed open leaves it free.
    if (handle < 0) return nullptr;
    // Positions the stream at the end now, so ftell is right even before the first write.
    if (flags & s_append) (void)detail::dos_seek(handle, 0, SEEK_END);
    *f = FILE{};
    f->handle = handle;
    f->flags = flags;
    return f;
}

int fflush(FILE* f) {
    if (f == nullptr) {
        int result = 0;
        // One failing stream does not stop the rest from being flushed; the failure shows in the
        // result.
        for (FILE& s : runtime().streams)
            if ((s.flags & s_used) && fflush(&s) != 0) result = eof;
        return result;
    }
    if (!valid(f)) return eof;
    if (f->read_len != 0) drop_reads(f);
    return flush_writes(f) ? 0 : eof;
}

int fclose(FILE* f) {
    if (!valid(f)) return eof;
    // Both results are stored first, so a failed flush doesn't keep the handle from being closed
    // or the slot from being freed.
    const bool flushed = flush_writes(f);
    const bool closed = detail::dos_close(f->handle);
    *f = FILE{};
    return flushed && closed ? 0 : eof;
}

int fgetc(FILE* f) {
    if (!valid(f) || !(f->flags & s_read)) return eof;
    // A pushed-back character comes before the end-of-file test and skips text translation.
    if (f->pushed_back >= 0) {
        const int c = f->pushed_back;
        f->pushed_back = -1;
        return c;
    }
    // End of file is remembered, so DOS isn't asked again until ungetc, fseek or clearerr clears
    // the flag.
    if (f->flags & s_eof) return eof;
    for (;;) {
        const int c = raw_get(f);
        if (c == eof) return eof;
        if (!(f->flags & s_text)) return c;
        // Every CR is dropped in text mode, not just one before a newline.
        if (c == '\r') continue;
        if (c == ctrl_z) {
            // Ctrl-Z ends a text file; it stays unread, so every later read ends there too.
            --f->read_pos;
            f->flags |= s_eof;
            return eof;
        }
        return c;
    }
}

int ungetc(int c, FILE* f) {
    // There is room for one character; a second is refused until the first has been read or a seek
    // discards it.
    if (!valid(f) || c == eof || f->pushed_back >= 0) return eof;
    // The mask keeps the value at 0 to 255, so it can't look like the -1 that marks the place as
    // empty.
    f->pushed_back = c & 0xFF;
    f->flags = static_cast<uint16_t>(f->flags & ~s_eof);
    return c & 0xFF;
}

int fputc(int c, FILE* f) {
    if (!valid(f) || !(f->flags & s_write)) return eof;
    const int r = put_one(f, c);
    after_call(f);
    return r;
}

char* fgets(char* buf, int size, FILE* f) {
    if (buf == nullptr || size <= 0 || !valid(f)) return nullptr;
    int n = 0;
    // One place is kept for the null: size 4 on "abcdef" stores "abc". A newline is stored and
    // ends the line.
    while (n < size - 1) {
        const int c = fgetc(f);
        if (c == eof) break;
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buf[n] = '\0';
    // Null means no character was stored; a last line without a newline is still returned.
    return n == 0 ? nullptr : buf;
}

int fputs(const char* s, FILE* f) {
    if (s == nullptr) return eof;
    return write_bytes(f, s, std::strlen(s)) == eof ? eof : 0;
}

std::size_t fread(void* buf, std::size_t size, std::size_t count, FILE* f) {
    if (!valid(f) || size == 0 || count == 0) return 0;
    auto* out = static_cast<uint8_t*>(buf);
    const std::size_t total = size * count;
    std::size_t done = 0;
    while (done < total) {
        const int c = fgetc(f);
        if (c == eof) break;
        out[done++] = static_cast<uint8_t>(c);
    }
    // Only whole items count: 10 bytes with size 4 give 2, though all 10 are in buf.
    return done / size;
}

std::size_t fwrite(const void* buf, std::size_t size, std::size_t count, FILE* f) {
    if (!valid(f) || size == 0 || count == 0) return 0;
    const int n = write_bytes(f, static_cast<const char*>(buf), size * count);
    // write_bytes reports all or eof, so the result is either count or 0.
    return n == eof ? 0 : static_cast<std::size_t>(n) / size;
}

int fseek(FILE* f, long offset, int whence) {
    if (!valid(f)) return -1;
    if (!flush_writes(f)) return -1;
    if (whence == SEEK_CUR)
        offset -= static_cast<long>(f->read_len - f->read_pos) + (f->pushed_back >= 0 ? 1 : 0);
    f->read_pos = f->read_len = 0;
    f->pushed_back = -1;
    if (detail::dos_seek(f->handle, offset, whence) < 0) return -1;
    f->flags = static_cast<uint16_t>(f->flags & ~s_eof);
    return 0;
}

long ftell(FILE* f) {
    if (!valid(f)) return -1;
    const long pos = detail::dos_seek(f->handle, 0, SEEK_CUR);
    if (pos < 0) return -1;
    // Bytes read ahead are taken off and bytes waiting to be written are added: DOS at 512 with
    // 412 unread gives 100.
    return pos - static_cast<long>(f->read_len - f->read_pos) + static_cast<long>(f->write_len) -
           (f->pushed_back >= 0 ? 1 : 0);
}

void rewind(FILE* f) {
    // fseek clears only s_eof; clearerr also removes s_error, and only if the seek worked.
    if (fseek(f, 0, SEEK_SET) == 0) clearerr(f);
}

int feof(FILE* f) {
    return valid(f) && (f->flags & s_eof) ? 1 : 0;
}
int ferror(FILE* f) {
    return valid(f) && (f->flags & s_error) ? 1 : 0;
}
void clearerr(FILE* f) {
    if (valid(f)) f->flags = static_cast<uint16_t>(f->flags & ~(s_eof | s_error));
}
int fileno(FILE* f) {
    return valid(f) ? f->handle : -1;
}

int vfprintf(FILE* f, const char* format_text, std::va_list args) {
    if (format_text == nullptr) return eof;
    const std::string s = format(format_text, args);
    // The count returned is the formatted length, without the CRs that text mode adds.
    return write_bytes(f, s.data(), s.size());
}

int fprintf(FILE* f, const char* format_text, ...) {
    std::va_list args;
    va_start(args, format_text);
    const int n = vfprintf(f, format_text, args);
    va_end(args);
    return n;
}

int vprintf(const char* format_text, std::va_list args) {
    return vfprintf(stdout_stream(), format_text, args);
}

int printf(const char* format_text, ...) {
    std::va_list args;
    va_start(args, format_text);
    const int n = vfprintf(stdout_stream(), format_text, args);
    va_end(args);
    return n;
}

int puts(const char* s) {
    if (s == nullptr) return eof;
    FILE* f = stdout_stream();
    for (const char* p = s; *p != '\0'; ++p)
        if (put_one(f, static_cast<unsigned char>(*p)) == eof) return eof;
    // The newline goes in before the flush, so a short line reaches DOS in one write.
    const int r = put_one(f, '\n');
    after_call(f);
    return r == eof ? eof : 0;
}

int putchar(int c) {
    return fputc(c, stdout_stream());
}
int getchar() {
    return fgetc(stdin_stream());
}

int unlink(const char* path) {
    return path != nullptr && detail::dos_unlink(path) ? 0 : -1;
}
int remove(const char* path) {
    return unlink(path);
}
int rename(const char* from, const char* to) {
    return from != nullptr && to != nullptr && detail::dos_rename(from, to) ? 0 : -1;
}

} // namespace crt
