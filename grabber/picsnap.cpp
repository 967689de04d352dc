#include "picsnap.h"

#include <cstddef>
#include <new>
#include <string_view>

#include "platform/crt/crt.h"

namespace picsnap {

namespace {

using crt::Regs;

constexpr uint16_t data_paragraphs = resident::ts_data_paragraphs;
constexpr uint16_t data_offset = resident::app_data_offset;

constexpr int32_t lines_480_plane_bytes = 38400;
constexpr int32_t lines_350_plane_bytes = 28000;
constexpr int32_t last_dump_number = 1000;
constexpr uint16_t row_bytes = 80;
constexpr uint16_t video_segment = 0xA000;
constexpr uint16_t gc_index = 0x3CE;
constexpr uint16_t gc_data = 0x3CF;
constexpr uint8_t gc_read_map = 4;

constexpr const char* usage = "Usage: PICSNAP <mode> : where mode is 480 or 350";

crt::FarPtr data_address() {
    return crt::MK_FP(static_cast<uint16_t>(crt::psp_segment() + data_paragraphs), data_offset);
}

// "picdump." and the number in decimal.
void form_name(PicsnapData& d) {
    constexpr std::array<char, 9> stem{"picdump."};
    std::size_t n = 0;
    for (; stem[n] != 0; ++n)
        d.name_buffer[n] = stem[n];
    std::array<char, 11> digits{};
    std::size_t count = 0;
    auto value = static_cast<uint32_t>(d.dump_number);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        d.name_buffer[n++] = digits[--count];
    d.name_buffer[n] = 0;
}

bool write_word(crt::FILE* f, uint16_t w) {
    const std::array<uint8_t, 2> bytes{static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
    return crt::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

} // namespace

PicsnapData& data() {
    return *crt::far_as<PicsnapData>(data_address());
}

void startup() {
    resident::_TS_startup(data_offset,
                          static_cast<uint16_t>(data_offset + offsetof(PicsnapData, signature)));
    new (crt::far_bytes(data_address(), sizeof(PicsnapData))) PicsnapData{};
}

void beep() {
    Regs r;
    r.ax = 0x0E07;
    r.bx = 0;
    crt::int86(0x10, r);
}

void dump_screen() {
    PicsnapData& d = data();
    form_name(d);
    crt::FILE* f = crt::fopen(d.name_buffer.data(), "wb");
    if (f == nullptr) {
        beep();
        beep();
        return;
    }
    const uint16_t rows = d.plane_bytes == lines_480_plane_bytes ? 480 : 350;
    bool written = write_word(f, row_bytes) && write_word(f, rows);
    for (uint16_t r = 0; r < rows && written; ++r) {
        for (uint8_t p = 0; p < 4 && written; ++p) {
            crt::outportb(gc_index, gc_read_map);
            crt::outportb(gc_data, p);
            for (uint16_t i = 0; i < row_bytes; ++i)
                d.row_buffer[i] = static_cast<uint8_t>(
                    crt::peekb(video_segment, static_cast<uint16_t>(r * row_bytes + i)));
            written = crt::fwrite(d.row_buffer.data(), 1, row_bytes, f) == row_bytes;
        }
    }
    written = crt::fclose(f) == 0 && written;
    crt::outportb(gc_index, gc_read_map);
    crt::outportb(gc_data, 0);
    if (!written) {
        // A short file is no dump: it goes, and the number is tried again next time.
        (void)crt::unlink(d.name_buffer.data());
        beep();
        beep();
        return;
    }
    if (d.dump_number < last_dump_number) ++d.dump_number;
    beep();
}

int picsnap_main(int argc, char** argv) {
    startup();
    PicsnapData& d = data();
    if (resident::resident_tsr() != 0) {
        crt::printf("%s is already resident.\n", d.signature.data());
        return 1;
    }
    if (argc != 2) {
        crt::fputs(usage, crt::stdout_stream());
        return 1;
    }
    const std::string_view mode = argv[1];
    if (mode == "480") {
        d.plane_bytes = lines_480_plane_bytes;
    } else if (mode == "350") {
        d.plane_bytes = lines_350_plane_bytes;
    } else {
        crt::fputs(usage, crt::stdout_stream());
        return 1;
    }
    crt::printf("\t\t\t   ** %s Version %s **", d.signature.data(), d.ver_no.data());
    crt::printf("\n\n\t\t        Activate using CTRL ALT . ");
    // A hot key pressed before the first wake is that wake: it is honoured like any other, so
    // no press is lost however soon it follows the installation.
    int woke = resident::go_tsr(1, 1);
    for (;;) {
        if (woke == 3) {
            beep();
            dump_screen();
        }
        woke = resident::suspend_tsr(1, 4);
    }
}

} // namespace picsnap
