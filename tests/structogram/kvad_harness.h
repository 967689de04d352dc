// Test helpers for kvad: a scratch directory, the analysis pass run on a source text with its
// work file read back as one line per record, and the whole program run in-process.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace kvad_harness {

// A fresh directory that is removed again with everything in it.
class temp_dir {
  public:
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

  private:
    test_support::ScratchDir scratch_{"kvad_test"};
    std::string dir_ = scratch_.path().string();
};

// A temp_dir that is the working directory while the object lives.
class scratch_dir {
  public:
    const std::string& path() const { return dir_; }

  private:
    test_support::ScratchDir scratch_{"kvad_test", test_support::ScratchDir::Enter::yes};
    std::string dir_ = scratch_.path().string();
};

void write_file(const std::string& name, const std::string& bytes);
std::string read_file(const std::string& name);
bool file_exists(const std::string& name);

// The records of a work file, one line each:
//   "S <name> <loops> <columns> <empties>" with " next=#<record index>" (or " next=-1") when the
//   structure record's next_part_pos is not 0, "T <text>" with line ends shown as \n,
//   "P<kind> <structure name> | <cause name>", "E". The root's name shows as "root".
// A record that breaks the layout shows as "BAD ..." and ends the list.
std::vector<std::string> dump_work_file(const std::string& bytes);

struct analysis {
    std::string output;               // everything printed on standard output
    std::vector<std::string> records; // dump_work_file of the work file
    std::string work_bytes;           // the work file as written
    int run_status = 0;
};

// Runs cssrcaly on source (written to a file in the current directory) with the settings as
// reset() leaves them, changed by adjust.
analysis analyse(const std::string& source, const std::function<void()>& adjust = {});

struct run_result {
    std::string output; // standard output
    std::string errors; // standard error
    int exit_code = 0;
};

// Runs kvad_main with the arguments (program name added).
run_result run_kvad(const std::vector<std::string>& args);

} // namespace kvad_harness
