/*
 * Hands a test the text of its golden file, found under the test data directory. In update mode
 * golden_text() first overwrites that file with the current result and then reads it back, so the
 * comparison still goes through the file. A file that cannot be opened or written becomes a test
 * failure with an empty text returned.
 */
#include "support/golden.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zt {

namespace {

// The whole file, or nothing when it cannot be read.
bool read_file(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

}  // namespace

bool golden_update() {
  const char* v = std::getenv(GOLDEN_UPDATE_VARIABLE);
  return v && std::strcmp(v, "1") == 0;
}

std::string golden_path(const char* relative) {
  return std::string(ZUROZA_TEST_DATA_DIR) + "/" + relative;
}

std::string golden_text(const char* relative, const std::string& actual) {
  const std::string path = golden_path(relative);
  if (golden_update()) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
      ADD_FAILURE() << "cannot write the golden file " << path << ": " << std::strerror(errno);
      return {};
    }
    out.write(actual.data(), static_cast<std::streamsize>(actual.size()));
    // Buffered data may reach the file only on close, so the stream is checked again after it.
    out.close();
    if (!out) {
      ADD_FAILURE() << "writing the golden file " << path << " failed";
      return {};
    }
  }
  std::string text;
  if (!read_file(path, &text)) ADD_FAILURE() << "cannot read the golden file " << path;
  return text;
}

}  // namespace zt
