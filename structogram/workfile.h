// The work file between the analysis and the rendering pass: records with a 3-byte header
// (16-bit length, header included; 8-bit type), little-endian, at explicit positions, unbuffered.
#pragma once

#include <cstdint>

namespace kvad {

inline constexpr uint8_t record_end = 0;
inline constexpr uint8_t record_text = 1;
inline constexpr uint8_t record_structure = 2;
inline constexpr uint8_t record_part = 3;

inline constexpr int header_len_bytes = 3;
inline constexpr int record_buffer_size = 2000;
inline constexpr int max_text_chars = record_buffer_size - header_len_bytes; // 1997
inline constexpr int structure_record_len = 15;
inline constexpr int structure_body_len = structure_record_len - header_len_bytes; // 12
inline constexpr int part_record_len = 8;

// Structure record body offsets (from the record's start).
inline constexpr int struct_off_statement = 3;
inline constexpr int struct_off_next_part_pos = 5;
inline constexpr int struct_off_loops = 9;
inline constexpr int struct_off_columns = 11;
inline constexpr int struct_off_empties = 13;

// part kinds
inline constexpr uint8_t part_structure_end = 2;
inline constexpr uint8_t part_body_begins = 3;
inline constexpr uint8_t part_do_condition_begins = 7;

// The open work file (a host file descriptor) and the current position in it; both are defined in
// workfile.cpp.
extern int work_fd;
extern int32_t work_pos;

// Little-endian field access in record buffers.
inline uint16_t get_u16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline int32_t get_i32(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}
inline void put_u16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put_i32(unsigned char* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(u >> (8 * i));
}

} // namespace kvad
