// INT 21h itself: InDOS around every call, the entry charge, the version and the bytes that
// follow it, the list of lists, the extended error state, vectors, DTA, PSP, date and time.
#include <ctime>

#include "dos_fixture.h"

namespace {

using dos_test::Booted;
using pc::dos::DosVersion;

// What a hooked handler saw of InDOS while DOS called it.
std::vector<int> seen_indos;
pc::VectorHook spy_hook;

void spy(pc::Regs& r) {
    seen_indos.push_back(pc::dos::installed(pc::machine())->indos());
    pc::machine().cpu.frame().ret = spy_hook.chain(r);
}

struct Spy {
    explicit Spy(uint8_t vector) {
        seen_indos.clear();
        EXPECT_TRUE(spy_hook.install(vector, spy, "InDOS spy"));
    }
    ~Spy() { (void)spy_hook.unhook(); }
};

TEST(InDos, UpWhileDosCallsTheBiosAndDownAfterEveryCall) {
    Booted b;
    EXPECT_EQ(b.indos(), 0);
    {
        Spy video(0x10);
        b.call(0x0200, 0, 0, 'x'); // character output: one teletype call
        EXPECT_EQ(seen_indos, std::vector<int>{1});
    }
    EXPECT_EQ(b.indos(), 0);
    {
        Spy disk(0x13);
        const int h = b.create("data.bin");
        ASSERT_GE(h, 0);
        EXPECT_EQ(b.write(h, std::string(1000, 'a')), 1000);
        EXPECT_TRUE(b.close(h));
        EXPECT_EQ(seen_indos, (std::vector<int>{1, 1, 1})); // create, the write, close
    }
    EXPECT_EQ(b.indos(), 0);
    EXPECT_LT(b.open("missing.txt", 0), 0);
    EXPECT_EQ(b.indos(), 0);
}

TEST(InDos, DownAgainWhenTheProgramEndsInsideItsCall) {
    Booted b;
    const pc::dos::CreatedProcess p = b.dos->create_process({"PROG.EXE", "", {}, 0x100});
    ASSERT_TRUE(p.ok());
    int indos_at_exit = -1;
    b.dos->set_terminate_handler([&](const pc::dos::Termination&) { indos_at_exit = b.indos(); });
    b.call(0x4C07);
    EXPECT_EQ(indos_at_exit, 0);
    EXPECT_EQ(b.indos(), 0);
}

TEST(EntryCharge, EveryCallCosts20MicrosecondsOfMachineTime) {
    Booted b;
    const uint64_t before = b.m.now();
    for (int i = 0; i < 1000; ++i)
        b.call(0x3000);
    const uint64_t spent = b.m.now() - before;
    EXPECT_NEAR(static_cast<double>(spent), static_cast<double>(pc::us_to_clocks(20000)), 1.0);
}

TEST(EntryCharge, TicksFallInsideTheCallEvenWhenTheCallerDisabledInterrupts) {
    Booted b;
    const uint64_t tick = b.m.clock.next_tick_at();
    (void)b.m.cpu.wait_until(tick - 5); // just before the tick
    const uint64_t delivered = b.m.cpu.deliveries();
    pc::cli();
    b.call(0x3000);
    EXPECT_EQ(b.m.cpu.deliveries(), delivered + 1);
    EXPECT_FALSE(b.m.cpu.interrupts_enabled()); // DOS's IRET gave back the caller's IF
    pc::sti();
}

TEST(Version, ParsedAsDosReportsIt) {
    struct Case {
        const char* text;
        std::optional<DosVersion> expected;
    };
    const Case cases[] = {
        {"3.1", DosVersion{3, 10}}, {"3.10", DosVersion{3, 10}}, {"5.00", DosVersion{5, 0}},
        {"5.0", DosVersion{5, 0}},  {"6.22", DosVersion{6, 22}}, {"2.11", DosVersion{2, 11}},
        {"3.3", DosVersion{3, 30}}, {"7.0", std::nullopt},       {"1.25", std::nullopt},
        {"3", std::nullopt},        {"3.", std::nullopt},        {"3.x", std::nullopt},
        {"3.100", std::nullopt},    {"", std::nullopt},          {"35", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc::dos::parse_dos_version(c.text), c.expected) << c.text;
}

TEST(Version, Function30hReportsTheConfiguredVersion) {
    Booted b(DosVersion{3, 30});
    const pc::Regs r = b.call(0x3000);
    EXPECT_EQ(r.al(), 3);
    EXPECT_EQ(r.ah(), 30);
}

// BH is the OEM number (FFh: Microsoft), except that from 5.0 AL = 01h asks for the version
// flags instead: DOS in conventional memory, neither in ROM nor in the HMA.
TEST(Version, Function30hGivesTheOemOrFromDos5TheVersionFlags) {
    struct Case {
        DosVersion version;
        uint16_t ax;
        uint8_t bh;
    };
    for (const Case c : {Case{{3, 30}, 0x3000, 0xFF}, Case{{3, 30}, 0x3001, 0xFF},
                         Case{{5, 0}, 0x3000, 0xFF}, Case{{6, 22}, 0x3001, 0x00}}) {
        Booted b(c.version);
        const pc::Regs r = b.call(c.ax, 0x1234);
        EXPECT_EQ(r.bh(), c.bh) << int{c.version.major} << "." << int{c.version.minor} << " AX "
                                << c.ax;
        EXPECT_EQ(r.al(), c.version.major);
    }
}

// 3306h, the true version, is there from 5.0 (BL major, BH minor, DL revision, DH flags); an
// older DOS answers AL = FFh as for any 33h subfunction it lacks.
TEST(Version, Function3306hGivesTheTrueVersionFromDos5) {
    Booted v6(DosVersion{6, 22});
    const pc::Regs r = v6.call(0x3306, 0xFFFF, 0, 0xFFFF);
    EXPECT_EQ(r.bl(), 6);
    EXPECT_EQ(r.bh(), 22);
    EXPECT_EQ(r.dx, 0);
    EXPECT_NE(r.al(), 0xFF);
    Booted v4(DosVersion{4, 1});
    EXPECT_EQ(v4.call(0x3306).al(), 0xFF);
}

// The critical-error byte after InDOS before 3.0, before it in 3.0, first in the swappable data
// area from 3.10, where 5D06h points.
TEST(CriticalErrorByte, PlacedAsEachVersionLaysItOut) {
    struct Case {
        DosVersion version;
        int offset_from_indos;
        bool has_sda;
    };
    const Case cases[] = {{{2, 11}, +1, false}, {{3, 0}, -1, true}, {{3, 10}, -1, true},
                          {{3, 30}, -1, true},  {{5, 0}, -1, true}, {{6, 22}, -1, true}};
    for (const Case& c : cases) {
        Booted b(c.version);
        const std::string name =
            std::to_string(c.version.major) + "." + std::to_string(c.version.minor);
        const pc::Regs r = b.call(0x3400);
        const pc::FarPtr indos{r.es, r.bx};
        EXPECT_EQ(indos, b.dos->indos_address()) << name;
        const pc::FarPtr crit = b.dos->critical_error_address();
        EXPECT_EQ(int{crit.offset} - int{indos.offset}, c.offset_from_indos) << name;
        EXPECT_EQ(crit.segment, indos.segment) << name;
        const pc::Regs sda = b.call(0x5D06);
        if (c.has_sda) {
            EXPECT_FALSE(sda.cf()) << name;
            EXPECT_EQ((pc::FarPtr{sda.ds, sda.si}), crit) << name;
            EXPECT_GT(sda.cx, sda.dx) << name;
        } else {
            EXPECT_EQ(sda.al(), 0) << name; // not a function of DOS 2
        }
        // Not in DOS, the byte stays 0 while a call runs.
        EXPECT_EQ(b.m.mem.read8(crit), 0) << name;
    }
}

TEST(CriticalErrorByte, FunctionsDos2LacksAnswerAsDos2) {
    Booted b(DosVersion{2, 11});
    for (const uint16_t ax : {uint16_t{0x5900}, uint16_t{0x6200}, uint16_t{0x5D0A}}) {
        const pc::Regs r = b.call(ax, 0x1234);
        EXPECT_EQ(r.al(), 0) << std::hex << ax;
        EXPECT_EQ(r.bx, 0x1234) << std::hex << ax;
    }
    // 51h is there in DOS 2.
    EXPECT_EQ(b.call(0x5100).bx, b.dos->current_psp());
}

TEST(Version, FunctionsThisDosLacksDoNotSeemToSucceed) {
    // Old functions and those beyond the version's last answer AL = 0 and leave the rest;
    // handle-era functions the machine lacks fail with error 1.
    struct Case {
        DosVersion version;
        uint16_t ax;
        bool error_1;
    };
    const Case cases[] = {
        {{5, 0}, 0x1800, false}, {{5, 0}, 0x2600, false},  {{5, 0}, 0x3800, true},
        {{5, 0}, 0x6C00, true},  {{5, 0}, 0x7700, false},  {{3, 30}, 0x6C00, false},
        {{3, 30}, 0x6500, true}, {{2, 11}, 0x5C00, false}, {{2, 11}, 0x3800, true}};
    for (const Case& c : cases) {
        Booted b(c.version);
        const pc::Regs r = b.call(c.ax, 0x1234);
        const std::string name = std::to_string(c.version.major) + "." +
                                 std::to_string(c.version.minor) + " " + std::to_string(c.ax >> 8);
        if (c.error_1) {
            EXPECT_TRUE(r.cf()) << name;
            EXPECT_EQ(r.ax, 1) << name;
        } else {
            EXPECT_FALSE(r.cf()) << name;
            EXPECT_EQ(r.ax, c.ax & 0xFF00) << name;
        }
        EXPECT_EQ(r.bx, 0x1234) << name;
        EXPECT_EQ(b.indos(), 0) << name;
    }
    Booted b;
    EXPECT_EQ(b.call(0x0F00).al(), 0xFF); // FCB open: failed
}

TEST(ExtendedError, AFailedCallLeavesItAndASuccessfulOneDoesNotClearIt) {
    Booted b;
    EXPECT_EQ(b.open("nothere.txt", 0), -2);
    pc::Regs r = b.call(0x5900);
    EXPECT_EQ(r.ax, 2);
    EXPECT_EQ(r.bh(), 8); // class: not found
    EXPECT_EQ(r.bl(), 3); // action: ask the user again
    EXPECT_EQ(r.ch(), 2); // locus: block device
    b.call(0x3000);
    EXPECT_EQ(b.call(0x5900).ax, 2);
    EXPECT_EQ(b.open("nodir\\x.txt", 0), -3);
    EXPECT_EQ(b.call(0x5900).ax, 3);
}

TEST(ExtendedError, SetBy5D0AFromTheFirstThreeWordsOfItsBlock) {
    Booted b;
    const std::array<uint16_t, 11> block{0x0005, 0x0304, 0x0200, 0, 0, 0x1111, 0, 0x2222, 0, 0, 0};
    for (std::size_t i = 0; i < block.size(); ++i)
        b.m.mem.write16(pc::FarPtr{dos_test::scratch, static_cast<uint16_t>(0x200 + 2 * i)},
                        block[i]);
    EXPECT_FALSE(b.call(0x5D0A, 0, 0, 0x200).cf());
    const pc::Regs r = b.call(0x5900);
    EXPECT_EQ(r.ax, 5);
    EXPECT_EQ(r.bh(), 3);
    EXPECT_EQ(r.bl(), 4);
    EXPECT_EQ(r.ch(), 2);
    EXPECT_EQ(r.es, 0x2222);
    EXPECT_EQ(r.di, 0x1111);
}

TEST(ListOfLists, HoldsTheFirstMcbBeforeItAndDosDevicesWhereEachVersionPutsThem) {
    struct Case {
        DosVersion version;
        uint16_t block_devices, max_sector, last_drive, nul; // last_drive 0: not in this version
    };
    const Case cases[] = {{{2, 11}, 0x10, 0x11, 0, 0x17},
                          {{3, 0}, 0x10, 0x11, 0x1B, 0x28},
                          {{3, 10}, 0x20, 0x10, 0x21, 0x22},
                          {{5, 0}, 0x20, 0x10, 0x21, 0x22}};
    for (const Case& c : cases) {
        Booted b(c.version);
        const std::string name =
            std::to_string(c.version.major) + "." + std::to_string(c.version.minor);
        const pc::Regs r = b.call(0x5200);
        const pc::FarPtr lol{r.es, r.bx};
        const auto field = [&](uint16_t off) {
            return pc::FarPtr{r.es, static_cast<uint16_t>(r.bx + off)};
        };
        EXPECT_EQ(lol, b.dos->list_of_lists()) << name;
        const uint16_t first = b.m.mem.read16(pc::FarPtr{r.es, static_cast<uint16_t>(r.bx - 2)});
        EXPECT_EQ(first, b.dos->first_mcb()) << name;
        EXPECT_EQ(b.m.mem.read8(pc::FarPtr{first, 0}), 'M') << name;
        const pc::FarPtr nul = field(static_cast<uint16_t>(c.nul + 10));
        EXPECT_EQ(b.get(nul.segment, nul.offset, 8), "NUL     ") << name;
        const pc::FarPtr con = pc::FarPtr::from_raw(b.m.mem.read32(field(0x0C)));
        EXPECT_EQ(b.get(con.segment, static_cast<uint16_t>(con.offset + 10), 8), "CON     ")
            << name;
        EXPECT_EQ(b.m.mem.read8(field(c.block_devices)), 3) << name;
        EXPECT_EQ(b.m.mem.read16(field(c.max_sector)), 512) << name;
        if (c.last_drive != 0) {
            EXPECT_EQ(b.m.mem.read8(field(c.last_drive)), 3) << name;
        }
    }
}

TEST(Vectors, SetAndGetAsFarPointers) {
    Booted b;
    pc::Regs r;
    r.ax = 0x2560;
    r.ds = 0x1234;
    r.dx = 0x5678;
    (void)pc::int86(0x21, r);
    EXPECT_EQ(b.m.getvect(0x60), (pc::FarPtr{0x1234, 0x5678}));
    const pc::Regs g = b.call(0x3560);
    EXPECT_EQ(g.es, 0x1234);
    EXPECT_EQ(g.bx, 0x5678);
    const pc::Regs d = b.call(0x3521);
    EXPECT_EQ((pc::FarPtr{d.es, d.bx}), b.m.getvect(0x21));
    EXPECT_STREQ(b.m.handlers.describe(b.m.getvect(0x21)), "DOS services");
}

TEST(DtaAndPsp, SwitchedAndReadBack) {
    Booted b;
    const uint16_t root = b.dos->current_psp();
    pc::Regs r = b.call(0x2F00);
    EXPECT_EQ((pc::FarPtr{r.es, r.bx}), (pc::FarPtr{root, 0x80}));
    b.call(0x1A00, 0, 0, 0x0300);
    r = b.call(0x2F00);
    EXPECT_EQ((pc::FarPtr{r.es, r.bx}), (pc::FarPtr{dos_test::scratch, 0x0300}));
    EXPECT_EQ(b.m.mem.read32(
                  pc::FarPtr{b.dos->swappable_data_area().segment,
                             static_cast<uint16_t>(b.dos->swappable_data_area().offset + 0x0C)}),
              (pc::FarPtr{dos_test::scratch, 0x0300}).raw());
    b.call(0x5000, 0x4321);
    EXPECT_EQ(b.call(0x5100).bx, 0x4321);
    EXPECT_EQ(b.call(0x6200).bx, 0x4321);
    b.call(0x5000, root);
    EXPECT_EQ(b.dos->current_psp(), root);
}

TEST(DateAndTime, FromTheMachineClocksTimeOfDay) {
    Booted b;
    while (b.m.now() < pc::ms_to_clocks(2500))
        (void)b.m.cpu.wait_until(pc::ms_to_clocks(2500));
    const std::time_t t = 1700000000 + 2;
    std::tm tm{};
    localtime_r(&t, &tm);
    pc::Regs d = b.call(0x2A00);
    EXPECT_EQ(d.cx, tm.tm_year + 1900);
    EXPECT_EQ(d.dh(), tm.tm_mon + 1);
    EXPECT_EQ(d.dl(), tm.tm_mday);
    EXPECT_EQ(d.al(), tm.tm_wday);
    const pc::Regs h = b.call(0x2C00);
    EXPECT_EQ(h.ch(), tm.tm_hour);
    EXPECT_EQ(h.cl(), tm.tm_min);
    EXPECT_EQ(h.dh(), tm.tm_sec);
    EXPECT_EQ(h.dl(), 50); // 2.5 s: half a second in hundredths
}

TEST(DateAndTime, SetDateAndTimeCheckTheirArguments) {
    Booted b;
    EXPECT_EQ(b.call(0x2B00, 0, 2023, 0x021E).al(), 0xFF); // 30 February
    EXPECT_EQ(b.call(0x2B00, 0, 1979, 0x0101).al(), 0xFF);
    EXPECT_EQ(b.call(0x2D00, 0, 0x1800, 0).al(), 0xFF); // hour 24
    EXPECT_EQ(b.call(0x2B00, 0, 2024, 0x021D).al(), 0); // 29 February of a leap year
    pc::Regs d = b.call(0x2A00);
    EXPECT_EQ(d.cx, 2024);
    EXPECT_EQ(d.dx, 0x021D);
    EXPECT_EQ(b.call(0x2D00, 0, 0x0D1E, 0x0500).al(), 0); // 13:30:05
    const pc::Regs h = b.call(0x2C00);
    EXPECT_EQ(h.cx, 0x0D1E);
    EXPECT_EQ(h.dh(), 5);
}

} // namespace

namespace {

TEST(AbsoluteDisk, FailsWithTheDrivesErrorAndLeavesTheFlagsOnTheCallersStack) {
    Booted b;
    const struct {
        uint8_t drive;
        uint16_t ax;
    } cases[] = {{0, 0x8002}, {1, 0x8002}, {2, 0x0103}, {7, 0x0101}};
    for (const uint8_t n : {uint8_t{0x25}, uint8_t{0x26}}) {
        for (const auto& c : cases) {
            pc::Regs r;
            r.al() = c.drive;
            r.cx = 1;
            r.ds = dos_test::scratch;
            const pc::ReturnKind how = pc::int86(n, r);
            EXPECT_EQ(how, pc::ReturnKind::retf_keep) << int{n} << " " << int{c.drive};
            EXPECT_TRUE(r.cf()) << int{n} << " " << int{c.drive};
            EXPECT_EQ(r.ax, c.ax) << int{n} << " " << int{c.drive};
        }
    }
}

TEST(SwappableDataArea, HoldsThePspDtaAndErrorThatTheCallsSetFromDos3) {
    for (const DosVersion v : {DosVersion{3, 0}, DosVersion{3, 10}, DosVersion{5, 0}}) {
        Booted b(v);
        const std::string name = std::to_string(v.major) + "." + std::to_string(v.minor);
        const pc::Regs sda = b.call(0x5D06);
        ASSERT_FALSE(sda.cf()) << name;
        const auto field16 = [&](uint16_t off) {
            return b.m.mem.read16(pc::FarPtr{sda.ds, static_cast<uint16_t>(sda.si + off)});
        };
        // The critical-error byte first, InDOS (34h) next.
        const pc::Regs indos = b.call(0x3400);
        EXPECT_EQ((pc::FarPtr{indos.es, indos.bx}),
                  (pc::FarPtr{sda.ds, static_cast<uint16_t>(sda.si + 1)}))
            << name;
        b.call(0x1A00, 0, 0, 0x0400);
        EXPECT_EQ(field16(0x0C), 0x0400) << name;
        EXPECT_EQ(field16(0x0E), dos_test::scratch) << name;
        const uint16_t root = b.dos->current_psp();
        b.call(0x5000, 0x1234);
        EXPECT_EQ(field16(0x10), 0x1234) << name;
        EXPECT_EQ(b.call(0x5100).bx, 0x1234) << name;
        EXPECT_EQ(b.call(0x6200).bx, 0x1234) << name;
        b.call(0x5000, root);
        EXPECT_EQ(b.open("missing.txt", 0), -2) << name;
        EXPECT_EQ(field16(0x04), 2) << name;
    }
}

} // namespace
