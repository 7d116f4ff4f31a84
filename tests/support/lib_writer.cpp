/*
 * Builds a library image in memory: the header, then a directory of fixed-size entries, then the
 * item texts in the same order. The 16- and 32-bit stores grow the string when they reach past its
 * end.
 */
#include "support/lib_writer.h"

#include <algorithm>
#include <cstring>

namespace zt {

namespace {

size_t dir_start(const LibLayout& layout) { return layout.blank_form ? layout.dir_offset : 20; }

}  // namespace

void put_u16(std::string& bytes, size_t at, uint16_t value) {
  if (bytes.size() < at + 2) bytes.resize(at + 2, '\0');
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

void put_u32(std::string& bytes, size_t at, uint32_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4, '\0');
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

size_t lib_entry_offset_at(const LibLayout& layout, size_t i) {
  return dir_start(layout) + i * (layout.name_length + 10u) + 2;
}

std::string lib_build(const std::vector<LibItem>& items, const LibLayout& layout) {
  const size_t entry_size = layout.name_length + 10u;
  const size_t start = dir_start(layout);
  std::string bytes(start + items.size() * entry_size, '\0');

  const char* magic = layout.blank_form ? "Zenotech LIB" : "Zenotech-LIB";
  std::memcpy(bytes.data(), magic, std::strlen(magic));
  put_u16(bytes, LIB_COUNT_AT, static_cast<uint16_t>(items.size()));
  put_u16(bytes, LIB_NAME_LENGTH_AT, layout.name_length);
  if (layout.blank_form) put_u16(bytes, LIB_DIR_OFFSET_AT, layout.dir_offset);

  for (size_t i = 0; i < items.size(); ++i) {
    const LibItem& item = items[i];
    const size_t at = start + i * entry_size;
    put_u16(bytes, at, item.used);
    // The text is appended below, so the current size is where it will begin: with two items and
    // default layout, 20 + 2 * 30 = 80 for the first.
    put_u32(bytes, at + 2, static_cast<uint32_t>(bytes.size()));
    const size_t n = std::min<size_t>(item.name.size(), layout.name_length);
    // The name sits at byte 9 of its entry; a shorter one keeps zero padding, and even a
    // full-length one leaves a zero byte after it.
    std::memcpy(bytes.data() + at + 9, item.name.data(), n);
    bytes += item.text;
  }
  return bytes;
}

}  // namespace zt
