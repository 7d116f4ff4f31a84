// Fuzzes the block file reader: the input is a whole block file, read into
// a small design. A read ends with a floating block or an error; either way,
// once the block is given up and the import's edit record rolled back, the
// design is exactly as before. Each input starts from the same design, so a
// finding repeats alone.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/edit/block.h"
#include "engine/edit/block_file.h"
#include "engine/edit/block_import.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "fuzz_memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string before = [] {
    engine_start();
    design_new();
    // A net and a via, so that names and places can clash.
    const uint32_t net = net_new("GND", 0);
    pad_handle* via = pad_new(0, 0, nullptr, net, PAD_CODE_VIA, 0, 0, 0, 0xFFFFFFFFu, PAD_PIN_NONE);
    if (via) pad_handle_free(via);
    return dump_design();
  }();
  if (!fuzz::memfile_put(data, size)) return 0;
  std::vector<shape_rec*> shapes;
  {
    edit_scope record;
    const int r = block_file_read(fuzz::memfile_path().c_str(), &shapes);
    if (r != BLOCK_FILE_OK && (!shapes.empty() || (block_current() && block_current()->copper)))
      std::abort();
    block_free();
    block_reset();
    record.rollback();
  }
  block_import_shapes_drop(&shapes);
  if (dump_design() != before) std::abort();
  return 0;
}
