// Makes the shipped shape library from its text source: each line of the
// source describes one footprint by kind and a few numbers; the footprints
// are built in the shape work area, stored, and written in the shape text
// form, once as a text library and once as a library with a directory.
//
// Usage: libgen <footprints.txt> <text library> <directory library>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/db/shape.h"
#include "engine/files/shape_io.h"
#include "libs/rtl/safefile.h"

namespace {

// Pin masks: a pin made with TOP has only the lowest bit set, one made with ALL has every bit.
constexpr uint32_t TOP = 1;
constexpr uint32_t ALL = 0xFFFFFFFFu;
// Also the longest name main accepts, which keeps the copy in directory_library inside its entry.
constexpr int NAME_LENGTH = 20;  // directory name field

struct item {
  std::string name;
  std::string body;
};

// The pin's name is its number n as decimal text.
void pin(int code, int32_t x, int32_t y, uint32_t mask, int n, int16_t rotation = 0) {
  shape_pin p{static_cast<uint8_t>(code), rotation, mask, x, y};
  shape_work_pin_add(p, std::to_string(n).c_str());
}

// The point with true starts a stroke and the four with false continue it, the last repeating the
// first to close the outline. Clearing the lowest bit makes x even by rounding down: 25 becomes
// 24, but -25 becomes -26. y is passed on as it is.
void box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  shape_work_point_add(x0 & ~1, y0, true);
  shape_work_point_add(x1 & ~1, y0, false);
  shape_work_point_add(x1 & ~1, y1, false);
  shape_work_point_add(x0 & ~1, y1, false);
  shape_work_point_add(x0 & ~1, y0, false);
}

// Name text above, alias text below the outline.
void texts(int32_t half_height) {
  shape_work_name_text = {0, half_height + 60, 60, 50, 100, 0};
  shape_work_alias_text = {0, -half_height - 120, 60, 50, 100, 0};
}

// Reads the numbers from where main stopped, just after the name. Every check comes before the
// first pin or point is added, so a false return leaves no partial footprint. Sizes are full
// widths and get halved around the origin; words after the last number are ignored.
bool build(const std::string& kind, std::istringstream& in) {
  if (kind == "box") {
    int32_t sx, sy;
    if (!(in >> sx >> sy)) return false;
    box(-sx / 2, -sy / 2, sx / 2, sy / 2);
    texts(sy / 2);
  } else if (kind == "chip") {
    int32_t pitch, bx, by;
    int code;
    if (!(in >> pitch >> code >> bx >> by)) return false;
    pin(code, -pitch / 2, 0, TOP, 1);
    pin(code, pitch / 2, 0, TOP, 2);
    box(-bx / 2, -by / 2, bx / 2, by / 2);
    texts(by / 2);
  } else if (kind == "sot23") {
    int32_t pitch, span;
    int code;
    if (!(in >> pitch >> span >> code)) return false;
    // Here pitch is the distance from the centre line, so pins 1 and 2 lie twice the pitch apart.
    pin(code, -pitch, -span / 2, TOP, 1);
    pin(code, pitch, -span / 2, TOP, 2);
    pin(code, 0, span / 2, TOP, 3);
    box(-pitch - 30, -span / 2 + 40, pitch + 30, span / 2 - 40);
    texts(span / 2 + 40);
  } else if (kind == "dual") {
    int pins, code, code1;
    int32_t pitch, span;
    if (!(in >> pins >> pitch >> span >> code >> code1) || pins < 2 || pins % 2) return false;
    const int per_row = pins / 2;
    // Centres the row on zero: 4 pins a row at pitch 100 start at -150 and end at 150.
    const int32_t x0 = -pitch * (per_row - 1) / 2;
    // A non-zero code1 does two things: it gives pin 1 its own code and puts all the pins on every
    // layer of the mask.
    const uint32_t mask = code1 ? ALL : TOP;
    for (int i = 0; i < per_row; ++i)
      pin(i == 0 && code1 ? code1 : code, x0 + i * pitch, -span / 2, mask, i + 1);
    // Runs right to left so that the numbering goes round the part: with 8 pins, pin 5 faces pin 4
    // and pin 8 faces pin 1.
    for (int i = 0; i < per_row; ++i) pin(code, -x0 - i * pitch, span / 2, mask, per_row + i + 1);
    const int32_t bx = -x0 + pitch / 2 + 20;
    const int32_t by = span / 2 - (code1 ? 60 : 70);
    box(-bx, -by, bx, by);
    // Pin 1 notch on the left end.
    shape_work_point_add((-bx + 40) & ~1, -20, true);
    shape_work_point_add(-bx & ~1, -20, false);
    texts(span / 2 + 60);
  } else if (kind == "quad") {
    int pins, code;
    int32_t pitch, span;
    if (!(in >> pins >> pitch >> span >> code) || pins < 4 || pins % 4) return false;
    const int side = pins / 4;
    const int32_t first = pitch * (side - 1) / 2;
    const int32_t h = span / 2;
    int n = 1;
    // n runs on through the four loops, so their order sets the numbering: down the left side,
    // along the bottom, up the right side and back along the top. Only the left and right sides
    // are given a rotation.
    for (int i = 0; i < side; ++i) pin(code, -h, first - i * pitch, TOP, n++, 5760);
    for (int i = 0; i < side; ++i) pin(code, -first + i * pitch, -h, TOP, n++);
    for (int i = 0; i < side; ++i) pin(code, h, -first + i * pitch, TOP, n++, 5760);
    for (int i = 0; i < side; ++i) pin(code, first - i * pitch, h, TOP, n++);
    const int32_t b = h - 70;
    box(-b, -b, b, b);
    // A stroke across the top left corner, next to pin 1.
    shape_work_point_add((-b + 60) & ~1, b, true);
    shape_work_point_add(-b & ~1, b - 60, false);
    texts(h + 40);
  } else if (kind == "header") {
    int rows, cols, code, code1;
    int32_t pitch;
    if (!(in >> rows >> cols >> pitch >> code >> code1) || rows < 1 || cols < 1) return false;
    const int32_t x0 = -pitch * (cols - 1) / 2;
    const int32_t y0 = -pitch * (rows - 1) / 2;
    int n = 1;
    // Numbers go up a column before moving to the next: with 2 rows, pin 2 is above pin 1 and pin
    // 3 starts the second column. Unlike in "dual", a zero code1 is still used for pin 1.
    for (int c = 0; c < cols; ++c)
      for (int r = 0; r < rows; ++r, ++n)
        pin(n == 1 ? code1 : code, x0 + c * pitch, y0 + r * pitch, ALL, n);
    box(x0 - pitch / 2, y0 - pitch / 2, -x0 + pitch / 2, -y0 + pitch / 2);
    texts(-y0 + pitch / 2);
  } else if (kind == "hole") {
    int code;
    if (!(in >> code)) return false;
    pin(code, 0, 0, ALL, 1);
    shape_arc a{0, 0, 150, 0, 23040};
    shape_work_arc_add(a);
    texts(150);
  } else {
    return false;
  }
  return true;
}

// Low byte first; b must already reach at + 1, since nothing is appended here.
void put_u16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Lays out a 20-byte header, one 30-byte entry per item, then the bodies. The entries are reserved
// as zeros first, so each body can be appended while its entry is filled in; with two items the
// first body starts at 80.
std::string directory_library(const std::vector<item>& items) {
  const size_t entry = NAME_LENGTH + 10;
  const size_t start = 20;
  std::string bytes(start + items.size() * entry, '\0');
  std::memcpy(bytes.data(), "Zenotech-LIB", 12);
  put_u16(bytes, 16, static_cast<uint32_t>(items.size()));
  put_u16(bytes, 18, NAME_LENGTH);
  for (size_t i = 0; i < items.size(); ++i) {
    const size_t at = start + i * entry;
    put_u16(bytes, at, 1);
    // Must be taken before the body is appended, as the current size is where that body will
    // start.
    const uint32_t offset = static_cast<uint32_t>(bytes.size());
    // The offset is split into two 16-bit halves, low half first: 70000 is stored as 4464 and 1.
    put_u16(bytes, at + 2, offset & 0xFFFF);
    put_u16(bytes, at + 4, offset >> 16);
    // A full 20-character name still leaves the last byte of the entry zero.
    std::memcpy(bytes.data() + at + 9, items[i].name.data(), items[i].name.size());
    bytes += items[i].body;
  }
  return bytes;
}

bool write_file(const char* path, const std::string& bytes) { return file_replace(path, bytes); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: libgen <footprints.txt> <text.LIB> <directory.LIB>\n");
    return 2;
  }
  std::ifstream src(argv[1]);
  if (!src) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<item> items;
  std::string line;
  int number = 0;
  while (std::getline(src, line)) {
    ++number;
    std::istringstream in(line);
    std::string kind, name;
    if (!(in >> kind) || kind[0] == '#') continue;
    if (!(in >> name) || name.size() > NAME_LENGTH) {
      std::fprintf(stderr, "%s:%d: bad name\n", argv[1], number);
      return 1;
    }
    // All footprints share one work area, so it is emptied before the next is built.
    shape_work_clear();
    if (shape_work_name_set(name.c_str()) != 0 || !build(kind, in)) {
      std::fprintf(stderr, "%s:%d: bad %s footprint\n", argv[1], number, kind.c_str());
      return 1;
    }
    shape_rec* s = shape_store(name.c_str());
    std::string body;
    if (!s || shape_text_form(s, &body) != 0) {
      std::fprintf(stderr, "%s:%d: %s cannot be written\n", argv[1], number, name.c_str());
      return 1;
    }
    items.push_back({name, body});
  }
  std::string text = "*P ZUROZA 4 80\n";
  for (const item& i : items) text += "*S " + i.name + "\n" + i.body;
  // Both libraries hold the same bodies; the second is not attempted if the first fails.
  const bool ok = write_file(argv[2], text) && write_file(argv[3], directory_library(items));
  shape_reset();
  if (!ok) {
    std::fprintf(stderr, "cannot write the libraries\n");
    return 1;
  }
  std::printf("%zu shapes\n", items.size());
  return 0;
}
