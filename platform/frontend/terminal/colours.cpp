#include "colours.h"

#include <curses.h> // ERR and OK for terminfo
#include <term.h>   // terminfo; its macros stay in this file
#include <unistd.h>

#include <cstdlib>

namespace pc::term {

std::optional<ColourDepth> parse_colour_depth(std::string_view value) {
    if (value == "16") return ColourDepth::ansi16;
    if (value == "256") return ColourDepth::indexed256;
    if (value == "truecolor") return ColourDepth::truecolor;
    return std::nullopt;
}

ColourDepth choose_colour_depth(const char* pc_colors, const char* colorterm, int terminfo_colours,
                                bool terminfo_rgb) {
    if (pc_colors != nullptr && *pc_colors != '\0')
        if (const auto depth = parse_colour_depth(pc_colors)) return *depth;
    const std::string_view ct = colorterm != nullptr ? colorterm : "";
    if (ct == "truecolor" || ct == "24bit" || terminfo_rgb || terminfo_colours >= 0x1000000)
        return ColourDepth::truecolor;
    if (terminfo_colours >= 256) return ColourDepth::indexed256;
    return ColourDepth::ansi16;
}

ColourDepth terminal_colour_depth() {
    int colours = -1;
    bool rgb = false;
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) == OK) {
        colours = tigetnum(const_cast<char*>("colors"));
        rgb = tigetflag(const_cast<char*>("RGB")) > 0;
        del_curterm(cur_term);
    }
    return choose_colour_depth(std::getenv("PC_COLORS"), std::getenv("COLORTERM"), colours, rgb);
}

} // namespace pc::term
