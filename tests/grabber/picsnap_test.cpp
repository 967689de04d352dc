// picsnap on a booted machine: its command line and messages, dumps of the 480- and 350-line
// screens byte for byte as the screen's own image, the numbering and its cap, and the dumps
// that cannot be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "kernel.h"
#include "picsnap.h"
#include "platform/bios/bios.h"
#include "platform/crt/crt.h"
#include "platform/crt/machine_fixture.h"
#include "platform/dos/dos.h"
#include "platform/frontend/snapshot.h"
#include "platform/loader/loader.h"

namespace {

namespace fs = std::filesystem;

struct Bells : pc::MachineObserver {
    int count = 0;
    void on_event(const pc::MachineEvent& e) override {
        if (e.kind == pc::EventKind::pit2 && e.value == pc::bios::bell_divisor) ++count;
    }
};

class Picsnap : public pc_test::MachineTest {
  protected:
    std::string out;
    Bells bells;

    void SetUp() override {
        boot();
        if (HasFatalFailure()) return;
        dos->set_output_hook([this](pc::dos::OutputStream, const uint8_t* b, std::size_t n) {
            out.append(reinterpret_cast<const char*>(b), n);
        });
        resident::reset_kernel();
        m.add_observer(&bells);
    }
    void TearDown() override {
        m.remove_observer(&bells);
        MachineTest::TearDown();
        resident::reset_kernel();
    }

    pc::RunResult picsnap(std::vector<std::string> args) {
        return loader->run({"picsnap", picsnap::picsnap_main, std::move(args)});
    }
    pc::RunResult run(std::function<int()> b) { return MachineTest::run(std::move(b), "fg"); }
    void wait_ticks(uint32_t n) {
        const uint32_t until = m.mem.read32(pc::FarPtr{0x40, 0x6C}) + n;
        while (m.mem.read32(pc::FarPtr{0x40, 0x6C}) < until)
            crt::halt();
    }
    void hot_key() {
        for (const uint8_t s : std::array<uint8_t, 6>{0x1D, 0x38, 0x34, 0xB4, 0xB8, 0x9D})
            EXPECT_TRUE(m.feed(s));
        wait_ticks(40); // the two beeps of a dump take half a second
    }
    // The grabber's data in the resident copy.
    picsnap::PicsnapData& resident_data() {
        for (uint16_t mcb = dos->first_mcb(); m.mem.read8(pc::FarPtr{mcb, 0}) == 'M';
             mcb = static_cast<uint16_t>(mcb + m.mem.read16(pc::FarPtr{mcb, 3}) + 1)) {
            const uint16_t owner = m.mem.read16(pc::FarPtr{mcb, 1});
            const auto seg = static_cast<uint16_t>(owner + resident::ts_data_paragraphs);
            auto* d = crt::far_as<picsnap::PicsnapData>(crt::MK_FP(seg, resident::app_data_offset));
            if (owner != 0 && d != nullptr && std::string(d->signature.data()) == "PICSNAP")
                return *d;
        }
        ADD_FAILURE() << "no resident copy";
        static picsnap::PicsnapData none;
        return none;
    }
};

// Every row and plane different, through the sequencer's Map Mask.
void draw_pattern(pc::Machine& m, uint16_t rows) {
    for (uint8_t p = 0; p < 4; ++p) {
        m.out8(0x3C4, 2);
        m.out8(0x3C5, static_cast<uint8_t>(1u << p));
        for (uint32_t i = 0; i < rows * 80u; ++i)
            m.mem.write8(pc::FarPtr{0xA000, static_cast<uint16_t>(i)},
                         static_cast<uint8_t>(i * 7 + i / 80 + p * 61));
    }
    m.out8(0x3C4, 2);
    m.out8(0x3C5, 0x0F);
}

void set_mode(uint8_t mode) {
    crt::Regs r;
    r.ax = mode;
    crt::int86(0x10, r);
}

TEST_F(Picsnap, AWrongCommandLineGetsTheUsageTextAndExitCodeOne) {
    const std::string usage = "Usage: PICSNAP <mode> : where mode is 480 or 350";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"480", "350"}, {"640"}, {"0480"}, {"350 "}}) {
        SCOPED_TRACE(args.empty() ? "none" : args[0]);
        out.clear();
        const pc::RunResult r = picsnap(args);
        EXPECT_EQ(r.outcome, pc::RunOutcome::exited);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(out, usage);
    }
    EXPECT_EQ(loader->resident_programs(), 0u);
}

TEST_F(Picsnap, InstallsWithItsBannerAndASecondStartSaysItIsResident) {
    EXPECT_EQ(picsnap({"480"}).outcome, pc::RunOutcome::resident);
    EXPECT_EQ(out,
              "\t\t\t   ** PICSNAP Version 1.0 **\r\n\r\n\t\t        Activate using CTRL ALT . ");
    out.clear();
    // The resident check comes before the arguments are looked at.
    const pc::RunResult r = picsnap({"640"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(out, "PICSNAP is already resident.\r\n");
    EXPECT_EQ(loader->resident_programs(), 1u);
}

TEST_F(Picsnap, ADumpIsTheScreensImageByteForByteInBothModes) {
    struct Case {
        const char* arg;
        uint8_t mode;
        uint16_t rows;
        std::size_t length;
    };
    for (const Case c : {Case{"480", 0x12, 480, 153604}, Case{"350", 0x10, 350, 112004}}) {
        SCOPED_TRACE(c.arg);
        TearDown();
        SetUp();
        ASSERT_EQ(picsnap({c.arg}).outcome, pc::RunOutcome::resident);
        std::vector<uint8_t> screen;
        uint8_t read_map_after = 0xFF;
        run([&] {
            set_mode(c.mode);
            draw_pattern(m, c.rows);
            m.out8(0x3CE, 4);
            m.out8(0x3CF, 2); // the foreground reads plane 2; the dump leaves plane 0
            screen = pc::snapshot_screen_image(m);
            bells.count = 0;
            hot_key();
            read_map_after = m.in8(0x3CF);
            return 0;
        });
        const std::string dump = file("picdump.0");
        ASSERT_EQ(dump.size(), c.length);
        EXPECT_EQ(dump, std::string(screen.begin(), screen.end()));
        EXPECT_EQ(bells.count, 2);
        EXPECT_EQ(read_map_after, 0);
        EXPECT_FALSE(fs::exists(dir / "picdump.1"));
    }
}

// The dump does not look at the screen: it takes the rows it was installed for from the planes,
// whatever mode is shown, and leaves a text screen as it was.
TEST_F(Picsnap, ADumpTakesItsRowsFromThePlanesWhateverTheMode) {
    struct Case {
        const char* arg;
        uint8_t mode;
        uint16_t rows;
    };
    for (const Case c : {Case{"350", 0x12, 350}, Case{"480", 0x10, 480}, Case{"480", 0x03, 480}}) {
        SCOPED_TRACE(testing::Message() << c.arg << " in mode " << int{c.mode});
        TearDown();
        SetUp();
        ASSERT_EQ(picsnap({c.arg}).outcome, pc::RunOutcome::resident);
        std::string expected;
        std::vector<uint8_t> text_before, text_after;
        run([&] {
            set_mode(c.mode);
            crt::puts("the foreground's text");
            // Below a 350-line screen too, so the rows beyond it are seen to come from there.
            for (int p = 0; p < 4; ++p)
                for (uint32_t i = 0; i < 480 * 80u; ++i)
                    m.vga.plane(p)[i] = static_cast<uint8_t>(i * 13 + i / 80 + p * 71);
            for (uint16_t i = 0; i < 4000; ++i)
                text_before.push_back(m.mem.read8(pc::FarPtr{0xB800, i}));
            hot_key();
            for (uint16_t i = 0; i < 4000; ++i)
                text_after.push_back(m.mem.read8(pc::FarPtr{0xB800, i}));
            return 0;
        });
        expected = {'\x50', '\0', static_cast<char>(c.rows & 0xFF), static_cast<char>(c.rows >> 8)};
        for (uint32_t r = 0; r < c.rows; ++r)
            for (int p = 0; p < 4; ++p)
                for (uint32_t i = 0; i < 80; ++i)
                    expected.push_back(static_cast<char>(m.vga.plane(p)[r * 80 + i]));
        const std::string dump = file("picdump.0");
        EXPECT_EQ(dump.size(), 4u + 320u * c.rows);
        EXPECT_TRUE(dump == expected);
        EXPECT_EQ(text_after, text_before);
    }
}

TEST_F(Picsnap, DumpsAreNumberedAndTheNumberStopsAtOneThousand) {
    ASSERT_EQ(picsnap({"350"}).outcome, pc::RunOutcome::resident);
    run([&] {
        hot_key(); // before the first wake: the wake go_tsr returns is this press
        hot_key();
        resident_data().dump_number = 999;
        hot_key();
        hot_key();
        hot_key();
        return 0;
    });
    for (const char* name : {"picdump.0", "picdump.1", "picdump.999", "picdump.1000"})
        EXPECT_EQ(fs::file_size(dir / name), 112004u) << name;
    EXPECT_FALSE(fs::exists(dir / "picdump.2"));
    EXPECT_FALSE(fs::exists(dir / "picdump.1001"));
    EXPECT_EQ(resident_data().dump_number, 1000);
}

// In front of DOS in the foreground: every write but to the console fails, as a full disk's does
// (picsnap's file may have any handle: going resident closed 0, 1, 3 and 4).
pc::FarPtr dos_before;
void failing_writes(pc::Regs& r) {
    if (r.ah() == 0x40 && r.bx != 1 && r.bx != 2) {
        r.ax = 5;
        r.set_cf(true);
        crt::set_interrupt_return(pc::ReturnKind::retf2);
        return;
    }
    (void)crt::chain_interrupt(dos_before, r);
    crt::set_interrupt_return(pc::ReturnKind::retf2);
}

TEST_F(Picsnap, ADumpThatCannotBeWrittenBeepsLeavesNoFileAndKeepsItsNumber) {
    ASSERT_EQ(picsnap({"480"}).outcome, pc::RunOutcome::resident);
    int failed_create_bells = 0, failed_write_bells = 0;
    uint8_t read_map = 0xFF;
    run([&] {
        fs::create_directory(dir / "picdump.0"); // a name that cannot be created
        m.out8(0x3CE, 4);
        m.out8(0x3CF, 2);
        bells.count = 0;
        hot_key();
        failed_create_bells = bells.count;
        read_map = m.in8(0x3CF); // no adapter register touched
        fs::remove(dir / "picdump.0");

        dos_before = crt::getvect(0x21);
        crt::setvect(0x21, crt::handler_address(failing_writes, "test failing writes"));
        bells.count = 0;
        hot_key();
        failed_write_bells = bells.count;
        crt::setvect(0x21, dos_before);

        hot_key();
        return 0;
    });
    EXPECT_EQ(failed_create_bells, 3);
    EXPECT_EQ(read_map, 2);
    EXPECT_EQ(failed_write_bells, 3);
    EXPECT_EQ(fs::file_size(dir / "picdump.0"), 153604u);
    EXPECT_FALSE(fs::exists(dir / "picdump.1"));
}

TEST_F(Picsnap, ADumpToAWriteProtectedDiskFailsWithoutAskingTheForeground) {
    ASSERT_EQ(picsnap({"480"}).outcome, pc::RunOutcome::resident);
    int bells_heard = 0;
    const pc::RunResult r = run([&] {
        pc::bios::set_disk_fault(m, pc::bios::DiskFault::write_protect);
        bells.count = 0;
        hot_key();
        bells_heard = bells.count;
        pc::bios::set_disk_fault(m, pc::bios::DiskFault::none);
        hot_key();
        return 6;
    });
    EXPECT_EQ(r.code, 6); // DOS's own handler would have asked at the console and read a key
    EXPECT_EQ(bells_heard, 3);
    EXPECT_EQ(fs::file_size(dir / "picdump.0"), 153604u);
    EXPECT_EQ(out.find("Abort"), std::string::npos);
}

} // namespace
