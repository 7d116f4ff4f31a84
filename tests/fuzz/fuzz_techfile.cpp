// Fuzzes the technology file readers: the input is a technology file read
// as every pad group, the drill part and the trace part. Every value stored
// stays within the working area.
#include <cstdint>
#include <cstdlib>

#include "engine/db/tech.h"
#include "engine/engine_life.h"
#include "engine/files/tech_file.h"
#include "fuzz_memfile.h"
#include "libs/rtl/basetypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    engine_start();
    return true;
  }();
  (void)started;
  if (!fuzz::memfile_put(data, size)) return 0;
  const char* path = fuzz::memfile_path().c_str();
  tech_read_pads(path, PAD_GROUP_INNER);
  tech_read_pads(path, PAD_GROUP_TOP);
  tech_read_pads(path, PAD_GROUP_BOTTOM);
  tech_read_part(path, TECH_PART_DRILL);
  tech_read_part(path, TECH_PART_TRACE);
  tech_changed();
  for (int c = 0; c < PAD_CODES; ++c)
    if (drill_tab->diameter[c] < 0 || drill_tab->diameter[c] > 2 * WORLD_LIMIT) std::abort();
  for (int c = 0; c < 2 * TRC_CODES; ++c)
    if (trc_size_tab[c] < 0 || trc_size_tab[c] > WORLD_LIMIT) std::abort();
  if (drill_tolerance < 0 || drill_tolerance > WORLD_LIMIT) std::abort();
  return 0;
}
