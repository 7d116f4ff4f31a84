/*
 * Builds and parses palette PNG images in memory, leaving compression and checksums to zlib.
 * Writing frames the header, palette and pixel data through one chunk helper; reading walks the
 * same frames, gathers the compressed data and inflates it once at the end. Both sides treat a row
 * as one filter byte followed by one index per pixel.
 */
#include "support/engine/png8.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace zt {

namespace {

// Most significant byte first, as PNG wants it: 258 becomes 0, 0, 1, 2.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  // The length counts the data alone, but the CRC covers type and data, so the mark is set after
  // the length.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + start, static_cast<uInt>(out.size() - start));
  put32(out, static_cast<uint32_t>(crc));
}

const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

}  // namespace

bool png8_write(const std::string& path, const png8_image& im) {
  // The row loop below reads width bytes for each row unchecked, so the pixel count must match
  // exactly. An index is one byte, hence at most 256 colours.
  if (im.width <= 0 || im.height <= 0 || im.pixels.size() != size_t(im.width) * size_t(im.height) ||
      im.palette.empty() || im.palette.size() > 256)
    return false;
  std::vector<uint8_t> out(signature, signature + 8);
  std::vector<uint8_t> ihdr;
  put32(ihdr, static_cast<uint32_t>(im.width));
  put32(ihdr, static_cast<uint32_t>(im.height));
  ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  std::vector<uint8_t> plte;
  // Red sits in the low byte: 0x00FF8000 is written as 0, 128, 255.
  for (uint32_t c : im.palette)
    plte.insert(plte.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
  chunk(out, "PLTE", plte);
  std::vector<uint8_t> raw;
  raw.reserve((size_t(im.width) + 1) * im.height);
  for (int y = 0; y < im.height; ++y) {
    raw.push_back(0);
    const uint8_t* row = im.pixels.data() + size_t(y) * im.width;
    raw.insert(raw.end(), row, row + im.width);
  }
  // compressBound gives the worst case; compress2 then sets len to the size really used, and the
  // buffer is cut to that.
  uLongf len = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> z(len);
  if (compress2(z.data(), &len, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    return false;
  z.resize(len);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(f);
}

bool png8_read(const std::string& path, png8_image* im, std::string* why) {
  auto fail = [&](const char* text) {
    if (why) *why = path + ": " + text;
    return false;
  };
  std::ifstream f(path, std::ios::binary);
  if (!f) return fail("cannot be opened");
  const std::vector<uint8_t> in((std::istreambuf_iterator<char>(f)),
                                std::istreambuf_iterator<char>());
  if (in.size() < 8 || std::memcmp(in.data(), signature, 8) != 0) return fail("not a PNG file");
  *im = png8_image();
  std::vector<uint8_t> z;
  bool header = false;
  // Length, type and CRC take 12 bytes around the data, so a shorter remainder ends the walk.
  for (size_t at = 8; at + 12 <= in.size();) {
    const uint32_t len = get32(&in[at]);
    // Subtracting cannot wrap here, because the loop condition holds; adding a huge len to the
    // position could.
    if (len > in.size() - at - 12) return fail("a chunk runs past the end");
    const char* type = reinterpret_cast<const char*>(&in[at + 4]);
    const uint8_t* data = &in[at + 8];
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (len != 13) return fail("bad header");
      im->width = static_cast<int>(get32(data));
      im->height = static_cast<int>(get32(data + 4));
      if (data[8] != 8 || data[9] != 3 || data[12] != 0) return fail("not an 8-bit palette image");
      // A size of 2^31 or more turns negative in the cast and is refused too. The cap limits the
      // raw buffer to 16385 x 16384 bytes.
      if (im->width <= 0 || im->height <= 0 || im->width > 16384 || im->height > 16384)
        return fail("bad size");
      header = true;
    } else if (std::memcmp(type, "PLTE", 4) == 0) {
      // An incomplete last entry is dropped: 7 bytes give two colours.
      for (uint32_t i = 0; i + 2 < len; i += 3)
        im->palette.push_back(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 |
                              uint32_t(data[i + 2]) << 16);
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // The compressed stream may be split over several IDAT chunks, so the pieces are joined
      // before inflating.
      z.insert(z.end(), data, data + len);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
    at += 12 + size_t(len);
  }
  if (!header) return fail("no header");
  const size_t stride = size_t(im->width) + 1;
  std::vector<uint8_t> raw(stride * im->height);
  uLongf len = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &len, z.data(), static_cast<uLong>(z.size())) != Z_OK ||
      len != raw.size())
    return fail("bad image data");
  im->pixels.resize(size_t(im->width) * im->height);
  for (int y = 0; y < im->height; ++y) {
    if (raw[y * stride] != 0) return fail("a row filter other than 0");
    std::memcpy(&im->pixels[size_t(y) * im->width], &raw[y * stride + 1], im->width);
  }
  return true;
}

}  // namespace zt
