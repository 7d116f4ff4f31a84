// Fuzzes the design file writer against the loader: the input is a whole
// design file. A design that loads from a file in the writer's record order (one
// header first, every shape before the first component, no shape twice) and
// that the writer accepts reads back from the written text into the same
// stores. Each input starts from a new design, so a finding repeats alone.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/pads.h"
#include "engine/db/text.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_write.h"
#include "fuzz_memfile.h"

namespace {

// True when the records come as the writer puts them: one 'P' record and it
// first, every 'S' record before the first 'C', and no shape name twice.
// Files in another order load by other rules (a later header or shape
// replaces an earlier one), which a written file need not repeat.
bool in_writer_order(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bool first = true, seen_component = false;
  int headers = 0;
  std::set<std::string> shapes;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() < 2 || line[0] != '*') continue;
    const char letter = line[1];
    if (letter == 'P' || letter == 'p') {
      if (!first || ++headers > 1) return false;
    } else if (letter == 'S' || letter == 's') {
      if (seen_component) return false;
      const size_t name_at = line.find_first_not_of(' ', 2);
      const std::string name(name_at == std::string_view::npos ? std::string_view()
                                                               : line.substr(name_at));
      if (!shapes.insert(name.substr(0, name.find_first_of(" \r"))).second) return false;
    } else if (letter == 'C' || letter == 'c') {
      seen_component = true;
    }
    first = false;
  }
  return true;
}

}  // namespace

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
  if (r != 0 || !in_writer_order(data, size)) return 0;
  std::string text;
  if (ddf_write_text(&text) != DDF_WRITE_OK) return 0;
  const std::string before = dump_design();
  if (!fuzz::memfile_put(reinterpret_cast<const uint8_t*>(text.data()), text.size())) return 0;
  design_path = fuzz::memfile_path();
  if (ddf_load() != 0 || dump_design() != before) std::abort();
  return 0;
}
