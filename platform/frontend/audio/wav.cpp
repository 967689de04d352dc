#include "wav.h"

#include <array>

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
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return false;
    const auto h = header(0);
    failed_ = std::fwrite(h.data(), 1, h.size(), file_) != h.size();
    samples_ = 0;
    return !failed_;
}

void WavWriter::write(std::span<const int16_t> samples) {
    if (file_ == nullptr || samples.empty()) return;
    std::array<uint8_t, 4096> buf{};
    std::size_t n = 0;
    for (int16_t s : samples) {
        put16(&buf[n], static_cast<uint16_t>(s)); // little-endian, as WAV stores it
        n += 2;
        if (n == buf.size()) {
            failed_ |= std::fwrite(buf.data(), 1, n, file_) != n;
            n = 0;
        }
    }
    if (n != 0) failed_ |= std::fwrite(buf.data(), 1, n, file_) != n;
    samples_ += samples.size();
}

bool WavWriter::close() {
    if (file_ == nullptr) return false;
    const uint64_t bytes = samples_ * 2;
    const auto h = header(bytes > 0xFFFFFFD0u ? 0xFFFFFFD0u : static_cast<uint32_t>(bytes));
    failed_ |= std::fseek(file_, 0, SEEK_SET) != 0;
    failed_ |= std::fwrite(h.data(), 1, h.size(), file_) != h.size();
    failed_ |= std::fclose(file_) != 0;
    file_ = nullptr;
    return !failed_;
}

} // namespace pc
