// A private folder for the files a fuzz target needs beside its input
// (libraries, logs), made once per process.
#pragma once

#include <cstdlib>
#include <string>

namespace fuzz {

inline const std::string& fixture_dir() {
  static std::string dir = [] {
    char pattern[] = "/tmp/zuroza_fuzz_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    return std::string(pattern);
  }();
  return dir;
}

}  // namespace fuzz
