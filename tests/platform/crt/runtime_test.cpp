// The far heap from DOS memory, time's charge, delay, and the text console.
#include "machine_fixture.h"
#include "platform/crt/crt.h"

namespace {

using pc_test::MachineTest;

struct HeapResult {
    uint32_t left = 0;
    int blocks = 0;
    uint32_t left_after_free = 0;
    int error_after_free = 0;
};

HeapResult heap_run(MachineTest& t, std::function<pc::RunResult(std::function<int()>)> run) {
    static HeapResult h;
    h = {};
    (void)t;
    run([] {
        h.left = crt::farcoreleft();
        std::vector<crt::FarPtr> got;
        for (;;) {
            const crt::FarPtr p = crt::farmalloc(4096);
            if (crt::is_null(p)) break;
            // The block is real memory: write its ends.
            uint8_t* bytes = crt::far_bytes(p, 4096);
            if (bytes == nullptr) return 1;
            bytes[0] = 0xAA;
            bytes[4095] = 0x55;
            got.push_back(p);
        }
        h.blocks = static_cast<int>(got.size());
        for (const crt::FarPtr p : got)
            crt::farfree(p);
        h.left_after_free = crt::farcoreleft();
        h.error_after_free = crt::doserrno();
        return 0;
    });
    return h;
}

class FarHeap : public MachineTest {
  public:
    pc::RunResult go(std::function<int()> body) { return run(std::move(body)); }
};

TEST_F(FarHeap, MemoryKbLimitsIt) {
    boot(128);
    const HeapResult small =
        heap_run(*this, [this](std::function<int()> b) { return go(std::move(b)); });
    EXPECT_LT(small.left, 128u * 1024);
    EXPECT_GT(small.left, 32u * 1024);
    EXPECT_EQ(small.blocks, static_cast<int>(small.left / (4096 + 16)));
}

TEST_F(FarHeap, FreedBlocksMakeTheHeapWholeAgain) {
    boot(128);
    const HeapResult h =
        heap_run(*this, [this](std::function<int()> b) { return go(std::move(b)); });
    EXPECT_EQ(h.left_after_free, h.left) << "DOS error " << h.error_after_free;
}

TEST_F(FarHeap, FullMemoryHasMore) {
    boot(640);
    const HeapResult big =
        heap_run(*this, [this](std::function<int()> b) { return go(std::move(b)); });
    EXPECT_GT(big.left, 500u * 1024);
    EXPECT_LT(big.left, 640u * 1024);
    EXPECT_GT(big.blocks, 120);
}

TEST_F(FarHeap, AnExitedProgramsBlocksGoBackToDos) {
    boot(640);
    static uint32_t before = 0, after = 0;
    run([] {
        before = crt::farcoreleft();
        (void)crt::farmalloc(100000);
        return 0;
    });
    run([] {
        after = crt::farcoreleft();
        return 0;
    });
    EXPECT_EQ(before, after);
}

class Runtime : public MachineTest {
  protected:
    void SetUp() override { boot(); }
    uint16_t cell(int row, int col) {
        return m.mem.read16(0xB8000 + static_cast<uint32_t>((row * 80 + col) * 2));
    }
    std::string row_text(int row, int from, int n) {
        std::string s;
        for (int c = from; c < from + n; ++c)
            s.push_back(static_cast<char>(cell(row, c) & 0xFF));
        return s;
    }
};

TEST_F(Runtime, TimeCosts400MicrosecondsAndDelayWaitsTheMachineClock) {
    static uint64_t t0 = 0, t1 = 0, t2 = 0;
    static int32_t first = 0, later = 0;
    run([] {
        t0 = pc::machine().now();
        first = crt::time();
        for (int i = 0; i < 2499; ++i)
            (void)crt::time();
        t1 = pc::machine().now();
        crt::delay(1000);
        t2 = pc::machine().now();
        later = crt::time();
        return 0;
    });
    EXPECT_EQ(t1 - t0, pc::us_to_clocks(2500 * 400));
    EXPECT_GE(t2 - t1, pc::ms_to_clocks(1000));
    EXPECT_LT(t2 - t1, pc::ms_to_clocks(1001));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(later, 2);
}

TEST_F(Runtime, CtrlBreakKeyIsSeenWaitingAndCanBeRead) {
    static int waiting = 0, hit = 0, read = 0, after = 0;
    run([] {
        // Ctrl+Break: the BIOS leaves a 0000h key in the buffer.
        for (const int scan : {0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D})
            (void)pc::machine().feed(static_cast<uint8_t>(scan));
        crt::enable();
        waiting = crt::bioskey(1);
        hit = crt::kbhit();
        read = crt::bioskey(0);
        after = crt::bioskey(1);
        return 0;
    });
    EXPECT_EQ(waiting, -1);
    EXPECT_NE(hit, 0);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(after, 0);
}

TEST_F(Runtime, ConioWritesCellsAdvancesWrapsAndScrolls) {
    static int x = 0, y = 0;
    run([] {
        crt::textattr(0x1E);
        crt::gotoxy(78, 1);
        crt::cputs("abcd"); // wraps after column 80
        x = crt::wherex();
        y = crt::wherey();
        crt::gotoxy(1, 25);
        crt::cprintf("%s", "last\r\nnext"); // scrolls the screen up one line
        return 0;
    });
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 2);
    // "abc" ended row 1 and scrolled away; "d" wrapped to row 2, which is now row 1.
    EXPECT_EQ(cell(0, 0), 0x1E00 | 'd');
    EXPECT_EQ(cell(0, 77), 0x0720);
    EXPECT_EQ(row_text(23, 0, 4), "last");
    EXPECT_EQ(row_text(24, 0, 5), "next ");
    EXPECT_EQ(cell(24, 79), 0x1E20); // the new line is blank in the current attribute
}

TEST_F(Runtime, ConioWindowClearAndCursorShapes) {
    static uint16_t shape_none = 0, shape_solid = 0, shape_normal = 0;
    run([] {
        crt::textattr(0x70);
        crt::clrscr();
        crt::window(11, 6, 20, 7);
        crt::textattr(0x4F);
        crt::clrscr();
        crt::cputs("0123456789ABC"); // wraps inside the window
        auto shape = [] {
            return pc::machine().mem.read16(pc::bda::linear(pc::bda::cursor_shape));
        };
        crt::_setcursortype(crt::_NOCURSOR);
        shape_none = shape();
        crt::_setcursortype(crt::_SOLIDCURSOR);
        shape_solid = shape();
        crt::_setcursortype(crt::_NORMALCURSOR);
        shape_normal = shape();
        return 0;
    });
    EXPECT_EQ(cell(5, 10), 0x4F00 | '0');
    EXPECT_EQ(cell(5, 19), 0x4F00 | '9');
    EXPECT_EQ(cell(6, 10), 0x4F00 | 'A');
    EXPECT_EQ(cell(5, 9), 0x7000 | ' '); // outside the window: the first clear's attribute
    EXPECT_EQ(cell(5, 20), 0x7000 | ' ');
    EXPECT_EQ(shape_none >> 8 & 0x20, 0x20);
    EXPECT_EQ(shape_solid, 0x0007);
    EXPECT_EQ(shape_normal, 0x0607);
}

} // namespace
