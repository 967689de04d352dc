// The file services on drive C:, a host directory: names resolved case-insensitively, handles
// over system file table entries, find first and next through the DTA, attributes, date and
// time. Every transfer and every create, open, close and delete makes one BIOS disk call (a write
// for whatever changes the drive, where a drive's fault meets its critical error).
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "state.h"

namespace pc::dos {

namespace {

constexpr std::size_t max_path = 128; // DOS's longest path, with its terminating zero
constexpr uint8_t attr_read_only = 0x01;
constexpr uint8_t attr_volume = 0x08;
constexpr uint8_t attr_directory = 0x10;
constexpr uint8_t attr_archive = 0x20;

// The C: drive letter, as the search state in a DTA records it.
constexpr uint8_t search_drive = 3;
// DTA fields of find first and next.
constexpr uint16_t dta_pattern = 1;
constexpr uint16_t dta_attr_mask = 12;
// Index into the sorted listing of the entry to try next. find_first starts it at 0 and
// find_from_dta stores the match's index plus one.
constexpr uint16_t dta_next = 13;
// Index into st.search_dirs of the directory being searched. The DTA has no room for a host path,
// so it carries this number instead.
constexpr uint16_t dta_dir_id = 15;
constexpr uint16_t dta_found_attr = 0x15;
constexpr uint16_t dta_time = 0x16;
constexpr uint16_t dta_date = 0x18;
constexpr uint16_t dta_size = 0x1A;
constexpr uint16_t dta_name = 0x1E;

// Reads at most 128 bytes, so the longest accepted path is 127 characters plus its zero. nullopt
// means no zero turned up in that span, and the callers report that as path_not_found.
std::optional<std::string> read_asciz(Dos::State& st, uint16_t seg, uint16_t off) {
    std::string s;
    for (std::size_t i = 0; i < max_path; ++i) {
        const uint8_t c = st.m.mem.read8(Dos::State::lin(seg, off) + static_cast<uint32_t>(i));
        if (c == 0) return s;
        s.push_back(static_cast<char>(c));
    }
    return std::nullopt;
}

bool is_wild(char c) {
    return c == '*' || c == '?';
}
// The characters no name may hold. Control characters go first, compared as unsigned so that bytes
// of 0x80 and above are not taken for negative values and refused. '*' and '?' are left to
// is_wild, and the separators never get here from resolve, which has already split on them.
bool is_invalid(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20) return true;
    for (const char bad : std::string_view("\"+,;=[]|<>:"))
        if (c == bad) return true;
    return false;
}

bool same_name(const std::string& a, const std::string& b) {
    return ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

// An empty directory string means the host's current directory. Joined with a name it works as it
// is, but opendir, stat and statvfs need a real path, hence ".".
std::string dir_for_open(const std::string& dir) {
    return dir.empty() ? "." : dir;
}

// The name of an existing entry of dir that is name, or differs from it only in case.
std::optional<std::string> find_in_dir(const std::string& dir, const std::string& name) {
    // An exact match wins without a scan. lstat does not follow links, so a link counts as an
    // entry here whatever it points to; resolve then calls stat to see the target.
    struct stat sb {};
    if (::lstat((dir + name).c_str(), &sb) == 0) return name;
    DIR* d = ::opendir(dir_for_open(dir).c_str());
    if (d == nullptr) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* e = ::readdir(d)) {
        // The name is copied because the dirent belongs to the directory stream and may be
        // overwritten by the next readdir or go with closedir.
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        if (same_name(n, name)) {
            found = n;
            break;
        }
    }
    ::closedir(d);
    return found;
}

DeviceKind device_named(const std::string& component) {
    // The extension is ignored, so "con.txt" is looked up as "con" and yields the console. With no
    // dot, find gives npos and substr takes the whole component.
    const std::string base = component.substr(0, component.find('.'));
    struct Named {
        const char* name;
        DeviceKind kind;
    };
    static constexpr std::array<Named, 12> devices{{
        {"CON", DeviceKind::con},
        {"AUX", DeviceKind::aux},
        {"PRN", DeviceKind::prn},
        {"NUL", DeviceKind::nul},
        {"COM1", DeviceKind::aux},
        {"COM2", DeviceKind::aux},
        {"COM3", DeviceKind::aux},
        {"COM4", DeviceKind::aux},
        {"LPT1", DeviceKind::prn},
        {"LPT2", DeviceKind::prn},
        {"LPT3", DeviceKind::prn},
        {"CLOCK$", DeviceKind::nul},
    }};
    for (const Named& d : devices)
        if (same_name(base, d.name)) return d.kind;
    return DeviceKind::none;
}

// A DOS path taken apart on the host: its directory (resolved, "" or ending in '/') and its
// last component (the existing entry's name when one matches).
struct Path {
    // Callers test this before they use the rest: an early return from resolve leaves the later
    // fields at their defaults.
    DosError error = DosError::none;
    std::string dir;
    std::string name; // "" for the root itself
    // Stays false for wildcards and devices too, since resolve returns for those before it looks
    // at the host.
    bool exists = false;
    bool is_dir = false;
    bool read_only = false;
    bool wildcard = false;
    DeviceKind device = DeviceKind::none;
    struct stat info {};
    // Usable as it stands because dir is empty or ends in '/'.
    std::string host() const { return dir + name; }
};

// Takes the text apart in two passes: first into components, with "." and ".." worked out on the
// text alone, then down the host directories one by one. Each path starts at the root, with or
// without a leading separator, as the root is the current directory. A missing last component is
// no error: exists stays false and dir and name tell a create where to put it. For
// "C:\games\..\Save\a.txt" the parts become "Save" and "a.txt".
Path resolve(Dos::State& st, std::string text) {
    Path p;
    if (text.size() >= 2 && text[1] == ':') {
        // A path that names another drive is refused here, before the host is touched.
        if (std::toupper(static_cast<unsigned char>(text[0])) != 'C') {
            p.error = DosError::path_not_found;
            return p;
        }
        text.erase(0, 2);
    }
    std::vector<std::string> parts;
    std::string cur;
    // Runs one step past the end, with a made-up separator there, so that the last component is
    // finished by the same code as the others.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '\\';
        if (c != '\\' && c != '/') {
            cur.push_back(c);
            continue;
        }
        // "NAME." is NAME, as in DOS; "." and ".." stay.
        if (cur != "." && cur != "..")
            while (!cur.empty() && cur.back() == '.')
                cur.pop_back();
        const bool last = i == text.size();
        if (cur == "..") {
            // ".." at the root is an error, which also keeps a path from climbing out of st.root
            // on the host.
            if (parts.empty()) {
                p.error = DosError::path_not_found;
                return p;
            }
            // The parent is dropped without a check that it exists, so "NOSUCH\..\A.TXT" resolves
            // like "A.TXT".
            parts.pop_back();
        } else if (!cur.empty() && cur != ".") {
            parts.push_back(cur);
        } else if (last && cur.empty() && !text.empty() && !parts.empty()) {
            // A trailing separator: the directory itself.
        }
        cur.clear();
    }
    // The host's spelling of each directory is appended as it is found, so p.dir holds real host
    // names whatever case the program used. The loop leaves out the last component, which may be a
    // pattern, a device or a name still to be created.
    p.dir = st.root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (std::any_of(part.begin(), part.end(),
                        [](char c) { return is_invalid(c) || is_wild(c); })) {
            p.error = DosError::path_not_found;
            return p;
        }
        const std::optional<std::string> found = find_in_dir(p.dir, part);
        struct stat sb {};
        if (!found || ::stat((p.dir + *found).c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) {
            p.error = DosError::path_not_found;
            return p;
        }
        p.dir += *found + "/";
    }
    if (parts.empty()) {
        // No component is left, as with "\", "C:" or ".": this is the root, with an empty name.
        // Callers that need a file test for that empty name or for is_dir.
        p.exists = p.is_dir = true;
        (void)::stat(dir_for_open(p.dir).c_str(), &p.info);
        return p;
    }
    p.name = parts.back();
    if (std::any_of(p.name.begin(), p.name.end(), is_invalid)) {
        // A bad character in the last component gives file_not_found, while one in a directory
        // above gives path_not_found.
        p.error = DosError::file_not_found;
        return p;
    }
    p.wildcard = std::any_of(p.name.begin(), p.name.end(), is_wild);
    if (p.wildcard) return p;
    // Devices are tested before the directory is searched, so a host file whose name matches a
    // device cannot be reached, and the device answers in any directory that exists.
    p.device = device_named(p.name);
    if (p.device != DeviceKind::none) return p;
    if (const std::optional<std::string> found = find_in_dir(p.dir, p.name)) {
        if (::stat((p.dir + *found).c_str(), &p.info) == 0) {
            p.name = *found;
            p.exists = true;
            p.is_dir = S_ISDIR(p.info.st_mode);
            // Read-only follows the host owner's write permission alone, as in attributes_of.
            // Directories are never marked so.
            p.read_only = !p.is_dir && (p.info.st_mode & S_IWUSR) == 0;
        }
    }
    return p;
}

// Host errors without a DOS counterpart here, such as a full disk or a read-only file system, all
// come out as access_denied.
DosError from_errno(int e) {
    switch (e) {
    case ENOENT: return DosError::file_not_found;
    case ENOTDIR: return DosError::path_not_found;
    case EMFILE:
    case ENFILE: return DosError::too_many_open_files;
    default: return DosError::access_denied;
    }
}

// A directory reports the directory bit alone. Anything else reports archive, plus read-only when
// the owner may not write: mode 0644 gives 0x20 and mode 0444 gives 0x21.
uint8_t attributes_of(const struct stat& sb) {
    if (S_ISDIR(sb.st_mode)) return attr_directory;
    return static_cast<uint8_t>(attr_archive | ((sb.st_mode & S_IWUSR) ? 0 : attr_read_only));
}

// DOS's packed time (hours, minutes, two-second units) and date (years since 1980, month, day).
void dos_time_date(std::time_t t, uint16_t& time, uint16_t& date) {
    std::tm tm{};
    localtime_r(&t, &tm);
    // The date field counts years from 1980 and cannot go below it; an earlier host time would
    // turn into a negative year and spill over the other bits, so it becomes the first day that
    // can be expressed.
    if (tm.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1; // 1980-01-01
        return;
    }
    // 13:45:30 packs as 13<<11 | 45<<5 | 15 = 0x6DAF. An odd second is rounded down. The date
    // 1994-03-15 packs as 14<<9 | 3<<5 | 15 = 0x1C6F; tm_mon counts from 0, hence the added one.
    time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

// The inverse of dos_time_date, in the host's local time. mktime normalises fields outside their
// range, such as month 0, rather than refusing them.
std::time_t from_dos_time_date(uint16_t time, uint16_t date) {
    std::tm tm{};
    tm.tm_year = (date >> 9) + 80;
    tm.tm_mon = ((date >> 5) & 15) - 1;
    tm.tm_mday = date & 31;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 63;
    tm.tm_sec = (time & 31) * 2;
    // Lets mktime find out whether daylight saving time applied on that date. A fixed 0 would
    // shift summer times by an hour on a round trip through localtime_r.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// memory <-> host buffers, byte by byte where the span is not plain RAM.
void copy_to_memory(Dos::State& st, uint32_t linear, const uint8_t* src, std::size_t n) {
    // The pointer is asked for the whole span, so a transfer that touches anything but plain RAM
    // goes entirely through write8, which reaches whatever handles those addresses.
    if (uint8_t* p = st.m.mem.ptr_linear(linear, n)) {
        std::copy(src, src + n, p);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        st.m.mem.write8(static_cast<uint32_t>(linear + i), src[i]);
}

std::vector<uint8_t> copy_from_memory(Dos::State& st, uint32_t linear, std::size_t n) {
    std::vector<uint8_t> out(n);
    if (const uint8_t* p = st.m.mem.ptr_linear(linear, n)) {
        std::copy(p, p + n, out.begin());
        return out;
    }
    for (std::size_t i = 0; i < n; ++i)
        out[i] = st.m.mem.read8(static_cast<uint32_t>(linear + i));
    return out;
}

// These four reach the system file table in the machine's own memory, where programs can see it
// too. Position, size, mode and device information live there; st.files, under the same entry
// number, keeps only the host's side, such as the descriptor.
uint16_t sft_field16(Dos::State& st, uint8_t e, uint16_t field) {
    return st.r16(layout::data_segment, static_cast<uint16_t>(st.sft_entry(e) + field));
}
uint32_t sft_field32(Dos::State& st, uint8_t e, uint16_t field) {
    return st.r32(layout::data_segment, static_cast<uint16_t>(st.sft_entry(e) + field));
}
void set_sft_field16(Dos::State& st, uint8_t e, uint16_t field, uint16_t v) {
    st.w16(layout::data_segment, static_cast<uint16_t>(st.sft_entry(e) + field), v);
}
void set_sft_field32(Dos::State& st, uint8_t e, uint16_t field, uint32_t v) {
    st.w32(layout::data_segment, static_cast<uint16_t>(st.sft_entry(e) + field), v);
}

// The low 32 bits of the size, as the table's size field is that wide. A descriptor that cannot be
// examined counts as an empty file.
uint32_t host_size(int fd) {
    struct stat sb {};
    if (::fstat(fd, &sb) != 0) return 0;
    return static_cast<uint32_t>(sb.st_size);
}

// Gives the current PSP a handle on a new system file table entry.
void hand_out(Dos::State& st, Regs& r, uint16_t handle, DeviceKind kind, int fd,
              const std::string& path, uint16_t mode) {
    // Takes over fd, which is -1 for devices. When no table entry is free the descriptor is closed
    // here, so callers must not use or close it after the call.
    const std::optional<uint8_t> e = sft_open(st, kind, fd, path, mode);
    if (!e) {
        if (fd >= 0) ::close(fd);
        return st.fail(r, DosError::too_many_open_files);
    }
    // Size, time and attributes are copied from the host only for files. Devices keep what
    // sft_open gave them.
    if (fd >= 0) {
        set_sft_field32(st, *e, layout::sft_size, host_size(fd));
        struct stat sb {};
        if (::fstat(fd, &sb) == 0) {
            uint16_t t = 0, d = 0;
            dos_time_date(sb.st_mtime, t, d);
            set_sft_field16(st, *e, layout::sft_time, t);
            set_sft_field16(st, *e, layout::sft_date, d);
            st.w8(layout::data_segment,
                  static_cast<uint16_t>(st.sft_entry(*e) + layout::sft_attribute),
                  attributes_of(sb));
        }
    }
    // The handle is bound last, once the entry is filled in. The caller found it free earlier, so
    // nothing in between may take it.
    set_handle(st, handle, *e);
    r.ax = handle;
    Dos::State::succeed(r);
}

// The BIOS disk write of a create, write or delete: true when the call goes on; otherwise r
// holds its result (error 83 after fail; nothing after abort, the program has ended).
bool disk_written(Dos::State& st, Regs& r, uint32_t bytes, DiskArea area) {
    switch (disk_write(st, bytes, area)) {
    case DiskWrite::done: return true;
    case DiskWrite::failed: st.fail(r, DosError::fail_on_int24); return false;
    case DiskWrite::aborted: return false;
    }
    return false;
}

// The host file an open for reading falls back to when the root has no file of that name.
const std::string* fallback_for(const Dos::State& st, const Path& p) {
    // Only names in the root can fall back; a missing file in a subdirectory stays missing. The
    // pointer returned leads into st.fallback_files and holds only as long as that list is
    // unchanged.
    if (p.dir != st.root) return nullptr;
    for (const FallbackFile& f : st.fallback_files)
        if (f.dos_name.size() == p.name.size() &&
            std::equal(f.dos_name.begin(), f.dos_name.end(), p.name.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) ==
                       std::toupper(static_cast<unsigned char>(b));
            }))
            return &f.host_path;
    return nullptr;
}

void open_file(Dos::State& st, Regs& r) {
    // The low three bits choose reading (0), writing (1) or both (2). The bits above them do not
    // matter for the host open, but the whole of AL goes on to the table entry as its mode.
    const uint8_t access = r.al() & 7;
    if (access > 2) return st.fail(r, DosError::invalid_access_code);
    const std::optional<std::string> name = read_asciz(st, r.ds, r.dx);
    if (!name) return st.fail(r, DosError::path_not_found);
    const Path p = resolve(st, *name);
    if (p.error != DosError::none) return st.fail(r, p.error);
    if (p.wildcard || p.name.empty()) return st.fail(r, DosError::file_not_found);
    // The handle is looked for before any disk call or host open, so a program that has run out of
    // handles gets its error with no descriptor to undo.
    const std::optional<uint16_t> h = free_handle(st);
    if (!h) return st.fail(r, DosError::too_many_open_files);
    if (p.device != DeviceKind::none) return hand_out(st, r, *h, p.device, -1, "", r.al());
    disk_transfer(st, disk_sector_bytes); // the directory is read
    if (!p.exists) {
        // A fallback file serves reading only. An open for writing or for both of a missing file
        // fails, so these host files are never changed through it.
        const std::string* fallback = access == 0 ? fallback_for(st, p) : nullptr;
        if (fallback == nullptr) return st.fail(r, DosError::file_not_found);
        const int fd = ::open(fallback->c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return st.fail(r, DosError::file_not_found);
        return hand_out(st, r, *h, DeviceKind::file, fd, *fallback, r.al());
    }
    if (p.is_dir) return st.fail(r, DosError::access_denied);
    // Tested here rather than left to the host, which may let a privileged user write to a file
    // without write permission.
    if (p.read_only && access != 0) return st.fail(r, DosError::access_denied);
    static constexpr std::array<int, 3> flags{O_RDONLY, O_WRONLY, O_RDWR};
    const int fd = ::open(p.host().c_str(), flags[access] | O_CLOEXEC);
    if (fd < 0) return st.fail(r, from_errno(errno));
    hand_out(st, r, *h, DeviceKind::file, fd, p.host(), r.al());
}

enum class CreateKind { create, create_new, temporary };

// One path for the three create calls. They differ in what an existing file means: create empties
// it, create_new and temporary refuse it. For temporary, DS:DX names a directory and the full name
// made here is written back behind it.
void create_file(Dos::State& st, Regs& r, CreateKind kind) {
    const std::optional<std::string> given = read_asciz(st, r.ds, r.dx);
    if (!given) return st.fail(r, DosError::path_not_found);
    std::string name = *given;
    if (kind == CreateKind::temporary) {
        // A name made from the machine's time, tried until no file has it.
        uint32_t seed = static_cast<uint32_t>(st.m.now());
        const std::string dir_part = name;
        for (int tries = 0;; ++tries) {
            char buf[9];
            // Eight hexadecimal digits, which fill the 8-character stem exactly, with no
            // extension. Each failed try adds one, so a seed of 0x0001A2B3 gives "0001A2B3", then
            // "0001A2B4".
            std::snprintf(buf, sizeof buf, "%08X",
                          static_cast<unsigned>(seed + static_cast<uint32_t>(tries)));
            // A separator is added only when the text does not already end in one: "C:\TMP"
            // becomes "C:\TMP\0001A2B3", while "C:" and "" get the bare name, which lands in the
            // root.
            const std::string sep = dir_part.empty() || dir_part.back() == '\\' ||
                                            dir_part.back() == '/' || dir_part.back() == ':'
                                        ? ""
                                        : "\\";
            name = dir_part + sep + buf;
            const Path probe = resolve(st, name);
            if (probe.error != DosError::none) return st.fail(r, probe.error);
            // After about a thousand taken names the search gives up with the last one, and the
            // existence test further down then reports file_exists.
            if (!probe.exists || tries > 1000) break;
        }
        // The loop includes index size(), where it writes the closing zero. The offset is cut to
        // 16 bits and so wraps within the segment.
        for (std::size_t i = 0; i <= name.size(); ++i)
            st.w8(r.ds, static_cast<uint16_t>(r.dx + i),
                  i < name.size() ? static_cast<uint8_t>(name[i]) : uint8_t{0});
    }
    const Path p = resolve(st, name);
    if (p.error != DosError::none) return st.fail(r, p.error);
    if (p.wildcard || p.name.empty()) return st.fail(r, DosError::path_not_found);
    const std::optional<uint16_t> h = free_handle(st);
    if (!h) return st.fail(r, DosError::too_many_open_files);
    if (p.device != DeviceKind::none) return hand_out(st, r, *h, p.device, -1, "", 2);
    // A create over a writable file goes on and empties it through O_TRUNC. One over a directory
    // or a read-only file gets access_denied, and the two kinds that need a new name get
    // file_exists whatever is there.
    if (p.exists && (kind != CreateKind::create || p.is_dir || p.read_only)) {
        disk_transfer(st, disk_sector_bytes); // the directory is read, nothing is written
        return st.fail(r, kind != CreateKind::create ? DosError::file_exists
                                                     : DosError::access_denied);
    }
    // The directory entry is written: a drive's fault meets its critical error here.
    if (!disk_written(st, r, disk_sector_bytes, DiskArea::directory)) return;
    const int fd = ::open(p.host().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return st.fail(r, errno == ENOENT ? DosError::path_not_found : from_errno(errno));
    // Of the attributes in CX only read-only has an effect on the host. It is set after the open,
    // since permissions are checked when a file is opened: the new handle can still write, later
    // opens cannot.
    if (r.cx & attr_read_only) (void)::fchmod(fd, 0444);
    hand_out(st, r, *h, DeviceKind::file, fd, p.host(), 2);
}

void read_handle(Dos::State& st, Regs& r) {
    const std::optional<uint8_t> e = st.handle_entry(r.bx);
    if (!e) return st.fail(r, DosError::invalid_handle);
    // Access mode 1 is write only.
    if ((sft_field16(st, *e, layout::sft_mode) & 7) == 1)
        return st.fail(r, DosError::access_denied);
    const uint32_t at = Dos::State::lin(r.ds, r.dx);
    HostFile& f = st.files[*e];
    switch (f.kind) {
    case DeviceKind::con:
        r.ax = static_cast<uint16_t>(con_read(st, at, r.cx));
        return Dos::State::succeed(r);
    case DeviceKind::file: break;
    // Devices other than the console have nothing to give: zero bytes with success, which a
    // program takes as end of file.
    default: r.ax = 0; return Dos::State::succeed(r);
    }
    // The position is the one in the table entry and pread leaves the host's own offset alone.
    // Handles that share an entry therefore share the position, and a change made to it in memory
    // takes effect at the next read.
    const uint32_t pos = sft_field32(st, *e, layout::sft_position);
    std::vector<uint8_t> buf(r.cx);
    const ssize_t n =
        r.cx == 0 ? 0 : ::pread(f.fd, buf.data(), buf.size(), static_cast<off_t>(pos));
    if (n < 0) return st.fail(r, DosError::access_denied);
    copy_to_memory(st, at, buf.data(), static_cast<std::size_t>(n));
    // Moves by what was really read, not by what was asked for: at position 90 of a 100-byte file,
    // a request for 50 returns 10 and leaves the position at 100. The next read returns 0 with no
    // error.
    set_sft_field32(st, *e, layout::sft_position, pos + static_cast<uint32_t>(n));
    disk_transfer(st, static_cast<uint32_t>(n));
    r.ax = static_cast<uint16_t>(n);
    Dos::State::succeed(r);
}

void write_handle(Dos::State& st, Regs& r) {
    const uint16_t handle = r.bx;
    const std::optional<uint8_t> e = st.handle_entry(handle);
    if (!e) return st.fail(r, DosError::invalid_handle);
    // Access mode 0 is read only.
    if ((sft_field16(st, *e, layout::sft_mode) & 7) == 0)
        return st.fail(r, DosError::access_denied);
    const std::vector<uint8_t> bytes = copy_from_memory(st, Dos::State::lin(r.ds, r.dx), r.cx);
    HostFile& f = st.files[*e];
    switch (f.kind) {
    case DeviceKind::con:
        con_write(st, bytes.data(), bytes.size());
        // Only what goes to the console through handles 1 and 2 is reported as the program's
        // output. If either is redirected to a file, the entry's kind is file and this case is not
        // reached.
        if (handle == 1 || handle == 2)
            report_output(
                st, handle == 1 ? OutputStream::standard_output : OutputStream::standard_error,
                bytes.data(), bytes.size());
        [[fallthrough]];
    case DeviceKind::aux:
    case DeviceKind::prn:
    case DeviceKind::nul:
    // Devices take everything: the full count is returned, though for those other than the console
    // the bytes go nowhere.
    case DeviceKind::none: r.ax = r.cx; return Dos::State::succeed(r);
    case DeviceKind::file: break;
    }
    // A drive's fault meets its critical error here, before the data is written.
    if (!disk_written(st, r, static_cast<uint32_t>(bytes.size()), DiskArea::data)) return;
    const uint32_t pos = sft_field32(st, *e, layout::sft_position);
    ssize_t n = 0;
    if (bytes.empty()) {
        // A write of nothing sets the file's end at the position.
        if (::ftruncate(f.fd, static_cast<off_t>(pos)) != 0)
            return st.fail(r, DosError::access_denied);
    } else {
        n = ::pwrite(f.fd, bytes.data(), bytes.size(), static_cast<off_t>(pos));
        if (n < 0) n = 0; // a full disk: DOS reports fewer bytes, not an error
    }
    set_sft_field32(st, *e, layout::sft_position, pos + static_cast<uint32_t>(n));
    set_sft_field32(st, *e, layout::sft_size, host_size(f.fd));
    // Bit 6 of a file's device information is set while the file has not been written to, so a
    // write clears it.
    set_sft_field16(st, *e, layout::sft_device_info,
                    static_cast<uint16_t>(sft_field16(st, *e, layout::sft_device_info) & ~0x40u));
    r.ax = static_cast<uint16_t>(n);
    Dos::State::succeed(r);
}

void seek_handle(Dos::State& st, Regs& r) {
    const std::optional<uint8_t> e = st.handle_entry(r.bx);
    if (!e) return st.fail(r, DosError::invalid_handle);
    if (r.al() > 2) return st.fail(r, DosError::invalid_function);
    const HostFile& f = st.files[*e];
    uint32_t pos = 0;
    // Devices have no position: the call succeeds and returns 0 without touching the entry.
    if (f.kind == DeviceKind::file) {
        // CX:DX holds one 32-bit offset. A negative one works through wraparound: from position
        // 0x12000, FFFF:FFF0 (-16) gives 0x11FF0, returned as DX=0001 and AX=1FF0.
        const uint32_t offset = (uint32_t{r.cx} << 16) | r.dx;
        const uint32_t base = r.al() == 0   ? 0
                              : r.al() == 1 ? sft_field32(st, *e, layout::sft_position)
                                            : host_size(f.fd);
        pos = base + offset; // 32-bit arithmetic, as DOS's
        set_sft_field32(st, *e, layout::sft_position, pos);
    }
    r.ax = static_cast<uint16_t>(pos);
    r.dx = static_cast<uint16_t>(pos >> 16);
    Dos::State::succeed(r);
}

void delete_file(Dos::State& st, Regs& r) {
    const std::optional<std::string> name = read_asciz(st, r.ds, r.dx);
    if (!name) return st.fail(r, DosError::path_not_found);
    const Path p = resolve(st, *name);
    if (p.error != DosError::none) return st.fail(r, p.error);
    if (p.wildcard) return st.fail(r, DosError::file_not_found);
    if (p.device != DeviceKind::none) return st.fail(r, DosError::access_denied);
    // The read-only test has to be made here, since the host's unlink looks at the permissions of
    // the directory and not at those of the file. The root counts as a directory and is refused as
    // well.
    if (!p.exists || p.is_dir || p.read_only) {
        disk_transfer(st, disk_sector_bytes); // the directory is read, nothing is written
        return st.fail(r, p.exists ? DosError::access_denied : DosError::file_not_found);
    }
    // The directory entry is written: a drive's fault meets its critical error here.
    if (!disk_written(st, r, disk_sector_bytes, DiskArea::directory)) return;
    if (::unlink(p.host().c_str()) != 0) return st.fail(r, from_errno(errno));
    Dos::State::succeed(r);
}

void file_attributes(Dos::State& st, Regs& r) {
    if (r.al() > 1) return st.fail(r, DosError::invalid_function);
    const std::optional<std::string> name = read_asciz(st, r.ds, r.dx);
    if (!name) return st.fail(r, DosError::path_not_found);
    const Path p = resolve(st, *name);
    if (p.error != DosError::none) return st.fail(r, p.error);
    if (p.wildcard || p.device != DeviceKind::none || !p.exists || p.name.empty())
        return st.fail(r, DosError::file_not_found);
    if (r.al() == 0) {
        r.cx = attributes_of(p.info);
        // The attributes are returned in CX, with a copy in AX.
        r.ax = r.cx;
        return Dos::State::succeed(r);
    }
    // The volume and directory bits cannot be given to an entry. The other bits besides read-only
    // are accepted and have no effect.
    if (r.cx & (attr_volume | attr_directory)) return st.fail(r, DosError::access_denied);
    // A directory's host permissions are left alone although the call succeeds, as taking away
    // write permission would stop files from being created in it.
    if (p.is_dir) return Dos::State::succeed(r);
    // Setting read-only removes write permission for everybody; clearing it gives it back to the
    // owner alone. Mode 0664 thus becomes 0444 and then 0644.
    const mode_t mode =
        (r.cx & attr_read_only) ? (p.info.st_mode & ~mode_t{0222}) : (p.info.st_mode | S_IWUSR);
    // st_mode also holds the file type, which the mask takes off before chmod.
    if (::chmod(p.host().c_str(), mode & 07777) != 0) return st.fail(r, DosError::access_denied);
    Dos::State::succeed(r);
}

// A name in FCB form: 8 + 3 characters, upper case, blank-padded; "*" fills its part with "?".
// nullopt when the name has no 8.3 form.
std::optional<std::array<char, 11>> fcb_form(const std::string& name, bool wild) {
    std::array<char, 11> out;
    out.fill(' ');
    // The two directory links hold dots in the stem, which the split at the first dot below would
    // lose.
    if (name == "." || name == "..") {
        for (std::size_t i = 0; i < name.size(); ++i)
            out[i] = '.';
        return out;
    }
    const std::size_t dot = name.find('.');
    const std::string stem = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (stem.size() > 8 && !wild) return std::nullopt;
    // A second dot has no place in the 8.3 form, so an entry such as "a.tar.gz" is never found by
    // a search.
    if (ext.find('.') != std::string::npos || (ext.size() > 3 && !wild)) return std::nullopt;
    const auto fill = [&](const std::string& part, std::size_t at, std::size_t width) -> bool {
        for (std::size_t i = 0; i < part.size() && i < width; ++i) {
            const char c = part[i];
            if (c == '*') {
                if (!wild) return false;
                // '*' fills its part to the end, and whatever follows it in that part is dropped:
                // "A*B" searches like "A*".
                for (std::size_t j = i; j < width; ++j)
                    out[at + j] = '?';
                return true;
            }
            if (c == ' ' || is_invalid(c) || (c == '?' && !wild)) return false;
            out[at + i] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return true;
    };
    if (!fill(stem, 0, 8) || !fill(ext, 8, 3)) return std::nullopt;
    // A host name that starts with a dot, such as ".profile", has no stem and is left out of
    // searches.
    if (stem.empty() && !wild) return std::nullopt;
    return out;
}

bool fcb_match(const std::array<char, 11>& pattern, const std::array<char, 11>& name) {
    // '?' also matches the blanks of the padding, so "A?.TXT" finds both "AB.TXT" and "A.TXT".
    for (std::size_t i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

// Entries of a directory in a fixed order (sorted), so that a search is the same every run.
std::vector<std::string> listing(const std::string& dir, bool with_dots) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir_for_open(dir).c_str());
    if (d == nullptr) return names;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if ((n == "." || n == "..") && !with_dots) continue;
        names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Finds the next match from the search state in the DTA and fills the DTA.
void find_from_dta(Dos::State& st, Regs& r, bool first) {
    const FarPtr dta = st.dta();
    const auto at = [&](uint16_t off) { return dta.linear() + off; };
    Memory& mem = st.m.mem;
    // The DTA is the program's own memory and may hold anything, so the drive byte and the
    // directory number are checked before the number is used as an index.
    const uint16_t dir_id = mem.read16(at(dta_dir_id));
    if (mem.read8(at(0)) != search_drive || dir_id >= st.search_dirs.size())
        return st.fail(r, DosError::no_more_files);
    std::array<char, 11> pattern;
    for (uint16_t i = 0; i < 11; ++i)
        pattern[i] = static_cast<char>(mem.read8(at(static_cast<uint16_t>(dta_pattern + i))));
    const uint8_t mask = mem.read8(at(dta_attr_mask));
    const std::string& dir = st.search_dirs[dir_id];
    const bool in_root = dir == st.root;
    // Subdirectories list "." and "..", the root does not.
    const std::vector<std::string> names = listing(dir, !in_root);
    const bool wild = std::find(pattern.begin(), pattern.end(), '?') != pattern.end();
    // Only the volume label is looked for: drive C: has none.
    if (mask == attr_volume)
        return st.fail(r, first && !wild ? DosError::file_not_found : DosError::no_more_files);
    for (std::size_t i = mem.read16(at(dta_next)); i < names.size(); ++i) {
        const std::optional<std::array<char, 11>> fcb = fcb_form(names[i], false);
        if (!fcb || !fcb_match(pattern, *fcb)) continue;
        struct stat sb {};
        if (::stat((dir + names[i]).c_str(), &sb) != 0) continue;
        const uint8_t attr = attributes_of(sb);
        // Directories turn up only when the mask asks for them. Ordinary files, read-only ones
        // included, turn up under any mask that gets this far.
        if ((attr & attr_directory) && !(mask & attr_directory)) continue;
        // Passes over host entries that are neither directories nor regular files, such as sockets
        // and pipes.
        if (!S_ISDIR(sb.st_mode) && !S_ISREG(sb.st_mode)) continue;
        // Stored before the return so that the next call goes on behind this entry.
        mem.write16(at(dta_next), static_cast<uint16_t>(i + 1));
        mem.write8(at(dta_found_attr), attr);
        uint16_t t = 0, d = 0;
        dos_time_date(sb.st_mtime, t, d);
        mem.write16(at(dta_time), t);
        mem.write16(at(dta_date), d);
        mem.write32(at(dta_size), S_ISDIR(sb.st_mode) ? 0 : static_cast<uint32_t>(sb.st_size));
        // The name as DOS keeps it in the directory: upper case (an open finds the host's
        // file in any case).
        for (uint16_t k = 0; k < 13; ++k) {
            const auto c = k < names[i].size() ? static_cast<unsigned char>(names[i][k]) : 0;
            mem.write8(at(static_cast<uint16_t>(dta_name + k)),
                       static_cast<uint8_t>(std::toupper(c)));
        }
        return Dos::State::succeed(r);
    }
    // Puts the index at the end of the listing, so that a further find next fails again rather
    // than starting over.
    mem.write16(at(dta_next), static_cast<uint16_t>(names.size()));
    st.fail(r, first && !wild ? DosError::file_not_found : DosError::no_more_files);
}

// Sets up the search state in the DTA and hands over to find_from_dta for the first match, so find
// first and find next share one loop.
void find_first(Dos::State& st, Regs& r) {
    const std::optional<std::string> given = read_asciz(st, r.ds, r.dx);
    if (!given) return st.fail(r, DosError::path_not_found);
    std::string text = *given;
    // The directory is resolved as a path; the last component is the pattern.
    std::size_t cut = text.find_last_of("\\/");
    // With no separator, a drive prefix ends the directory part: "C:*.TXT" splits into "C:" and
    // "*.TXT".
    if (cut == std::string::npos && text.size() >= 2 && text[1] == ':') cut = 1;
    std::string pattern = cut == std::string::npos ? text : text.substr(cut + 1);
    const std::string dir_text = cut == std::string::npos ? "" : text.substr(0, cut + 1);
    // The added "." makes the text name the directory itself: "C:\GAMES\*.EXE" resolves
    // "C:\GAMES\.", whose last component is GAMES. For the root p.name is empty, and p.dir already
    // has the form needed.
    const Path p = resolve(st, dir_text.empty() ? "." : dir_text + ".");
    if (p.error != DosError::none || !p.is_dir) return st.fail(r, DosError::path_not_found);
    const std::string dir = p.name.empty() ? p.dir : p.host() + "/";
    if (pattern.empty()) pattern = "*.*";
    const std::optional<std::array<char, 11>> fcb = fcb_form(pattern, true);
    if (!fcb) return st.fail(r, DosError::file_not_found);
    uint16_t id = 0;
    // A directory searched before keeps its number, so repeated searches do not lengthen the list.
    // Entries are not removed here either, as a DTA may still hold their number.
    const auto known = std::find(st.search_dirs.begin(), st.search_dirs.end(), dir);
    if (known != st.search_dirs.end()) {
        id = static_cast<uint16_t>(known - st.search_dirs.begin());
    } else {
        id = static_cast<uint16_t>(st.search_dirs.size());
        st.search_dirs.push_back(dir);
    }
    const FarPtr dta = st.dta();
    Memory& mem = st.m.mem;
    // Clears the 21 bytes of search state ahead of the found attribute, so nothing of an earlier
    // search stays behind in the fields not set below.
    for (uint16_t i = 0; i < 0x15; ++i)
        mem.write8(dta.linear() + i, 0);
    mem.write8(dta.linear(), search_drive);
    for (uint16_t i = 0; i < 11; ++i)
        mem.write8(dta.linear() + dta_pattern + i, static_cast<uint8_t>((*fcb)[i]));
    mem.write8(dta.linear() + dta_attr_mask, r.cl());
    mem.write16(dta.linear() + dta_next, 0);
    mem.write16(dta.linear() + dta_dir_id, id);
    // A device's name without wildcards is found, as DOS 3+ finds it: attribute 40h, size 0,
    // the date and time of now.
    if (st.v3() && std::none_of(pattern.begin(), pattern.end(), is_wild) &&
        device_named(pattern) != DeviceKind::none) {
        // An index past any entry of the listing, so a find next after the device ends with
        // no_more_files.
        mem.write16(dta.linear() + dta_next, 0xFFFF);
        mem.write8(dta.linear() + dta_found_attr, 0x40);
        uint16_t t = 0, d = 0;
        dos_time_date(static_cast<std::time_t>(st.m.unix_time()), t, d);
        mem.write16(dta.linear() + dta_time, t);
        mem.write16(dta.linear() + dta_date, d);
        mem.write32(dta.linear() + dta_size, 0);
        std::string name = pattern.substr(0, pattern.find('.'));
        for (uint16_t k = 0; k < 13; ++k) {
            const auto c = k < name.size() ? static_cast<unsigned char>(name[k]) : 0;
            mem.write8(dta.linear() + dta_name + k, static_cast<uint8_t>(std::toupper(c)));
        }
        return Dos::State::succeed(r);
    }
    find_from_dta(st, r, true);
}

void ioctl(Dos::State& st, Regs& r) {
    // Comes before the handle lookup because this call is given a drive in BX, not a handle.
    if (r.al() == 0x08) { // removable media? drive C: is fixed
        r.ax = 1;
        return Dos::State::succeed(r);
    }
    const std::optional<uint8_t> e = st.handle_entry(r.bx);
    if (!e) return st.fail(r, DosError::invalid_handle);
    const uint16_t info = sft_field16(st, *e, layout::sft_device_info);
    switch (r.al()) {
    case 0x00:
        r.dx = info;
        r.ax = info;
        return Dos::State::succeed(r);
    case 0x01:
        // Bit 7 marks a device; the information word of a file cannot be set.
        if (!(info & 0x80)) return st.fail(r, DosError::invalid_function);
        // Only the low byte comes from the program. Bit 7 is forced on so that the entry goes on
        // being a device.
        set_sft_field16(st, *e, layout::sft_device_info,
                        static_cast<uint16_t>((info & 0xFF00) | r.dl() | 0x80));
        return Dos::State::succeed(r);
    case 0x06: {
        const HostFile& f = st.files[*e];
        bool ready = true;
        if (f.kind == DeviceKind::file)
            ready = sft_field32(st, *e, layout::sft_position) < host_size(f.fd);
        r.al() = ready ? 0xFF : 0x00;
        return Dos::State::succeed(r);
    }
    case 0x07: r.al() = 0xFF; return Dos::State::succeed(r);
    default: return st.fail(r, DosError::invalid_function);
    }
}

void file_time(Dos::State& st, Regs& r) {
    const std::optional<uint8_t> e = st.handle_entry(r.bx);
    if (!e) return st.fail(r, DosError::invalid_handle);
    const HostFile& f = st.files[*e];
    if (r.al() == 0) {
        struct stat sb {};
        // An entry without a host file, that is a device, gives the machine's present time.
        const std::time_t t = f.fd >= 0 && ::fstat(f.fd, &sb) == 0
                                  ? sb.st_mtime
                                  : static_cast<std::time_t>(st.m.unix_time());
        uint16_t time = 0, date = 0;
        dos_time_date(t, time, date);
        r.cx = time;
        r.dx = date;
        return Dos::State::succeed(r);
    }
    if (r.al() != 1) return st.fail(r, DosError::invalid_function);
    if (f.fd >= 0) {
        // Sets access and modification time alike. On a device the call succeeds and changes
        // nothing.
        const std::array<timespec, 2> times{timespec{from_dos_time_date(r.cx, r.dx), 0},
                                            timespec{from_dos_time_date(r.cx, r.dx), 0}};
        (void)::futimens(f.fd, times.data());
    }
    Dos::State::succeed(r);
}

void directory_op(Dos::State& st, Regs& r) {
    const std::optional<std::string> name = read_asciz(st, r.ds, r.dx);
    if (!name) return st.fail(r, DosError::path_not_found);
    const Path p = resolve(st, *name);
    if (p.error != DosError::none || p.wildcard) return st.fail(r, DosError::path_not_found);
    // AH tells the two calls apart: 39h makes a directory, 3Ah removes one.
    if (r.ah() == 0x39) {
        if (p.exists || p.device != DeviceKind::none) return st.fail(r, DosError::access_denied);
        if (::mkdir(p.host().c_str(), 0777) != 0) return st.fail(r, DosError::path_not_found);
        return Dos::State::succeed(r);
    }
    // The root is also the current directory, which DOS does not let a program remove.
    if (p.name.empty()) return st.fail(r, DosError::current_directory);
    if (!p.exists || !p.is_dir) return st.fail(r, DosError::path_not_found);
    // The host's rmdir refuses a directory that still has entries, and that refusal becomes
    // access_denied.
    if (::rmdir(p.host().c_str()) != 0) return st.fail(r, DosError::access_denied);
    Dos::State::succeed(r);
}

void rename_file(Dos::State& st, Regs& r) {
    const std::optional<std::string> from = read_asciz(st, r.ds, r.dx);
    const std::optional<std::string> to = read_asciz(st, r.es, r.di);
    if (!from || !to) return st.fail(r, DosError::path_not_found);
    const Path a = resolve(st, *from);
    if (a.error != DosError::none) return st.fail(r, a.error);
    const Path b = resolve(st, *to);
    if (b.error != DosError::none) return st.fail(r, b.error);
    if (a.wildcard || !a.exists || a.name.empty()) return st.fail(r, DosError::file_not_found);
    // The new name must be unused, because the host's rename would silently replace an existing
    // file. As names match in any case, changing only the case of a name is refused too. The two
    // names may lie in different directories, which moves the file.
    if (b.wildcard || b.exists || b.device != DeviceKind::none || b.name.empty())
        return st.fail(r, DosError::access_denied);
    if (::rename(a.host().c_str(), b.host().c_str()) != 0) return st.fail(r, from_errno(errno));
    Dos::State::succeed(r);
}

void current_directory(Dos::State& st, Regs& r) {
    if (r.dl() != 0 && r.dl() != 3) return st.fail(r, DosError::invalid_drive);
    // The text goes without drive or leading backslash, so for the root it is empty: a single zero
    // byte.
    st.w8(r.ds, r.si, 0); // C:\ is the current directory
    r.ax = 0x0100;
    Dos::State::succeed(r);
}

void free_space(Dos::State& st, Regs& r) {
    if (r.dl() != 0 && r.dl() != 3) {
        // This call reports a bad drive by AX=FFFF and does not go through st.fail, nor does its
        // success go through succeed.
        r.ax = 0xFFFF;
        return;
    }
    struct statvfs vfs {};
    uint64_t free_bytes = 0, total_bytes = 0;
    if (::statvfs(dir_for_open(st.root).c_str(), &vfs) == 0) {
        free_bytes = uint64_t{vfs.f_bavail} * vfs.f_frsize;
        total_bytes = uint64_t{vfs.f_blocks} * vfs.f_frsize;
    }
    // Clusters of 64 sectors of 512 bytes, 32768 bytes, keep large disks within 16-bit counts: 1
    // GiB free gives 32768 clusters. Beyond 0xFFFE clusters, just under 2 GiB, the figures stay at
    // that cap. AX and CX must match this product, as programs multiply them.
    constexpr uint64_t cluster = 64 * 512;
    r.ax = 64;
    r.cx = 512;
    r.bx = static_cast<uint16_t>(std::min<uint64_t>(free_bytes / cluster, 0xFFFE));
    r.dx = static_cast<uint16_t>(std::min<uint64_t>(total_bytes / cluster, 0xFFFE));
}

} // namespace

// Makes one INT 13h call for the whole request. Each call names the same place, cylinder 0, head
// 0, sector 1; only function and count vary. The count goes into AL, so sectors must stay below
// 256.
uint8_t bios_disk(uint8_t function, uint32_t sectors) {
    Regs r;
    r.ah() = function;
    r.al() = static_cast<uint8_t>(sectors);
    r.cx = 0x0001; // cylinder 0, sector 1
    r.dh() = 0;
    r.dl() = disk_drive;
    int86(0x13, r);
    // 0 means success. A failure that leaves AH at 0 is turned into FF, so that a caller cannot
    // mistake it for success.
    return r.cf() ? (r.ah() == 0 ? uint8_t{0xFF} : r.ah()) : uint8_t{0};
}

void disk_transfer(Dos::State& st, uint32_t bytes) {
    // Rounded up, so one byte beyond a full sector costs a second one, and zero bytes make no call
    // at all.
    uint32_t sectors = (bytes + disk_sector_bytes - 1) / disk_sector_bytes;
    (void)st;
    while (sectors > 0) {
        const uint32_t chunk = std::min<uint32_t>(sectors, 128);
        // Transfers go in pieces of at most 128 sectors: 300 become 128, 128 and 44. The status is
        // not passed on, so callers go ahead whatever the drive answers.
        bios_disk(disk_function, chunk);
        sectors -= chunk;
    }
}

// Picks the service by AH. Each works on r in place, taking its arguments from it and leaving its
// result there, and those that take a handle reach st.files through its table entry. A function
// number not listed leaves r as it was.
void int21_files(Dos::State& st, Regs& r) {
    switch (r.ah()) {
    case 0x36: return free_space(st, r);
    case 0x39:
    case 0x3A: return directory_op(st, r);
    case 0x3C: return create_file(st, r, CreateKind::create);
    case 0x3D: return open_file(st, r);
    case 0x3E:
        if (!close_handle(st, r.bx)) return st.fail(r, DosError::invalid_handle);
        return Dos::State::succeed(r);
    case 0x3F: return read_handle(st, r);
    case 0x40: return write_handle(st, r);
    case 0x41: return delete_file(st, r);
    case 0x42: return seek_handle(st, r);
    case 0x43: return file_attributes(st, r);
    case 0x44: return ioctl(st, r);
    case 0x47: return current_directory(st, r);
    case 0x4E: return find_first(st, r);
    case 0x4F: return find_from_dta(st, r, false);
    case 0x56: return rename_file(st, r);
    case 0x57: return file_time(st, r);
    case 0x5A: return create_file(st, r, CreateKind::temporary);
    case 0x5B: return create_file(st, r, CreateKind::create_new);
    default: return;
    }
}

} // namespace pc::dos
