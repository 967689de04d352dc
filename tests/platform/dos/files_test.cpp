// The file services on drive C: (a host directory): bytes through DOS unchanged in both
// directions, seeks, the error codes of failed opens and creates, attributes, names that differ
// in case, find first and next, and the BIOS disk call behind every transfer.
#include <sys/stat.h>

#include "dos_fixture.h"

namespace {

using dos_test::Booted;

// Each direction is checked from the far side: bytes written through DOS are read back by the
// host, and bytes the host wrote are read through DOS. A translation applied on the way out and
// undone on the way in would otherwise go unseen.
TEST(Files, DosPassesTextAndBinaryBytesUnchanged) {
    Booted b;
    // What a run-time writes in text mode (CR LF, a Ctrl-Z) reaches the host as it is.
    const std::string text = "line one\r\nline two\r\n\x1A";
    const int h = b.create("TEXT.TXT");
    ASSERT_GE(h, 0);
    EXPECT_EQ(b.write(h, text), static_cast<int>(text.size()));
    EXPECT_TRUE(b.close(h));
    EXPECT_EQ(b.drive.read("TEXT.TXT"), text);

    // And a CR LF file from the host, with bytes after its Ctrl-Z, comes back as it is.
    std::string binary = "a\r\nb\x1A"
                         "after";
    // The explicit length is needed because the literal starts with a zero byte; taken as a C
    // string it would append nothing.
    binary += std::string("\0\xFF\x80", 3);
    b.drive.write("bin.dat", binary);
    const int r = b.open("bin.dat", 0);
    ASSERT_GE(r, 0);
    // Four bytes stop just before the Ctrl-Z, so the next read starts on it and must still return
    // the nine bytes from there to the end.
    EXPECT_EQ(b.read(r, 4), "a\r\nb");
    EXPECT_EQ(b.read(r, 100), binary.substr(4));
    EXPECT_EQ(b.read(r, 100), ""); // at the end: 0 bytes, no error
    EXPECT_TRUE(b.close(r));
}

TEST(Files, SeekFromEachOriginAndTruncateByWritingNothing) {
    Booted b;
    b.drive.write("s.dat", "0123456789");
    const int h = b.open("s.dat", 2);
    ASSERT_GE(h, 0);
    struct Case {
        uint8_t origin;
        int32_t offset;
        uint32_t expected;
    };
    // The cases share one handle and depend on their order, since origin 1 counts from where the
    // previous case ended: 3 from the start, 3+2=5, the end at 10, 10-4=6, then 6-6=0.
    for (const Case c :
         {Case{0, 3, 3}, Case{1, 2, 5}, Case{2, 0, 10}, Case{2, -4, 6}, Case{1, -6, 0}}) {
        // The offset travels as two 16-bit halves, CX high and DX low. A negative one goes as
        // two's complement: -4 becomes FFFFFFFCh, so CX=FFFFh and DX=FFFCh.
        const auto off = static_cast<uint32_t>(c.offset);
        const pc::Regs r =
            b.call(static_cast<uint16_t>(0x4200 | c.origin), static_cast<uint16_t>(h),
                   static_cast<uint16_t>(off >> 16), static_cast<uint16_t>(off));
        ASSERT_FALSE(r.cf());
        EXPECT_EQ((uint32_t{r.dx} << 16) | r.ax, c.expected) << int{c.origin} << " " << c.offset;
    }
    // Only origins 0 to 2 exist; 3 is refused with error 1, invalid function.
    EXPECT_EQ(b.call(0x4203, static_cast<uint16_t>(h)).ax, 1);
    // From position 4 the two-byte read moves to 6, and the empty write then cuts the ten-byte
    // file there, which leaves "012345".
    b.call(0x4200, static_cast<uint16_t>(h), 0, 4);
    EXPECT_EQ(b.read(h, 2), "45");
    EXPECT_EQ(b.write(h, ""), 0); // sets the end at the position
    EXPECT_TRUE(b.close(h));
    EXPECT_EQ(b.drive.read("s.dat"), "012345");
}

TEST(Files, AccessModesAreKept) {
    Booted b;
    b.drive.write("m.dat", "abc");
    const int ro = b.open("m.dat", 0);
    EXPECT_EQ(b.write(ro, "x"), -5);
    const int wo = b.open("m.dat", 1);
    EXPECT_EQ(b.read(wo, 1), "error 5");
    EXPECT_EQ(b.write(wo, "X"), 1);
    // This also shows that refused calls move nothing: X landed on the first byte although a read
    // on that handle had failed, and this handle still reads from offset 0 after its failed write.
    EXPECT_EQ(b.read(ro, 3), "Xbc");
}

TEST(Files, FailedOpensReportDosErrorCodes) {
    Booted b;
    b.drive.write("exists.txt", "x");
    b.drive.write("ro.txt", "x");
    ::chmod((b.drive.path / "ro.txt").c_str(), 0444);
    std::filesystem::create_directory(b.drive.path / "sub");
    struct Case {
        const char* name;
        uint8_t mode;
        int expected; // the handle's sign: error codes negative
    };
    // Error 2 means the last name is missing, 3 that the path to it is bad (a file used as a
    // directory and a climb above the root count too), 5 access denied and 12 a bad access mode.
    // The mode's low three bits hold the access, so 42h opens for reading and writing while 47h
    // fails. Success gives 5, the first handle after the five standard ones.
    const Case cases[] = {
        {"missing.txt", 0, -2},
        {"nodir\\exists.txt", 0, -3},
        {"sub\\missing.txt", 0, -2},
        {"exists.txt\\x", 0, -3},
        {"sub", 0, -5},
        {"ro.txt", 1, -5},
        {"ro.txt", 2, -5},
        {"exists.txt", 3, -12},
        {"exists.txt", 0x47, -12},
        {"D:\\exists.txt", 0, -3},
        {"*.txt", 0, -2},
        {"ex?sts.txt", 0, -2},
        {"..\\exists.txt", 0, -3},
        {"sub\\..\\..\\x", 0, -3},
        {"", 0, -2},
        {"ro.txt", 0, 5},
        {"exists.txt", 0x42, 5},
        {"C:\\sub\\..\\exists.txt", 2, 5},
    };
    for (const Case& c : cases) {
        const int h = b.open(c.name, c.mode);
        EXPECT_EQ(h, c.expected) << '"' << c.name << "\" mode " << int{c.mode};
        // Closing frees handle 5 again, which the later successful cases expect; a failed open
        // that used up a handle would also show there.
        if (h >= 0) {
            EXPECT_TRUE(b.close(h));
        }
    }
}

// A fallback file answers only a read-only open of its whole name in the root; the drive's own
// file of that name comes first, and no other path reaches the host file.
TEST(Files, AFallbackFileIsOpenedForReadingByItsNameInTheRootOnly) {
    Booted b;
    // A second temporary folder, outside drive C:, so the file can be reached only through the
    // fallback entry.
    dos_test::TempDir share;
    share.write("data.hlp", "from the share");
    std::filesystem::create_directory(b.drive.path / "sub");
    b.dos->add_fallback_file({"DATA.HLP", (share.path / "data.hlp").string()});
    struct Case {
        const char* name;
        uint8_t mode;
        const char* read; // what reading the opened file gives, or the open's error
    };
    // The path is resolved before the name is compared, so sub\..\Data.Hlp counts as a name in the
    // root. Where the fallback does not apply, the open gives the ordinary error: 2 in an existing
    // directory, 3 for a path above the root.
    const Case cases[] = {
        {"DATA.HLP", 0, "from the share"},
        {"c:\\data.hlp", 0, "from the share"},
        {"sub\\..\\Data.Hlp", 0, "from the share"},
        {"DATA.HLP", 1, "error 2"},
        {"DATA.HLP", 2, "error 2"},
        {"sub\\DATA.HLP", 0, "error 2"},
        {"..\\DATA.HLP", 0, "error 3"},
        {"DATA.HL", 0, "error 2"},
        {"DATA.HLP2", 0, "error 2"},
        {"DATA.HL?", 0, "error 2"},
    };
    for (const Case& c : cases) {
        const int h = b.open(c.name, c.mode);
        // A failed open and the text read are folded into one string, so a single column of the
        // table covers both: -2 becomes "error 2".
        const std::string got = h < 0 ? "error " + std::to_string(-h) : b.read(h, 100);
        EXPECT_EQ(got, c.read) << '"' << c.name << "\" mode " << int{c.mode};
        if (h >= 0) {
            EXPECT_TRUE(b.close(h));
        }
    }
    EXPECT_FALSE(b.drive.exists("DATA.HLP"));
    // Creating the name makes a file on the drive and leaves the shared one untouched; from then
    // on the same open finds the drive's file.
    const int created = b.create("data.hlp");
    ASSERT_GE(created, 0);
    EXPECT_EQ(b.write(created, "own"), 3);
    EXPECT_TRUE(b.close(created));
    EXPECT_EQ(share.read("data.hlp"), "from the share");
    const int own = b.open("DATA.HLP", 0);
    EXPECT_EQ(b.read(own, 100), "own");
}

TEST(Files, CreateDeleteAndRenameRefuseWhatDosRefuses) {
    Booted b;
    b.drive.write("ro.txt", "keep");
    ::chmod((b.drive.path / "ro.txt").c_str(), 0444);
    b.drive.write("old.txt", "x");
    std::filesystem::create_directory(b.drive.path / "sub");
    EXPECT_EQ(b.create("ro.txt"), -5);
    EXPECT_EQ(b.create("sub"), -5);
    EXPECT_EQ(b.create("nodir\\new.txt"), -3);
    EXPECT_EQ(b.create("a*.txt"), -3);
    EXPECT_EQ(b.call(0x5B00, 0, 0, b.put("old.txt")).ax, 80); // create new over a file
    EXPECT_EQ(b.drive.read("old.txt"), "x");
    // Delete takes no wildcards: *.txt gives error 2 although ro.txt and old.txt would match. The
    // successful delete of OLD.TXT after the loop relies on old.txt having survived it.
    for (const auto& [name, code] : std::vector<std::pair<const char*, uint16_t>>{
             {"missing.txt", 2}, {"ro.txt", 5}, {"sub", 5}, {"nodir\\x", 3}, {"*.txt", 2}}) {
        const pc::Regs r = b.call(0x4100, 0, 0, b.put(name));
        EXPECT_TRUE(r.cf()) << name;
        EXPECT_EQ(r.ax, code) << name;
    }
    EXPECT_EQ(b.drive.read("ro.txt"), "keep");
    EXPECT_FALSE(b.call(0x4100, 0, 0, b.put("OLD.TXT")).cf());
    EXPECT_FALSE(b.drive.exists("old.txt"));

    b.drive.write("a.txt", "A");
    // Rename takes its new name in ES:DI, which call() cannot set, so the registers are filled by
    // hand. The two names sit 40h bytes apart so that the second put() does not overwrite the
    // first.
    pc::Regs r;
    r.ax = 0x5600;
    r.ds = r.es = dos_test::scratch;
    r.dx = b.put("A.TXT", 0);
    r.di = b.put("b.txt", 0x40);
    (void)pc::int86(0x21, r);
    EXPECT_FALSE(r.cf());
    EXPECT_EQ(b.drive.read("b.txt"), "A");
}

TEST(Files, CreateTemporaryMakesAFreshName) {
    Booted b;
    // Function 5Ah appends the name it makes to the path in the caller's buffer, so the result is
    // read back from this same address.
    const uint16_t at = b.put("sub\\");
    std::filesystem::create_directory(b.drive.path / "sub");
    const pc::Regs r1 = b.call(0x5A00, 0, 0, at);
    ASSERT_FALSE(r1.cf());
    const std::string first = b.asciz(dos_test::scratch, at);
    // The path must be written again: the buffer now holds the first file's full name, and the new
    // terminator cuts it back to the directory.
    const pc::Regs r2 = b.call(0x5A00, 0, 0, b.put("sub\\"));
    ASSERT_FALSE(r2.cf());
    const std::string second = b.asciz(dos_test::scratch, at);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.substr(0, 4), "sub\\");
    // Dropping the first four characters removes "sub\", because the host path needs a forward
    // slash.
    EXPECT_TRUE(b.drive.exists("sub/" + first.substr(4)));
    EXPECT_TRUE(b.drive.exists("sub/" + second.substr(4)));
}

TEST(Files, AttributesReadAndSet) {
    Booted b;
    b.drive.write("f.txt", "x");
    std::filesystem::create_directory(b.drive.path / "d");
    // Returns the attributes from CX, or the negated error code, so one comparison covers both
    // outcomes.
    const auto get = [&](const char* name) {
        const pc::Regs r = b.call(0x4300, 0, 0, b.put(name));
        return r.cf() ? -int{r.ax} : int{r.cx};
    };
    EXPECT_EQ(get("f.txt"), 0x20);
    EXPECT_EQ(get("D"), 0x10);
    EXPECT_EQ(get("missing"), -2);
    EXPECT_EQ(get("x\\missing"), -3);
    // Only the read-only bit is set here, yet 21h is read back: the archive bit stays reported for
    // a file. The bit also takes effect, as the open for writing below fails with 5 until it is
    // cleared.
    EXPECT_FALSE(b.call(0x4301, 0, 0x01, b.put("F.TXT")).cf());
    EXPECT_EQ(get("f.txt"), 0x21);
    EXPECT_EQ(b.open("f.txt", 1), -5);
    // The directory attribute cannot be given to a file; the call fails with 5.
    EXPECT_EQ(b.call(0x4301, 0, 0x10, b.put("f.txt")).ax, 5);
    EXPECT_FALSE(b.call(0x4301, 0, 0x20, b.put("f.txt")).cf());
    EXPECT_EQ(get("f.txt"), 0x20);
    EXPECT_GE(b.open("f.txt", 1), 0);
    EXPECT_EQ(b.call(0x4302, 0, 0, b.put("f.txt")).ax, 1);
}

TEST(Files, NamesThatDifferOnlyInCaseFindTheExistingFile) {
    Booted b;
    b.drive.write("Hello.Txt", "hello");
    b.drive.write("SubDir/Inner.DAT", "inner");
    // The spellings cover a drive without a backslash, a path from the root, both slashes, dot
    // components and a trailing dot that stands for no extension.
    for (const char* name : {"Hello.Txt", "HELLO.TXT", "hello.txt", "C:hello.txt", "c:\\HELLO.txt",
                             "\\hello.TXT", "subdir\\inner.dat", "SUBDIR/INNER.DAT",
                             "C:\\SubDir\\INNER.dat", ".\\subdir\\..\\hello.txt", "HELLO.TXT."}) {
        const int h = b.open(name, 0);
        ASSERT_GE(h, 0) << name;
        // The expected text is derived from the name: only the spellings of Inner.DAT contain
        // "nner" or "NNER".
        EXPECT_EQ(b.read(h, 20), std::string(name).find("nner") != std::string::npos ||
                                         std::string(name).find("NNER") != std::string::npos
                                     ? "inner"
                                     : "hello")
            << name;
        EXPECT_TRUE(b.close(h));
    }
    // A create over it in another case replaces it: still one file.
    const int h = b.create("HELLO.TXT");
    EXPECT_EQ(b.write(h, "new"), 3);
    EXPECT_TRUE(b.close(h));
    EXPECT_EQ(b.drive.read("Hello.Txt"), "new");
    // A host that ignores case reports HELLO.TXT as existing because it is the same file, so
    // existence alone is no failure; only different contents would be.
    EXPECT_FALSE(b.drive.exists("HELLO.TXT") && b.drive.read("HELLO.TXT") != "new");
    std::size_t files = 0;
    // The iterator does not descend, so SubDir and the file in it are not counted and one regular
    // file must remain.
    for (const auto& e : std::filesystem::directory_iterator(b.drive.path))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
    // A new file keeps the name as the program gave it.
    EXPECT_TRUE(b.close(b.create("NewFile.Dat")));
    EXPECT_TRUE(b.drive.exists("NewFile.Dat"));
}

TEST(Files, DevicesOpenByName) {
    Booted b;
    std::string out;
    b.dos->set_output_hook([&](pc::dos::OutputStream, const uint8_t* p, std::size_t n) {
        out.append(reinterpret_cast<const char*>(p), n);
    });
    // NUL accepts all the bytes and drops them, and a read from it ends at once with nothing.
    const int nul = b.open("NUL", 2);
    ASSERT_GE(nul, 0);
    EXPECT_EQ(b.write(nul, "gone"), 4);
    EXPECT_EQ(b.read(nul, 4), "");
    const int con = b.open("con", 1);
    EXPECT_EQ(b.write(con, "Hi"), 2);
    EXPECT_EQ(b.screen_row(0), "Hi");
    EXPECT_EQ(out, ""); // CON opened anew is not standard output
    EXPECT_FALSE(b.drive.exists("NUL"));
    EXPECT_FALSE(b.drive.exists("con"));
}

// The BIOS disk calls DOS makes, as a program that hooks INT 13h sees them.
std::vector<int> disk_sectors;
// Kept at file scope because disk_spy receives only the registers and needs the hook to chain.
pc::VectorHook disk_hook;
void disk_spy(pc::Regs& r) {
    // Records the sector count in AL for functions 03h and 04h on the first hard disk, 80h.
    if ((r.ah() == 0x03 || r.ah() == 0x04) && r.dl() == 0x80) disk_sectors.push_back(r.al());
    // Passes the call on to the handler that was there before, so the disk call still has its
    // effect and cost while being watched.
    pc::machine().cpu.frame().ret = disk_hook.chain(r);
}

TEST(Files, EveryTransferIsOneBiosDiskCallCostingAMillisecondASector) {
    Booted b;
    // The list is global, so entries from an earlier run have to go first.
    disk_sectors.clear();
    ASSERT_TRUE(disk_hook.install(0x13, disk_spy, "disk spy"));
    const uint64_t t0 = b.m.now();
    const int h = b.create("d.bin");
    EXPECT_EQ(b.write(h, std::string(1000, 'x')), 1000);
    EXPECT_EQ(b.write(h, std::string(512, 'y')), 512);
    EXPECT_TRUE(b.close(h));
    const int r = b.open("d.bin", 0);
    EXPECT_EQ(b.read(r, 513).size(), 513u);
    // The file holds 1000+512=1512 bytes; after 513 of them, 999 remain however many are asked
    // for.
    EXPECT_EQ(b.read(r, 4096).size(), 999u);
    EXPECT_EQ(b.read(r, 10), ""); // nothing moved: no call
    EXPECT_TRUE(b.close(r));
    EXPECT_FALSE(b.call(0x4100, 0, 0, b.put("d.bin")).cf());
    EXPECT_FALSE(b.call(0x3000).cf()); // no disk
    (void)disk_hook.unhook();
    // Transfers count the bytes moved, rounded up to 512-byte sectors: 1000 gives 2, 512 gives 1,
    // 513 and 999 give 2 each. The other five entries, of one sector each, come from create,
    // close, open and delete.
    EXPECT_EQ(disk_sectors, (std::vector<int>{1, 2, 1, 1, 1, 2, 2, 1, 1}));
    const uint64_t spent = b.m.now() - t0;
    // The sum of the sectors listed above, at one millisecond each. The clock is virtual, so the
    // speed of the host does not matter.
    const uint64_t disk = pc::ms_to_clocks(12);
    EXPECT_GE(spent, disk);
    EXPECT_LT(spent, disk + pc::ms_to_clocks(1)); // and the 20 us entry charges
}

// Find first and next.
struct Found {
    std::string name;
    uint8_t attr;
    uint32_t size;
};

// Sets the DTA, then runs find first and find next until carry is set. The default DTA at 800h
// lies clear of the pattern, which put() writes at offset 0.
std::vector<Found> find_all(Booted& b, const std::string& pattern, uint16_t attributes,
                            uint16_t dta_off = 0x800, uint16_t* last_error = nullptr) {
    b.call(0x1A00, 0, 0, dta_off);
    std::vector<Found> found;
    pc::Regs r = b.call(0x4E00, 0, attributes, b.put(pattern));
    while (!r.cf()) {
        // Each match is copied out before find next overwrites the DTA: attribute at 15h, size at
        // 1Ah, name at 1Eh.
        found.push_back(
            {b.asciz(dos_test::scratch, static_cast<uint16_t>(dta_off + 0x1E)),
             b.m.mem.read8(pc::FarPtr{dos_test::scratch, static_cast<uint16_t>(dta_off + 0x15)}),
             b.m.mem.read32(pc::FarPtr{dos_test::scratch, static_cast<uint16_t>(dta_off + 0x1A)})});
        r = b.call(0x4F00);
    }
    // AX holds the error that ended the loop: find first's if nothing matched, otherwise find
    // next's.
    if (last_error) *last_error = r.ax;
    return found;
}

// Joins the names in the order found, so a comparison checks the order as well as the set.
std::string names(const std::vector<Found>& found) {
    std::string s;
    for (const Found& f : found)
        s += (s.empty() ? "" : " ") + f.name;
    return s;
}

// The name found is the one DOS keeps in the directory: 8.3, upper case, "NAME.EXT" with the
// blanks dropped, whatever case the host gives the file (an open finds it in any case).
TEST(Find, FirstAndNextOverTheDirectory) {
    Booted b;
    b.drive.write("a.txt", "12345");
    b.drive.write("B.TXT", "");
    b.drive.write("c.dat", "x");
    b.drive.write("noext", "x");
    b.drive.write("a long name.txt", "x"); // no 8.3 form: DOS cannot see it
    b.drive.write("toolongname.txt", "x");
    std::filesystem::create_directory(b.drive.path / "sub");
    b.drive.write("sub/inside.txt", "in");
    struct Case {
        const char* pattern;
        uint16_t attributes;
        const char* expected;
    };
    // The order follows the host's names byte by byte, where capital B sorts before small a.
    // Attribute 10h adds directories to the ordinary files rather than selecting them alone. A
    // pattern without an extension, "*" or "*.", matches only names that have none, while "*.*"
    // matches those too.
    const Case cases[] = {
        {"*.txt", 0, "B.TXT A.TXT"},
        {"*.*", 0, "B.TXT A.TXT C.DAT NOEXT"},
        {"*.*", 0x10, "B.TXT A.TXT C.DAT NOEXT SUB"},
        {"*", 0, "NOEXT"},
        {"?.TXT", 0, "B.TXT A.TXT"},
        {"A.TXT", 0, "A.TXT"},
        {"c:\\*.dat", 0, "C.DAT"},
        {"SUB\\*.*", 0x10, ". .. INSIDE.TXT"},
        {"sub\\*.txt", 0, "INSIDE.TXT"},
        {"*.", 0x10, "NOEXT SUB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(find_all(b, c.pattern, c.attributes)), c.expected) << c.pattern;

    const std::vector<Found> found = find_all(b, "a.txt", 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].size, 5u);
    EXPECT_EQ(found[0].attr, 0x20);
    EXPECT_EQ(find_all(b, "sub", 0x10).at(0).attr, 0x10);
}

// A device's name without wildcards is found, as DOS 3+ finds it (so "SUB\NUL" tells that a
// directory exists): attribute 40h, size 0, and nothing after it.
TEST(Find, ADeviceNameIsFoundWithTheDeviceAttribute) {
    Booted b;
    std::filesystem::create_directory(b.drive.path / "sub");
    for (const char* pattern : {"NUL", "con", "sub\\NUL", "c:\\prn.txt"}) {
        uint16_t error = 0;
        const std::vector<Found> found = find_all(b, pattern, 0, 0x800, &error);
        ASSERT_EQ(found.size(), 1u) << pattern;
        EXPECT_EQ(found[0].attr, 0x40) << pattern;
        EXPECT_EQ(found[0].size, 0u) << pattern;
        EXPECT_EQ(error, 18) << pattern;
    }
    EXPECT_EQ(names(find_all(b, "con", 0)), "CON");
    // The directory must exist even for a device name; otherwise the test for a directory through
    // NUL would always succeed.
    EXPECT_TRUE(find_all(b, "nodir\\NUL", 0).empty());
}

TEST(Find, NoMatchAndBadPathsReportErrors) {
    Booted b;
    b.drive.write("a.txt", "x");
    struct Case {
        const char* pattern;
        uint16_t first_error;
    };
    // The first error depends on the pattern: 18 for wildcards that match nothing, 2 for a plain
    // name that is missing, 3 when the directory part is missing or is a file.
    for (const Case c :
         {Case{"*.xyz", 18}, Case{"none.txt", 2}, Case{"nodir\\*.*", 3}, Case{"a.txt\\*.*", 3}}) {
        uint16_t error = 0;
        EXPECT_TRUE(find_all(b, c.pattern, 0, 0x800, &error).empty()) << c.pattern;
        EXPECT_EQ(error, c.first_error) << c.pattern;
    }
    uint16_t error = 0;
    EXPECT_EQ(find_all(b, "*.txt", 0, 0x800, &error).size(), 1u);
    EXPECT_EQ(error, 18); // find next at the end
}

TEST(Find, EachDtaCarriesItsOwnSearch) {
    Booted b;
    for (const char* n : {"a1.txt", "a2.txt", "a3.txt", "b1.dat", "b2.dat"})
        b.drive.write(n, "");
    // Find next takes no pattern and continues whatever search the current DTA holds, so switching
    // the DTA switches between the two searches.
    b.call(0x1A00, 0, 0, 0x800);
    ASSERT_FALSE(b.call(0x4E00, 0, 0, b.put("*.txt")).cf());
    b.call(0x1A00, 0, 0, 0x900);
    // This pattern overwrites the first one in the same buffer, so the *.txt search can go on only
    // from what was saved when it began.
    ASSERT_FALSE(b.call(0x4E00, 0, 0, b.put("*.dat")).cf());
    b.call(0x1A00, 0, 0, 0x800);
    ASSERT_FALSE(b.call(0x4F00).cf());
    EXPECT_EQ(b.asciz(dos_test::scratch, 0x81E), "A2.TXT");
    b.call(0x1A00, 0, 0, 0x900);
    ASSERT_FALSE(b.call(0x4F00).cf());
    EXPECT_EQ(b.asciz(dos_test::scratch, 0x91E), "B2.DAT");
    // The *.dat search is exhausted after two files; the *.txt search must still give its third.
    EXPECT_EQ(b.call(0x4F00).ax, 18);
    b.call(0x1A00, 0, 0, 0x800);
    ASSERT_FALSE(b.call(0x4F00).cf());
    EXPECT_EQ(b.asciz(dos_test::scratch, 0x81E), "A3.TXT");
}

} // namespace
