// Drivers, modes and errors; colours and styles.
#include "graphics.h"

#include <cstdio>

#include "internal.h"
#include "platform/crt/crt.h"

namespace gfx {

namespace detail {

State& state() {
    static State s;
    return s;
}

void set_defaults(State& s) {
    s.color = getmaxcolor();
    s.bkcolor = BLACK;
    s.fill_pattern = SOLID_FILL;
    s.fill_color = getmaxcolor();
    s.user_pattern.fill(0xFF);
    s.write_mode = COPY_PUT;
    s.cpx = 0;
    s.cpy = 0;
    s.font = DEFAULT_FONT;
    s.direction = HORIZ_DIR;
    s.charsize = 1;
    s.multx = s.divx = s.multy = s.divy = 1;
    s.horiz = LEFT_TEXT;
    s.vert = TOP_TEXT;
}

bool ready() {
    State& s = state();
    if (s.initialised) return true;
    s.result = grNoInitGraph;
    return false;
}

} // namespace detail

using detail::state;

namespace {

struct ModeEntry {
    int driver;
    int mode;
    uint8_t bios_mode; // 0: a mode this adapter does not offer
    int maxy;
    const char* name;
};

constexpr ModeEntry mode_table[] = {
    {EGA, EGALO, 0, 199, "640 x 200 EGA"},    {EGA, EGAHI, 0x10, 349, "640 x 350 EGA"},
    {VGA, VGALO, 0, 199, "640 x 200 VGA"},    {VGA, VGAMED, 0x10, 349, "640 x 350 VGA"},
    {VGA, VGAHI, 0x12, 479, "640 x 480 VGA"},
};

const ModeEntry* find_mode(int driver, int mode) {
    for (const ModeEntry& e : mode_table)
        if (e.driver == driver && e.mode == mode) return &e;
    return nullptr;
}

int max_mode(int driver) {
    return driver == VGA ? VGAHI : EGAHI;
}

// The file each driver number is kept in when it is not linked into the program.
const char* driver_file(int driver) {
    switch (driver) {
    case CGA:
    case MCGA: return "CGA.BGI";
    case EGA:
    case EGA64:
    case EGAMONO:
    case VGA: return "EGAVGA.BGI";
    case IBM8514: return "IBM8514.BGI";
    case HERCMONO: return "HERC.BGI";
    case ATT400: return "ATT.BGI";
    case PC3270: return "PC3270.BGI";
    default: return nullptr;
    }
}

uint8_t current_bios_mode() {
    crt::Regs r;
    r.ah() = 0x0F;
    crt::int86(0x10, r);
    return static_cast<uint8_t>(r.al() & 0x7F);
}

void set_bios_mode(uint8_t mode) {
    crt::Regs r;
    r.ah() = 0x00;
    r.al() = mode;
    crt::int86(0x10, r);
}

// Enters the mode of e and starts drawing from the defaults on a cleared screen.
void enter(const ModeEntry& e) {
    detail::State& s = state();
    set_bios_mode(e.bios_mode);
    detail::adapter_defaults();
    s.driver = e.driver;
    s.mode = e.mode;
    s.bios_mode = e.bios_mode;
    s.maxx = 639;
    s.maxy = e.maxy;
    s.initialised = true;
    detail::set_defaults(s);
    cleardevice();
}

// The error initgraph gives for driver and mode, grOk when it can enter them.
int check(int driver, int mode) {
    if (driver < CGA || driver > PC3270) return grInvalidDriver;
    if (driver == EGA64 || driver == EGAMONO) return grNotDetected; // the adapter is a VGA
    if (driver != EGA && driver != VGA) return grFileNotFound;      // not linked in
    if (!state().registered) return grFileNotFound;
    const ModeEntry* e = find_mode(driver, mode);
    if (e == nullptr || e->bios_mode == 0) return grInvalidMode;
    return grOk;
}

} // namespace

void EGAVGA_driver() {}

int registerbgidriver(void (*driver)()) {
    if (driver != EGAVGA_driver) {
        state().result = grInvalidDriver;
        return grInvalidDriver;
    }
    state().registered = true;
    return VGA;
}

void detectgraph(int* graphdriver, int* graphmode) {
    if (graphdriver != nullptr) *graphdriver = VGA;
    if (graphmode != nullptr) *graphmode = VGAHI;
}

void initgraph(int* graphdriver, int* graphmode, const char* /*path*/) {
    detail::State& s = state();
    int driver = graphdriver != nullptr ? *graphdriver : grInvalidDriver;
    int mode = graphmode != nullptr ? *graphmode : 0;
    if (driver == DETECT) detectgraph(&driver, &mode);
    const int error = check(driver, mode);
    if (error != grOk) {
        s.failed_driver = driver;
        s.result = error;
        if (graphdriver != nullptr) *graphdriver = error;
        return;
    }
    // The mode to go back to is the one found here, unless the screen is still in the library's
    // own graphics mode (initgraph called again without closegraph).
    const uint8_t found = current_bios_mode();
    if (!s.initialised || found != s.bios_mode) s.text_mode = found;
    if (graphdriver != nullptr) *graphdriver = driver;
    if (graphmode != nullptr) *graphmode = mode;
    if (const ModeEntry* e = find_mode(driver, mode); e != nullptr) enter(*e);
    s.result = grOk;
}

int graphresult() {
    const int r = state().result;
    state().result = grOk;
    return r;
}

const char* grapherrormsg(int errorcode) {
    switch (errorcode) {
    case grOk: return "No error";
    case grNoInitGraph: return "Graphics not initialized (call initgraph)";
    case grNotDetected: return "Graphics hardware not detected";
    case grFileNotFound: {
        static char text[64];
        const char* file = driver_file(state().failed_driver);
        std::snprintf(text, sizeof text, "Device driver file not found (%s)",
                      file != nullptr ? file : "unknown");
        return text;
    }
    case grInvalidDriver: return "Invalid device driver file";
    case grNoLoadMem: return "Not enough memory to load driver";
    case grNoScanMem: return "Out of memory in scan fill";
    case grNoFloodMem: return "Out of memory in flood fill";
    case grFontNotFound: return "Font file not found";
    case grNoFontMem: return "Not enough memory to load font";
    case grInvalidMode: return "Invalid graphics mode for selected driver";
    case grError: return "Graphics error";
    case grIOerror: return "Graphics I/O error";
    case grInvalidFont: return "Invalid font file";
    case grInvalidFontNum: return "Invalid font number";
    case grInvalidVersion: return "Invalid version number";
    default: {
        static char text[32];
        std::snprintf(text, sizeof text, "Graphics error #%d", errorcode);
        return text;
    }
    }
}

void closegraph() {
    detail::State& s = state();
    if (!s.initialised) return;
    set_bios_mode(s.text_mode);
    s.initialised = false;
}

void restorecrtmode() {
    detail::State& s = state();
    if (!s.initialised) return;
    set_bios_mode(s.text_mode);
}

void setgraphmode(int mode) {
    if (!detail::ready()) return;
    const ModeEntry* e = find_mode(state().driver, mode);
    if (e == nullptr || e->bios_mode == 0) {
        state().result = grInvalidMode;
        return;
    }
    enter(*e);
}

int getgraphmode() {
    return state().mode;
}
int getmaxmode() {
    return max_mode(state().driver);
}
const char* getdrivername() {
    return "EGAVGA";
}

const char* getmodename(int mode) {
    const ModeEntry* e = find_mode(state().initialised ? state().driver : VGA, mode);
    return e != nullptr ? e->name : "";
}

int getmaxx() {
    return state().maxx;
}
int getmaxy() {
    return state().maxy;
}
int getmaxcolor() {
    return 15;
}

void setcolor(int color) {
    state().color = color & 15;
}
int getcolor() {
    return state().color;
}
void setbkcolor(int color) {
    state().bkcolor = color & 15;
}
int getbkcolor() {
    return state().bkcolor;
}

void setfillstyle(int pattern, int color) {
    if (pattern < EMPTY_FILL || pattern >= USER_FILL) {
        state().result = grError;
        return;
    }
    state().fill_pattern = pattern;
    state().fill_color = color & 15;
}

void setfillpattern(const char* upattern, int color) {
    detail::State& s = state();
    if (upattern == nullptr) return;
    for (std::size_t i = 0; i < s.user_pattern.size(); ++i)
        s.user_pattern[i] = static_cast<uint8_t>(upattern[i]);
    s.fill_pattern = USER_FILL;
    s.fill_color = color & 15;
}

void setwritemode(int mode) {
    if (mode == COPY_PUT || mode == XOR_PUT) state().write_mode = mode;
}

void reset() {
    state() = detail::State{};
}

} // namespace gfx
