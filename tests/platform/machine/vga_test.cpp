#include <gtest/gtest.h>

#include "platform/machine/machine.h"

namespace {

struct Vga : testing::Test {
    pc::Machine m;
    void gc(uint8_t index, uint8_t value) {
        m.out16(0x3CE, static_cast<uint16_t>(value << 8 | index));
    }
    void map_mask(uint8_t planes) {
        m.out16(0x3C4, static_cast<uint16_t>(planes << 8 | pc::seq::map_mask));
    }
    uint8_t read(uint16_t off) { return m.mem.read8(pc::FarPtr{0xA000, off}); }
    void write(uint16_t off, uint8_t v) { m.mem.write8(pc::FarPtr{0xA000, off}, v); }
    void fill_planes(uint16_t off, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
        m.vga.plane(0)[off] = p0;
        m.vga.plane(1)[off] = p1;
        m.vga.plane(2)[off] = p2;
        m.vga.plane(3)[off] = p3;
    }
};

TEST_F(Vga, ReadMapSelectChoosesThePlaneAndEveryReadLoadsAllLatches) {
    fill_planes(0x1234, 0x11, 0x22, 0x44, 0x88);
    for (uint8_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(int{p});
        gc(pc::gc::read_map, p);
        EXPECT_EQ(read(0x1234), 0x11 << p);
    }
    EXPECT_EQ(m.vga.latch(0), 0x11);
    EXPECT_EQ(m.vga.latch(3), 0x88);
}

TEST_F(Vga, MapMaskChoosesThePlanesAWriteReaches) {
    map_mask(0x05);
    write(0x0010, 0xA5);
    EXPECT_EQ(m.vga.plane(0)[0x10], 0xA5);
    EXPECT_EQ(m.vga.plane(1)[0x10], 0x00);
    EXPECT_EQ(m.vga.plane(2)[0x10], 0xA5);
    EXPECT_EQ(m.vga.plane(3)[0x10], 0x00);
    map_mask(0x00);
    write(0x0010, 0xFF);
    EXPECT_EQ(m.vga.plane(0)[0x10], 0xA5);
}

TEST_F(Vga, BitMaskKeepsMaskedBitsFromTheLatches) {
    fill_planes(0x20, 0xF0, 0x0F, 0xFF, 0x00);
    fill_planes(0x21, 0x00, 0x00, 0x00, 0x00);
    (void)read(0x20); // latches from 0x20
    gc(pc::gc::bit_mask, 0x3C);
    write(0x21, 0xAA); // bits 2-5 from the data, the rest from the latches
    EXPECT_EQ(m.vga.plane(0)[0x21], (0xF0 & 0xC3) | (0xAA & 0x3C));
    EXPECT_EQ(m.vga.plane(1)[0x21], (0x0F & 0xC3) | (0xAA & 0x3C));
    EXPECT_EQ(m.vga.plane(2)[0x21], (0xFF & 0xC3) | (0xAA & 0x3C));
    EXPECT_EQ(m.vga.plane(3)[0x21], (0x00 & 0xC3) | (0xAA & 0x3C));
    // Bit mask 0: the latches are written back unchanged, the fast copy of a screen byte.
    gc(pc::gc::bit_mask, 0x00);
    write(0x22, 0x55);
    EXPECT_EQ(m.vga.plane(0)[0x22], 0xF0);
    EXPECT_EQ(m.vga.plane(2)[0x22], 0xFF);
}

TEST_F(Vga, SetResetPlotsAColourWhateverTheData) {
    fill_planes(0x30, 0xFF, 0xFF, 0x00, 0x00);
    gc(pc::gc::set_reset, 0x0A); // colour 10: planes 1 and 3
    gc(pc::gc::enable_set_reset, 0x0F);
    gc(pc::gc::bit_mask, 0x80); // the leftmost pixel only
    (void)read(0x30);
    write(0x30, 0x00);
    EXPECT_EQ(m.vga.plane(0)[0x30], 0x7F);
    EXPECT_EQ(m.vga.plane(1)[0x30], 0xFF);
    EXPECT_EQ(m.vga.plane(2)[0x30], 0x00);
    EXPECT_EQ(m.vga.plane(3)[0x30], 0x80);
    // Enable only for planes 0 and 1: planes 2 and 3 take the CPU's data.
    gc(pc::gc::enable_set_reset, 0x03);
    gc(pc::gc::bit_mask, 0xFF);
    write(0x31, 0x5A);
    EXPECT_EQ(m.vga.plane(0)[0x31], 0x00);
    EXPECT_EQ(m.vga.plane(1)[0x31], 0xFF);
    EXPECT_EQ(m.vga.plane(2)[0x31], 0x5A);
    EXPECT_EQ(m.vga.plane(3)[0x31], 0x5A);
}

TEST_F(Vga, DataRotateAndFunctions) {
    struct Case {
        uint8_t rotate_reg;
        uint8_t data;
        uint8_t latch;
        uint8_t expected;
    };
    const Case cases[] = {
        {0x00, 0x3C, 0xF0, 0x3C}, // replace
        {0x08, 0x3C, 0xF0, 0x30}, // AND
        {0x10, 0x3C, 0xF0, 0xFC}, // OR
        {0x18, 0x3C, 0xF0, 0xCC}, // XOR: the XOR-drawn frame
        {0x01, 0x81, 0x00, 0xC0}, // rotate right by 1
        {0x1C, 0x0F, 0xFF, 0x0F}, // rotate 4 then XOR: F0 ^ FF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int{c.rotate_reg} << ' ' << int{c.data});
        map_mask(0x01);
        m.vga.plane(0)[0x40] = c.latch;
        (void)read(0x40);
        gc(pc::gc::data_rotate, c.rotate_reg);
        write(0x40, c.data);
        EXPECT_EQ(m.vga.plane(0)[0x40], c.expected);
    }
}

TEST_F(Vga, WriteModesOneAndTwoAndReadModeOne) {
    fill_planes(0x50, 0x12, 0x34, 0x56, 0x78);
    (void)read(0x50);
    gc(pc::gc::mode, 0x01); // write mode 1: latches copied
    write(0x51, 0x00);
    EXPECT_EQ(m.vga.plane(3)[0x51], 0x78);
    gc(pc::gc::mode, 0x02); // write mode 2: the data's low bits are a colour
    gc(pc::gc::bit_mask, 0x0F);
    (void)read(0x52);
    write(0x52, 0x05);
    EXPECT_EQ(m.vga.plane(0)[0x52], 0x0F);
    EXPECT_EQ(m.vga.plane(1)[0x52], 0x00);
    EXPECT_EQ(m.vga.plane(2)[0x52], 0x0F);
    gc(pc::gc::mode, 0x08); // read mode 1: where the colour is 5
    gc(pc::gc::color_compare, 0x05);
    EXPECT_EQ(read(0x52), 0x0F); // the high nibble holds colour 0
    gc(pc::gc::color_compare, 0x00);
    EXPECT_EQ(read(0x52), 0xF0);
    gc(pc::gc::color_dont_care, 0x00); // no plane compared: every pixel matches
    EXPECT_EQ(read(0x52), 0xFF);
}

} // namespace

namespace {

// Runs at every checkpoint and uses the graphics controller's index register there, as a
// handler that interrupts a program in the middle of its register writes does.
struct IndexThief : pc::MachineObserver {
    pc::Machine& m;
    explicit IndexThief(pc::Machine& machine) : m(machine) {}
    void on_poll() override {
        m.out8(0x3CE, pc::gc::read_map);
        m.request_poll();
    }
};

TEST_F(Vga, NothingComesBetweenTheTwoBytesOfAWordWrite) {
    IndexThief thief(m);
    m.add_observer(&thief);
    m.request_poll();
    gc(pc::gc::bit_mask, 0x55); // index and data as one word
    m.remove_observer(&thief);
    EXPECT_EQ(m.vga.gc_reg(pc::gc::bit_mask), 0x55);
    EXPECT_EQ(m.vga.gc_reg(pc::gc::read_map), 0);
}

} // namespace
