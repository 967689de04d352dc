// The run-time's DOS calls: INT 21h with the registers DOS expects, names and data passed
// through the transfer buffer in DOS memory. Failures set doserrno and return -1 / false.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine/regs.h"

namespace crt::detail {

// INT 21h; false (and doserrno set from AX) when DOS returns CF set.
bool dos(pc::Regs& r);
// The transfer buffer's paragraph (allocated from DOS when the loader gave none).
uint16_t transfer_segment();

int dos_open(const char* path, uint8_t access); // 3Dh: 0 read, 1 write, 2 both
int dos_create(const char* path, uint16_t attributes, bool only_new); // 3Ch / 5Bh
bool dos_close(int handle);
long dos_read(int handle, void* buf, std::size_t count);        // 3Fh, in transfer-buffer pieces
long dos_write(int handle, const void* buf, std::size_t count); // 40h
long dos_seek(int handle, long offset, int whence);             // 42h
bool dos_unlink(const char* path);                              // 41h
bool dos_rename(const char* from, const char* to);              // 56h

} // namespace crt::detail
