#include "work_builder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "renderer.h"
#include "workfile.h"

namespace kvad_test {

uint16_t id_of_kind(uint8_t kind) {
    for (unsigned id = 0; id <= 0xffff; ++id) {
        const kvad::statement* s = kvad::statement_by_id(static_cast<uint16_t>(id));
        if (s != nullptr && s->kind == kind && (kind != 0 || s->group == 0))
            return static_cast<uint16_t>(id);
    }
    std::abort();
}

namespace {
void put_structure(unsigned char* p, uint16_t id, int32_t next, counts c) {
    kvad::put_u16(p, kvad::structure_record_len);
    p[2] = kvad::record_structure;
    kvad::put_u16(p + 3, id);
    kvad::put_i32(p + 5, next);
    kvad::put_u16(p + 9, static_cast<uint16_t>(c.loops));
    kvad::put_u16(p + 11, static_cast<uint16_t>(c.columns));
    kvad::put_u16(p + 13, static_cast<uint16_t>(c.empties));
}
} // namespace

work_builder::work_builder(counts root) {
    bytes_.resize(kvad::structure_record_len);
    put_structure(bytes_.data(), 0, -1, root);
}

int32_t work_builder::structure(uint8_t kind, counts c, int32_t next_part_pos) {
    const auto pos = static_cast<int32_t>(bytes_.size());
    bytes_.resize(bytes_.size() + kvad::structure_record_len);
    put_structure(bytes_.data() + pos, id_of_kind(kind), next_part_pos, c);
    return pos;
}

void work_builder::set_next_part_pos(int32_t record_pos, int32_t next) {
    kvad::put_i32(bytes_.data() + record_pos + kvad::struct_off_next_part_pos, next);
}

void work_builder::text(const std::string& chars) {
    const std::size_t pos = bytes_.size();
    bytes_.resize(pos + 3 + chars.size());
    kvad::put_u16(bytes_.data() + pos, static_cast<uint16_t>(chars.size() + 3));
    bytes_[pos + 2] = kvad::record_text;
    for (std::size_t i = 0; i < chars.size(); ++i)
        bytes_[pos + 3 + i] = static_cast<unsigned char>(chars[i]);
}

void work_builder::part(uint8_t part_kind, uint8_t cause_kind) {
    const std::size_t pos = bytes_.size();
    bytes_.resize(pos + kvad::part_record_len);
    kvad::put_u16(bytes_.data() + pos, kvad::part_record_len);
    bytes_[pos + 2] = kvad::record_part;
    bytes_[pos + 3] = part_kind;
    kvad::put_u16(bytes_.data() + pos + 4, 0);
    kvad::put_u16(bytes_.data() + pos + 6, cause_kind != 0 ? id_of_kind(cause_kind) : 0);
}

void work_builder::end() {
    const std::size_t pos = bytes_.size();
    bytes_.resize(pos + 3);
    kvad::put_u16(bytes_.data() + pos, 3);
    bytes_[pos + 2] = kvad::record_end;
}

std::string render(const temp_dir& dir, const work_builder& work, bool write_only) {
    const std::string work_name = dir.path("work.wrk");
    const std::string out_name = dir.path("out.kvd");
    write_file(work_name, std::string(work.bytes().begin(), work.bytes().end()));
    kvad::work_fd = ::open(work_name.c_str(), O_RDWR);
    const int out =
        ::open(out_name.c_str(), (write_only ? O_WRONLY : O_RDWR) | O_CREAT | O_TRUNC, 0644);
    if (kvad::work_fd < 0 || out < 0) std::abort();
    kvad::cscrenas(out);
    ::close(out);
    ::close(kvad::work_fd);
    kvad::work_fd = -1;
    return read_file(out_name);
}

std::vector<std::string> rows_of(const std::string& file, int line_width, std::size_t header_len) {
    std::vector<std::string> rows;
    const auto lw = static_cast<std::size_t>(line_width);
    for (std::size_t pos = header_len; pos + lw <= file.size(); pos += lw) {
        std::string row = file.substr(pos, lw);
        if (row.size() >= 2 && row.compare(row.size() - 2, 2, "\r\n") == 0)
            row.resize(row.size() - 2);
        rows.push_back(row);
    }
    return rows;
}

} // namespace kvad_test
