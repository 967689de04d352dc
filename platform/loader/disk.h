// The machine's disk of programs: the DOS programs an exec can start, by name. The executable
// that builds the session fills it (pcshell puts every DOS program of the repository on it; a
// stand-alone executable only its own program), and the loader looks names up in it for 4Bh.
//
// A name is found whatever the caller gave: "tv_demo", "TV_DEMO.EXE" or "C:\TV_DEMO.EXE" all
// find the program added as "tv_demo" (drive and directories are dropped, case is ignored, and
// a name without extension is taken as .EXE).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc {

using ProgramMain = int (*)(int argc, char** argv);

struct DiskProgram {
    std::string name; // as the exec log names it: "tv_demo"
    ProgramMain main = nullptr;
};

class ProgramDisk {
  public:
    // Adds a program; a second one of the same DOS name replaces the first.
    void add(std::string name, ProgramMain main);
    // The program the DOS name or path names, nullptr when none.
    const DiskProgram* find(std::string_view path) const;
    const std::vector<DiskProgram>& programs() const { return programs_; }

  private:
    std::vector<DiskProgram> programs_;
};

// The DOS name of a program: "tv_demo" is "TV_DEMO.EXE".
std::string dos_program_name(std::string_view name);

} // namespace pc
