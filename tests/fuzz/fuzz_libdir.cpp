// Fuzzes the shape-library directory reader on arbitrary file bytes: open,
// list the entries, find every listed name, seek to items and read them
// through the scanner.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_memfile.h"
#include "libs/pelib/libdir.h"
#include "libs/pelib/scan.h"

namespace {

using fuzz::memfile_path;

void exercise(lib_dir* dir, scan_rec* scan) {
  const int limit = dir->count < 400 ? dir->count + 1 : 400;
  for (int i = -1; i < limit; ++i) {
    const char* name = lib_entry_name(dir, i);
    if (name) {
      if (std::strlen(name) > dir->name_length) std::abort();
      std::string key(name);
      while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
      int found = lib_find(dir, key.c_str());
      if (found >= 0) {
        // What was found carries the name searched for, and lies before
        // any free slot.
        // (An entry with an empty name has no name to list but is found by "".)
        const char* stored = lib_entry_name(dir, found);
        std::string got(stored ? stored : "");
        while (!got.empty() && (got.back() == ' ' || got.back() == '\t')) got.pop_back();
        if (got != key || found > i) std::abort();
        if (dir->first_free >= 0 && found >= dir->first_free) std::abort();
      }
    }
    FILE* f = lib_seek(dir, i);
    if (f && scan) {
      char buf[64];
      for (int k = 0; k < 4 && scan_token(scan, buf, " \n", sizeof buf) == 0; ++k) {
      }
    } else if (f) {
      char buf[16];
      if (std::fread(buf, 1, sizeof buf, f) == 0 && !std::feof(f)) std::abort();
    }
  }
  lib_find(dir, "DIP14");
  lib_find_seek(dir, "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzz::memfile_put(data, size)) return 0;
  scan_rec* scan = scan_open_mode(memfile_path().c_str(), 1);
  if (!scan) return 0;
  if (lib_dir* dir = lib_open_scan(scan)) {
    exercise(dir, scan);
    lib_close(dir);
  }
  scan_close(scan);

  if (FILE* f = std::fopen(memfile_path().c_str(), "rb")) {
    if (lib_dir* dir = lib_open(f, nullptr)) {
      exercise(dir, nullptr);
      lib_close(dir);  // closes f
    }                  // a failed open has closed f
  }
  return 0;
}
