// TAVO's form driver: a table of fields (the date, number and choice fields of fields.h and the
// string and text fields of textedit.h) run as one screen.
//
// Results: those of keyboard.h, and 0 for rejected arguments.
#pragma once

#include <cstdint>

#include "fields.h"

// Runs fields[*current] and the others as one screen, with Up and Down forced into the set:
// ENTER, Down and the next-field key go to the next field, Up and the previous-field key to the
// one before, wrapping at both ends; ESC returns TV_ESC; any other result ends the form with
// *current on the field that gave it. A field of an unknown type or with rejected arguments is
// passed over; when every field is, or count or *current is out of range, the result is 0.
int16_t tv_form(tv_field_def* fields, int16_t count, int16_t* current, tv_exit_keys keys);
