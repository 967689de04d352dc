// kvad's program-wide settings, file names and run status. The options fill them in before the
// first pass; every pass reads them.
#pragma once

#include <cstdint>
#include <string>

namespace kvad {

struct Settings {
    int16_t block_cols = 8;                  // -b: minimum columns per block, 6 to 99
    int16_t empty_cols = 4;                  // -e/-ea/-er: columns per empty block, 2 to 99
    bool empty_absolute = false;             // -e/-ea set, -er clears
    int16_t page_cols = 162;                 // -p: columns per page, 10 to 999
    bool drop_trailing_comments = true;      // -c clears
    bool squeeze_comment_blanks = true;      // -kc/-k clear
    bool squeeze_string_blanks = true;       // -ks/-k clear
    bool trace = false;                      // -t/-tf/-ts
    bool quiet = false;                      // -v
    bool keep_work_file = false;             // -w
    std::string page_start_control = "\x0f"; // -x empties
    std::string page_end_control = "\x12";   // -x empties
    std::string page_break_control = "\x0c";
};

inline constexpr std::size_t max_name_len = 64;

// run_status values.
inline constexpr uint8_t status_running = 0;
inline constexpr uint8_t status_stopped = 1;
inline constexpr uint8_t status_out_of_memory = 2;
inline constexpr uint8_t status_not_completed = 4;

extern Settings settings;
extern uint8_t run_status;
extern std::string source_name;
extern std::string work_name;
extern std::string output_name;

// Puts settings, names and run_status back to their initial values (part of reset).
void reset_settings();

} // namespace kvad
