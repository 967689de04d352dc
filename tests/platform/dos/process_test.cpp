// PSPs and their handle tables: what DOS puts in a PSP, handles that belong to the PSP current
// when they were opened, inheritance of handles 0-4, dup, the table's limit, termination.
#include <boost/context/fiber.hpp>

#include <algorithm>

#include "dos_fixture.h"

namespace {

using dos_test::Booted;
using pc::FarPtr;

// Reads the byte at offset 18h + h of the PSP, where the table of 20 handles lies, so h must stay
// within 0-19. The byte is an index into the system file table, and FFh marks a free handle.
uint8_t jft(Booted& b, uint16_t psp, int h) {
    return b.m.mem.read8(FarPtr{psp, static_cast<uint16_t>(0x18 + h)});
}

// The reference count of the system file table entry named in FCB form, "AFILE   TXT".
int sft_refs(Booted& b, const std::string& fcb_name) {
    // Function 52h returns the list of lists in ES:BX, and the dword at BX+4 is the far pointer to
    // the first block of the system file table.
    const pc::Regs r = b.call(0x5200);
    const FarPtr sft =
        FarPtr::from_raw(b.m.mem.read32(FarPtr{r.es, static_cast<uint16_t>(r.bx + 4)}));
    // A block starts with a dword link to the next one, then the number of entries at +4, and the
    // entries follow from +6. The walk covers the first block.
    const uint16_t count =
        b.m.mem.read16(FarPtr{sft.segment, static_cast<uint16_t>(sft.offset + 4)});
    int refs = 0;
    for (uint16_t i = 0; i < count; ++i) {
        // An entry takes 3Bh bytes, with its reference count in the first word and its name at
        // +20h. Entry 2, for example, starts at 6 + 2 * 3Bh = 7Ch from the block.
        const uint16_t e = static_cast<uint16_t>(sft.offset + 6 + i * 0x3B);
        // Counts are added over all entries with the name, so two separate opens of a file add up
        // just as a dup does. An entry whose count is 0 adds nothing, even if its name is still
        // there.
        if (b.get(sft.segment, static_cast<uint16_t>(e + 0x20), 11) == fcb_name)
            refs += b.m.mem.read16(FarPtr{sft.segment, e});
    }
    return refs;
}

TEST(Psp, BeginsWithInt20AndHoldsTheProgramsSetting) {
    Booted b;
    const uint16_t root = b.dos->current_psp();
    // The last value is the size in paragraphs, which is why the word at offset 2, the segment
    // just past the program, must be psp + 300h.
    const pc::dos::CreatedProcess p =
        b.dos->create_process({"prog.exe", " 480", {"A=1", "B=2"}, 0x300});
    ASSERT_TRUE(p.ok());
    // The bytes CDh 20h, the INT 20h instruction, read as a little-endian word.
    EXPECT_EQ(b.m.mem.read16(FarPtr{p.psp, 0}), 0x20CD);
    EXPECT_EQ(b.m.mem.read16(FarPtr{p.psp, 2}), p.psp + 0x300);
    EXPECT_EQ(b.m.mem.read16(FarPtr{p.psp, 0x16}), root);
    EXPECT_EQ(b.m.mem.read16(FarPtr{p.psp, 0x2C}), p.environment);
    // Offset 32h holds the table's size and 34h the far pointer to it, which for a new process
    // leads back into its own PSP at 18h.
    EXPECT_EQ(b.m.mem.read16(FarPtr{p.psp, 0x32}), 20);
    EXPECT_EQ(b.m.mem.read32(FarPtr{p.psp, 0x34}), (FarPtr{p.psp, 0x18}).raw());
    // INT 21h followed by RETF, the entry point that a program may call far.
    EXPECT_EQ(b.get(p.psp, 0x50, 3), "\xCD\x21\xCB");
    // The count byte is 4 for " 480": the carriage return that ends the tail isn't counted.
    EXPECT_EQ(b.get(p.psp, 0x80, 6), std::string("\x04 480\r", 6));
    // Each setting ends with a NUL and an empty string ends the list. Then come the word 1 and the
    // program's full path, here with drive and upper case added. The length is given because the
    // text has NULs inside: 4 + 4 + 1 + 2 + 12 = 23.
    EXPECT_EQ(b.get(p.environment, 0, 23), std::string("A=1\0B=2\0\0\x01\0C:\\PROG.EXE\0", 23));
    EXPECT_EQ(b.m.mem.read32(FarPtr{p.psp, 0x0E}), b.m.getvect(0x23).raw());
    // Handles 0-4 come from the parent; the rest are free.
    for (int h = 0; h < 20; ++h)
        EXPECT_EQ(jft(b, p.psp, h), h < 5 ? jft(b, root, h) : 0xFF) << h;
    EXPECT_EQ(b.dos->current_psp(), p.psp);
    // Function 2Fh returns the disk transfer address, which for a new process is offset 80h of its
    // PSP, the same bytes as the command tail.
    const pc::Regs dta = b.call(0x2F00);
    EXPECT_EQ((FarPtr{dta.es, dta.bx}), (FarPtr{p.psp, 0x80}));
}

TEST(Psp, RootHandlesAreConAuxAndPrn) {
    Booted b;
    const uint16_t root = b.dos->current_psp();
    EXPECT_EQ(jft(b, root, 0), jft(b, root, 1));
    EXPECT_EQ(jft(b, root, 1), jft(b, root, 2));
    // Names are padded with blanks to 11 characters, since the whole field is compared. Handles 0,
    // 1 and 2 share one entry, hence 3.
    EXPECT_EQ(sft_refs(b, "CON        "), 3);
    EXPECT_EQ(sft_refs(b, "AUX        "), 1);
    EXPECT_EQ(sft_refs(b, "PRN        "), 1);
    const pc::dos::CreatedProcess p = b.dos->create_process({"P.EXE", "", {}, 0x100});
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(sft_refs(b, "CON        "), 6); // inherited handles share the entries
    // 4Ch ends the current process, which is P since create_process made it current. Closing its
    // inherited handles takes back its share of the count: 6 - 3 = 3.
    b.call(0x4C00);
    EXPECT_EQ(sft_refs(b, "CON        "), 3);
}

TEST(HandleTables, AFileBelongsToThePspCurrentWhenItWasOpened) {
    Booted b;
    const uint16_t root = b.dos->current_psp();
    const pc::dos::CreatedProcess a = b.dos->create_process({"A.EXE", "", {}, 0x100});
    ASSERT_TRUE(a.ok());
    const int ha = b.create("afile.txt");
    // 0-4 are inherited, so 5 is the lowest free handle. The root gets the same number below for
    // another file, which is what makes a mix-up of the two tables visible.
    ASSERT_EQ(ha, 5);
    EXPECT_EQ(b.write(ha, "from a"), 6);
    EXPECT_NE(jft(b, a.psp, 5), 0xFF);
    EXPECT_EQ(jft(b, root, 5), 0xFF);

    // Function 50h makes the PSP in BX current without ending any process, so A's files stay open
    // in the meantime.
    b.call(0x5000, root);
    // The fixture gives a DOS error as its negative: 6 is an invalid handle, and 4, further down,
    // is too many open files.
    EXPECT_EQ(b.write(5, "x"), -6); // the root has no handle 5
    const int hr = b.create("rfile.txt");
    ASSERT_EQ(hr, 5);
    EXPECT_EQ(b.write(hr, "from root"), 9);

    b.call(0x5000, a.psp);
    // Handle 5 means A's file again, and the write goes on after "from a" because the position was
    // kept.
    EXPECT_EQ(b.write(5, "!"), 1);
    EXPECT_EQ(sft_refs(b, "AFILE   TXT"), 1);
    b.call(0x4C00); // A ends: its handles are closed, the root's stay
    EXPECT_EQ(b.dos->current_psp(), root);
    EXPECT_EQ(sft_refs(b, "AFILE   TXT"), 0);
    EXPECT_EQ(b.drive.read("afile.txt"), "from a!");
    EXPECT_EQ(b.write(5, "."), 1);
    EXPECT_TRUE(b.close(5));
    EXPECT_EQ(b.drive.read("rfile.txt"), "from root.");
}

TEST(HandleTables, TwentyEntriesThenTooManyOpenFiles) {
    Booted b;
    b.drive.write("f.txt", "x");
    // Handles 0-4 are taken, which leaves 15 of the 20. Each open takes a handle of its own, even
    // for the same file.
    for (int h = 5; h < 20; ++h)
        EXPECT_EQ(b.open("f.txt", 0), h);
    EXPECT_EQ(b.open("f.txt", 0), -4);
    EXPECT_EQ(b.create("g.txt"), -4);
    EXPECT_EQ(b.call(0x4500, 1).ax, 4); // no handle left for a dup either
    EXPECT_TRUE(b.close(9));
    EXPECT_EQ(b.open("f.txt", 0), 9); // the lowest free handle
}

TEST(HandleTables, BadHandlesAreRefused) {
    Booted b;
    struct Case {
        uint16_t ax;
        uint16_t bx;
    };
    // The function is in AH. 6, 7, 8, 12 and 19 lie inside the table but are free, while 20, 30
    // and FFFFh lie beyond its end. Both kinds must give error 6.
    for (const Case c : {Case{0x3E00, 7}, Case{0x3E00, 20}, Case{0x3E00, 0xFFFF}, Case{0x3F00, 12},
                         Case{0x4000, 19}, Case{0x4200, 6}, Case{0x4500, 8}, Case{0x4400, 30}}) {
        const pc::Regs r = b.call(c.ax, c.bx, 1, 0);
        EXPECT_TRUE(r.cf()) << std::hex << c.ax << " " << c.bx;
        EXPECT_EQ(r.ax, 6) << std::hex << c.ax << " " << c.bx;
    }
    b.drive.write("f.txt", "x");
    const int h = b.open("f.txt", 0);
    EXPECT_TRUE(b.close(h));
    EXPECT_FALSE(b.close(h));
}

TEST(HandleTables, DupSharesThePositionAndForceDupRedirects) {
    Booted b;
    const int h = b.create("out.txt");
    ASSERT_GE(h, 0);
    const pc::Regs d = b.call(0x4500, static_cast<uint16_t>(h));
    ASSERT_FALSE(d.cf());
    // The dup refers to the same table entry, so this write moves the position for both handles
    // and "two" lands at offset 4 instead of over "one ".
    EXPECT_EQ(b.write(h, "one "), 4);
    EXPECT_EQ(b.write(d.ax, "two"), 3);
    EXPECT_EQ(sft_refs(b, "OUT     TXT"), 2);

    std::string copied;
    b.dos->set_output_hook([&](pc::dos::OutputStream, const uint8_t* p, std::size_t n) {
        copied.append(reinterpret_cast<const char*>(p), n);
    });
    // The dup keeps the screen's entry reachable while handle 1 points elsewhere. Without it there
    // would be nothing to force back onto handle 1.
    const int saved = static_cast<int>(b.call(0x4500, 1).ax);
    // Function 46h makes the handle in CX refer to what BX refers to. The hook must then see
    // nothing of what is written to handle 1.
    EXPECT_FALSE(b.call(0x4600, static_cast<uint16_t>(h), 1).cf()); // handle 1 to the file
    EXPECT_EQ(b.write(1, " three"), 6);
    EXPECT_EQ(copied, "");
    EXPECT_FALSE(b.call(0x4600, static_cast<uint16_t>(saved), 1).cf());
    EXPECT_EQ(b.write(1, "screen"), 6);
    EXPECT_EQ(copied, "screen");
    // Handle 1 was put back to the screen already, so h and its dup are the last two references,
    // and closing both brings the count to 0.
    EXPECT_TRUE(b.close(h));
    EXPECT_TRUE(b.close(d.ax));
    EXPECT_EQ(sft_refs(b, "OUT     TXT"), 0);
    EXPECT_EQ(b.drive.read("out.txt"), "one two three");
}

TEST(Termination, CodeVectorsAndParentComeBack) {
    Booted b;
    const uint16_t root = b.dos->current_psp();
    const FarPtr ctrl_c = b.m.getvect(0x23);
    const pc::dos::CreatedProcess p = b.dos->create_process({"P.EXE", "", {}, 0x100});
    ASSERT_TRUE(p.ok());
    pc::Regs set;
    // Function 25h with AL = 23h points the Ctrl-C vector at DS:DX, 1111:2222. Unless the program
    // changes it, the comparison after termination would hold even if nothing were restored.
    set.ax = 0x2523;
    set.ds = 0x1111;
    set.dx = 0x2222;
    (void)pc::int86(0x21, set);
    std::vector<pc::dos::Termination> seen;
    b.dos->set_terminate_handler([&](const pc::dos::Termination& t) { seen.push_back(t); });
    // The handler only records and returns, so this call comes back to the test. AL is the exit
    // code, 2Ah.
    b.call(0x4C2A);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].psp, p.psp);
    EXPECT_EQ(seen[0].code, 0x2A);
    EXPECT_EQ(seen[0].kind, pc::dos::TerminationKind::normal);
    EXPECT_EQ(b.m.getvect(0x23), ctrl_c);
    EXPECT_EQ(b.dos->current_psp(), root);
    const pc::Regs dta = b.call(0x2F00);
    EXPECT_EQ((FarPtr{dta.es, dta.bx}), (FarPtr{root, 0x80}));
    // Function 4Dh returns the way of ending in AH, 0 for a normal end, and the exit code in AL.
    EXPECT_EQ(b.call(0x4D00).ax, 0x002A);
    EXPECT_EQ(b.call(0x4D00).ax, 0); // read once

    // The second program ends through INT 20h, which carries no exit code, so 0 is reported. The
    // handler set above is still in place and records it as the second entry.
    ASSERT_TRUE(b.dos->create_process({"Q.EXE", "", {}, 0x100}).ok());
    pc::Regs r;
    (void)pc::int86(0x20, r);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].code, 0);
    EXPECT_EQ(b.dos->last_termination()->code, 0);
}

// The loader runs a program on a stack of its own; the program's 4Ch ends up in the loader's
// terminate handler, which switches back and never returns to the program.
TEST(Termination, ALoaderOnItsOwnStackGetsControlBackWhenTheProgramEnds) {
    namespace ctx = boost::context;
    Booted b;
    ASSERT_TRUE(b.dos->create_process({"P.EXE", "", {}, 0x100}).ok());
    // Holds the suspended loader while the program runs. Resuming a fiber uses it up, so it is
    // moved from at each switch and filled again with what the switch gives back.
    ctx::fiber to_loader;
    int code = -1;
    bool program_went_on = false;
    b.dos->set_terminate_handler([&](const pc::dos::Termination& t) {
        code = t.code;
        // This runs on the program's stack, inside its 4Ch call. The resume comes back only if the
        // loader switches here again, and its result is then the new way to the loader.
        to_loader = std::move(to_loader).resume();
    });
    ctx::fiber program([&](ctx::fiber&& loader) {
        to_loader = std::move(loader);
        EXPECT_EQ(b.write(1, "hello"), 5);
        b.call(0x4C03);
        program_went_on = true;
        return std::move(to_loader);
    });
    // The CPU's stack context goes with the stack that is running: it is saved, emptied before the
    // switch to the fiber and put back once control returns. The second resume below does the
    // same.
    const pc::Cpu::StackContext loader_stack = b.m.cpu.stack_context();
    b.m.cpu.set_stack_context({});
    // Comes back with the program suspended in its terminate handler, not finished, so program
    // still holds a live fiber.
    program = std::move(program).resume();
    b.m.cpu.set_stack_context(loader_stack);

    EXPECT_EQ(code, 3);
    EXPECT_FALSE(program_went_on);
    // The program's 4Ch call hasn't returned at this point, yet DOS must no longer count as busy,
    // or the loader's next calls would look nested.
    EXPECT_EQ(b.indos(), 0);
    EXPECT_EQ(b.dos->current_psp(), b.dos->root_psp());
    EXPECT_FALSE(b.call(0x3000).cf());
    EXPECT_EQ(b.indos(), 0);
    // A loader never goes back; the test does, so that the program's stack ends by itself
    // rather than being unwound.
    b.m.cpu.set_stack_context({});
    // Lets the handler return, so the program runs on past 4Ch and its function ends. That late
    // return must leave the InDOS count at 0.
    program = std::move(program).resume();
    b.m.cpu.set_stack_context(loader_stack);
    EXPECT_TRUE(program_went_on);
    EXPECT_EQ(b.indos(), 0);
    // The next program, ended by the loader itself outside any DOS call.
    ASSERT_TRUE(b.dos->create_process({"Q.EXE", "", {}, 0x100}).ok());
    // The old handler would resume to_loader, which was moved away when the program's function
    // returned.
    b.dos->set_terminate_handler({});
    b.dos->terminate_process(1, pc::dos::TerminationKind::normal);
    EXPECT_EQ(b.indos(), 0);
    EXPECT_EQ(b.dos->current_psp(), b.dos->root_psp());
    EXPECT_EQ(b.call(0x4D00).ax, 1);
}

TEST(Install, RemovingDosPutsBackTheVectorsItTook) {
    pc::Machine m;
    pc::MachineScope scope(m);
    const pc::FarPtr before = m.getvect(0x21);
    {
        // The inner scope ends DOS's life: dos owns it, and its destruction is what puts the
        // vectors back before the checks below.
        auto dos = pc::dos::install(m, {});
        ASSERT_NE(dos, nullptr);
        EXPECT_EQ(pc::dos::installed(m), dos.get());
        EXPECT_NE(m.getvect(0x21), before);
        EXPECT_EQ(pc::dos::install(m, {}), nullptr); // one DOS a machine
        // Each of DOS's vectors has a handler of its own, so a program tells them apart.
        std::vector<uint32_t> seen;
        for (const int n : {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x28, 0x29, 0x2F}) {
            const uint32_t v = m.getvect(static_cast<uint8_t>(n)).raw();
            EXPECT_EQ(std::count(seen.begin(), seen.end(), v), 0) << std::hex << n;
            seen.push_back(v);
        }
    }
    EXPECT_EQ(pc::dos::installed(m), nullptr);
    EXPECT_EQ(m.getvect(0x21), before);
    pc::dos::DosConfig small;
    // 32 KB is too little, and the refusal is a null result, as for a second DOS.
    small.memory_kb = 32;
    EXPECT_EQ(pc::dos::install(m, small), nullptr);
}

} // namespace
