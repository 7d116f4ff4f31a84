// ddfdump FILE.ddf: loads a design file headless and prints the canonical
// dump of the design to standard output. A file that does not load prints
// the loader's error (file, line, record letter) to standard error and ends
// with status 1.
#include <cstdio>
#include <cstring>

#include "engine/db/ddf_load.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/engine_life.h"
#include "host/backend.h"

namespace {

// Message boxes go to standard error.
struct stderr_ui : host_ui_if {
  int message_box(msgbox_kind kind, const char* text, const char* caption) override {
    std::fprintf(stderr, "%s\n", text ? text : "");
    return 0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: ddfdump FILE.ddf\n");
    return 2;
  }
  stderr_ui ui;
  host_ui_set(&ui);
  engine_start();
  design_path = argv[1];
  const int r = ddf_load();
  if (r == 0) std::fputs(dump_design().c_str(), stdout);
  engine_exit(0);
  return r == 0 ? 0 : 1;
}
