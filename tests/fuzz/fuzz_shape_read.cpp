// Fuzzes the shape text form: the first byte picks the version and whether
// the record is the board outline (with an offset); the rest is an 'S' record
// after its letter (the name, then the body). A record that reads must write
// and read back to the same record; one that does not read stores nothing.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/db/shape.h"
#include "engine/files/shape_io.h"
#include "fuzz_memfile.h"
#include "libs/pelib/scan.h"

namespace {

struct version {
  int major, minor;
};
const version VERSIONS[] = {{3, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 20}, {4, 80}, {2, 21}};

int read_record(const std::string& path, version v, int dx, int dy) {
  scan_rec* s = scan_open_text(path.c_str());
  if (!s) return -99;
  const int r = ddf_read_shape(s, v.major, v.minor, dx, dy);
  scan_close(s);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const version v = VERSIONS[data[0] % (sizeof VERSIONS / sizeof VERSIONS[0])];
  const int dx = (data[0] & 0x80) ? 120 : 0;
  const int dy = (data[0] & 0x80) ? -240 : 0;
  if (!fuzz::memfile_put(data + 1, size - 1)) return 0;
  const std::string& path = fuzz::memfile_path();

  const int r = read_record(path, v, dx, dy);
  if (r != 0 && r != -1 && r != -2) std::abort();
  if (r != 0) {
    if (shape_list) std::abort();  // a failed read stores nothing
    shape_reset();
    return 0;
  }
  if (!shape_list || shape_list->next) std::abort();
  const shape_rec* s = shape_list;
  const std::string first = shape_dump(s);
  std::string text;
  if (shape_text_form(s, &text) == 0) {
    const std::string record = std::string(" ") + s->name + "\n" + text;
    if (!fuzz::memfile_put(reinterpret_cast<const uint8_t*>(record.data()), record.size()))
      return 0;
    if (read_record(path, {4, 80}, 0, 0) != 0) std::abort();
    if (!shape_list || shape_list->next || shape_dump(shape_list) != first) std::abort();
  }
  shape_reset();
  return 0;
}
