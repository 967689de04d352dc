#include "textfile.h"

namespace kvad {

namespace {
constexpr int ctrl_z = 0x1a;
}

bool TextFile::open_read(const std::string& name) {
    close();
    file_ = std::fopen(name.c_str(), "rb");
    at_end_ = false;
    return file_ != nullptr;
}

bool TextFile::open_write(const std::string& name) {
    close();
    file_ = std::fopen(name.c_str(), "wb");
    at_end_ = false;
    return file_ != nullptr;
}

bool TextFile::read_line(char* buffer, int size) {
    if (file_ == nullptr || at_end_ || size < 1) return false;
    int n = 0;
    while (n < size - 1) {
        const int c = std::getc(file_);
        if (c == EOF) break;
        if (c == ctrl_z) {
            at_end_ = true;
            break;
        }
        if (c == '\r') continue;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    return n > 0;
}

bool TextFile::write(const char* text, std::size_t length) {
    if (file_ == nullptr) return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '\n' && std::putc('\r', file_) == EOF) return false;
        if (std::putc(static_cast<unsigned char>(text[i]), file_) == EOF) return false;
    }
    return true;
}

bool TextFile::close() {
    if (file_ == nullptr) return true;
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

}  // namespace kvad
