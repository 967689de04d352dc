// tunlab: the interactive panel of the Quib sound library. One full-screen panel in 80 x 25
// colour text: a line for each effect with its parameters in editable fields, the queue length
// and the controls. F1-F6 play the effects with the values of their fields, F7-F10 call the
// control operations, Esc ends the program. The field values are kept in tunlab.ini between runs.
#pragma once

#include <array>
#include <cstdint>

namespace tunlab {

// One editable field of the panel.
struct panel_field {
    uint16_t value;     // the parameter; signed in field 5
    const char* format; // "%*u", or "%*d" for the signed field; printed with width
    int16_t row;
    int16_t col;   // screen column of the first character
    int16_t next;  // the field Tab, Enter and Down go to
    int16_t prev;  // the field Shift+Tab and Up go to
    int16_t width; // characters in the field
};

inline constexpr int field_count = 18;
inline constexpr char format_unsigned[] = "%*u";
inline constexpr char format_signed[] = "%*d";

// The fields as the program starts, before tunlab.ini is read.
extern const std::array<panel_field, field_count> default_fields;

// The panel's title line (77 characters: the library's name and version, centred) that the
// program also prints to standard output when it ends.
const char* panel_title();

// The program, run by the loader: takes no arguments and ends with exit code 0 on Esc.
int tunlab_main(int argc, char** argv);

} // namespace tunlab
