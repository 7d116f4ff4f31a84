// Fuzzes the design file loader: the input is a whole design file. Every
// load ends with 0 or an error; after an error the design is empty and
// unnamed. Each input starts from a new design, so a finding repeats alone.
// (fuzz_ddf_roundtrip checks that a loaded design reads back from the
// written file.)
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/db/design.h"
#include "engine/db/pads.h"
#include "engine/db/text.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_load.h"
#include "fuzz_memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    engine_start();
    design_new();  // as the program has, before any file is opened
    return true;
  }();
  (void)started;
  design_new();
  if (!fuzz::memfile_put(data, size)) return 0;
  design_path = fuzz::memfile_path();
  const int r = ddf_load();
  if (r != 0 && r != -1 && r != -2 && r != -4) std::abort();
  if (r != 0 && (!design_path.empty() || txt_list || pad_tree)) std::abort();
  return 0;
}
