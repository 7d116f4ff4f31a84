// Fuzzes the netlist import: the input is a netlist file merged into a small
// design of four two-pin components. After every import the import's marks
// are cleared from every pad and net, and every net has a name the design
// can be saved with (or none: a dropped net).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/engine_life.h"
#include "engine/files/net_import.h"
#include "fuzz_fixture_dir.h"
#include "fuzz_memfile.h"

namespace {

void make_design() {
  design_new();
  shape_work_clear();
  shape_pin pin{16, 0, 0xFFFFFFFFu, -60, 0};
  shape_work_pin_add(pin, "1");
  pin.x = 60;
  shape_work_pin_add(pin, "2");
  shape_rec* s = shape_store("R0805");
  const char* names[] = {"R1", "C1", "R2", "C2"};
  for (int i = 0; i < 4; ++i) cmp_new_from_shape(600 * i, 0, s, names[i], "", 0, 0);
  pcbs_folder = fuzz::fixture_dir();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = [] {
    engine_start();
    return true;
  }();
  (void)started;
  if (!fuzz::memfile_put(data, size)) return 0;
  if (cmp_count() != 4) make_design();
  if (net_import_file(fuzz::memfile_path().c_str(), 1) != 0) std::abort();
  pad_for_each(
      [](pad_handle* h, void*) {
        if (h->pad->flags & 0xC0) std::abort();
        return 0;
      },
      nullptr);
  net_for_each(
      [](net_rec* r, uint32_t, void*) {
        if (r->flags & 0xC0) std::abort();
        if (r->name[0] && !net_name_valid(r->name)) std::abort();
      },
      nullptr);
  if (net_count > 100000) make_design();
  return 0;
}
