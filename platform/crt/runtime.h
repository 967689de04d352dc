// The run-time's state: what the programs' C library keeps in its own data segment. Each program
// on the machine has a Runtime of its own (the loader makes it current while the program's stack
// runs); code that runs with none current (tests, DOS-level tools) uses a default one.
#pragma once

#include <array>
#include <cstdint>

namespace crt {

inline constexpr int max_streams = 20;
inline constexpr int max_handles = 20;
inline constexpr std::size_t stream_buffer_bytes = 512;
inline constexpr int max_atexit = 32;
// The run-time's transfer buffer in DOS memory: file names and data pass DOS through it.
inline constexpr uint16_t transfer_paragraphs = 0x400; // 16 KiB
inline constexpr uint16_t transfer_bytes = transfer_paragraphs * 16 - 16;

// Stream flags.
inline constexpr uint16_t s_used = 0x0001;
inline constexpr uint16_t s_read = 0x0002;
inline constexpr uint16_t s_write = 0x0004;
inline constexpr uint16_t s_append = 0x0008;
inline constexpr uint16_t s_text = 0x0010;
inline constexpr uint16_t s_eof = 0x0020;
inline constexpr uint16_t s_error = 0x0040;
inline constexpr uint16_t s_autoflush = 0x0080; // stdout, stderr: flushed after every call
inline constexpr uint16_t s_standard = 0x0100;  // one of the five DOS opens for every program

struct FILE {
    int handle = -1;
    uint16_t flags = 0;
    std::array<uint8_t, stream_buffer_bytes> buffer{};
    std::size_t read_pos = 0;  // next byte to hand out of a read buffer
    std::size_t read_len = 0;  // bytes in the read buffer
    std::size_t write_len = 0; // bytes waiting in the write buffer
    int pushed_back = -1;      // ungetc
};

// Handle flags for the low-level calls.
inline constexpr uint8_t h_text = 0x01;
inline constexpr uint8_t h_append = 0x02;

struct Runtime {
    std::array<FILE, max_streams> streams{};
    std::array<uint8_t, max_handles> handle_flags{};
    int doserrno = 0;
    std::array<void (*)(), max_atexit> atexit_fns{};
    int atexit_count = 0;
    bool exiting = false;
    int pushed_key = -1;           // ungetch
    int pending_scan = -1;         // getch: the scan code of an extended key, after its 0
    uint16_t psp = 0;              // the program's PSP (0: none known)
    uint16_t transfer_segment = 0; // 0: allocated from DOS on first use
    // conio
    bool conio_ready = false;
    uint8_t attribute = 0x07;
    uint8_t normal_attribute = 0x07;
    int win_left = 1, win_top = 1, win_right = 80, win_bottom = 25;

    Runtime();
};

// The current state, and the switch the loader makes around a program's stack.
Runtime& runtime();
Runtime* set_runtime(Runtime* r); // returns the previous (nullptr: the default one)

// How resume_resident and yield_resident reach the loader that keeps the resident programs' stacks.
struct ResidentStacks {
    void* owner = nullptr;
    bool (*resume)(void* owner, uint16_t psp) = nullptr;
    void (*yield)(void* owner) = nullptr;
};
// The loader sets its own while it lives; with none, nothing is resident. Returns the previous.
const ResidentStacks* set_resident_stacks(const ResidentStacks* stacks);

} // namespace crt
