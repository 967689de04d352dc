// Hand-built work files for the rendering pass, and a run of cscrenas on one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kvad_harness.h"
#include "statements.h"

namespace kvad_test {

// The identifier of the first statement record of the given kind.
uint16_t id_of_kind(uint8_t kind);

struct counts {
    int16_t loops = 0;
    int16_t columns = 0;
    int16_t empties = 0;
};

class work_builder {
  public:
    // The root record at position 0, with the counters of the widest top-level structure.
    explicit work_builder(counts root);
    // Appends a structure record of the first statement of the kind; returns its position.
    int32_t structure(uint8_t kind, counts c, int32_t next_part_pos = 0);
    void set_next_part_pos(int32_t record_pos, int32_t next);
    void text(const std::string& chars);
    // A part record: 2 structure end, 3 body begins, 7 do-loop condition begins (the while).
    void part(uint8_t part_kind, uint8_t cause_kind = 0);
    void end();
    // Appends bytes as they are (a damaged record, for instance).
    void raw(const std::string& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

  private:
    std::vector<unsigned char> bytes_;
};

using kvad_harness::read_file;
using kvad_harness::temp_dir;
using kvad_harness::write_file;

// Writes the work file into dir, runs cscrenas into dir/out.kvd (opened read-write unless
// write_only) and returns the output file's bytes.
std::string render(const temp_dir& dir, const work_builder& work, bool write_only = false);

// The rows of a rendered file without its control bytes and CR LF, for readable comparisons.
std::vector<std::string> rows_of(const std::string& file, int line_width, std::size_t header_len);

} // namespace kvad_test
