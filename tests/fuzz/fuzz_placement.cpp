// Fuzzes the placement import: the input is a placement file read into an
// empty design with a small text library (R0805 and NO_SHP). Every component
// placed lies in the working area.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/engine_life.h"
#include "engine/files/placement.h"
#include "engine/files/shplib.h"
#include "fuzz_fixture_dir.h"
#include "fuzz_memfile.h"
#include "libs/rtl/basetypes.h"

namespace {

const char* const LIBRARY =
    "*P ZLIB 4 80\n*S R0805\n0 -100 60 0 50 100\n0 100 60 0 50 100\n0.0\n"
    "-119,-50,120,-50,120,50,-120,50,-120,-50;\n16,0,1,-60,0,1,\n16,0,1,60,0,2;\n;\n"
    "*S NO_SHP\n0 -100 60 0 50 100\n0 100 60 0 50 100\n0.0\n-100,-100,100,-100;\n;\n;\n";

void setup() {
  engine_start();
  const std::string path = fuzz::fixture_dir() + "/FUZZ.LIB";
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) std::abort();
  std::fputs(LIBRARY, f);
  std::fclose(f);
  lib_folder = fuzz::fixture_dir();
  lib_slot_set(0, "FUZZ");
  pcbs_folder = fuzz::fixture_dir();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    setup();
    return true;
  }();
  (void)started;
  if (!fuzz::memfile_put(data, size)) return 0;
  design_new();
  placement_read(fuzz::memfile_path().c_str());
  for (cmp_rec* c = cmp_list; c; c = c->next)
    if (c->x < -WORLD_LIMIT || c->x > WORLD_LIMIT || c->y < -WORLD_LIMIT || c->y > WORLD_LIMIT)
      std::abort();
  return 0;
}
