// Fuzzes the IDF board file reader: the input is a board file's text. A
// file read has every placement within the working area with a rotation of
// its side; a refused file names a line within the text and leaves nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/files/ext_data.h"
#include "libs/rtl/basetypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ext_board board;
  int line = -1;
  std::string error;
  if (ext_data_parse(text, &board, &line, &error) != 0) {
    if (error.empty() || line < 0 || !board.placements.empty() || !board.skipped.empty())
      std::abort();
    return 0;
  }
  for (const ext_placement& p : board.placements) {
    if (!p.placed) continue;
    if (p.x < -WORLD_LIMIT || p.x > WORLD_LIMIT || p.y < -WORLD_LIMIT || p.y > WORLD_LIMIT)
      std::abort();
    if (p.rotation < -ANGLE_FULL || p.rotation >= ANGLE_FULL) std::abort();
  }
  return 0;
}
