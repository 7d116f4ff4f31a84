// ddfdump: the design-file tool of the command line. It loads a design file
// headless and prints its canonical dump, saves it with the program's writer
// (--save OUT) or runs the connectivity and design-rule checks (--check);
// `ddfdump --help` lists the options. The work is done by ddf_tool_run
// (engine/ddf_tool.h).
#include <cstdio>

#include "engine/ddf_tool.h"

int main(int argc, char** argv) { return ddf_tool_run(argc, argv, stdout, stderr); }
