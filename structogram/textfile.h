// Host files opened with DOS text-mode semantics: reading drops CR bytes and ends at a Ctrl-Z
// byte; writing puts CR LF for every newline. The host errno of a failed call is left in errno.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kvad {

// The byte that ends a file read as text.
inline constexpr char ctrl_z = 0x1a;

// Hands the characters to put as text is written: the runs between newlines as they are, each
// newline as CR LF. put(data, n) returns false on a write error, which ends the writing.
template <typename Put> bool put_as_text(const char* text, std::size_t length, Put put) {
    std::size_t start = 0;
    while (start < length) {
        const void* found = std::memchr(text + start, '\n', length - start);
        const std::size_t end =
            found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text)
                             : length;
        if (end > start && !put(text + start, end - start)) return false;
        if (found == nullptr) break;
        if (!put("\r\n", std::size_t{2})) return false;
        start = end + 1;
    }
    return true;
}

class TextFile {
  public:
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile() { close(); }

    // fopen "r" / "w" with text translation; false (errno set) on failure.
    [[nodiscard]] bool open_read(const std::string& name);
    [[nodiscard]] bool open_write(const std::string& name);
    bool is_open() const { return file_ != nullptr; }

    // fgets: reads up to size - 1 characters, stopping after a newline; NUL-terminates.
    // Returns false at the end of the file (or a Ctrl-Z) with nothing read.
    bool read_line(char* buffer, int size);

    // Writes the characters, each newline as CR LF. False on a write error.
    bool write(const char* text, std::size_t length);
    bool write(const std::string& text) { return write(text.data(), text.size()); }

    // Closes the file; false if a buffered write failed.
    bool close();

  private:
    bool open(const std::string& name, const char* mode);

    std::FILE* file_ = nullptr;
    bool at_end_ = false; // a Ctrl-Z was read
    // Reading goes through a buffer of its own, scanned without a call per character.
    std::vector<char> in_;
    std::size_t in_pos_ = 0;
    std::size_t in_len_ = 0;
    bool in_plain_ = false; // the buffer holds no CR and no Ctrl-Z byte
};

} // namespace kvad
