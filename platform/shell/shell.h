// pcshell's command interpreter: the C:\> prompt over DOS's buffered input, its built-in
// commands and the programs on its disk. It runs on a session's machine as the root process
// (the command interpreter's place), on the session's own stack between programs, and talks to
// DOS and the BIOS through the run-time as any program of the machine does.
//
//   exit            ends the session (status 0)
//   cls             clears the screen, cursor at the top left
//   dir [PATTERN]   the entries of C:\ (or PATTERN) through find first and next
//   type FILE       FILE to standard output, up to its first Ctrl-Z
//   copy FROM TO    FROM into TO byte for byte through DOS's file services, a block at a time
//   mode N          BIOS video mode N (decimal or 0x-hex) through INT 10h 00h; it stays
//   pattern         in graphics mode 10h or 12h a test picture (every row and plane differ, all
//                   16 colours, a line of text) drawn through the adapter's registers, then a
//                   BIOS key read; the picture and the mode stay
//   ctx             PSP=, DTA=, ERROR= (59h's code), INT23=, INT24=, INT1B=, one a line
//   NAME [ARGS]     the program NAME of the machine's disk (the loader's ProgramDisk: also
//                   NAME.EXE, C:\NAME.EXE, any case), through DOS's exec (4Bh)
//
// Command names are taken in any case. Anything else is "Bad command or file name"; a line
// over 127 bytes, a mode the machine lacks, a missing file, a directory, a failed DOS call each
// get a DOS message and the prompt goes on. A critical error answered with abort in a built-in
// command ends that command, back at the prompt (as the command interpreter's own process ends).
//
// The prompt reads with INT 21h 0Ah (127 characters; DOS rings the bell beyond) until exit, or
// until the key script runs out while the prompt itself reads: the session then ends with 0.
// A program that goes resident stays resident under later commands.
//
// Errors: run() returns the session's status (0, or 124/125 when the session ended inside a
// command or a program, with the session's message). Nothing throws out of it.
#pragma once

#include <string>
#include <vector>

#include "platform/loader/session.h"

namespace pc::shell {

// Runs each of commands as a command line, echoed after the prompt as if typed, then the
// prompt, on s's machine.
int run(Session& s, const std::vector<std::string>& commands);

} // namespace pc::shell
