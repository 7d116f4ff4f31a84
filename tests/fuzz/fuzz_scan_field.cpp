// Fuzzes the text scanner and the typed field reader on arbitrary file bytes:
// the first two bytes choose the mode and seed the sequence of reads, seeks
// and field types; the rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/files/field.h"
#include "fuzz_memfile.h"
#include "libs/pelib/scan.h"

namespace {

using fuzz::memfile_path;

const char* const DELIMS[] = {" ",    ",",  ";",   " \n", " ;", " ,", ", \n",  " ,\n", " ;\n",
                              ";=\n", ";)", "(\n", "*=",  "=",  "\n", ":; \n", "\r",   ""};
const int TYPES[] = {0, 1, 2, 3, 5, 10, 11, 12, 4, 13};

// A small deterministic generator, so an input replays the same operations. next() drops the low 8
// bits, whose pattern repeats soonest, and leaves 24 bits for the shifts below.
struct Rng {
  uint32_t s;
  uint32_t next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int binary = data[0] & 1;
  // The low bit of the first byte also picks the mode, so bytes 01 02 give binary 1 and seed
  // 0x0201.
  Rng rng{static_cast<uint32_t>(data[0] | (data[1] << 8))};
  if (!fuzz::memfile_put(data + 2, size - 2)) return 0;
  scan_rec* s = scan_open_mode(memfile_path().c_str(), binary);
  if (!s) return 0;

  alignas(8) char dst[300];
  int ends = 0;
  for (int op = 0; op < 600 && ends < 3; ++op) {
    const uint32_t r = rng.next();
    const char* delims = DELIMS[r % (sizeof DELIMS / sizeof DELIMS[0])];
    const uint32_t kind = (r >> 5) % 16;
    int result = 0;
    // Of the 16 kinds, 10 read a field, 3 a token, 2 a character and 1 seeks.
    if (kind < 10) {
      const int type = TYPES[(r >> 9) % (sizeof TYPES / sizeof TYPES[0])];
      // max runs from 0 to 300, the whole of dst; at 0 there is no room even for a terminator, so
      // the length check below skips it.
      const int max = static_cast<int>((r >> 13) % (sizeof dst + 1));
      result = scan_field(s, dst, delims, type, max);
      if (type == 3 && result == 0 && max > 0 && std::strlen(dst) >= static_cast<size_t>(max))
        std::abort();
    } else if (kind < 13) {
      const int room = static_cast<int>((r >> 9) % (sizeof dst + 1));
      result = scan_token(s, dst, delims, room);
      if (result == 0 && room > 0 && std::strlen(dst) >= static_cast<size_t>(room)) std::abort();
    } else if (kind < 15) {
      result = scan_getc(s);
    } else {
      const long offset = static_cast<long>((r >> 9) % 1200) - 600;
      scan_seek(s, offset, (r >> 20) & 1 ? SEEK_CUR : SEEK_SET);
    }
    // Three -1 results in a row stop the loop; a seek leaves result at 0 and so starts the count
    // again.
    ends = result == -1 ? ends + 1 : 0;
    if (std::strlen(s->last_token) >= static_cast<size_t>(SCAN_TOKEN_SIZE)) std::abort();
  }
  scan_close(s);
  return 0;
}
