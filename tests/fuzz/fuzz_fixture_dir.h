// A private folder for the files a fuzz target needs beside its input
// (libraries, logs), made once per process in $TMPDIR (else /tmp) and
// removed with everything in it when the process exits normally (the end of
// a timed run or a replay). A run that ends in a crash keeps it.
#pragma once

#include <ftw.h>
#include <stdio.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzz {

namespace detail {

// The path for the exit handler, which may run after the std::string that
// fixture_dir() returns has been destroyed.
inline char made_dir[4096];

inline int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  ::remove(path);  // an entry that cannot go does not stop the others
  return 0;
}

inline void remove_made_dir() {
  if (made_dir[0] != '\0') ::nftw(made_dir, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace detail

inline const std::string& fixture_dir() {
  static std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/zuroza_fuzz_XXXXXX";
    if (pattern.size() >= sizeof detail::made_dir || !mkdtemp(pattern.data())) std::abort();
    std::memcpy(detail::made_dir, pattern.c_str(), pattern.size() + 1);
    std::atexit(detail::remove_made_dir);
    return pattern;
  }();
  return dir;
}

}  // namespace fuzz
