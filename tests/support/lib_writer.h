// Builds shape-library files with a binary directory (.LIB) for tests, in
// both header forms. The program itself has no writer for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zt {

struct LibItem {
  std::string name;   // stored as given (trailing blanks kept), cut to the name length
  std::string text;   // the item's text; written after the directory
  uint16_t used = 1;  // 0 makes the entry a free slot
};

struct LibLayout {
  bool blank_form = false;    // "Zenotech LIB" with a directory offset, else "Zenotech-LIB"
  uint16_t dir_offset = 100;  // blank form only (at least 22)
  uint16_t name_length = 20;  // L: each entry is L + 10 bytes
};

// The file's bytes: header, directory (entries in the given order) and the
// items' texts, each entry pointing at its own text.
std::string lib_build(const std::vector<LibItem>& items, const LibLayout& layout = {});

// Byte offsets into a built file, for tests that damage it.
constexpr size_t LIB_COUNT_AT = 16;
constexpr size_t LIB_NAME_LENGTH_AT = 18;
constexpr size_t LIB_DIR_OFFSET_AT = 20;
// Offset of entry i's item-offset field.
size_t lib_entry_offset_at(const LibLayout& layout, size_t i);

// Little-endian stores into a byte string.
void put_u16(std::string& bytes, size_t at, uint16_t value);
void put_u32(std::string& bytes, size_t at, uint32_t value);

}  // namespace zt
