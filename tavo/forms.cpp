// The form driver.
#include "forms.h"

#include "keyboard.h"
#include "textedit.h"

namespace {

// One field of a form, run by its type's function.
int16_t run_form_field(tv_field_def& f, tv_exit_keys keys, bool& ran) {
    if (f.type != TV_FIELD_TEXT && f.type != TV_FIELD_STRING)
        return tv_run_entry_field(f, keys, ran);
    const int16_t lines = f.type == TV_FIELD_TEXT ? f.count : 1;
    ran = f.str != nullptr && f.width >= 1 && f.width <= TV_TEXT_MAX_WIDTH && lines >= 1;
    if (!ran) return 0;
    return tv_enter_text(f.str, f.width, lines, f.row, f.col, keys, f.help);
}

} // namespace

int16_t tv_form(tv_field_def* fields, int16_t count, int16_t* current, tv_exit_keys keys) {
    if (fields == nullptr || current == nullptr || count <= 0 || *current < 0 || *current >= count)
        return 0;
    keys.up = 1;
    keys.down = 1;
    int16_t refused_in_a_row = 0;
    for (;;) {
        bool ran = false;
        tv_form_active = 1;
        const int16_t result = run_form_field(fields[*current], keys, ran);
        tv_form_active = 0;
        if (ran) {
            refused_in_a_row = 0;
        } else if (++refused_in_a_row >= count) {
            return 0; // no field can run: nothing would ever read a key
        }
        if (result == TV_ESC) return TV_ESC;
        if (result == 0 || result == -2) {
            *current = static_cast<int16_t>(*current + 1 >= count ? 0 : *current + 1);
        } else if (result == -1) {
            *current = static_cast<int16_t>(*current == 0 ? count - 1 : *current - 1);
        } else {
            return result;
        }
    }
}
