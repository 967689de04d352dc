// kvad's command line and run driver: options into the settings, the file names, the two passes
// and the page rearrangement in their order, and the exit code.
#pragma once

#include <string>

namespace kvad {

// The whole program: puts all state back to its start (reset), parses the arguments, runs the
// driver and returns the exit code.
int kvad_main(int argc, char** argv);

// Puts all of kvad's state back to where the program starts: settings, names, run status and a
// stop, the statement table's alternatives, the scanner, the recognizer, the work file's writer
// and reader, the layout, the renderer, and the identity of the source.
void reset();

// Runs the passes on source_name with the current settings; returns the exit code. A failure
// that stops the run inside a pass returns stop_code.
int run_driver();

// The name of the derived file: source_name up to its first "." followed by extension, cut at
// 64 characters.
std::string derived_name(const std::string& source, const char* extension);

// Whether name is the source file itself (the same file on disk, however it is named). A file is
// never created over the source: such a creation fails with EEXIST.
bool same_file_as_source(const std::string& name);

} // namespace kvad
