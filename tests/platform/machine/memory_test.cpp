#include <gtest/gtest.h>

#include "platform/machine/machine.h"

namespace {

using pc::FarPtr;

TEST(FarPtr, LinearAndRawForms) {
    struct Case {
        FarPtr p;
        uint32_t linear;
        uint32_t raw;
    };
    const Case cases[] = {
        {{0x0000, 0x0000}, 0x00000, 0x00000000},
        {{0x0040, 0x0017}, 0x00417, 0x00400017},
        {{0x0041, 0x0007}, 0x00417, 0x00410007}, // another name for the same byte
        {{0xB800, 0x0F9E}, 0xB8F9E, 0xB8000F9E},
        {{0xFFFF, 0xFFFF}, 0x10FFEF, 0xFFFFFFFF}, // the top of the 64 KiB above 1 MiB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.p.segment << ':' << c.p.offset);
        EXPECT_EQ(c.p.linear(), c.linear);
        EXPECT_EQ(c.p.raw(), c.raw);
        EXPECT_EQ(FarPtr::from_raw(c.raw), c.p);
    }
    // Two names for one byte are different far pointers: vectors compare both halves.
    EXPECT_NE((FarPtr{0x0040, 0x0017}), (FarPtr{0x0041, 0x0007}));
}

TEST(Memory, WordsAreLittleEndianAndReachAboveOneMebibyte) {
    pc::Machine m;
    m.mem.write16(FarPtr{0x1234, 0x0010}, 0xBEEF);
    EXPECT_EQ(m.mem.read8(0x12350u), 0xEF);
    EXPECT_EQ(m.mem.read8(0x12351u), 0xBE);
    m.mem.write32(FarPtr{0xFFFF, 0xFFFC}, 0x11223344); // ends at FFFF:FFFF, the last byte
    EXPECT_EQ(m.mem.read32(0x10FFECu), 0x11223344u);
    EXPECT_EQ(m.mem.read8(0x10FFECu), 0x44);
}

TEST(Memory, RawPointersOnlyForPlainRam) {
    pc::Machine m;
    uint8_t* text = m.mem.ptr(FarPtr{pc::text_colour_segment, 0}, 4000);
    ASSERT_NE(text, nullptr);
    text[0] = 'A';
    EXPECT_EQ(m.mem.read8(0xB8000u), 'A');
    EXPECT_EQ(m.mem.ptr(FarPtr{0xA000, 0x0000}), nullptr);
    EXPECT_EQ(m.mem.ptr(FarPtr{0x9FFF, 0x000F}, 2), nullptr); // its last byte is A000:0000
    EXPECT_NE(m.mem.ptr(FarPtr{0x9FFF, 0x000F}, 1), nullptr);
    EXPECT_NE(m.mem.ptr(FarPtr{0xB000, 0x0000}, 1), nullptr);
    EXPECT_EQ(m.mem.ptr_linear(pc::memory_size - 1, 2), nullptr);
}

TEST(Memory, TheVgaWindowGoesThroughTheAdapter) {
    pc::Machine m;
    m.out16(0x3C4, 0x0402); // map mask: plane 2 only
    m.mem.write8(FarPtr{0xA000, 0x0010}, 0x5A);
    EXPECT_EQ(m.vga.plane(2)[0x10], 0x5A);
    EXPECT_EQ(m.vga.plane(0)[0x10], 0x00);
    EXPECT_EQ(m.mem.raw()[0xA0010], 0x00); // the RAM behind the window is not touched
    m.out16(0x3CE, 0x0204);                // read map select: plane 2
    EXPECT_EQ(m.mem.read8(FarPtr{0xA000, 0x0010}), 0x5A);
    // A word across the window's top edge: one byte to the planes, one to RAM.
    m.mem.write16(0xAFFFFu, 0x7766);
    EXPECT_EQ(m.vga.plane(2)[0xFFFF], 0x66);
    EXPECT_EQ(m.mem.raw()[0xB0000], 0x77);
}

TEST(Memory, VectorTableHoldsOffsetThenSegment) {
    pc::Machine m;
    m.setvect(0x1C, FarPtr{0x1234, 0x5678});
    EXPECT_EQ(m.mem.read16(0x1Cu * 4), 0x5678);
    EXPECT_EQ(m.mem.read16(0x1Cu * 4 + 2), 0x1234);
    EXPECT_EQ(m.getvect(0x1C), (FarPtr{0x1234, 0x5678}));
}

TEST(Memory, BiosDataAreaOffsets) {
    EXPECT_EQ(pc::bda::linear(pc::bda::shift_state), 0x417u);
    EXPECT_EQ(pc::bda::linear(pc::bda::kbd_head), 0x41Au);
    EXPECT_EQ(pc::bda::linear(pc::bda::kbd_tail), 0x41Cu);
    EXPECT_EQ(pc::bda::linear(pc::bda::kbd_buffer), 0x41Eu);
    EXPECT_EQ(pc::bda::kbd_buffer + 32, pc::bda::kbd_buffer_limit);
    EXPECT_EQ(pc::bda::linear(pc::bda::video_mode), 0x449u);
    EXPECT_EQ(pc::bda::linear(pc::bda::cursor_pos), 0x450u);
    EXPECT_EQ(pc::bda::linear(pc::bda::cursor_shape), 0x460u);
    EXPECT_EQ(pc::bda::linear(pc::bda::tick_count), 0x46Cu);
}

} // namespace
