#include "wav.h"

#include <array>
#include <cerrno>

#include "speaker.h"

namespace pc {
namespace {

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

std::array<uint8_t, 44> header(uint32_t data_bytes) {
    std::array<uint8_t, 44> h{'R', 'I', 'F', 'F', 0, 0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                              ' ', 0,   0,   0,   0, 0, 0,   0,   0,   0,   0,   0,   0,   0,   0,
                              0,   0,   0,   0,   0, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    put32(&h[4], 36 + data_bytes);
    put32(&h[16], 16);                // fmt chunk size
    put16(&h[20], 1);                 // PCM
    put16(&h[22], 1);                 // mono
    put32(&h[24], audio_rate_hz);     // sample rate
    put32(&h[28], audio_rate_hz * 2); // bytes a second
    put16(&h[32], 2);                 // bytes a frame
    put16(&h[34], 16);                // bits a sample
    put32(&h[40], data_bytes);
    return h;
}

} // namespace

WavWriter::~WavWriter() {
    if (file_ != nullptr) (void)close();
}

bool WavWriter::open(const std::string& path) {
    failed_ = false;
    error_ = 0;
    samples_ = 0;
    data_bytes_ = 0;
    errno = 0;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        error_ = errno != 0 ? errno : EIO;
        return false;
    }
    // Unbuffered (the samples come in blocks of 4 KiB), so every write's count is what the file
    // holds.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    const auto h = header(0);
    if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) {
        error_ = errno != 0 ? errno : EIO;
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

void WavWriter::put(const uint8_t* bytes, std::size_t n) {
    if (failed_) return;
    errno = 0;
    const std::size_t written = std::fwrite(bytes, 1, n, file_);
    data_bytes_ += written;
    if (written != n) {
        failed_ = true;
        error_ = errno != 0 ? errno : EIO;
    }
}

void WavWriter::write(std::span<const int16_t> samples) {
    if (file_ == nullptr || samples.empty()) return;
    std::array<uint8_t, 4096> buf{};
    std::size_t n = 0;
    for (int16_t s : samples) {
        put16(&buf[n], static_cast<uint16_t>(s)); // little-endian, as WAV stores it
        n += 2;
        if (n == buf.size()) {
            put(buf.data(), n);
            n = 0;
        }
    }
    if (n != 0) put(buf.data(), n);
    samples_ += samples.size();
}

bool WavWriter::close() {
    if (file_ == nullptr) return false;
    // Whole samples only: a write cut short in the middle of one leaves its first byte out.
    const uint64_t bytes = data_bytes_ & ~uint64_t{1};
    const auto h = header(bytes > 0xFFFFFFD0u ? 0xFFFFFFD0u : static_cast<uint32_t>(bytes));
    errno = 0;
    bool ok = std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fwrite(h.data(), 1, h.size(), file_) == h.size();
    if (!ok && error_ == 0) error_ = errno != 0 ? errno : EIO;
    if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
    return error_ == 0;
}

} // namespace pc
