/*
 * Keeps programs under the spelling they were added with and compares them by normalised DOS name,
 * so adding and finding agree on what counts as the same program.
 */
#include "disk.h"

#include <algorithm>
#include <cctype>

namespace pc {

std::string dos_program_name(std::string_view name) {
    std::string out;
    for (const char c : name)
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (out.find('.') == std::string::npos) out += ".EXE";
    return out;
}

void ProgramDisk::add(std::string name, ProgramMain main) {
    const std::string dos_name = dos_program_name(name);
    const auto same = [&dos_name](const DiskProgram& p) {
        return dos_program_name(p.name) == dos_name;
    };
    // A replacement goes to the end of the list, not into the old entry's place.
    programs_.erase(std::remove_if(programs_.begin(), programs_.end(), same), programs_.end());
    programs_.push_back({std::move(name), main});
}

const DiskProgram* ProgramDisk::find(std::string_view path) const {
    if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
    const std::size_t slash = path.find_last_of("\\/");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    // A path such as "C:\" leaves nothing here; without this check it would be looked up as
    // ".EXE".
    if (path.empty()) return nullptr;
    const std::string wanted = dos_program_name(path);
    // The pointer is into the vector, so a later add() can invalidate it.
    for (const DiskProgram& p : programs_)
        if (dos_program_name(p.name) == wanted) return &p;
    return nullptr;
}

} // namespace pc
