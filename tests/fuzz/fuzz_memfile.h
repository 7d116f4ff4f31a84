// The fuzz input as a file: an in-memory file opened by path like any file
// (a disk file would slow the fuzzers down a hundredfold).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzz {

inline int& memfile_fd() {
  static int fd = -1;
  return fd;
}

// The path of the in-memory file.
inline const std::string& memfile_path() {
  static std::string path = [] {
    memfile_fd() = memfd_create("fuzz_input", 0);
    if (memfile_fd() < 0) std::abort();
    return "/proc/self/fd/" + std::to_string(memfile_fd());
  }();
  return path;
}

// Replaces the file's contents with the input.
inline bool memfile_put(const uint8_t* data, size_t size) {
  memfile_path();
  if (ftruncate(memfile_fd(), 0) != 0) return false;
  return size == 0 || pwrite(memfile_fd(), data, size, 0) == static_cast<ssize_t>(size);
}

}  // namespace fuzz
