// A 16-bit mono PCM WAV file at 44 100 Hz, written as samples come and completed at close.
//
// Errors: open and close return false when the file cannot be created or written.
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

  private:
    std::FILE* file_ = nullptr;
    uint64_t samples_ = 0;
    bool failed_ = false;
};

} // namespace pc
