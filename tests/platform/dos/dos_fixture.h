// A machine booted with the BIOS and DOS on the virtual clock, drive C: in a fresh temporary
// directory, and helpers to call DOS and to read and write its memory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "support/scratch_dir.h"

namespace dos_test {

// Plain RAM no DOS block reaches, for the names and buffers the tests hand to DOS.
inline constexpr uint16_t scratch = 0xD000;

// Drive C:'s folder, and its files as the host sees them.
struct TempDir {
    test_support::ScratchDir folder{"pc_dos"};
    const std::filesystem::path path = folder.path();

    void write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories((path / name).parent_path());
        std::ofstream(path / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path / name); }
};

struct Booted {
    pc::Machine m{pc::MachineConfig{pc::ClockMode::virtual_time, int64_t{1700000000}}};
    pc::MachineScope scope{m};
    TempDir drive;
    std::unique_ptr<pc::dos::Dos> dos;

    explicit Booted(pc::dos::DosVersion version = {5, 0}, uint16_t memory_kb = 640) {
        EXPECT_TRUE(pc::bios::install(m, 3, memory_kb));
        dos = pc::dos::install(m, {version, memory_kb, drive.path.string()});
        EXPECT_NE(dos, nullptr);
    }

    pc::Regs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        pc::Regs r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        r.ds = scratch;
        r.es = scratch;
        (void)pc::int86(0x21, r);
        return r;
    }

    // A zero-terminated string at scratch:off, as DS:DX for DOS.
    uint16_t put(const std::string& s, uint16_t off = 0) {
        for (std::size_t i = 0; i <= s.size(); ++i)
            m.mem.write8(pc::FarPtr{scratch, static_cast<uint16_t>(off + i)},
                         i < s.size() ? static_cast<uint8_t>(s[i]) : uint8_t{0});
        return off;
    }
    std::string get(uint16_t seg, uint16_t off, std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s.push_back(
                static_cast<char>(m.mem.read8(pc::FarPtr{seg, static_cast<uint16_t>(off + i)})));
        return s;
    }
    std::string asciz(uint16_t seg, uint16_t off) {
        std::string s;
        for (uint16_t i = 0; i < 256; ++i) {
            const uint8_t c = m.mem.read8(pc::FarPtr{seg, static_cast<uint16_t>(off + i)});
            if (c == 0) break;
            s.push_back(static_cast<char>(c));
        }
        return s;
    }

    // Opens (3Dh) or creates (3Ch) a file; the handle, or -error.
    int open(const std::string& name, uint8_t mode) {
        const pc::Regs r = call(static_cast<uint16_t>(0x3D00 | mode), 0, 0, put(name));
        return r.cf() ? -int{r.ax} : int{r.ax};
    }
    int create(const std::string& name, uint16_t attributes = 0) {
        const pc::Regs r = call(0x3C00, 0, attributes, put(name));
        return r.cf() ? -int{r.ax} : int{r.ax};
    }
    // Writes bytes through handle h (40h); the count written, or -error.
    int write(int h, const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            m.mem.write8(pc::FarPtr{scratch, static_cast<uint16_t>(0x1000 + i)},
                         static_cast<uint8_t>(bytes[i]));
        const pc::Regs r =
            call(0x4000, static_cast<uint16_t>(h), static_cast<uint16_t>(bytes.size()), 0x1000);
        return r.cf() ? -int{r.ax} : int{r.ax};
    }
    // Reads up to n bytes through handle h (3Fh); what came, or "error N".
    std::string read(int h, uint16_t n) {
        const pc::Regs r = call(0x3F00, static_cast<uint16_t>(h), n, 0x1000);
        if (r.cf()) return "error " + std::to_string(r.ax);
        return get(scratch, 0x1000, r.ax);
    }
    bool close(int h) { return !call(0x3E00, static_cast<uint16_t>(h)).cf(); }

    uint8_t indos() { return m.mem.read8(dos->indos_address()); }
    std::string screen_row(int row) {
        std::string s;
        for (int col = 0; col < 80; ++col)
            s.push_back(static_cast<char>(
                m.mem.read8(pc::FarPtr{0xB800, static_cast<uint16_t>((row * 80 + col) * 2)})));
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
};

} // namespace dos_test
