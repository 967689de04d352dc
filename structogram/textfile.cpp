#include "textfile.h"

#include <algorithm>
#include <cstring>

namespace kvad {

namespace {
constexpr std::size_t read_buffer_size = 64 * 1024;
} // namespace

bool TextFile::open(const std::string& name, const char* mode) {
    close();
    file_ = std::fopen(name.c_str(), mode);
    at_end_ = false;
    in_pos_ = in_len_ = 0;
    return file_ != nullptr;
}

bool TextFile::open_read(const std::string& name) {
    return open(name, "rb");
}

bool TextFile::open_write(const std::string& name) {
    return open(name, "wb");
}

bool TextFile::read_line(char* buffer, int size) {
    if (file_ == nullptr || at_end_ || size < 1) return false;
    std::size_t n = 0;
    const auto limit = static_cast<std::size_t>(size - 1);
    while (n < limit) {
        if (in_pos_ == in_len_) {
            if (in_.empty()) in_.resize(read_buffer_size);
            in_len_ = std::fread(in_.data(), 1, in_.size(), file_);
            in_pos_ = 0;
            if (in_len_ == 0) break;
            // Most sources have neither: their lines are then copied as they stand.
            in_plain_ = std::memchr(in_.data(), '\r', in_len_) == nullptr &&
                        std::memchr(in_.data(), ctrl_z, in_len_) == nullptr;
        }
        // The span up to the next newline (or as much as fits) is copied in runs between CRs;
        // a Ctrl-Z ends the file.
        const char* p = in_.data() + in_pos_;
        std::size_t span = std::min(in_len_ - in_pos_, limit - n);
        const void* nl = std::memchr(p, '\n', span);
        if (nl != nullptr) span = static_cast<std::size_t>(static_cast<const char*>(nl) - p) + 1;
        if (in_plain_) {
            std::memcpy(buffer + n, p, span);
            n += span;
            in_pos_ += span;
            if (nl != nullptr) break;
            continue;
        }
        const void* eof = std::memchr(p, ctrl_z, span);
        if (eof != nullptr) span = static_cast<std::size_t>(static_cast<const char*>(eof) - p);
        for (std::size_t k = 0; k < span;) {
            const void* cr = std::memchr(p + k, '\r', span - k);
            const std::size_t e =
                cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - p) : span;
            std::memcpy(buffer + n, p + k, e - k);
            n += e - k;
            k = cr != nullptr ? e + 1 : span;
        }
        in_pos_ += span;
        if (eof != nullptr) {
            ++in_pos_;
            at_end_ = true;
            break;
        }
        if (nl != nullptr) break;
    }
    buffer[n] = '\0';
    return n > 0;
}

bool TextFile::write(const char* text, std::size_t length) {
    if (file_ == nullptr) return false;
    return put_as_text(text, length, [this](const char* data, std::size_t n) {
        return std::fwrite(data, 1, n, file_) == n;
    });
}

bool TextFile::close() {
    if (file_ == nullptr) return true;
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    in_pos_ = in_len_ = 0;
    std::vector<char>().swap(in_);
    return ok;
}

} // namespace kvad
