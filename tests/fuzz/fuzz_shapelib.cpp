// Fuzzes the shape-library readers: the input is a library (text or with a
// directory) searched for a few shapes, and a design file indexed for its
// shapes, each of which is loaded into the shape work area.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/db/shape.h"
#include "engine/engine_life.h"
#include "engine/files/shplib.h"
#include "fuzz_fixture_dir.h"
#include "fuzz_memfile.h"
#include "libs/pelib/libdir.h"
#include "libs/pelib/scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Libraries are opened by a name with an extension: a link to the input.
  static const std::string link = fuzz::fixture_dir() + "/INPUT.LIB";
  static bool started = [] {
    engine_start();
    if (symlink(fuzz::memfile_path().c_str(), link.c_str()) != 0) std::abort();
    return true;
  }();
  (void)started;
  if (!fuzz::memfile_put(data, size)) return 0;
  const char* path = link.c_str();
  for (const char* name : {"R0805", "NO_SHP", "A7", "B1"}) {
    const int r = shp_load(path, name);
    if (r == 0 && !find_shape(name)) std::abort();
  }
  shape_free_all();
  for (int i = 0; i < 4; ++i) {
    char name[21];
    if (shp_load_from_file(i, path, name) != 0) break;
  }
  for (int i = 0; i < 4; ++i) shp_load_lib_entry(path, i, nullptr);
  shp_index_free();
  return 0;
}
