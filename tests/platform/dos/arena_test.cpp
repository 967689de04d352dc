// The memory arena seen as a program sees it: walked from the list of lists, every block
// reachable, sizes adding up to the top of memory, owners right after allocate and free.
#include "dos_fixture.h"

namespace {

using dos_test::Booted;

struct Block {
    uint16_t mcb;
    char type;
    uint16_t owner;
    uint16_t size;
    uint16_t segment() const { return static_cast<uint16_t>(mcb + 1); }
};

// Walks the chain as a resident program does: from the word before the list of lists.
std::vector<Block> walk(Booted& b) {
    const pc::Regs r = b.call(0x5200);
    uint16_t at = b.m.mem.read16(pc::FarPtr{r.es, static_cast<uint16_t>(r.bx - 2)});
    std::vector<Block> blocks;
    for (int guard = 0; guard < 1000; ++guard) {
        const Block blk{at, static_cast<char>(b.m.mem.read8(pc::FarPtr{at, 0})),
                        b.m.mem.read16(pc::FarPtr{at, 1}), b.m.mem.read16(pc::FarPtr{at, 3})};
        blocks.push_back(blk);
        if (blk.type != 'M') break;
        at = static_cast<uint16_t>(at + blk.size + 1);
    }
    return blocks;
}

// Every block "M" but the last, "Z", which ends exactly at the top of memory.
void expect_whole(Booted& b, uint16_t memory_kb) {
    const std::vector<Block> blocks = walk(b);
    ASSERT_FALSE(blocks.empty());
    uint32_t paragraphs = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].type, i + 1 == blocks.size() ? 'Z' : 'M') << "block " << i;
        paragraphs += blocks[i].size + 1u;
    }
    EXPECT_EQ(blocks.front().mcb + paragraphs, memory_kb * 64u);
}

const Block* find(const std::vector<Block>& blocks, uint16_t segment) {
    for (const Block& blk : blocks)
        if (blk.segment() == segment) return &blk;
    return nullptr;
}

uint16_t allocate(Booted& b, uint16_t paragraphs) {
    const pc::Regs r = b.call(0x4800, paragraphs);
    EXPECT_FALSE(r.cf()) << "allocating " << paragraphs;
    return r.ax;
}

pc::Regs with_es(Booted&, uint16_t ax, uint16_t es, uint16_t bx = 0) {
    pc::Regs r;
    r.ax = ax;
    r.es = es;
    r.bx = bx;
    (void)pc::int86(0x21, r);
    return r;
}

TEST(Arena, CoversMemoryFromTheFirstBlockToTheTopForEverySize) {
    for (const uint16_t kb : {uint16_t{64}, uint16_t{256}, uint16_t{640}}) {
        SCOPED_TRACE(kb);
        Booted b({5, 0}, kb);
        expect_whole(b, kb);
        const std::vector<Block> blocks = walk(b);
        // The root process owns its own block; the rest is free.
        EXPECT_EQ(blocks.front().owner, blocks.front().segment());
        EXPECT_EQ(blocks.front().segment(), b.dos->root_psp());
        EXPECT_EQ(blocks.back().owner, 0);
    }
}

TEST(Arena, AllocateAndFreeSetOwnersAndKeepTheChainWhole) {
    Booted b;
    const uint16_t psp = b.dos->current_psp();
    const uint16_t a = allocate(b, 0x100);
    const uint16_t c = allocate(b, 0x80);
    std::vector<Block> blocks = walk(b);
    ASSERT_NE(find(blocks, a), nullptr);
    EXPECT_EQ(find(blocks, a)->owner, psp);
    EXPECT_EQ(find(blocks, a)->size, 0x100);
    EXPECT_EQ(find(blocks, c)->owner, psp);
    EXPECT_EQ(c, a + 0x101);
    expect_whole(b, 640);

    EXPECT_FALSE(with_es(b, 0x4900, a).cf());
    blocks = walk(b);
    EXPECT_EQ(find(blocks, a)->owner, 0);
    EXPECT_EQ(find(blocks, c)->owner, psp);
    expect_whole(b, 640);
    // First fit takes the hole again.
    EXPECT_EQ(allocate(b, 0x40), a);
    expect_whole(b, 640);
}

TEST(Arena, TooLargeARequestReportsTheLargestBlock) {
    Booted b;
    const pc::Regs r = b.call(0x4800, 0xFFFF);
    ASSERT_TRUE(r.cf());
    EXPECT_EQ(r.ax, 8);
    EXPECT_EQ(r.bx, walk(b).back().size);
    const uint16_t all = allocate(b, r.bx);
    EXPECT_EQ(walk(b).back().owner, b.dos->current_psp());
    const pc::Regs none = b.call(0x4800, 1);
    EXPECT_TRUE(none.cf());
    EXPECT_EQ(none.bx, 0);
    EXPECT_FALSE(with_es(b, 0x4900, all).cf());
}

TEST(Arena, FreeingWhatIsNotABlockIsRefused) {
    Booted b;
    const uint16_t a = allocate(b, 0x10);
    const std::vector<Block> before = walk(b);
    for (const uint16_t bad : {static_cast<uint16_t>(a + 1), uint16_t{0x9000}, uint16_t{0}}) {
        const pc::Regs r = with_es(b, 0x4900, bad);
        EXPECT_TRUE(r.cf()) << bad;
        EXPECT_EQ(r.ax, 9) << bad;
    }
    EXPECT_EQ(walk(b).size(), before.size());
    EXPECT_EQ(with_es(b, 0x4A00, static_cast<uint16_t>(a + 1), 4).ax, 9);
}

TEST(Arena, ResizeShrinksGrowsAndReportsTheMostItCouldHave) {
    Booted b;
    const uint16_t a = allocate(b, 0x100);
    const uint16_t c = allocate(b, 0x10);
    EXPECT_FALSE(with_es(b, 0x4A00, a, 0x40).cf());
    std::vector<Block> blocks = walk(b);
    EXPECT_EQ(find(blocks, a)->size, 0x40);
    const Block* hole = find(blocks, static_cast<uint16_t>(a + 0x41));
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->owner, 0);
    EXPECT_EQ(hole->size, 0x100 - 0x40 - 1);
    expect_whole(b, 640);

    EXPECT_FALSE(with_es(b, 0x4A00, a, 0x100).cf());
    EXPECT_EQ(find(walk(b), a)->size, 0x100);
    const pc::Regs r = with_es(b, 0x4A00, a, 0x101); // the next block is taken
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax, 8);
    EXPECT_EQ(r.bx, 0x100);
    EXPECT_EQ(find(walk(b), a)->size, 0x100);
    expect_whole(b, 640);
    (void)c;
}

// A growth DOS cannot give in full still takes what it can: the block is made as large as
// the free space after it allows, and BX says how large that is.
TEST(Arena, AResizeThatFailsLeavesTheBlockAsLargeAsPossible) {
    Booted b;
    const uint16_t a = allocate(b, 0x100);
    const uint16_t hole = allocate(b, 0x10);
    const uint16_t c = allocate(b, 0x10);
    EXPECT_FALSE(with_es(b, 0x4900, hole).cf());
    const pc::Regs r = with_es(b, 0x4A00, a, 0x200);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax, 8);
    EXPECT_EQ(r.bx, 0x111); // the block, the hole and the MCB between them
    const std::vector<Block> blocks = walk(b);
    EXPECT_EQ(find(blocks, a)->size, 0x111);
    EXPECT_EQ(find(blocks, a)->owner, b.dos->current_psp());
    const Block* after = find(blocks, a) + 1;
    ASSERT_LT(after, blocks.data() + blocks.size());
    EXPECT_EQ(after->segment(), c);
    expect_whole(b, 640);
}

TEST(Arena, FreeNeighboursAreJoinedWhenAnAllocationNeedsThem) {
    Booted b;
    const uint16_t a = allocate(b, 0x20);
    const uint16_t c = allocate(b, 0x20);
    (void)allocate(b, 0x20);
    EXPECT_FALSE(with_es(b, 0x4900, a).cf());
    EXPECT_FALSE(with_es(b, 0x4900, c).cf());
    EXPECT_EQ(allocate(b, 0x41), a); // both holes and the MCB between them
    expect_whole(b, 640);
}

TEST(Arena, StrategiesBestAndLastFit) {
    Booted b;
    const uint16_t big = allocate(b, 0x80);
    (void)allocate(b, 0x10);
    const uint16_t small = allocate(b, 0x20);
    (void)allocate(b, 0x10);
    EXPECT_FALSE(with_es(b, 0x4900, big).cf());
    EXPECT_FALSE(with_es(b, 0x4900, small).cf());

    EXPECT_FALSE(b.call(0x5801, 1).cf()); // best fit
    EXPECT_EQ(b.call(0x5800).ax, 1);
    const uint16_t best = allocate(b, 0x18);
    EXPECT_EQ(best, small);
    EXPECT_FALSE(with_es(b, 0x4900, best).cf());

    EXPECT_FALSE(b.call(0x5801, 2).cf()); // last fit: the top of the last hole
    const uint16_t last = allocate(b, 0x18);
    EXPECT_EQ(last + 0x18u, 640u * 64u);
    expect_whole(b, 640);
    EXPECT_TRUE(b.call(0x5801, 7).cf());
}

TEST(Arena, AProgramsBlocksBelongToItsPspAndAreFreedWhenItEnds) {
    Booted b;
    const uint16_t parent = b.dos->current_psp();
    const pc::dos::CreatedProcess p = b.dos->create_process({"PROG.EXE", "", {"PATH=C:\\"}, 0x200});
    ASSERT_TRUE(p.ok());
    std::vector<Block> blocks = walk(b);
    ASSERT_NE(find(blocks, p.psp), nullptr);
    EXPECT_EQ(find(blocks, p.psp)->owner, p.psp);
    EXPECT_EQ(find(blocks, p.psp)->size, 0x200);
    EXPECT_EQ(b.get(static_cast<uint16_t>(p.psp - 1), 8, 8), std::string("PROG\0\0\0\0", 8));
    EXPECT_EQ(find(blocks, p.environment)->owner, p.psp);
    const uint16_t extra = allocate(b, 0x30); // while the program is current: its own
    EXPECT_EQ(find(walk(b), extra)->owner, p.psp);
    expect_whole(b, 640);

    b.call(0x4C00);
    blocks = walk(b);
    EXPECT_EQ(find(blocks, p.psp)->owner, 0);
    EXPECT_EQ(find(blocks, p.environment)->owner, 0);
    EXPECT_EQ(find(blocks, extra)->owner, 0);
    EXPECT_EQ(b.dos->current_psp(), parent);
    expect_whole(b, 640);
}

TEST(Arena, AProgramAskingForAllGetsTheLargestBlock) {
    Booted b({5, 0}, 128);
    const pc::dos::CreatedProcess p = b.dos->create_process({"ALL.EXE", "", {}, 0});
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(b.m.mem.read16(pc::FarPtr{p.psp, 2}), 128u * 64u); // PSP: top of its memory
    EXPECT_EQ(walk(b).back().owner, p.psp);
    EXPECT_TRUE(b.call(0x4800, 1).cf());
    const pc::dos::CreatedProcess q = b.dos->create_process({"MORE.EXE", "", {}, 0x100});
    EXPECT_EQ(q.error, pc::dos::DosError::insufficient_memory);
}

} // namespace
