// The console functions (01h-0Ch) and the CON device behind handles 0-2: output through the
// BIOS teletype (INT 10h 0Eh) with tabs expanded to the next multiple of 8 columns, input
// through the BIOS keyboard services (INT 16h), Ctrl-C answered through INT 23h.
#include <string>
#include <vector>

#include "state.h"

namespace pc::dos {

namespace {

constexpr uint8_t ctrl_c_char = 0x03;
constexpr uint8_t tab = 0x09;
constexpr uint8_t backspace = 0x08;
constexpr uint8_t escape = 0x1B;
constexpr uint8_t bell = 0x07;
constexpr std::size_t con_line_chars = 127; // a line read from CON through a handle

void teletype(uint8_t c) {
    Regs r;
    r.ah() = 0x0E;
    r.al() = c;
    r.bx = 0x0007; // page 0, light grey in graphics modes
    int86(0x10, r);
}

uint8_t cursor_column() {
    Regs r;
    r.ah() = 0x03;
    r.bh() = 0;
    int86(0x10, r);
    return r.dl();
}

// One character to CON; returns the columns it took (a tab its spaces).
int con_put(uint8_t c) {
    if (c != tab) {
        teletype(c);
        return 1;
    }
    const int spaces = 8 - cursor_column() % 8;
    for (int i = 0; i < spaces; ++i)
        teletype(' ');
    return spaces;
}

// The BIOS key buffer as the BIOS keeps it (its bounds default to 001Eh-003Eh).
struct KeyBuffer {
    uint16_t head, tail, start, end;
};

KeyBuffer key_buffer(Dos::State& st) {
    KeyBuffer b{st.r16(bda::segment, bda::kbd_head), st.r16(bda::segment, bda::kbd_tail),
                st.r16(bda::segment, bda::kbd_buffer_start),
                st.r16(bda::segment, bda::kbd_buffer_end)};
    if (b.start == 0 || b.end <= b.start) {
        b.start = bda::kbd_buffer;
        b.end = bda::kbd_buffer_limit;
    }
    return b;
}

// DOS answers Ctrl-C: "^C", then INT 23h with InDOS down. The default handler ends the
// program; a handler that returns with IRET lets the call go on, one that returns with RETF
// and CF set asks DOS to end the program. Returns true when the program has ended.
bool answer_ctrl_c(Dos::State& st) {
    for (const uint8_t c : {uint8_t{'^'}, uint8_t{'C'}, uint8_t{'\r'}, uint8_t{'\n'}})
        teletype(c);
    Dos::State::Call* const call = st.call;
    if (call != nullptr && !call->indos_lowered) {
        st.lower_indos();
        call->indos_lowered = true;
    }
    Regs r;
    const ReturnKind how = int86(0x23, r);
    if (call != nullptr && call->terminated) return true;
    if (how != ReturnKind::iret && r.cf()) {
        terminate_process(st, 0, TerminationKind::ctrl_c);
        return true;
    }
    if (call != nullptr) {
        st.raise_indos();
        call->indos_lowered = false;
    }
    return false;
}

// DOS's own look for Ctrl-C (or the 0000h that Ctrl+Break leaves) while it writes: it peeks at
// the BIOS buffer, so it is not the program asking for a key. A Ctrl-C found is taken out.
bool ctrl_c_pending(Dos::State& st) {
    const KeyBuffer b = key_buffer(st);
    if (b.head == b.tail) return false;
    const uint16_t key = st.r16(bda::segment, b.head);
    if ((key & 0xFF) != ctrl_c_char && key != 0) return false;
    const bool was = st.m.cpu.save_and_cli();
    uint16_t next = static_cast<uint16_t>(b.head + 2);
    if (next >= b.end) next = b.start;
    st.w16(bda::segment, bda::kbd_head, next);
    st.m.cpu.restore(was);
    return true;
}

bool key_waiting(Dos::State& st) {
    if (st.pending_scan) return true;
    Regs r;
    r.ah() = 0x01;
    int86(0x16, r);
    return !r.zf();
}

// A key from the BIOS (INT 16h 00h); an extended key gives 0, then its scan code, and the 0000h
// that Ctrl+Break leaves gives Ctrl-C. While none is waiting DOS is idle: it calls INT 28h (with
// InDOS as the call left it) each time round its wait, and the BIOS key test between two calls
// lets machine time pass. Should a round pass no time at all (a test made while an interrupt
// is in service does not wait), DOS waits in the BIOS read instead of going round again.
uint8_t read_key(Dos::State& st) {
    if (st.pending_scan) {
        const uint8_t scan = *st.pending_scan;
        st.pending_scan.reset();
        return scan;
    }
    for (;;) {
        const uint64_t before = st.m.now();
        if (key_waiting(st)) break;
        Regs idle;
        int86(0x28, idle);
        if (st.m.now() == before) break;
    }
    Regs r;
    r.ah() = 0x00;
    int86(0x16, r);
    if (r.ax == 0x0000) return ctrl_c_char;
    if (r.al() == 0 || (r.al() == 0xE0 && r.ah() != 0)) {
        st.pending_scan = r.ah();
        return 0;
    }
    return r.al();
}

// A key for a function that answers Ctrl-C; nullopt when the program ended.
std::optional<uint8_t> read_key_checked(Dos::State& st) {
    for (;;) {
        const uint8_t c = read_key(st);
        if (c != ctrl_c_char) return c;
        if (answer_ctrl_c(st)) return std::nullopt;
    }
}

// Echo of typed characters: control characters as ^X, as DOS's console shows them.
int echo(uint8_t c) {
    if (c < 0x20 && c != tab) {
        teletype('^');
        teletype(static_cast<uint8_t>(c + 0x40));
        return 2;
    }
    return con_put(c);
}

// A line typed on the keyboard with DOS's editing: Backspace, Esc (start again), Enter.
// Characters beyond max_chars ring the bell. Enter is echoed as CR. nullopt: the program ended.
std::optional<std::string> read_line(Dos::State& st, std::size_t max_chars) {
    std::string line;
    std::vector<int> widths;
    for (;;) {
        const uint8_t c = read_key(st);
        if (c == ctrl_c_char) {
            // The program goes on after INT 23h: the line shown is given up, as DOS starts
            // the call again.
            if (answer_ctrl_c(st)) return std::nullopt;
            line.clear();
            widths.clear();
            continue;
        }
        if (c == 0) {
            (void)read_key(st); // extended keys do not edit the line here
            continue;
        }
        if (c == '\r') {
            teletype('\r');
            return line;
        }
        if (c == backspace) {
            if (line.empty()) continue;
            for (int i = 0; i < widths.back(); ++i) {
                teletype(backspace);
                teletype(' ');
                teletype(backspace);
            }
            line.pop_back();
            widths.pop_back();
            continue;
        }
        if (c == escape) {
            for (const uint8_t e : {uint8_t{'\\'}, uint8_t{'\r'}, uint8_t{'\n'}})
                teletype(e);
            line.clear();
            widths.clear();
            continue;
        }
        if (line.size() >= max_chars) {
            teletype(bell);
            continue;
        }
        line.push_back(static_cast<char>(c));
        widths.push_back(echo(c));
    }
}

void write_out(Dos::State& st, uint8_t c) {
    con_write(st, &c, 1);
    report_output(st, OutputStream::standard_output, &c, 1);
}

} // namespace

bool check_ctrl_c(Dos::State& st) {
    return ctrl_c_pending(st) && answer_ctrl_c(st);
}

void report_output(Dos::State& st, OutputStream s, const uint8_t* bytes, std::size_t n) {
    if (st.output_hook && n > 0) st.output_hook(s, bytes, n);
}

void con_write(Dos::State& st, const uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (check_ctrl_c(st)) return;
        (void)con_put(bytes[i]);
    }
}

std::size_t con_read(Dos::State& st, uint32_t linear, std::size_t n) {
    if (st.con_line.empty()) {
        const std::optional<std::string> line = read_line(st, con_line_chars);
        if (!line) return 0;
        teletype('\n');
        st.con_line = *line + "\r\n";
    }
    const std::size_t k = std::min(n, st.con_line.size());
    for (std::size_t i = 0; i < k; ++i)
        st.m.mem.write8(static_cast<uint32_t>(linear + i), static_cast<uint8_t>(st.con_line[i]));
    st.con_line.erase(0, k);
    return k;
}

void int21_console(Dos::State& st, Regs& r) {
    switch (r.ah()) {
    case 0x01: {
        const std::optional<uint8_t> c = read_key_checked(st);
        if (!c) return;
        if (*c != 0) (void)echo(*c);
        r.al() = *c;
        return;
    }
    case 0x02: {
        const uint8_t c = r.dl();
        write_out(st, c);
        r.al() = c == tab ? ' ' : c;
        return;
    }
    case 0x06:
        if (r.dl() == 0xFF) {
            if (key_waiting(st)) {
                r.al() = read_key(st);
                r.set_zf(false);
            } else {
                r.al() = 0;
                r.set_zf(true);
            }
            return;
        }
        (void)con_put(r.dl());
        report_output(st, OutputStream::standard_output, &r.dl(), 1);
        r.al() = r.dl();
        return;
    case 0x07: r.al() = read_key(st); return;
    case 0x08: {
        const std::optional<uint8_t> c = read_key_checked(st);
        if (c) r.al() = *c;
        return;
    }
    case 0x09: {
        // The string at DS:DX up to "$" (at most one segment of it).
        std::vector<uint8_t> text;
        for (uint32_t i = 0; i < 0x10000; ++i) {
            const uint8_t c = st.m.mem.read8(Dos::State::lin(r.ds, r.dx) + i);
            if (c == '$') break;
            text.push_back(c);
        }
        con_write(st, text.data(), text.size());
        report_output(st, OutputStream::standard_output, text.data(), text.size());
        r.al() = '$';
        return;
    }
    case 0x0A: {
        // DS:DX: the buffer's size (with the CR), the count DOS returns, the characters.
        const uint8_t size = st.r8(r.ds, r.dx);
        if (size == 0) return;
        const std::optional<std::string> line = read_line(st, size - 1u);
        if (!line) return;
        st.w8(r.ds, static_cast<uint16_t>(r.dx + 1), static_cast<uint8_t>(line->size()));
        for (std::size_t i = 0; i < line->size(); ++i)
            st.w8(r.ds, static_cast<uint16_t>(r.dx + 2 + i), static_cast<uint8_t>((*line)[i]));
        st.w8(r.ds, static_cast<uint16_t>(r.dx + 2 + line->size()), '\r');
        return;
    }
    case 0x0B:
        if (check_ctrl_c(st)) return;
        r.al() = key_waiting(st) ? 0xFF : 0x00;
        return;
    case 0x0C: {
        const KeyBuffer b = key_buffer(st);
        st.w16(bda::segment, bda::kbd_head, b.tail);
        st.pending_scan.reset();
        st.con_line.clear();
        const uint8_t then = r.al();
        if (then == 0x01 || then == 0x06 || then == 0x07 || then == 0x08 || then == 0x0A) {
            r.ah() = then;
            int21_console(st, r);
            r.ah() = 0x0C;
        } else {
            r.al() = 0;
        }
        return;
    }
    default: return;
    }
}

} // namespace pc::dos
