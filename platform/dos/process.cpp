// Processes and handles: the root process, PSPs for the loader's programs, exec, termination
// (terminate and stay resident too), the per-PSP handle table (20 entries, each an index into the
// system file table or FFh) and the system file table entries that handles share.
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "state.h"

namespace pc::dos {

namespace {

constexpr uint16_t max_environment_bytes = 0x8000; // DOS's limit for an environment block
// A length byte, 126 characters and the closing CR add up to 128 bytes, the whole second half of a
// 256-byte PSP.
constexpr std::size_t max_tail = 126;
constexpr uint16_t min_resident_paragraphs = 6;

// Device information word as IOCTL reports it. Bit 7 tells a device from a file; for a file the
// low six bits are the drive, so 0042h is drive 2 (C:) with bit 6 meaning not written yet.
uint16_t device_info(DeviceKind kind) {
    switch (kind) {
    case DeviceKind::con: return 0x80D3; // device, console input and output, special (INT 29h)
    case DeviceKind::aux: return 0x80C0;
    case DeviceKind::prn: return 0xA0C0;
    case DeviceKind::nul: return 0x80C4;
    case DeviceKind::file: return 0x0042; // drive C:, not written yet
    case DeviceKind::none: break;
    }
    return 0;
}

// Names that write_fcb_name can pad into an entry. A file gets an empty string here because
// sft_open uses its path instead.
const char* device_name(DeviceKind kind) {
    switch (kind) {
    case DeviceKind::con: return "CON";
    case DeviceKind::aux: return "AUX";
    case DeviceKind::prn: return "PRN";
    case DeviceKind::nul: return "NUL";
    default: return "";
    }
}

// The name field of a system file table entry: 11 bytes in FCB form, "NAME    EXT".
void write_fcb_name(Dos::State& st, uint16_t entry, const std::string& name) {
    // The field starts as blanks, so short names need no padding later: "/dir/readme.txt" becomes
    // "README  TXT". Longer parts are cut to 8 and 3 characters.
    std::array<uint8_t, 11> fcb;
    fcb.fill(' ');
    std::size_t slash = name.find_last_of('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // The first dot divides the name, so "a.tar.gz" gives stem "A" and extension "TAR". With no
    // dot, substr takes the whole name as the stem.
    const std::size_t dot = base.find('.');
    const std::string stem = base.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : base.substr(dot + 1);
    for (std::size_t i = 0; i < 8 && i < stem.size(); ++i)
        fcb[i] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(stem[i])));
    for (std::size_t i = 0; i < 3 && i < ext.size(); ++i)
        fcb[8 + i] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(ext[i])));
    for (uint16_t i = 0; i < 11; ++i)
        st.w8(layout::data_segment, static_cast<uint16_t>(entry + layout::sft_name + i), fcb[i]);
}

// Writes a complete PSP into a block the caller has already allocated; top is the segment just
// past that block. The clearing must come first, since fields not written below, such as the
// tail's length byte, count on being zero.
void build_psp(Dos::State& st, uint16_t seg, uint16_t parent, uint16_t env, uint16_t top) {
    for (uint16_t i = 0; i < 0x100; ++i)
        st.w8(seg, i, 0);
    st.w8(seg, psp::int20, 0xCD);
    st.w8(seg, psp::int20 + 1, 0x20);
    st.w16(seg, psp::memory_top, top);
    st.w8(seg, psp::dos_call, 0x9A); // CALL FAR DOS, for programs that call PSP:0005
    st.w32(seg, psp::dos_call + 1, st.m.getvect(0x21).raw());
    // The three vectors in force now are saved here, and terminate_process puts them back from the
    // PSP when the program ends.
    st.w32(seg, psp::terminate, st.m.getvect(0x22).raw());
    st.w32(seg, psp::ctrl_c, st.m.getvect(0x23).raw());
    st.w32(seg, psp::crit_error, st.m.getvect(0x24).raw());
    st.w16(seg, psp::parent, parent);
    for (uint16_t i = 0; i < psp::handle_table_size; ++i)
        st.w8(seg, static_cast<uint16_t>(psp::handles + i), psp::unused_handle);
    st.w16(seg, psp::environment, env);
    // The count and the pointer, not the fixed offset, are what handle_table and handle_table_size
    // go by, so a program can move its table elsewhere.
    st.w16(seg, psp::handle_count, psp::handle_table_size);
    st.w32(seg, psp::handle_pointer, FarPtr{seg, psp::handles}.raw());
    st.w32(seg, psp::previous_psp, 0xFFFFFFFFu);
    st.w8(seg, psp::dos_version, st.config.version.major);
    st.w8(seg, psp::dos_version + 1, st.config.version.minor);
    // CD 21 CB is INT 21h followed by RETF, which lets a program reach DOS with a far call into
    // its PSP.
    st.w8(seg, psp::int21_retf, 0xCD);
    st.w8(seg, psp::int21_retf + 1, 0x21);
    st.w8(seg, psp::int21_retf + 2, 0xCB);
    // Byte 0 of each FCB is the drive and stays 0, the default drive; the 11 bytes after it are
    // the blank name.
    for (const uint16_t fcb : {psp::fcb1, psp::fcb2})
        for (uint16_t i = 1; i <= 11; ++i)
            st.w8(seg, static_cast<uint16_t>(fcb + i), ' ');
    // With the length byte still zero, a CR straight after it makes an empty command tail.
    st.w8(seg, psp::tail + 1, '\r');
}

} // namespace

// Read anew from the PSP at each call, because the program can change the pointer at any time.
FarPtr Dos::State::handle_table(uint16_t psp_seg) {
    return FarPtr::from_raw(r32(psp_seg, psp::handle_pointer));
}

// The count lies in program memory and can hold anything; a value such as FFFFh is taken as 255,
// which bounds the loops that scan the table.
uint16_t Dos::State::handle_table_size(uint16_t psp_seg) {
    return std::min<uint16_t>(r16(psp_seg, psp::handle_count), 255);
}

// Turns a handle of the current process into its system file table index. The handle must lie
// within the table, and the byte found there must name an entry in use.
std::optional<uint8_t> Dos::State::handle_entry(uint16_t h) {
    const uint16_t seg = current_psp();
    if (h >= handle_table_size(seg)) return std::nullopt;
    const uint8_t e = m.mem.read8(handle_table(seg).linear() + h);
    // An unused slot holds FFh, which is past the end of the system file table, so the range test
    // refuses it before files[] is indexed.
    if (e >= layout::sft_entries || files[e].kind == DeviceKind::none) return std::nullopt;
    return e;
}

// Claims the first free entry with one reference, meant for the handle the caller then sets with
// set_handle. When the table is full it returns nullopt and fd is still the caller's to close.
std::optional<uint8_t> sft_open(Dos::State& st, DeviceKind kind, int fd, std::string path,
                                uint16_t mode) {
    for (uint8_t i = 0; i < layout::sft_entries; ++i) {
        const uint16_t e = st.sft_entry(i);
        if (st.files[i].kind != DeviceKind::none) continue;
        for (uint16_t off = 0; off < layout::sft_entry_size; ++off)
            st.w8(layout::data_segment, static_cast<uint16_t>(e + off), 0);
        st.w16(layout::data_segment, e + layout::sft_refs, 1);
        st.w16(layout::data_segment, e + layout::sft_mode, mode);
        st.w16(layout::data_segment, e + layout::sft_device_info, device_info(kind));
        if (kind == DeviceKind::con)
            st.w32(layout::data_segment, e + layout::sft_device,
                   FarPtr{layout::data_segment, layout::con_device}.raw());
        // The owner is the process current at the time of opening; a child that inherits the
        // handle does not change it.
        st.w16(layout::data_segment, e + layout::sft_owner, st.current_psp());
        // This must come before path is moved into files[i] on the next line.
        write_fcb_name(st, e, kind == DeviceKind::file ? path : std::string(device_name(kind)));
        st.files[i] = HostFile{kind, fd, std::move(path)};
        return i;
    }
    return std::nullopt;
}

// Drops one reference. The last one closes the host descriptor and makes the entry free for
// sft_open again.
void sft_release(Dos::State& st, uint8_t index) {
    const uint16_t e = st.sft_entry(index);
    const uint16_t refs = st.r16(layout::data_segment, e + layout::sft_refs);
    // A count of 3 becomes 2 and the entry lives on. Both 1 and 0 go past this test, so a zero
    // count does not wrap to FFFFh.
    if (refs > 1) {
        st.w16(layout::data_segment, e + layout::sft_refs, static_cast<uint16_t>(refs - 1));
        return;
    }
    st.w16(layout::data_segment, e + layout::sft_refs, 0);
    HostFile& f = st.files[index];
    // Devices are opened with descriptor -1 and have nothing to close on the host.
    if (f.fd >= 0) ::close(f.fd);
    // sft_open looks for free entries by the kind in files[], not by the count in DOS memory, so
    // this reset is what gives the entry back.
    f = HostFile{};
}

// Finds the lowest unused handle, which programs rely on: after closing handle 1, the next
// duplicate gets 1. Nothing is reserved until set_handle writes the slot.
std::optional<uint16_t> free_handle(Dos::State& st) {
    const uint16_t seg = st.current_psp();
    const uint32_t table = st.handle_table(seg).linear();
    const uint16_t n = st.handle_table_size(seg);
    for (uint16_t h = 0; h < n; ++h)
        if (st.m.mem.read8(table + h) == psp::unused_handle) return h;
    return std::nullopt;
}

// Writes the slot and nothing else. The caller must have checked h against the table size and must
// keep the entry's reference count in step.
void set_handle(Dos::State& st, uint16_t h, uint8_t index) {
    st.m.mem.write8(st.handle_table(st.current_psp()).linear() + h, index);
}

// Works on the current process's table, so a process's handles have to be closed while its PSP is
// still the current one.
bool close_handle(Dos::State& st, uint16_t h) {
    const std::optional<uint8_t> e = st.handle_entry(h);
    if (!e) return false;
    set_handle(st, h, psp::unused_handle);
    // The kind has to be tested before sft_release, which may reset files[*e].
    if (st.files[*e].kind == DeviceKind::file) disk_transfer(st, disk_sector_bytes);
    sft_release(st, *e);
    return true;
}

uint16_t build_root_process(Dos::State& st) {
    // The block's own segment is not known until it is allocated, so DOS owns it for a moment and
    // the next step makes it own itself.
    const ArenaResult a = arena_allocate(st, psp::paragraphs, mcb::owner_dos);
    const uint16_t seg = a.segment;
    arena_set_owner(st, seg, seg);
    // The root process is its own parent and has no environment block (segment 0), a case exec
    // allows for.
    build_psp(st, seg, seg, 0, static_cast<uint16_t>(seg + psp::paragraphs));
    // sft_open and set_handle both work on the current PSP, so it must be set before the handles
    // are made.
    st.set_current_psp(seg);
    // Handles 0-4: standard input, output and error on CON, then AUX and PRN.
    const std::optional<uint8_t> con = sft_open(st, DeviceKind::con, -1, "", 2);
    const std::optional<uint8_t> aux = sft_open(st, DeviceKind::aux, -1, "", 2);
    // Mode 1 is write only, for the printer; CON and AUX are opened with 2, read and write.
    const std::optional<uint8_t> prn = sft_open(st, DeviceKind::prn, -1, "", 1);
    const uint16_t e = st.sft_entry(*con);
    // sft_open counted one reference, but handles 0, 1 and 2 share this entry; with 3, closing two
    // of them leaves CON open for the third.
    st.w16(layout::data_segment, e + layout::sft_refs, 3);
    const std::array<uint8_t, 5> jft{*con, *con, *con, *aux, *prn};
    for (uint16_t h = 0; h < jft.size(); ++h)
        set_handle(st, h, jft[h]);
    return seg;
}

// Builds the environment, allocates its block and then the program's, fills the PSP, passes on
// handles and the command tail, and at the end makes the child current. A failure on the way frees
// the environment block and leaves the parent current.
CreatedProcess create_process(Dos::State& st, const NewProgram& program) {
    const uint16_t parent = st.current_psp();
    // The environment: the strings, an empty one, then (DOS 3+) a count of 1 and the program's
    // full name.
    std::vector<uint8_t> env;
    // Strings "A=1" and "B=2" become A=1, 0, B=2, 0, and the further 0 pushed below is the empty
    // string that ends the list.
    for (const std::string& s : program.environment) {
        env.insert(env.end(), s.begin(), s.end());
        env.push_back(0);
    }
    // With no strings the block still begins with two zero bytes.
    if (program.environment.empty()) env.push_back(0);
    env.push_back(0);
    if (st.v3()) {
        std::string full = "C:\\" + program.name;
        for (char& c : full)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The count is a 16-bit word, low byte first.
        env.push_back(1);
        env.push_back(0);
        env.insert(env.end(), full.begin(), full.end());
        env.push_back(0);
    }
    if (env.size() > max_environment_bytes) return {0, 0, DosError::invalid_environment};
    // Rounds up to whole paragraphs: 33 bytes give (33 + 15) / 16 = 3.
    const uint16_t env_paragraphs = static_cast<uint16_t>((env.size() + 15) / 16);
    // The parent owns both blocks until the child's segment is known.
    const ArenaResult e = arena_allocate(st, env_paragraphs, parent);
    if (e.error != DosError::none) return {0, 0, e.error};

    uint16_t paragraphs = program.paragraphs;
    if (paragraphs == 0) {
        // No free block can hold FFFFh paragraphs in conventional memory, so this call fails on
        // purpose and reports the largest free block. It comes after the environment's allocation
        // so that the size found is what is really left.
        paragraphs = arena_allocate(st, 0xFFFF, parent).largest;
        if (paragraphs < program.min_paragraphs) {
            (void)arena_free(st, e.segment);
            return {0, 0, DosError::insufficient_memory};
        }
    }
    // Even the smallest program needs room for its PSP, or build_psp would write past the block.
    paragraphs = std::max(paragraphs, psp::paragraphs);
    const ArenaResult p = arena_allocate(st, paragraphs, parent);
    if (p.error != DosError::none) {
        (void)arena_free(st, e.segment);
        return {0, 0, p.error};
    }
    const uint16_t seg = p.segment;
    // A process owns its blocks by its PSP segment. Both are marked so because arena_free_owned
    // looks for that value when the process ends.
    arena_set_owner(st, seg, seg);
    arena_set_owner(st, e.segment, seg);
    arena_set_name(st, seg, program.name);
    for (std::size_t i = 0; i < env.size(); ++i)
        st.w8(e.segment, static_cast<uint16_t>(i), env[i]);

    build_psp(st, seg, parent, e.segment, static_cast<uint16_t>(seg + paragraphs));
    // The parent's handles are inherited unless opened with the no-inherit bit (80h).
    const uint32_t from = st.handle_table(parent).linear();
    // The child's table is the one inside its PSP, so a parent with a larger table passes on just
    // the first 20 handles at most.
    const uint16_t n = std::min<uint16_t>(st.handle_table_size(parent), psp::handle_table_size);
    for (uint16_t h = 0; h < n; ++h) {
        const uint8_t idx = st.m.mem.read8(from + h);
        if (idx >= layout::sft_entries || st.files[idx].kind == DeviceKind::none) continue;
        const uint16_t entry = st.sft_entry(idx);
        if (st.r16(layout::data_segment, entry + layout::sft_mode) & 0x80) continue;
        // The child gets the same handle number as the parent, so redirected standard handles
        // carry over; a handle that is skipped leaves its slot unused.
        st.w8(seg, static_cast<uint16_t>(psp::handles + h), idx);
        // The child's copy counts as a reference of its own, so closing it does not close the
        // parent's file.
        st.w16(layout::data_segment, entry + layout::sft_refs,
               static_cast<uint16_t>(st.r16(layout::data_segment, entry + layout::sft_refs) + 1));
    }
    // A longer tail is cut to 126 characters without an error; exec refuses such a tail before it
    // gets here.
    const std::size_t tail = std::min(program.command_tail.size(), max_tail);
    st.w8(seg, psp::tail, static_cast<uint8_t>(tail));
    for (std::size_t i = 0; i < tail; ++i)
        st.w8(seg, static_cast<uint16_t>(psp::tail + 1 + i),
              static_cast<uint8_t>(program.command_tail[i]));
    st.w8(seg, static_cast<uint16_t>(psp::tail + 1 + tail), '\r');

    st.set_current_psp(seg);
    // The default transfer area shares its bytes with the command tail, so a program must read its
    // tail before disk calls that use this area.
    st.set_dta(FarPtr{seg, psp::tail});
    return {seg, e.segment, DosError::none};
}

// Ends the current process: closes its files, restores the vectors, frees its memory and goes back
// to the parent, then hands over to terminate_handler. The root process skips the teardown and
// just records its code.
void terminate_process(Dos::State& st, uint8_t code, TerminationKind kind) {
    const uint16_t seg = st.current_psp();
    if (seg != st.root_psp) {
        // A resident program keeps its files open, as its memory.
        if (kind != TerminationKind::resident) {
            const uint16_t n = st.handle_table_size(seg);
            for (uint16_t h = 0; h < n; ++h)
                (void)close_handle(st, h);
        }
        st.m.setvect(0x22, FarPtr::from_raw(st.r32(seg, psp::terminate)));
        st.m.setvect(0x23, FarPtr::from_raw(st.r32(seg, psp::ctrl_c)));
        st.m.setvect(0x24, FarPtr::from_raw(st.r32(seg, psp::crit_error)));
        if (kind != TerminationKind::resident) arena_free_owned(st, seg);
        // Freeing changed only the owner word in the memory control blocks, so the PSP's contents
        // can still be read here.
        const uint16_t parent = st.r16(seg, psp::parent);
        st.set_current_psp(parent);
        st.set_dta(FarPtr{parent, psp::tail});
    }
    // The code goes in the low byte and the kind in the high byte, so code 5 with kind 3 is 0305h.
    // Function 4Dh hands this word to the parent.
    st.w16(layout::data_segment, layout::sda + layout::sda_return_code,
           static_cast<uint16_t>(code | (static_cast<uint16_t>(kind) << 8)));
    if (st.call != nullptr) {
        // exec may have lowered InDOS for this call already; the flag keeps it from being lowered
        // twice.
        if (!st.call->indos_lowered) st.lower_indos();
        st.call->indos_lowered = true;
        st.call->terminated = true;
    }
    const Termination t{seg, code, kind};
    st.last_termination = t;
    if (st.terminate_handler) {
        // The loader's handler goes back to the parent's stack: the program's stack, and the DOS
        // call on it, are left behind, so DOS counts only the calls outside it as running. A
        // resident program's stack comes back here when it is resumed, inside whatever call is
        // then in progress, and its 31h call returns into that one. A copy of the handler, which
        // must not find itself replaced while it runs.
        const std::function<void(const Termination&)> handler = st.terminate_handler;
        Dos::State::Call* const call = st.call;
        if (call != nullptr) st.call = call->outer;
        handler(t);
        // If the handler returns, the call now in progress may differ from the one at the start,
        // so this call is linked to it before becoming current again.
        if (call != nullptr) call->outer = st.call;
        st.call = call;
    }
}

namespace {

// The environment block at seg: its strings up to the empty one; nullopt when it does not end
// within DOS's limit.
std::optional<std::vector<std::string>> environment_strings(Dos::State& st, uint16_t seg) {
    std::vector<std::string> strings;
    std::string s;
    for (uint32_t i = 0; i < max_environment_bytes; ++i) {
        const char c = static_cast<char>(st.m.mem.read8(Dos::State::lin(seg, 0) + i));
        if (c != '\0') {
            s.push_back(c);
            continue;
        }
        // An empty string ends the list, so the program name that can follow is not picked up;
        // create_process adds a new one for the child.
        if (s.empty()) return strings;
        strings.push_back(std::move(s));
        // A moved-from string has unspecified contents, so it is cleared before the next one is
        // collected.
        s.clear();
    }
    return std::nullopt;
}

// 4Bh 00h: DS:DX the program's name, ES:BX the parameter block (environment segment, 0 for the
// parent's; far pointer to the command tail; two FCBs, which nothing here reads).
void exec(Dos::State& st, Regs& r) {
    if (r.al() != 0x00) return st.fail(r, DosError::invalid_function); // load only, overlay
    std::string path;
    for (uint16_t i = 0;; ++i) {
        // The name must end within 128 bytes; without this limit a missing zero byte would keep
        // the loop going round the segment.
        if (i == 128) return st.fail(r, DosError::path_not_found);
        const char c = static_cast<char>(st.r8(r.ds, static_cast<uint16_t>(r.dx + i)));
        if (c == '\0') break;
        path.push_back(c);
    }
    const uint16_t parent = st.current_psp();
    uint16_t env = st.r16(r.es, r.bx);
    if (env == 0) env = st.r16(parent, psp::environment);
    const FarPtr tail_at = FarPtr::from_raw(st.r32(r.es, static_cast<uint16_t>(r.bx + 2)));
    const uint8_t tail_length = st.m.mem.read8(tail_at.linear());
    // The tail and its CR must fit the PSP's 128 bytes.
    if (tail_length > max_tail) return st.fail(r, DosError::invalid_format);

    ExecRequest request;
    request.path = path;
    // The environment can still be 0 here, since the root process has none; the child then starts
    // with an empty list.
    if (env != 0) {
        std::optional<std::vector<std::string>> strings = environment_strings(st, env);
        if (!strings) return st.fail(r, DosError::invalid_environment);
        request.program.environment = std::move(*strings);
    }
    for (uint8_t i = 0; i < tail_length; ++i)
        request.program.command_tail.push_back(
            static_cast<char>(st.m.mem.read8(tail_at.linear() + 1u + i)));
    if (!st.exec_handler) return st.fail(r, DosError::file_not_found);

    // The child runs outside this call: InDOS goes down for it and comes back up after it.
    const FarPtr dta = st.dta();
    Dos::State::Call* const call = st.call;
    if (call != nullptr && !call->indos_lowered) {
        st.lower_indos();
        call->indos_lowered = true;
    }
    // Running a copy means the function cannot be destroyed under itself if exec_handler is
    // replaced meanwhile.
    const std::function<DosError(const ExecRequest&)> handler = st.exec_handler;
    const DosError error = handler(request);
    st.call = call;
    if (call != nullptr) {
        // The EXEC call is in progress again, so InDOS goes back up and the flag is cleared to
        // match.
        st.raise_indos();
        call->indos_lowered = false;
    }
    // The parent's PSP and transfer area are restored before the error is looked at, so both
    // outcomes leave them as they were. The area needs it because terminate_process points it at
    // the parent's command tail.
    st.set_current_psp(parent);
    st.set_dta(dta);
    if (error != DosError::none) return st.fail(r, error);
    Dos::State::succeed(r);
}

} // namespace

void int21_process(Dos::State& st, Regs& r) {
    switch (r.ah()) {
    case 0x00: return terminate_process(st, 0, TerminationKind::normal);
    case 0x4B: return exec(st, r);
    case 0x4C: return terminate_process(st, r.al(), TerminationKind::normal);
    case 0x31: {
        // The program's block keeps DX paragraphs (DOS keeps at least 6) and gives the rest
        // back; its other blocks, the environment among them, stay as they are.
        const uint16_t seg = st.current_psp();
        // The root process keeps its block at full size, as terminate_process does not end it.
        if (seg != st.root_psp)
            (void)arena_resize(st, seg, std::max<uint16_t>(r.dx, min_resident_paragraphs));
        return terminate_process(st, r.al(), TerminationKind::resident);
    }
    case 0x4D: {
        const uint16_t off = layout::sda + layout::sda_return_code;
        r.ax = st.r16(layout::data_segment, off);
        // The code can be read once; a second 4Dh gets 0.
        st.w16(layout::data_segment, off, 0);
        return Dos::State::succeed(r);
    }
    case 0x50: st.set_current_psp(r.bx); return;
    case 0x51: r.bx = st.current_psp(); return;
    case 0x62: r.bx = st.current_psp(); return;
    // Duplicate handle: both checks come before the count is raised, so a refused call changes
    // nothing. The two handles then share one entry.
    case 0x45: {
        const std::optional<uint8_t> e = st.handle_entry(r.bx);
        if (!e) return st.fail(r, DosError::invalid_handle);
        const std::optional<uint16_t> h = free_handle(st);
        if (!h) return st.fail(r, DosError::too_many_open_files);
        const uint16_t entry = st.sft_entry(*e);
        st.w16(layout::data_segment, entry + layout::sft_refs,
               static_cast<uint16_t>(st.r16(layout::data_segment, entry + layout::sft_refs) + 1));
        set_handle(st, *h, *e);
        r.ax = *h;
        return Dos::State::succeed(r);
    }
    case 0x46: {
        const std::optional<uint8_t> e = st.handle_entry(r.bx);
        if (!e || r.cx >= st.handle_table_size(st.current_psp()))
            return st.fail(r, DosError::invalid_handle);
        // Closing first would drop what may be the entry's last reference, so a handle duplicated
        // onto itself is left alone.
        if (r.cx == r.bx) return Dos::State::succeed(r);
        (void)close_handle(st, r.cx);
        // If both handles already shared this entry, its count was at least 2, so the close above
        // left it open: 2 goes to 1 and back to 2 here.
        const uint16_t entry = st.sft_entry(*e);
        st.w16(layout::data_segment, entry + layout::sft_refs,
               static_cast<uint16_t>(st.r16(layout::data_segment, entry + layout::sft_refs) + 1));
        set_handle(st, r.cx, *e);
        return Dos::State::succeed(r);
    }
    default: return;
    }
}

} // namespace pc::dos
