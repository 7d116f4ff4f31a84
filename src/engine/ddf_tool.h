// The design-file tool of the command line (the program `ddfdump`): loads a
// design headless with the program's loader, then prints its canonical dump,
// saves it with the program's writer, or runs the connectivity check and the
// batch design-rule check of every net, as its options say (ddf_tool_usage).
//
// Message boxes the engine shows while the tool runs (the loader's error, a
// refused save, a report that cannot be created) go to the error stream, and
// so do the notes of the load (values the loader cut or clamped to their
// fields).
#pragma once

#include <cstdio>

// Exit statuses.
constexpr int DDF_TOOL_OK = 0;
constexpr int DDF_TOOL_FAILED = 1;  // not loaded, not saved, or a check could not run
constexpr int DDF_TOOL_USAGE = 2;   // bad arguments

// The text of --help.
const char* ddf_tool_usage();

// Runs the tool on its arguments (argv[0] is the program's name): starts the
// engine, does what the options ask and ends the engine. Output goes to out,
// messages and errors to err. Returns an exit status above.
int ddf_tool_run(int argc, const char* const* argv, FILE* out, FILE* err);
