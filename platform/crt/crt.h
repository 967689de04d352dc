// The C run-time a DOS program of the machine sees: the names and behaviour of the C library of the
// compiler these programs were written for, in namespace crt, working through DOS (INT 21h) and
// the BIOS (INT 10h, 16h) as that library does on a PC.
//
// How a program is written for the machine
// ----------------------------------------
// A program is a function with the signature of main, run by the loader on a stack of its own:
//
//     int tv_demo_main(int argc, char** argv);   // the program, in its library
//
//     int main(int argc, char** argv) {           // its thin main.cpp
//         return pc::run_standalone("tv_demo", tv_demo_main, argc, argv);
//     }
//
// Returning from it ends the program with that exit code; crt::exit(code) does the same from any
// depth (it unwinds the program's stack back to the loader, which records the code). Nothing of
// the program runs after either. The program reaches the screen, files, the keyboard and the
// clock only through crt:: (and the machine's ports, memory and interrupts, which crt:: also
// offers in the library's style); it never calls the host's stdio, time or exit.
//
// Calls are qualified (crt::printf) or brought in one by one (using crt::printf): a blanket
// `using namespace crt` next to <cstdio> makes printf ambiguous. The host's EOF, SEEK_SET,
// SEEK_CUR and SEEK_END macros have the values this library uses (-1, 0, 1, 2).
//
// Errors: as in the C library, small integer results: -1 (EOF) or a null pointer for a failure,
// with the DOS error code in crt::doserrno(). Nothing here throws into a program; crt::exit and
// crt::abort never return.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/machine/memory.h"
#include "platform/machine/regs.h"

namespace crt {

using pc::FarPtr;
using pc::Regs;

// ---------------------------------------------------------------------------------------------
// Program end

// Closes every stream (flushing what it buffers), then ends the program with code (its low 8
// bits are the DOS exit code) and returns to the loader.
[[noreturn]] void exit(int code);
// Prints "Abnormal program termination" on standard error and ends the program with code 3.
[[noreturn]] void abort();
// Functions exit() calls, last registered first; up to 32. Returns 0, or -1 when full.
int atexit(void (*fn)());

// ---------------------------------------------------------------------------------------------
// Resident programs

// Terminates and stays resident (INT 21h 31h) with exit code status, keeping the first paragraphs
// of the program's memory block (at least its PSP and the run-time's transfer buffer, which
// follows it) and giving the rest back: its stack, run-time state and hooked vectors live on,
// and its parent goes on. It comes back (its 31h call returns) when the program is resumed with
// resume_resident() for the first time.
void keep(uint8_t status, uint16_t paragraphs);
// Runs the resident program whose PSP is psp on its own stack and run-time state from where it
// last stopped (its keep, or its last yield_resident) until it calls yield_resident(); then the
// caller goes on exactly where it was, with its interrupt flag as it was. Typically called inside
// an interrupt handler on the foreground program's stack. Only the stack, the run-time state, the
// handler frames and the interrupt flag are exchanged: DOS's current PSP, DTA, vectors and
// extended error stay as they are, for the caller to switch through DOS. Returns false when no
// suspended resident program has that PSP (none, or it is the one running).
bool resume_resident(uint16_t psp);
// On a resumed resident program's stack: goes back to the caller of resume_resident(), which
// then returns true; returns when the program is resumed again. Elsewhere it does nothing.
void yield_resident();

// ---------------------------------------------------------------------------------------------
// Streams (buffered files) over DOS handles

// A stream. Opaque: programs hold FILE* only.
struct FILE;

// The five streams DOS opens for every program: handles 0-4 (CON, CON, CON, AUX, PRN). All are
// text mode. stdout and stderr are flushed at the end of every call that writes to them, so their
// bytes reach DOS in the order the program wrote them, between direct screen writes.
FILE* stdin_stream();
FILE* stdout_stream();
FILE* stderr_stream();
FILE* stdaux_stream();
FILE* stdprn_stream();

// Modes: "r", "w", "a", each optionally with "+", then "t" (text, the default) or "b" (binary).
// Text mode writes '\n' as CR LF, drops CR on reading and ends the file at the first Ctrl-Z (1Ah).
// Up to 20 streams are open at a time, the five standard ones included.
FILE* fopen(const char* path, const char* mode);
int fclose(FILE* f);                       // 0, or EOF
int fflush(FILE* f);                       // 0, or EOF; fflush(nullptr) flushes every stream
int fgetc(FILE* f);                        // the byte (0-255), or EOF
int ungetc(int c, FILE* f);                // one byte pushed back; c, or EOF
int fputc(int c, FILE* f);                 // c, or EOF
char* fgets(char* buf, int size, FILE* f); // keeps the '\n'; nullptr at end of file or error
int fputs(const char* s, FILE* f);         // a non-negative value, or EOF
std::size_t fread(void* buf, std::size_t size, std::size_t count, FILE* f);
std::size_t fwrite(const void* buf, std::size_t size, std::size_t count, FILE* f);
int fseek(FILE* f, long offset, int whence); // SEEK_SET, SEEK_CUR, SEEK_END; 0, or -1
long ftell(FILE* f);                         // -1 on error
void rewind(FILE* f);
int feof(FILE* f);
int ferror(FILE* f);
void clearerr(FILE* f);
int fileno(FILE* f); // the DOS handle

// Formatted output from the caller's own format string (the usual conversions of the host's
// printf). Each returns the number of characters formatted, or EOF.
int fprintf(FILE* f, const char* format, ...) __attribute__((format(printf, 2, 3)));
int vfprintf(FILE* f, const char* format, std::va_list args) __attribute__((format(printf, 2, 0)));
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int vprintf(const char* format, std::va_list args) __attribute__((format(printf, 1, 0)));
int puts(const char* s); // s and a new line on stdout
int putchar(int c);
int getchar(); // from stdin (DOS console input)

// Files by name.
int unlink(const char* path); // 0, or -1
int remove(const char* path); // the same as unlink
int rename(const char* from, const char* to);

// ---------------------------------------------------------------------------------------------
// Low-level files: DOS handles (INT 21h 3Ch-42h) with the library's text/binary mode

inline constexpr int o_rdonly = 0x0001;
inline constexpr int o_wronly = 0x0002;
inline constexpr int o_rdwr = 0x0004;
inline constexpr int o_creat = 0x0100;
inline constexpr int o_trunc = 0x0200;
inline constexpr int o_excl = 0x0400;
inline constexpr int o_append = 0x0800;
inline constexpr int o_text = 0x4000;
inline constexpr int o_binary = 0x8000;

int open(const char* path, int access);                 // the handle, or -1
int creat(const char* path, int dos_attributes = 0);    // binary mode unless o_text is set
int read(int handle, void* buf, unsigned count);        // bytes read, 0 at end of file, -1
int write(int handle, const void* buf, unsigned count); // bytes written, or -1
int close(int handle);                                  // 0, or -1
long lseek(int handle, long offset, int whence);        // the new position, or -1
long filelength(int handle);                            // -1 on error
int setmode(int handle, int mode);                      // o_text or o_binary; the old mode, -1

// The DOS error code of the last failed call (2 file not found, 3 path not found, 4 too many
// open files, 5 access denied, 6 invalid handle, 8 not enough memory ...).
int doserrno();

// ---------------------------------------------------------------------------------------------
// Directory search (INT 21h 4Eh/4Fh)

inline constexpr int FA_RDONLY = 0x01;
inline constexpr int FA_HIDDEN = 0x02;
inline constexpr int FA_SYSTEM = 0x04;
inline constexpr int FA_LABEL = 0x08;
inline constexpr int FA_DIREC = 0x10;
inline constexpr int FA_ARCH = 0x20;

// One match, laid out byte for byte as DOS fills the DTA; ff_reserved carries the search on to
// findnext.
#pragma pack(push, 1)
struct ffblk {
    char ff_reserved[21];
    char ff_attrib;
    uint16_t ff_ftime;
    uint16_t ff_fdate;
    int32_t ff_fsize;
    char ff_name[13];
};
#pragma pack(pop)

// The first entry matching path (wildcards allowed in its last part) among ordinary files and
// those of the attributes given (FA_HIDDEN, FA_SYSTEM, FA_DIREC ...); 0, or -1 with doserrno
// (2 file not found, 3 path not found, 18 no more files). The program's DTA is left as it was.
int findfirst(const char* path, ffblk* found, int attributes);
int findnext(ffblk* found); // the next match of the same search; 0, or -1

// ---------------------------------------------------------------------------------------------
// Time

// The time of day in seconds since 1970, as the machine's clock has it. A checkpoint; each call
// takes 400 us of machine time (so 2500 calls make a second): charged on the virtual clock,
// slept on the real one.
int32_t time(int32_t* out = nullptr);
// Waits ms milliseconds of machine time; interrupts are serviced while it waits.
void delay(unsigned ms);
// The speaker: a tone of freq_hz through PIT channel 2 and port 61h, and silence.
void sound(unsigned freq_hz);
void nosound();

// ---------------------------------------------------------------------------------------------
// Far heap: blocks of DOS memory (INT 21h 48h/49h), so PC_MEMORY_KB limits it

// A block of at least nbytes at seg:0000, or the null far pointer (0000:0000) when DOS has no
// block that large. Every allocation is a DOS memory block of its own, owned by the program.
FarPtr farmalloc(uint32_t nbytes);
FarPtr farcalloc(uint32_t count, uint32_t size); // cleared to zero
void farfree(FarPtr block);                      // the null far pointer is ignored
uint32_t farcoreleft();                          // bytes in the largest free DOS block
// The bytes at p, as host memory: nullptr when [p, p + len) is not plain RAM.
uint8_t* far_bytes(FarPtr p, std::size_t len = 1);
template <class T> T* far_as(FarPtr p) {
    return reinterpret_cast<T*>(far_bytes(p, sizeof(T)));
}
inline bool is_null(FarPtr p) {
    return p.raw() == 0;
}

// Far pointers, as the library's macros make and take them apart.
constexpr FarPtr MK_FP(uint16_t segment, uint16_t offset) {
    return {segment, offset};
}
constexpr uint16_t FP_SEG(FarPtr p) {
    return p.segment;
}
constexpr uint16_t FP_OFF(FarPtr p) {
    return p.offset;
}

// ---------------------------------------------------------------------------------------------
// Keyboard (INT 16h)

int getch();  // waits for a key without echo; an extended key gives 0, then its scan code
int getche(); // the same, echoed through DOS
int kbhit();  // non-zero when a key is waiting (a getch-pushed-back key counts)
int ungetch(int c);
// cmd 0: wait for a key and return its key code (scan << 8 | ASCII); 1: the waiting key's code,
// 0 when none, -1 when it is the 0000h that Ctrl+Break leaves; 2: the shift-state byte. 10h-12h:
// the same for the enhanced keyboard.
int bioskey(int cmd);

// ---------------------------------------------------------------------------------------------
// Machine access in the library's style

// INT n with the registers in regs (AX ... DI, DS, ES, flags); they come back as the handler
// left them. Returns AX; the carry flag is regs.cf().
uint16_t int86(uint8_t n, Regs& regs);
uint16_t intdos(Regs& regs); // INT 21h
// Vectors as far pointers, through DOS (INT 21h 35h and 25h), so a program that hooks INT 21h
// sees them; handler_address below gives a program's own handler one.
FarPtr getvect(int n);
void setvect(int n, FarPtr handler);
void disable(); // CLI
void enable();  // STI (a checkpoint: what is pending is delivered)
uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);
uint16_t inport(uint16_t port);
void outport(uint16_t port, uint16_t value);
int peek(uint16_t segment, uint16_t offset); // the word
char peekb(uint16_t segment, uint16_t offset);
void poke(uint16_t segment, uint16_t offset, int value);
void pokeb(uint16_t segment, uint16_t offset, char value);
// The program's PSP segment.
uint16_t psp_segment();

// ---------------------------------------------------------------------------------------------
// Interrupt handlers
//
// A program's interrupt handler is a native function that receives the interrupted code's
// registers (pc::Handler). It runs at the machine's checkpoints, entered as on a PC: flags pushed,
// far call through the vector, the interrupt flag cleared for INT n and IRQs. A program hooks one
// as it would on a PC:
//
//     old = crt::getvect(0x1C);
//     crt::setvect(0x1C, crt::handler_address(my_tick, "my tick"));
//     ...
//     void my_tick(pc::Regs& r) { ...; (void)crt::chain_interrupt(old, r); }
//
// and unhooks by putting the saved vector back with setvect.

// The far address of fn: the same address every time for the same fn (the description, static
// text, is what a look at the vector table shows). The null far pointer when the machine has no
// address left for another handler.
FarPtr handler_address(pc::Handler fn, const char* description);
// Calls the handler at previous as an interrupt is chained on a PC (PUSHF, CALL FAR; the interrupt
// flag stays as it is) with regs, which come back as it left them. Returns how it returned. A
// null or unused address does nothing and returns pc::ReturnKind::iret, as a stray IRET would.
pc::ReturnKind chain_interrupt(FarPtr previous, Regs& regs);
// How the running handler returns (by default IRET): IRET puts the flags its caller pushed back,
// the interrupt flag included, so the handler's own flag results are lost; RETF 2 returns the
// handler's flags (a carry result, as DOS and the BIOS give one) with the interrupt flag as the
// handler left it; RETF does the same and leaves the pushed flags on the caller's stack, as INT
// 25h and 26h do. Outside a handler it has no effect.
void set_interrupt_return(pc::ReturnKind kind);
// STI, then HLT: waits until an interrupt has been delivered, so a program waits for what a
// handler changes without spinning.
void halt();

// ---------------------------------------------------------------------------------------------
// Text console (conio): cells written straight into text video memory with the current attribute,
// the cursor set through INT 10h, as the library's direct video does.
//
// Positions are 1-based (column x 1-80, row y 1-25) inside the current text window (the whole
// screen unless window() set one). cputs, putch and cprintf write at the cursor and advance it:
// at the window's right edge it wraps to the next line, below its last line the window scrolls up
// one line (filled with blanks in the current attribute). '\r' goes to the window's first column,
// '\n' down one line (no carriage return, as the library does), '\b' back one column, '\a'
// beeps through the BIOS teletype.

enum Colors : int {
    BLACK,
    BLUE,
    GREEN,
    CYAN,
    RED,
    MAGENTA,
    BROWN,
    LIGHTGRAY,
    DARKGRAY,
    LIGHTBLUE,
    LIGHTGREEN,
    LIGHTCYAN,
    LIGHTRED,
    LIGHTMAGENTA,
    YELLOW,
    WHITE
};
inline constexpr int BLINK = 128;

inline constexpr int _NOCURSOR = 0;
inline constexpr int _SOLIDCURSOR = 1;
inline constexpr int _NORMALCURSOR = 2;

void gotoxy(int x, int y); // ignored outside the window
int wherex();
int wherey();
void textattr(int attribute);
void textcolor(int colour);      // the low four bits (and BLINK)
void textbackground(int colour); // bits 4-6
void highvideo();
void lowvideo();
void normvideo(); // the attribute at the first conio call
void window(int left, int top, int right, int bottom);
void clrscr(); // the window blank in the current attribute, cursor at 1,1
void clreol(); // from the cursor to the window's right edge
int putch(int c);
int cputs(const char* s);
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int vcprintf(const char* format, std::va_list args) __attribute__((format(printf, 1, 0)));
// _NOCURSOR, _SOLIDCURSOR (the whole cell), _NORMALCURSOR (the bottom two scan lines).
void _setcursortype(int type);

// ---------------------------------------------------------------------------------------------
// For the platform: the run-time's state goes back to that of a program that has just started
// (every stream but the standard five closed without flushing, console state forgotten). The
// loader gives each program a run-time state of its own; see runtime.h.
void reset();

} // namespace crt
