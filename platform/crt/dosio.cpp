/*
 * Bridges ordinary pointers and DOS: each name or block of data is copied into one buffer in DOS
 * memory, and the INT 21h call is given that buffer's segment and offset. The wrappers share this
 * single buffer, so its contents last only until the next one uses it. The file calls all go
 * through dos(), which turns the carry flag into a result and records the error code.
 */
#include "dosio.h"

#include <cstring>

#include "platform/machine/machine.h"
#include "runtime.h"

namespace crt::detail {

namespace {

// Copies an ASCIIZ name into the transfer buffer at offset at; false when it does not fit.
bool put_name(const char* path, uint16_t at) {
    // The limit leaves 127 characters plus the null, so a name fills at most 128 bytes. dos_rename
    // relies on this to keep its two names apart.
    const std::size_t len = std::strlen(path);
    if (len >= 128) {
        runtime().doserrno = 3; // path not found
        return false;
    }
    uint8_t* dst = pc::machine().mem.ptr(pc::FarPtr(transfer_segment(), at), len + 1);
    if (dst == nullptr) return false;
    std::memcpy(dst, path, len + 1);
    return true;
}

uint8_t* transfer_bytes_ptr() {
    return pc::machine().mem.ptr(pc::FarPtr(transfer_segment(), 0), crt::transfer_bytes);
}

} // namespace

// The registers are updated in place. AX is an error code only when carry is set; otherwise it is
// the call's result, which the wrappers read from r.
bool dos(pc::Regs& r) {
    pc::int86(0x21, r);
    if (r.cf()) {
        runtime().doserrno = r.ax;
        return false;
    }
    return true;
}

uint16_t transfer_segment() {
    Runtime& rt = runtime();
    // Allocation happens once per Runtime; a refusal leaves the field 0, so the next call asks
    // again.
    if (rt.transfer_segment == 0) {
        pc::Regs r;
        r.ah() = 0x48;
        r.bx = transfer_paragraphs;
        pc::int86(0x21, r);
        if (!r.cf()) rt.transfer_segment = r.ax;
    }
    return rt.transfer_segment;
}

int dos_open(const char* path, uint8_t access) {
    if (!put_name(path, 0)) return -1;
    pc::Regs r;
    r.ax = static_cast<uint16_t>(0x3D00 | access);
    r.ds = transfer_segment();
    r.dx = 0;
    return dos(r) ? r.ax : -1;
}

int dos_create(const char* path, uint16_t attributes, bool only_new) {
    if (!put_name(path, 0)) return -1;
    pc::Regs r;
    // 5Bh fails when the file exists, while 3Ch empties an existing file.
    r.ah() = only_new ? 0x5B : 0x3C;
    r.cx = attributes;
    r.ds = transfer_segment();
    r.dx = 0;
    return dos(r) ? r.ax : -1;
}

bool dos_close(int handle) {
    pc::Regs r;
    r.ah() = 0x3E;
    r.bx = static_cast<uint16_t>(handle);
    return dos(r);
}

long dos_read(int handle, void* buf, std::size_t count) {
    auto* out = static_cast<uint8_t*>(buf);
    std::size_t done = 0;
    while (done < count) {
        // With transfer_bytes at 16368, a read of 20000 bytes takes pieces of 16368 and 3632.
        const std::size_t piece = count - done < transfer_bytes ? count - done : transfer_bytes;
        pc::Regs r;
        r.ah() = 0x3F;
        r.bx = static_cast<uint16_t>(handle);
        r.cx = static_cast<uint16_t>(piece);
        r.ds = transfer_segment();
        r.dx = 0;
        // An error after some data arrived reports that data's length; -1 means nothing was read.
        if (!dos(r)) return done > 0 ? static_cast<long>(done) : -1;
        const uint8_t* src = transfer_bytes_ptr();
        if (src == nullptr) return -1;
        std::memcpy(out + done, src, r.ax);
        done += r.ax;
        if (r.ax < piece) break; // end of file, or a console line
    }
    return static_cast<long>(done);
}

long dos_write(int handle, const void* buf, std::size_t count) {
    // A write of 0 bytes would truncate the file on DOS: nothing to do is nothing done.
    if (count == 0) return 0;
    const auto* in = static_cast<const uint8_t*>(buf);
    std::size_t done = 0;
    do {
        const std::size_t piece = count - done < transfer_bytes ? count - done : transfer_bytes;
        uint8_t* dst = transfer_bytes_ptr();
        if (dst == nullptr) return -1;
        std::memcpy(dst, in + done, piece);
        pc::Regs r;
        r.ah() = 0x40;
        r.bx = static_cast<uint16_t>(handle);
        r.cx = static_cast<uint16_t>(piece);
        r.ds = transfer_segment();
        r.dx = 0;
        if (!dos(r)) return -1;
        done += r.ax;
        // DOS reports a full disk as a short count with carry clear, so the error code is set here
        // by hand.
        if (r.ax < piece) {
            runtime().doserrno = 0x27; // the disk is full
            break;
        }
    } while (done < count);
    return static_cast<long>(done);
}

long dos_seek(int handle, long offset, int whence) {
    pc::Regs r;
    r.ah() = 0x42;
    r.al() = static_cast<uint8_t>(whence);
    r.bx = static_cast<uint16_t>(handle);
    // The unsigned copy makes negative offsets split cleanly: -2 gives CX FFFFh and DX FFFEh.
    const auto off = static_cast<uint32_t>(offset);
    r.cx = static_cast<uint16_t>(off >> 16);
    r.dx = static_cast<uint16_t>(off);
    if (!dos(r)) return -1;
    return static_cast<long>((uint32_t{r.dx} << 16) | r.ax);
}

bool dos_unlink(const char* path) {
    if (!put_name(path, 0)) return false;
    pc::Regs r;
    r.ah() = 0x41;
    r.ds = transfer_segment();
    r.dx = 0;
    return dos(r);
}

bool dos_rename(const char* from, const char* to) {
    // The names occupy bytes 0 to 127 and 128 to 255, since both must be in the buffer for the one
    // call.
    if (!put_name(from, 0) || !put_name(to, 128)) return false;
    pc::Regs r;
    r.ah() = 0x56;
    r.ds = transfer_segment();
    r.dx = 0;
    r.es = transfer_segment();
    r.di = 128;
    return dos(r);
}

} // namespace crt::detail
