// The built-in commands, each through DOS (INT 21h), the BIOS (INT 10h, 16h) and the adapter's
// registers, as the command interpreter of a PC does them.
#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "internal.h"

namespace pc::shell::detail {

namespace {

// Blocks of copy and type: 16 sectors, so a block's disk call takes 16 ms of machine time.
constexpr unsigned block_bytes = 8192;
constexpr char ctrl_z = 0x1A;

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    std::array<char, 160> buf{};
    std::va_list args;
    va_start(args, fmt);
    (void)std::vsnprintf(buf.data(), buf.size(), fmt, args);
    va_end(args);
    return buf.data();
}

uint8_t dos_major() {
    Regs r;
    r.ax = 0x3000;
    (void)crt::intdos(r);
    return r.al();
}

uint8_t video_mode() {
    Regs r;
    r.ah() = 0x0F;
    (void)crt::int86(0x10, r);
    return static_cast<uint8_t>(r.al() & 0x7F);
}

bool graphics_mode(uint8_t mode) {
    return mode == 0x10 || mode == 0x12;
}

FarPtr get_vector(uint8_t n) {
    Regs r;
    r.ah() = 0x35;
    r.al() = n;
    (void)crt::intdos(r);
    return {r.es, r.bx};
}

// A name as DOS would take it, for telling two names of one file apart: upper case, "\" as
// the separator, without "C:", a leading "\" or ".\" parts.
std::string canonical(std::string name) {
    for (char& c : name)
        c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
    while (!name.empty() && name[0] == '\\')
        name.erase(0, 1);
    while (name.rfind(".\\", 0) == 0)
        name.erase(0, 2);
    return name;
}

// Opens name for reading (binary); the handle, or -1 after the message.
int open_to_read(Shell& sh, const std::string& name) {
    const int h = crt::open(name.c_str(), crt::o_rdonly | crt::o_binary);
    if (h < 0) {
        say(std::string(dos_message(crt::doserrno())) + "\n");
        return -1;
    }
    sh.open_handles.push_back(h);
    return h;
}

void close_file(Shell& sh, int h) {
    (void)crt::close(h);
    std::erase(sh.open_handles, h);
}

std::string date_time(uint16_t date, uint16_t time) {
    const unsigned hour = time >> 11;
    return format("%02u-%02u-%02u  %2u:%02u%c", (date >> 5) & 15u, date & 31u,
                  ((date >> 9) + 80u) % 100u, hour % 12 == 0 ? 12u : hour % 12, (time >> 5) & 63u,
                  hour < 12 ? 'a' : 'p');
}

} // namespace

void cmd_cls(Shell& sh, const Args&) {
    const uint8_t mode = video_mode();
    const auto rows = static_cast<uint8_t>(crt::peekb(0x0040, 0x0084));
    Regs r;
    r.ax = 0x0600;
    r.bh() = graphics_mode(mode) ? 0x00 : 0x07;
    r.cx = 0;
    r.dh() = rows == 0 ? 24 : rows;
    r.dl() = 79;
    (void)crt::int86(0x10, r);
    Regs c;
    c.ah() = 0x02;
    c.bh() = 0;
    c.dx = 0;
    (void)crt::int86(0x10, c);
    sh.cleared = true;
}

namespace {

// Find first (4Eh) of name, directories too; the result in the current DTA.
Regs find_first(Shell& sh, const std::string& name) {
    Regs r;
    if (!put_name(sh, name)) {
        r.ax = 2;
        r.set_cf(true);
        return r;
    }
    r.ah() = 0x4E;
    r.cx = 0x10;
    r.ds = sh.work.segment;
    r.dx = static_cast<uint16_t>(sh.work.offset + name_at);
    (void)crt::intdos(r);
    return r;
}

} // namespace

void cmd_dir(Shell& sh, const Args& args) {
    if (args.size() > 1) return say("Too many parameters\n");
    std::string pattern = args.empty() ? "*.*" : args[0];
    Regs dta;
    dta.ah() = 0x2F;
    (void)crt::intdos(dta);
    const uint16_t seg = dta.es, off = dta.bx;
    // A directory named without wildcards is listed, as DOS's DIR lists it.
    std::string folder = "C:\\";
    if (pattern.find_first_of("*?") == std::string::npos) {
        const Regs probe = find_first(sh, pattern);
        if (!probe.cf() && (crt::peekb(seg, static_cast<uint16_t>(off + 0x15)) & 0x10)) {
            folder += canonical(pattern);
            pattern += "\\*.*";
        }
    }
    say(" Volume in drive C has no label\n Directory of  " + folder + "\n\n");
    Regs r = find_first(sh, pattern);
    unsigned files = 0;
    while (!r.cf()) {
        std::string name;
        for (uint16_t i = 0; i < 13; ++i) {
            const char c = crt::peekb(seg, static_cast<uint16_t>(off + 0x1E + i));
            if (c == '\0') break;
            name.push_back(c);
        }
        const std::size_t dot = name.find('.');
        const std::string stem = name.substr(0, dot);
        const std::string ext =
            dot == std::string::npos || name == "." || name == ".." ? "" : name.substr(dot + 1);
        const bool is_dir = (crt::peekb(seg, static_cast<uint16_t>(off + 0x15)) & 0x10) != 0;
        const auto time = static_cast<uint16_t>(crt::peek(seg, static_cast<uint16_t>(off + 0x16)));
        const auto date = static_cast<uint16_t>(crt::peek(seg, static_cast<uint16_t>(off + 0x18)));
        const uint32_t size =
            static_cast<uint16_t>(crt::peek(seg, static_cast<uint16_t>(off + 0x1A))) |
            uint32_t{static_cast<uint16_t>(crt::peek(seg, static_cast<uint16_t>(off + 0x1C)))}
                << 16;
        const std::string shown = name == "." || name == ".." ? name : stem;
        say(format("%-8s %-3s %9s  ", shown.c_str(), ext.c_str(),
                   is_dir ? "<DIR>    " : format("%lu", static_cast<unsigned long>(size)).c_str()) +
            date_time(date, time) + "\n");
        ++files;
        r = Regs{};
        r.ah() = 0x4F;
        (void)crt::intdos(r);
    }
    if (files == 0) return say("File not found\n");
    Regs space;
    space.ah() = 0x36;
    space.dl() = 0;
    (void)crt::intdos(space);
    const unsigned long free_bytes =
        space.ax == 0xFFFF ? 0ul : static_cast<unsigned long>(space.ax) * space.bx * space.cx;
    say(format("%9u file(s) %10lu bytes free\n", files, free_bytes));
}

void cmd_type(Shell& sh, const Args& args) {
    if (args.empty()) return say("Required parameter missing\n");
    if (args.size() > 1) return say("Too many parameters\n");
    const int h = open_to_read(sh, args[0]);
    if (h < 0) return;
    std::string block(block_bytes, '\0');
    for (;;) {
        const int n = crt::read(h, block.data(), block_bytes);
        if (n < 0) {
            say(std::string(dos_message(crt::doserrno())) + "\n");
            break;
        }
        if (n == 0) break;
        const std::size_t end = block.find(ctrl_z);
        const std::size_t shown = std::min<std::size_t>(static_cast<std::size_t>(n), end);
        // The file's own bytes: standard output's text mode would add CRs.
        (void)crt::fflush(crt::stdout_stream());
        const int mode = crt::setmode(1, crt::o_binary);
        (void)crt::write(1, block.data(), static_cast<unsigned>(shown));
        (void)crt::setmode(1, mode);
        if (shown < static_cast<std::size_t>(n)) break;
    }
    close_file(sh, h);
}

void cmd_copy(Shell& sh, const Args& args) {
    if (args.size() < 2) return say("Required parameter missing\n");
    if (args.size() > 2) return say("Too many parameters\n");
    if (canonical(args[0]) == canonical(args[1])) {
        say("File cannot be copied onto itself\n");
        return say("        0 file(s) copied\n");
    }
    const int from = open_to_read(sh, args[0]);
    if (from < 0) return say("        0 file(s) copied\n");
    const int to = crt::creat(args[1].c_str());
    if (to < 0) {
        close_file(sh, from);
        say("File creation error\n");
        return say("        0 file(s) copied\n");
    }
    sh.open_handles.push_back(to);
    std::string block(block_bytes, '\0');
    bool copied = true;
    for (;;) {
        const int n = crt::read(from, block.data(), block_bytes);
        if (n < 0) {
            say(std::string(dos_message(crt::doserrno())) + " reading " + args[0] + "\n");
            copied = false;
            break;
        }
        if (n == 0) break;
        const int written = crt::write(to, block.data(), static_cast<unsigned>(n));
        if (written < 0) {
            say(std::string(dos_message(crt::doserrno())) + " writing " + args[1] + "\n");
            copied = false;
            break;
        }
        if (written < n) {
            say("Insufficient disk space\n");
            copied = false;
            break;
        }
    }
    close_file(sh, to);
    close_file(sh, from);
    say(copied ? "        1 file(s) copied\n" : "        0 file(s) copied\n");
}

void cmd_mode(Shell&, const Args& args) {
    if (args.empty()) return say("Required parameter missing\n");
    if (args.size() > 1) return say("Too many parameters\n");
    const std::string& text = args[0];
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    unsigned long value = 0;
    bool ok = !text.empty() && text.size() <= 6;
    for (std::size_t i = hex ? 2 : 0; ok && i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int digit = std::isdigit(c)                ? c - '0'
                          : hex && std::isxdigit(c) != 0 ? std::tolower(c) - 'a' + 10
                                                         : -1;
        ok = digit >= 0;
        value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit < 0 ? 0 : digit);
    }
    if (!ok || value > 0x7F) return say("Invalid parameter - " + text + "\n");
    Regs r;
    r.ah() = 0x00;
    r.al() = static_cast<uint8_t>(value);
    (void)crt::int86(0x10, r);
    if (video_mode() != value)
        say(format("Video mode %lu (%02lXh) is not available on this machine\n", value, value));
}

void cmd_pattern(Shell&, const Args&) {
    const uint8_t mode = video_mode();
    if (!graphics_mode(mode))
        return say("pattern needs graphics mode 10h or 12h: mode 16 or mode 18 first\n");
    const unsigned rows = mode == 0x12 ? 480 : 350;
    // Write mode 0 straight from the CPU: no set/reset, no rotation, every bit.
    for (const auto [index, value] : std::array<std::array<uint8_t, 2>, 4>{
             {{0x01, 0x00}, {0x03, 0x00}, {0x05, 0x00}, {0x08, 0xFF}}}) {
        crt::outportb(0x3CE, index);
        crt::outportb(0x3CF, value);
    }
    // Sixteen bars of 40 pixels, one of each colour, shifted by one colour every sixteenth of
    // the screen; the last two bytes of every plane's row hold the row's number, so no two rows
    // of a plane are alike, and the bars' colours make the four planes of a row unlike.
    for (uint8_t plane = 0; plane < 4; ++plane) {
        crt::outportb(0x3C4, 0x02);
        crt::outportb(0x3C5, static_cast<uint8_t>(1u << plane));
        for (unsigned y = 0; y < rows; ++y) {
            const unsigned band = y * 16 / rows;
            for (unsigned x = 0; x < 80; ++x) {
                uint8_t v = 0;
                if (x == 78)
                    v = static_cast<uint8_t>(y);
                else if (x == 79)
                    v = static_cast<uint8_t>((y >> 8) | (plane << 4));
                else
                    v = ((x / 5 + band) % 16 >> plane) & 1 ? 0xFF : 0x00;
                crt::pokeb(0xA000, static_cast<uint16_t>(y * 80 + x), static_cast<char>(v));
            }
        }
    }
    crt::outportb(0x3C4, 0x02);
    crt::outportb(0x3C5, 0x0F);
    const std::string text = format(" pcshell test pattern: mode %02Xh, 640 x %u, 16 colours ",
                                    static_cast<unsigned>(mode), rows);
    Regs at;
    at.ah() = 0x02;
    at.bh() = 0;
    at.dh() = 1;
    at.dl() = 2;
    (void)crt::int86(0x10, at);
    for (const char c : text) {
        Regs t;
        t.ah() = 0x0E;
        t.al() = static_cast<uint8_t>(c);
        t.bl() = 0x0F;
        (void)crt::int86(0x10, t);
    }
    (void)crt::bioskey(0x00);
}

void cmd_ctx(Shell&, const Args&) {
    Regs psp;
    psp.ah() = 0x51;
    (void)crt::intdos(psp);
    Regs dta;
    dta.ah() = 0x2F;
    (void)crt::intdos(dta);
    std::string error = "none";
    if (dos_major() >= 3) {
        Regs e;
        e.ah() = 0x59;
        e.bx = 0;
        (void)crt::intdos(e);
        error = format("%u", static_cast<unsigned>(e.ax));
    }
    say(format("PSP=%04X\n", static_cast<unsigned>(psp.bx)));
    say(format("DTA=%04X:%04X\n", static_cast<unsigned>(dta.es), static_cast<unsigned>(dta.bx)));
    say("ERROR=" + error + "\n");
    for (const uint8_t v : {uint8_t{0x23}, uint8_t{0x24}, uint8_t{0x1B}}) {
        const FarPtr p = get_vector(v);
        say(format("INT%02X=%04X:%04X\n", static_cast<unsigned>(v),
                   static_cast<unsigned>(p.segment), static_cast<unsigned>(p.offset)));
    }
}

} // namespace pc::shell::detail
