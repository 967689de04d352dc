#include "font.h"

#include <cstdio>
#include <zlib.h>

namespace pc::font {

namespace {

constexpr uint8_t psf1_magic[2] = {0x36, 0x04};
constexpr uint8_t psf1_mode512 = 0x01;
constexpr uint8_t psf1_modehastab = 0x02;
constexpr uint8_t psf1_modeseq = 0x04;
constexpr uint8_t psf2_magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t psf2_has_unicode_table = 0x01;
constexpr std::size_t max_file_bytes = 4 << 20;

uint32_t le32(std::span<const uint8_t> b, std::size_t at) {
    return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
           (uint32_t{b[at + 3]} << 24);
}

// PSF1's table: 16-bit values per glyph, FFFEh starts a sequence (skipped), FFFFh ends a glyph.
void read_psf1_table(std::span<const uint8_t> t, PsfFont& f) {
    f.unicode.assign(static_cast<std::size_t>(f.count), {});
    std::size_t glyph = 0;
    bool in_sequence = false;
    for (std::size_t i = 0; i + 1 < t.size() && glyph < f.unicode.size(); i += 2) {
        const auto v = static_cast<uint16_t>(t[i] | (t[i + 1] << 8));
        if (v == 0xFFFF) {
            ++glyph;
            in_sequence = false;
        } else if (v == 0xFFFE) {
            in_sequence = true;
        } else if (!in_sequence) {
            f.unicode[glyph].push_back(v);
        }
    }
}

// PSF2's table: UTF-8 per glyph, FEh starts a sequence (skipped), FFh ends a glyph.
void read_psf2_table(std::span<const uint8_t> t, PsfFont& f) {
    f.unicode.assign(static_cast<std::size_t>(f.count), {});
    std::size_t glyph = 0;
    bool in_sequence = false;
    std::size_t i = 0;
    while (i < t.size() && glyph < f.unicode.size()) {
        const uint8_t b = t[i];
        if (b == 0xFF) {
            ++glyph;
            in_sequence = false;
            ++i;
            continue;
        }
        if (b == 0xFE) {
            in_sequence = true;
            ++i;
            continue;
        }
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
        char32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1Fu)
                     : extra == 2 ? (b & 0x0Fu)
                                  : (b & 0x07u);
        ++i;
        for (; extra > 0 && i < t.size(); --extra, ++i)
            c = (c << 6) | (t[i] & 0x3Fu);
        if (!in_sequence) f.unicode[glyph].push_back(c);
    }
}

} // namespace

std::span<const uint8_t> PsfFont::glyph(int index) const {
    if (index < 0 || index >= count) return {};
    return std::span<const uint8_t>(bitmaps).subspan(static_cast<std::size_t>(index) *
                                                         static_cast<std::size_t>(bytes_per_glyph),
                                                     static_cast<std::size_t>(bytes_per_glyph));
}

std::optional<PsfFont> parse_psf(std::span<const uint8_t> b, std::string& error) {
    PsfFont f;
    std::size_t header = 0;
    bool table = false;
    bool psf1 = false;
    if (b.size() >= 4 && b[0] == psf1_magic[0] && b[1] == psf1_magic[1]) {
        psf1 = true;
        header = 4;
        f.width = 8;
        f.height = b[3];
        f.count = (b[2] & psf1_mode512) ? 512 : 256;
        f.bytes_per_glyph = f.height;
        table = (b[2] & (psf1_modehastab | psf1_modeseq)) != 0;
    } else if (b.size() >= 32 && b[0] == psf2_magic[0] && b[1] == psf2_magic[1] &&
               b[2] == psf2_magic[2] && b[3] == psf2_magic[3]) {
        header = le32(b, 8);
        const uint32_t flags = le32(b, 12);
        const uint32_t count = le32(b, 16);
        const uint32_t size = le32(b, 20);
        const uint32_t height = le32(b, 24);
        const uint32_t width = le32(b, 28);
        if (count == 0 || count > 65536 || height == 0 || height > 64 || width == 0 || width > 64 ||
            size != height * ((width + 7) / 8) || header < 32) {
            error = "not a usable PSF2 font (bad header)";
            return std::nullopt;
        }
        f.count = static_cast<int>(count);
        f.height = static_cast<int>(height);
        f.width = static_cast<int>(width);
        f.bytes_per_glyph = static_cast<int>(size);
        table = (flags & psf2_has_unicode_table) != 0;
    } else {
        error = "not a PSF font";
        return std::nullopt;
    }
    if (f.height == 0) {
        error = "not a usable PSF font (glyphs of no rows)";
        return std::nullopt;
    }
    const std::size_t glyph_bytes =
        static_cast<std::size_t>(f.count) * static_cast<std::size_t>(f.bytes_per_glyph);
    if (header > b.size() || b.size() - header < glyph_bytes) {
        error = "PSF font cut short";
        return std::nullopt;
    }
    f.bitmaps.assign(b.begin() + static_cast<std::ptrdiff_t>(header),
                     b.begin() + static_cast<std::ptrdiff_t>(header + glyph_bytes));
    if (table) {
        const std::span<const uint8_t> t = b.subspan(header + glyph_bytes);
        if (psf1)
            read_psf1_table(t, f);
        else
            read_psf2_table(t, f);
    }
    return f;
}

std::optional<PsfFont> read_psf(const std::string& path, std::string& error) {
    // gzopen reads plain files as they are, so both forms go through it.
    gzFile in = gzopen(path.c_str(), "rb");
    if (in == nullptr) {
        error = "cannot open it";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 8192> chunk{};
    for (;;) {
        const int n = gzread(in, chunk.data(), static_cast<unsigned>(chunk.size()));
        if (n < 0) {
            gzclose(in);
            error = "cannot read it (broken compressed data)";
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
        if (bytes.size() > max_file_bytes) {
            gzclose(in);
            error = "too large for a console font";
            return std::nullopt;
        }
    }
    gzclose(in);
    return parse_psf(bytes, error);
}

Cp437Font load_cp437_font(int height, const std::string& dir, std::vector<std::string>& messages) {
    Cp437Font out;
    out.height = height;
    const char* base = nullptr;
    const char* patch = nullptr;
    switch (height) {
    case 16: base = "default8x16.psf.gz"; break;
    case 14:
        base = "cp865-8x14.psf.gz";
        patch = "cp850-8x14.psf.gz";
        break;
    case 8:
        base = "cp865-8x8.psf.gz";
        patch = "cp850-8x8.psf.gz";
        break;
    default:
        out.height = 16;
        messages.push_back("no code page 437 font of " + std::to_string(height) + " rows");
        return out;
    }
    bool complete = true;
    auto load = [&](const char* name) -> std::optional<PsfFont> {
        const std::string path = dir + "/" + name;
        std::string error;
        std::optional<PsfFont> f = read_psf(path, error);
        if (f && (f->height != height || f->width != 8 || f->count < 256)) {
            error = "not an 8 x " + std::to_string(height) + " font of 256 glyphs";
            f.reset();
        }
        if (!f) {
            messages.push_back("font file " + path + ": " + error +
                               "; its characters stay blank (the console-data package has it)");
            complete = false;
        }
        return f;
    };
    auto copy = [&](const PsfFont& f, int from, int to) {
        const std::span<const uint8_t> g = f.glyph(from);
        for (int row = 0; row < height; ++row)
            out.rows[static_cast<std::size_t>(to * height + row)] =
                g[static_cast<std::size_t>(row)];
    };
    if (const std::optional<PsfFont> f = load(base)) {
        for (int c = 0; c < 256; ++c)
            copy(*f, c, c);
    }
    if (patch != nullptr) {
        // Code page 865 has its own letters where 437 has cent (9Bh), yen (9Dh) and >> (AFh);
        // code page 850 has those three at BDh, BEh and AFh.
        if (const std::optional<PsfFont> f = load(patch)) {
            copy(*f, 0xBD, 0x9B);
            copy(*f, 0xBE, 0x9D);
            copy(*f, 0xAF, 0xAF);
        }
    }
    out.complete = complete;
    return out;
}

namespace {

Cp437Font load_reported(int height) {
    std::vector<std::string> messages;
    Cp437Font f = load_cp437_font(height, console_font_dir, messages);
    for (const std::string& m : messages)
        std::fprintf(stderr, "pc: %s\n", m.c_str());
    return f;
}

} // namespace

const Cp437Font& cp437_font(int height) {
    static const Cp437Font f8 = load_reported(8);
    static const Cp437Font f14 = load_reported(14);
    static const Cp437Font f16 = load_reported(16);
    switch (height) {
    case 8: return f8;
    case 14: return f14;
    default: return f16;
    }
}

} // namespace pc::font
