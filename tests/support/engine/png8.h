// A small reader and writer of 8-bit palette PNG images (zlib), for the
// display goldens: the writer stores one palette index per pixel with filter
// 0 in every row; the reader takes back such images (bit depth 8, colour
// type 3, no interlace, filter 0 rows).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zt {

struct png8_image {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;    // width x height palette indexes, top row first
  std::vector<uint32_t> palette;  // 0x00BBGGRR, at most 256 entries
};

// True when the file was written.
bool png8_write(const std::string& path, const png8_image& image);
// True when the file was read; otherwise *why tells the reason.
bool png8_read(const std::string& path, png8_image* image, std::string* why);

}  // namespace zt
