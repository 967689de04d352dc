/*
 * Runs kvad inside the test process, either the analysis pass alone or the whole program, and
 * hands back what it printed and wrote. For the analysis pass, the source goes to a file in the
 * current directory, cssrcaly fills a work file through the global work_fd, and the bytes read
 * back are turned into one text line per record. The whole program gets an argv built from
 * strings, with both output streams captured. Both ways work on kvad's global state and on gtest's
 * capture of standard output, so runs follow one another and never overlap.
 */
#include "kvad_harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "driver.h"
#include "recognizer.h"
#include "scanner.h"
#include "settings.h"
#include "statements.h"
#include "workfile.h"

namespace kvad_harness {

void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives the same empty string as an empty file; use file_exists to
// tell them apart.
std::string read_file(const std::string& name) {
    std::string bytes;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) return bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

bool file_exists(const std::string& name) {
    return std::filesystem::exists(name);
}

namespace {

// Id 0 is answered before the statement table is asked. An id the table lacks shows as "?" and its
// number, so the dump goes on.
std::string name_of(uint16_t id) {
    if (id == 0) return "root";
    const kvad::statement* s = kvad::statement_by_id(id);
    return s == nullptr ? std::string("?").append(std::to_string(id)) : std::string(s->name);
}

std::string shown(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

} // namespace

std::vector<std::string> dump_work_file(const std::string& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    std::vector<std::string> lines;
    std::map<int32_t, std::size_t> index_at; // record position -> index in lines
    // A next position may point to a record further on, so the line index and position are kept
    // here until index_at is complete.
    std::vector<std::pair<std::size_t, int32_t>> nexts;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // The header is a two-byte length and a one-byte type. The length counts the header too:
        // an end record has length 3, and a text record of length 10 carries 7 bytes.
        if (bytes.size() - pos < 3) {
            lines.push_back(std::string("BAD short header at ").append(std::to_string(pos)));
            return lines;
        }
        const uint16_t len = kvad::get_u16(b + pos);
        const uint8_t type = b[pos + 2];
        const bool ok = (type == kvad::record_end && len == 3) ||
                        (type == kvad::record_text && len >= 4 && len <= 2000) ||
                        (type == kvad::record_structure && len == 15) ||
                        (type == kvad::record_part && len == 8);
        // Checked before the body is touched, so the fixed offsets below stay inside the buffer.
        // Each accepted length is at least 3, which also makes pos advance every round.
        if (!ok || pos + len > bytes.size()) {
            std::ostringstream bad;
            bad << "BAD record type " << int{type} << " length " << len << " at " << pos;
            lines.push_back(bad.str());
            return lines;
        }
        index_at[static_cast<int32_t>(pos)] = lines.size();
        const unsigned char* body = b + pos + 3;
        std::ostringstream s;
        switch (type) {
        case kvad::record_end: s << "E"; break;
        case kvad::record_text:
            s << "T " << shown(std::string(reinterpret_cast<const char*>(body), len - 3u));
            break;
        case kvad::record_structure: {
            // The 12 body bytes are the name id at 0, the next position at 2 and three signed
            // counts at 6, 8 and 10.
            s << "S " << name_of(kvad::get_u16(body)) << ' '
              << static_cast<int16_t>(kvad::get_u16(body + 6)) << ' '
              << static_cast<int16_t>(kvad::get_u16(body + 8)) << ' '
              << static_cast<int16_t>(kvad::get_u16(body + 10));
            const int32_t next = kvad::get_i32(body + 2);
            if (next == -1)
                s << " next=-1";
            else if (next != 0)
                nexts.emplace_back(lines.size(), next);
            break;
        }
        default:
            s << 'P' << static_cast<int>(body[0]) << ' ' << name_of(kvad::get_u16(body + 1))
              << " | " << name_of(kvad::get_u16(body + 3));
            break;
        }
        lines.push_back(s.str());
        pos += len;
    }
    // With a 15-byte structure record at 0 and a 5-byte text record at 15, next 20 is the start of
    // the third record and shows as "next=#2". A position inside a record shows as BAD.
    for (const auto& [line, next] : nexts) {
        const auto it = index_at.find(next);
        lines[line] += it == index_at.end()
                           ? std::string(" next=BAD")
                           : std::string(" next=#").append(std::to_string(it->second));
    }
    return lines;
}

analysis analyse(const std::string& source, const std::function<void()>& adjust) {
    kvad::reset();
    // Runs after the reset, which would otherwise undo its changes.
    if (adjust) adjust();
    write_file("analysed.c", source);
    analysis a;
    if (!kvad::source_file.open_read("analysed.c")) {
        ADD_FAILURE() << "cannot open the source";
        return a;
    }
    kvad::work_fd = ::open("analysed.wrk", O_RDWR | O_CREAT | O_TRUNC, 0666);
    testing::internal::CaptureStdout();
    kvad::cssrcaly();
    std::fflush(stdout);
    a.output = testing::internal::GetCapturedStdout();
    ::close(kvad::work_fd);
    kvad::work_fd = -1;
    kvad::source_file.close();
    a.work_bytes = read_file("analysed.wrk");
    a.records = dump_work_file(a.work_bytes);
    a.run_status = kvad::run_status;
    return a;
}

run_result run_kvad(const std::vector<std::string>& args) {
    // Owns the characters argv points to. The pointers are taken only after the last insertion,
    // because a growing vector moves its strings and short ones keep their characters inside the
    // object.
    std::vector<std::string> storage;
    storage.emplace_back("kvad");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    run_result r;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The count comes from storage and so leaves out the closing null pointer. Unlike analyse,
    // nothing is reset here first.
    r.exit_code = kvad::kvad_main(static_cast<int>(storage.size()), argv.data());
    std::fflush(stdout);
    r.errors = testing::internal::GetCapturedStderr();
    r.output = testing::internal::GetCapturedStdout();
    return r;
}

} // namespace kvad_harness
