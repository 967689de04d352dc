// Exec: a program runs another of the machine's disk through DOS 4Bh, which comes back with the
// child's code for 4Dh and the parent's PSP, DTA and vectors as they were; handles are inherited
// unless opened no-inherit; a child that stays resident lets its parent go on.
#include "../crt/machine_fixture.h"
#include "platform/crt/crt.h"

namespace {

using pc_test::MachineTest;

// The programs in these tests are C++ functions entered on the machine's disk, but they call one
// another through DOS, which takes its arguments from the machine's memory. They are laid out in
// this segment: the program name at 0000h, the command tail at 0100h and the parameter block at
// 0200h. Some tests also use 0300h for a file name and 0800h for a DTA.
constexpr uint16_t scratch = 0xD000; // plain RAM above the arena

// The loop runs one step past the last character to write the terminating zero that DOS expects
// after a name.
void put_string(uint16_t off, const std::string& s) {
    for (std::size_t i = 0; i <= s.size(); ++i)
        crt::pokeb(scratch, static_cast<uint16_t>(off + i), i < s.size() ? s[i] : '\0');
}

// Execs name with the command tail; the 4Dh word (code | kind << 8), or -error.
int exec(const std::string& name, const std::string& tail, uint8_t function = 0x00) {
    put_string(0x000, name);
    // The tail begins with its length, which does not count the carriage return at its end.
    crt::pokeb(scratch, 0x100, static_cast<char>(tail.size()));
    put_string(0x101, tail);
    // Must come after put_string, whose terminating zero it replaces. For the tail " one" the
    // length is 4 and the return goes to 0105h.
    crt::pokeb(scratch, static_cast<uint16_t>(0x101 + tail.size()), '\r');
    // Parameter block at 0200h: the parent's environment, the tail at 0100h, no FCBs.
    crt::poke(scratch, 0x200, 0);
    // Offset first, then segment: the far pointer to the tail.
    crt::poke(scratch, 0x202, 0x100);
    crt::poke(scratch, 0x204, scratch);
    pc::Regs r;
    // AH is the exec call and AL the function: 00h loads and runs, 03h loads an overlay. DS:DX
    // points to the name and ES:BX to the parameter block.
    r.ax = static_cast<uint16_t>(0x4B00 | function);
    r.ds = scratch;
    r.dx = 0;
    r.es = scratch;
    r.bx = 0x200;
    crt::intdos(r);
    // With carry set, AX is a DOS error. It is returned negative so that it cannot be taken for a
    // 4Dh word, which lies between 0 and FFFFh.
    if (r.cf()) return -int{r.ax};
    // Asks for the child's ending at once, since DOS keeps it for one reading. A child that
    // returns 42 normally gives kind 0 and so the plain value 42.
    r.ax = 0x4D00;
    crt::intdos(r);
    return r.ax;
}

// Puts three programs on the disk for the tests to run. child runs grand in turn, which gives two
// levels of exec below the test's parent, and keeper stays resident. Programs receive nothing but
// argc and argv, so what they observe goes into the static record returned by seen(), which the
// test examines after the machine has come back.
class Exec : public MachineTest {
  protected:
    void SetUp() override {
        boot();
        loader->disk().add("child", child_main);
        loader->disk().add("grand", grand_main);
        loader->disk().add("keeper", keeper_main);
    }

    struct Seen {
        std::vector<std::string> grand_args;
        uint16_t child_parent = 0;
        std::string child_environment;
        uint16_t child_psp = 0;
        int child_got = 0;
    };
    // One record for the whole process. It outlives a test, so a test that reads it clears it
    // first.
    static Seen& seen() {
        static Seen s;
        return s;
    }

    static int grand_main(int argc, char** argv) {
        seen().grand_args.assign(argv, argv + argc);
        return 42;
    }
    static int child_main(int argc, char** argv) {
        const uint16_t psp = crt::psp_segment();
        seen().child_psp = psp;
        // Offset 16h of a PSP holds the parent's PSP segment, and 2Ch the segment of the program's
        // own environment.
        seen().child_parent = static_cast<uint16_t>(crt::peek(psp, 0x16));
        const auto env = static_cast<uint16_t>(crt::peek(psp, 0x2C));
        // Stops at the first zero byte, so this records the first string of the environment.
        for (uint16_t i = 0; crt::peekb(env, i) != 0; ++i)
            seen().child_environment.push_back(crt::peekb(env, i));
        // The child changes the vectors its parent must get back.
        crt::setvect(0x23, crt::MK_FP(0x1111, 0x2222));
        crt::setvect(0x24, crt::MK_FP(0x3333, 0x4444));
        // With the argument one, the tail becomes " one two", so grand should see two arguments
        // after its own name.
        seen().child_got =
            exec("C:\\GRAND.EXE", argc > 1 ? std::string(" ") + argv[1] + " two" : "");
        // Adding 1 makes the codes of the two levels differ: 42 from grand, 43 from child.
        return seen().child_got + 1;
    }
    static int keeper_main(int, char**) {
        crt::setvect(0x61, crt::MK_FP(0x5555, 0x6666));
        // Stays resident with code 6 and 20h paragraphs, which is 512 bytes, of memory.
        crt::keep(6, 0x20);
        return 1; // not reached until resumed
    }
};

TEST_F(Exec, CodesComeBackThroughTwoLevelsWithTheParentsStateAsItWas) {
    seen() = {};
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    loader->set_exec_log(log);
    // The parent is a lambda without captures, so these are static: it can write to them, and the
    // checks after run() can read them.
    static int code = 0;
    static uint16_t own_psp = 0, psp_after = 0;
    static pc::FarPtr dta_after{}, v22{}, v23{}, v24{}, v22_after{}, v23_after{}, v24_after{};
    // Starts at a value other than 0, so the expected 0 has to come from the parent's reading.
    static uint8_t indos_after = 0xFF;
    const auto r = run(
        [] {
            own_psp = crt::psp_segment();
            pc::Regs d;
            d.ah() = 0x1A; // a DTA of the parent's own
            d.ds = scratch;
            d.dx = 0x0800;
            crt::intdos(d);
            // 22h is the address to return to at the end, 23h the Ctrl-C handler and 24h the
            // critical error handler. The child overwrites 23h and 24h, and exec itself normally
            // sets 22h for the child, so the three are compared before and after.
            v22 = crt::getvect(0x22);
            v23 = crt::getvect(0x23);
            v24 = crt::getvect(0x24);
            code = exec("child", " one");
            // Function 2Fh gives the current DTA in ES:BX. It must be the address set through 1Ah
            // above, not one belonging to the child.
            d.ah() = 0x2F;
            crt::intdos(d);
            dta_after = {d.es, d.bx};
            d.ah() = 0x62;
            crt::intdos(d);
            psp_after = d.bx;
            v22_after = crt::getvect(0x22);
            v23_after = crt::getvect(0x23);
            v24_after = crt::getvect(0x24);
            // Read by the running parent between two DOS calls, when the flag must be back at 0
            // although two nested execs have passed through DOS.
            indos_after = static_cast<uint8_t>(
                crt::peekb(pc::dos::installed(pc::machine())->indos_address().segment,
                           pc::dos::installed(pc::machine())->indos_address().offset));
            return 0;
        },
        "parent");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(code, 43);
    EXPECT_EQ(seen().child_got, 42);
    EXPECT_EQ(seen().grand_args, (std::vector<std::string>{"C:\\GRAND.EXE", "one", "two"}));
    EXPECT_EQ(seen().child_parent, own_psp);
    // The parameter block named environment 0, which means a copy of the parent's, so the string
    // passed on from the parent is what the child finds.
    EXPECT_EQ(seen().child_environment, "COMSPEC=C:\\COMMAND.COM");
    EXPECT_EQ(psp_after, own_psp);
    EXPECT_EQ(dta_after, (pc::FarPtr{scratch, 0x0800}));
    EXPECT_EQ(v22_after, v22);
    EXPECT_EQ(v23_after, v23);
    EXPECT_EQ(v24_after, v24);
    EXPECT_EQ(indos_after, 0);
    EXPECT_EQ(dos->indos(), 0);
    EXPECT_EQ(dos->current_psp(), dos->root_psp());

    // A stream that was written has to be repositioned before it is read.
    std::rewind(log);
    char text[256] = {};
    std::string s(text, std::fread(text, 1, sizeof text - 1, log));
    std::fclose(log);
    std::vector<std::string> lines;
    // Splits the log at its newlines and relies on each entry ending with one.
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t nl = s.find('\n', at);
        const std::string line = s.substr(at, nl - at);
        // Drops the first word of the entry, up to the first blank, and compares the rest.
        lines.push_back(line.substr(line.find(' ') + 1));
        at = nl + 1;
    }
    // Entries are made as programs end, so the innermost comes first.
    EXPECT_EQ(lines, (std::vector<std::string>{"grand exit 42", "child exit 43", "parent exit 0"}));
}

TEST_F(Exec, RefusalsAreDosErrorsAndTheParentGoesOn) {
    static std::vector<int> results;
    results.clear();
    EXPECT_EQ(run([] {
                  results.push_back(exec("nothere", ""));
                  results.push_back(exec("C:\\DIR\\NOTHERE.COM", ""));
                  // One character too many. The area for the tail in a PSP is 128 bytes: the
                  // length, up to 126 characters and the carriage return. The call further down
                  // with 126 must succeed.
                  results.push_back(exec("grand", std::string(127, 'x')));
                  results.push_back(exec("grand", "", 0x03)); // overlay: not on this machine
                  results.push_back(exec("grand", std::string(126, 'x')));
                  // With all of memory taken there is no room for the child.
                  pc::Regs r;
                  // A request for FFFFh paragraphs cannot be met; DOS answers with the size of the
                  // largest free block in BX.
                  r.ah() = 0x48;
                  r.bx = 0xFFFF;
                  crt::intdos(r);
                  // AH is set again because the failed call left its error code in AX, while BX
                  // already holds the size to ask for.
                  r.ah() = 0x48;
                  crt::intdos(r);
                  results.push_back(exec("grand", ""));
                  return 5;
              }).code,
              5);
    // In order: file not found twice, bad format for the long tail, invalid function for the
    // overlay, the code 42 of a normal run, and not enough memory. The 42 after four refusals
    // shows that they left the parent able to exec.
    EXPECT_EQ(results, (std::vector<int>{-2, -2, -11, -1, 42, -8}));
    EXPECT_EQ(dos->indos(), 0);
}

TEST_F(Exec, TheChildGetsACopyOfTheEnvironmentItsParentGives) {
    static std::vector<std::string> strings;
    static int unterminated = 0;
    strings.clear();
    loader->disk().add("envy", [](int, char**) {
        // The child finds its copy through its own PSP, not at the address the parent used.
        const auto env = static_cast<uint16_t>(crt::peek(crt::psp_segment(), 0x2C));
        std::string s;
        // A zero ends a string, and an empty string ends the block. A=1 and B=two are stored, then
        // the next zero finds s empty and the loop stops, before whatever follows the strings.
        for (uint16_t i = 0;; ++i) {
            const char c = crt::peekb(env, i);
            if (c != '\0') {
                s.push_back(c);
            } else if (s.empty()) {
                break;
            } else {
                strings.push_back(s);
                s.clear();
            }
        }
        return 0;
    });
    run([] {
        // The environment block at E000:0000, given in the parameter block's first word.
        constexpr uint16_t env = 0xE000;
        // The length is given because the text contains zeros, at the first of which a plain
        // conversion would stop. Eleven characters are written out, and the twelfth is the
        // literal's own terminator.
        const std::string block("A=1\0B=two\0\0", 12);
        for (uint16_t i = 0; i < block.size(); ++i)
            crt::pokeb(env, i, block[i]);
        // Like exec(), but with a chosen environment segment and an empty tail, and it returns 0
        // for success instead of the child's code.
        const auto exec_with = [](uint16_t segment) {
            put_string(0x000, "envy");
            crt::pokeb(scratch, 0x100, 0);
            crt::pokeb(scratch, 0x101, '\r');
            crt::poke(scratch, 0x200, static_cast<int>(segment));
            crt::poke(scratch, 0x202, 0x100);
            crt::poke(scratch, 0x204, scratch);
            pc::Regs r;
            r.ax = 0x4B00;
            r.ds = scratch;
            r.es = scratch;
            r.bx = 0x200;
            crt::intdos(r);
            return r.cf() ? -int{r.ax} : 0;
        };
        if (exec_with(env) != 0) return 1;
        // A block with no end within 32 KiB is refused.
        for (uint16_t i = 0; i < 0x8000; ++i)
            crt::pokeb(0xE800, i, 'x');
        // The 8000h bytes just filled hold no zero, so the search for the end fails and DOS error
        // 10, bad environment, is expected. A refused child does not run, so strings must still
        // hold the two entries of the first call.
        unterminated = exec_with(0xE800);
        return 0;
    });
    EXPECT_EQ(strings, (std::vector<std::string>{"A=1", "B=two"}));
    EXPECT_EQ(unterminated, -10);
}

TEST_F(Exec, TheChildInheritsHandlesUnlessOpenedNoInherit) {
    put_file("a.txt", "");
    put_file("b.txt", "");
    static int in_child_a = 0, in_child_b = 0, after = 0;
    // The child uses handle numbers 5 and 6 without opening anything, so its writes succeed just
    // where the handle was inherited.
    loader->disk().add("writer", [](int, char**) {
        in_child_a = crt::write(5, "x", 1);
        in_child_b = crt::write(6, "x", 1);
        return 0;
    });
    run([] {
        const int a = crt::open("a.txt", crt::o_wronly | crt::o_binary);
        pc::Regs r;
        // AL = 81h: the low bits ask for writing and bit 7 keeps the handle from children.
        r.ax = 0x3D81; // write only, no inherit
        r.ds = scratch;
        r.dx = 0x300;
        put_string(0x300, "b.txt");
        crt::intdos(r);
        const int b = r.ax;
        // Handles 0 to 4 are the standard ones, so the first two files opened get 5 and 6. The
        // child has these numbers built in, and the test would mean nothing with others.
        if (a != 5 || b != 6) return 1;
        (void)exec("writer", "");
        // The parent's handle must survive the child's end. Parent and child share one file
        // position, so y lands after the child's x and the file reads xy.
        after = crt::write(a, "y", 1);
        crt::close(a);
        crt::close(b);
        return 0;
    });
    EXPECT_EQ(in_child_a, 1);
    EXPECT_EQ(in_child_b, -1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(file("a.txt"), "xy");
    EXPECT_EQ(file("b.txt"), "");
}

TEST_F(Exec, AChildThatStaysResidentLetsItsParentGoOnWithItsVectorHooked) {
    static int code = 0;
    static pc::FarPtr hooked{};
    run([] {
        code = exec("keeper", "");
        // Unlike 23h and 24h, this vector is not given back when the child ends: a resident
        // program stays reachable through it.
        hooked = crt::getvect(0x61);
        return 0;
    });
    // The low byte is the code 6 passed to keep.
    EXPECT_EQ(code, 0x0306); // kind 3: stayed resident
    EXPECT_EQ(hooked, (pc::FarPtr{0x5555, 0x6666}));
    EXPECT_EQ(loader->resident_programs(), 1u);
}

TEST_F(Exec, AChildEndedByCtrlCGivesItsParentTheTypeAndDosCode) {
    static bool after = false;
    loader->disk().add("breaker", [](int, char**) {
        pc::Machine& machine = pc::machine();
        for (const int scan : {0x1D, 0x2E, 0xAE, 0x9D}) // Ctrl, C, C up, Ctrl up
            if (machine.feed(static_cast<uint8_t>(scan))) machine.cpu.checkpoint();
        // By this call at the latest the Ctrl-C has to end the program, so after stays false and
        // the return value 9 is not used.
        crt::puts("never shown");
        after = true;
        return 9;
    });
    static int code = 0;
    run([] {
        code = exec("breaker", "");
        return 0;
    });
    EXPECT_FALSE(after);
    // Kind 1 in the high byte means ended by Ctrl-C, with code 0 in the low byte.
    EXPECT_EQ(code, 0x0100);
    // The flag must come back to 0 even for a program that did not return from its main function.
    EXPECT_EQ(dos->indos(), 0);
}

TEST(ProgramDisk, FindsAProgramByAnyFormOfItsName) {
    pc::ProgramDisk disk;
    disk.add("tv_demo", [](int, char**) { return 1; });
    disk.add("tunlab", [](int, char**) { return 2; });
    // Case, drive, directory, either kind of slash and the extension .EXE make no difference:
    // c:/bin/Tv_Demo finds the program although no directory was given when it was added.
    for (const char* name :
         {"tv_demo", "TV_DEMO.EXE", "C:\\TV_DEMO.EXE", "c:/bin/Tv_Demo", "\\tv_demo.exe"}) {
        const pc::DiskProgram* p = disk.find(name);
        ASSERT_NE(p, nullptr) << name;
        // The entry keeps the name it was added under, not the form used to look for it.
        EXPECT_EQ(p->name, "tv_demo") << name;
    }
    // No match for an empty name, a path without a file name, a shortened name, or the extension
    // .com.
    for (const char* name : {"", "C:", "tv_demo.com", "tv_dem", "C:\\"})
        EXPECT_EQ(disk.find(name), nullptr) << name;
    // Adding a name that differs only in case replaces the earlier entry: the count stays at 2 and
    // the program found is the new one, returning 3.
    disk.add("TUNLAB", [](int, char**) { return 3; });
    EXPECT_EQ(disk.programs().size(), 2u);
    EXPECT_EQ(disk.find("tunlab")->main(0, nullptr), 3);
}

} // namespace
