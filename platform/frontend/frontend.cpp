#include "frontend.h"

#include <array>
#include <cstdlib>
#include <unistd.h>

namespace pc {

namespace {

constexpr std::size_t max_frontends = 8;
std::array<FrontendEntry, max_frontends> entries{};
std::size_t entry_count = 0;

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

} // namespace

bool register_frontend(const FrontendEntry& entry) {
    for (std::size_t i = 0; i < entry_count; ++i) {
        if (std::string_view(entries[i].name) == entry.name) {
            entries[i] = entry;
            return true;
        }
    }
    if (entry_count < max_frontends) entries[entry_count++] = entry;
    return true;
}

const FrontendEntry* find_frontend(std::string_view name) {
    for (std::size_t i = 0; i < entry_count; ++i)
        if (entries[i].name == name) return &entries[i];
    return nullptr;
}

std::unique_ptr<Frontend> choose_frontend(std::string_view display, std::string& error) {
    if (display.empty() || display == "auto") {
        FrontendOptions options;
        options.automatic = true;
        if (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY")) {
            if (const FrontendEntry* e = find_frontend("window"))
                if (auto f = e->create(options)) return f;
        }
        if (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1) {
            if (const FrontendEntry* e = find_frontend("terminal"))
                if (auto f = e->create(options)) return f;
        }
        if (const FrontendEntry* e = find_frontend("headless"))
            if (auto f = e->create(options)) return f;
        error = "no front end can run here";
        return nullptr;
    }
    if (display != "terminal" && display != "window" && display != "headless") {
        error = "PC_DISPLAY must be auto, terminal, window or headless, not '" +
                std::string(display) + "'";
        return nullptr;
    }
    const FrontendEntry* e = find_frontend(display);
    if (e == nullptr) {
        error = "the " + std::string(display) + " front end is not built into this program";
        return nullptr;
    }
    // A front end that cannot run has said why on standard error.
    auto f = e->create(FrontendOptions{});
    if (!f) error.clear();
    return f;
}

} // namespace pc
