// A 16-bit mono PCM WAV file at 44 100 Hz, written as samples come and completed at close. The
// header counts the samples that reached the file, so a file cut short by a full disk is a
// correct WAV of what it holds.
//
// Errors: open and close return false when the file cannot be created or written; error()
// gives the first failure's errno.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace pc {

class WavWriter {
  public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    [[nodiscard]] bool open(const std::string& path);
    void write(std::span<const int16_t> samples);
    // Writes the sizes into the header and closes; false when any write failed.
    [[nodiscard]] bool close();
    uint64_t samples() const { return samples_; }
    int error() const { return error_; }

  private:
    void put(const uint8_t* bytes, std::size_t n);
    std::FILE* file_ = nullptr;
    uint64_t samples_ = 0;
    uint64_t data_bytes_ = 0; // what reached the file
    bool failed_ = false;
    int error_ = 0;
};

} // namespace pc
