// fontgen: builds the stroke-font file "ibm.fnt" from a Hershey simplex font
// in the James Hurt format (.jhf, one glyph per record, ASCII 32..127 in
// order).
//
//   fontgen <rowmans.jhf> <ibm.fnt>
//
// The output holds 266 little-endian 16-bit glyph offsets (codes 0..255 and
// ten alternative digits) followed by the glyphs. A glyph is a run of bytes
// ended by 0xFF; each byte is a point on a 9 x 14 grid (v = column x 14 +
// row, bit 7 set for a pen move). Row 2 is the base line, row 12 the
// capital height, rows 0 and 1 hold descenders and row 13 the marks over
// capitals.
//
// Hershey glyphs are mapped onto the grid: capital height (21 units) to ten
// rows, the two descender rows take the seven units below the base line, the
// units above the capitals go to row 13; horizontally 0.375 columns a unit
// around column 4, squeezed when a glyph would leave columns 0..8. Each stroke
// is simplified (Douglas-Peucker) before its points are rounded to the grid,
// so that curves become a few straight strokes instead of staircases.
//
// Codes follow Latin-1. Printable ASCII comes from the Hershey font; the
// accented letters are the base letter with a mark; a few symbols are drawn
// here on the grid; control codes and codes without a glyph get a box.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Pt {
  double c, r;  // column and row on the grid (fractional before rounding)
};
using Stroke = std::vector<Pt>;
using Glyph = std::vector<Stroke>;

constexpr int kRows = 14;
constexpr double kColsPerUnit = 0.375;
constexpr double kCentre = 4.0;
// How far (in grid cells) a rounded point may lie off a simplified stroke.
constexpr double kTolerance = 0.5;

// Hershey glyph: strokes in font units (x right, y down, base line at 9).
struct Hershey {
  std::vector<std::vector<std::pair<int, int>>> strokes;
};

bool read_jhf(const std::string& path, std::vector<Hershey>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t pos = 0;
  while (pos < all.size()) {
    while (pos < all.size() && (all[pos] == '\n' || all[pos] == '\r')) ++pos;
    if (pos + 8 > all.size()) break;
    int count = std::atoi(all.substr(pos + 5, 3).c_str());
    pos += 8;
    // The record's coordinate pairs; a record may go on over several lines.
    std::string data;
    while (pos < all.size() && static_cast<int>(data.size()) < 2 * count) {
      char ch = all[pos++];
      if (ch == '\n' || ch == '\r') continue;
      data += ch;
    }
    if (static_cast<int>(data.size()) < 2 * count || count < 1) return false;
    Hershey g;
    g.strokes.emplace_back();
    for (int i = 1; i < count; ++i) {
      char a = data[2 * i], b = data[2 * i + 1];
      if (a == ' ' && b == 'R') {
        g.strokes.emplace_back();
        continue;
      }
      g.strokes.back().push_back({a - 'R', b - 'R'});
    }
    g.strokes.erase(
        std::remove_if(g.strokes.begin(), g.strokes.end(), [](const auto& s) { return s.empty(); }),
        g.strokes.end());
    out->push_back(g);
  }
  return true;
}

// Hershey y (down, base line at 9, capitals up to -12) to a grid row.
double row_of(double hy) {
  if (hy >= 9) return 2.0 - (hy - 9) * 2.0 / 7.0;      // descenders: 7 units to 2 rows
  if (hy >= -12) return 2.0 + (9 - hy) * 10.0 / 21.0;  // base line to capital height
  return 12.0 + (-12 - hy) / 4.0;                      // above the capitals
}

Glyph from_hershey(const Hershey& h) {
  Glyph g;
  for (const auto& s : h.strokes) {
    Stroke out;
    for (auto [x, y] : s)
      out.push_back({kCentre + x * kColsPerUnit, std::clamp(row_of(y), 0.0, 13.0)});
    g.push_back(out);
  }
  // Keep the glyph within columns 0..8: squeeze about the centre, then shift.
  double lo = 1e9, hi = -1e9;
  for (const auto& s : g)
    for (const auto& p : s) lo = std::min(lo, p.c), hi = std::max(hi, p.c);
  if (lo > hi) return g;
  double scale = hi - lo > 8.0 ? 8.0 / (hi - lo) : 1.0;
  for (auto& s : g)
    for (auto& p : s) p.c = kCentre + (p.c - kCentre) * scale;
  lo = kCentre + (lo - kCentre) * scale;
  hi = kCentre + (hi - kCentre) * scale;
  double shift = lo < 0 ? -lo : (hi > 8 ? 8 - hi : 0);
  for (auto& s : g)
    for (auto& p : s) p.c += shift;
  return g;
}

// ---- composing ----

Glyph operator+(Glyph a, const Glyph& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Scales rows above the base line (accented capitals make room for a mark).
Glyph squash_rows(Glyph g, double factor) {
  for (auto& s : g)
    for (auto& p : s)
      if (p.r > 2) p.r = 2 + (p.r - 2) * factor;
  return g;
}

Glyph scale_cols(Glyph g, double factor, double shift) {
  for (auto& s : g)
    for (auto& p : s) p.c = p.c * factor + shift;
  return g;
}

// Turns a glyph by half a turn inside the cell, about the middle of the
// capital height (for the inverted '!' and '?').
Glyph turn_half(Glyph g) {
  for (auto& s : g)
    for (auto& p : s) {
      p.c = 8 - p.c;
      p.r = 14 - p.r;  // rows 2..12 map onto 12..2
    }
  return g;
}

Glyph strokes(std::initializer_list<std::initializer_list<Pt>> list) {
  Glyph g;
  for (const auto& s : list) g.emplace_back(s);
  return g;
}

// Marks over a letter. `base` is the lower row of the mark's one-row band:
// 12 over (squashed) capitals, 11 over small letters.
Glyph mark(char kind, double base) {
  double b = base, t = base + 1;
  switch (kind) {
    case '`':
      return strokes({{{3, t}, {5, b}}});
    case '\'':
      return strokes({{{3, b}, {5, t}}});
    case '^':
      return strokes({{{2, b}, {4, t}, {6, b}}});
    case '~':
      return strokes({{{2, b}, {3, t}, {5, b}, {6, t}}});
    case ':':
      return strokes({{{2, b}, {2, t}}, {{6, b}, {6, t}}});
    case 'o':
      return strokes({{{3, b}, {5, b}, {5, t}, {3, t}, {3, b}}});
    case '-':
      return strokes({{{2, t}, {6, t}}});
    default:
      return {};
  }
}

Glyph cedilla() { return strokes({{{4, 2}, {4, 1}, {5, 1}, {5, 0}, {3, 0}}}); }

Glyph box() { return strokes({{{1, 2}, {7, 2}, {7, 12}, {1, 12}, {1, 2}}}); }

// ---- rounding to the grid ----

double seg_dist(const Pt& p, const Pt& a, const Pt& b) {
  double dx = b.c - a.c, dy = b.r - a.r;
  double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.c - a.c) * dx + (p.r - a.r) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  double ex = a.c + t * dx - p.c, ey = a.r + t * dy - p.r;
  return std::sqrt(ex * ex + ey * ey);
}

void simplify(const Stroke& s, size_t i, size_t j, double tol, std::vector<bool>* keep) {
  if (j <= i + 1) return;
  double best = -1;
  size_t at = i;
  for (size_t k = i + 1; k < j; ++k) {
    double d = seg_dist(s[k], s[i], s[j]);
    if (d > best) best = d, at = k;
  }
  if (best > tol) {
    (*keep)[at] = true;
    simplify(s, i, at, tol, keep);
    simplify(s, at, j, tol, keep);
  }
}

// Rounds to the nearest whole number, halves toward the middle of the cell,
// so that a symmetric glyph stays symmetric on the grid.
double round_toward(double v, double middle) {
  double d = v - middle;
  double m = std::floor(std::fabs(d) + 0.5 - 1e-9);
  return middle + (d < 0 ? -m : m);
}

struct GridPt {
  int c, r;
  bool operator==(const GridPt&) const = default;
};

std::vector<std::vector<GridPt>> to_grid(const Glyph& g) {
  std::vector<std::vector<GridPt>> out;
  for (const auto& s : g) {
    if (s.empty()) continue;
    // Round every point to the grid first, then drop the points that a
    // straight stroke passes close to, so that a rounded curve keeps its
    // corners on grid points without a staircase between them.
    Stroke rounded;
    for (const Pt& p : s) {
      Pt q{round_toward(std::clamp(p.c, 0.0, 8.0), kCentre),
           round_toward(std::clamp(p.r, 0.0, 13.0), 7.0)};
      if (rounded.empty() || rounded.back().c != q.c || rounded.back().r != q.r)
        rounded.push_back(q);
    }
    std::vector<bool> keep(rounded.size(), false);
    keep.front() = keep.back() = true;
    simplify(rounded, 0, rounded.size() - 1, kTolerance, &keep);
    std::vector<GridPt> pts;
    for (size_t k = 0; k < rounded.size(); ++k)
      if (keep[k]) pts.push_back({static_cast<int>(rounded[k].c), static_cast<int>(rounded[k].r)});
    // Drop middle points on a straight run going one way.
    for (size_t k = 1; k + 1 < pts.size();) {
      GridPt a = pts[k - 1], b = pts[k], c = pts[k + 1];
      int cross = (b.c - a.c) * (c.r - b.r) - (b.r - a.r) * (c.c - b.c);
      int dot = (b.c - a.c) * (c.c - b.c) + (b.r - a.r) * (c.r - b.r);
      if (cross == 0 && dot > 0)
        pts.erase(pts.begin() + static_cast<long>(k));
      else
        ++k;
    }
    // A stroke that shrank to a point (a dot) becomes a one-row tick.
    if (pts.size() == 1) {
      GridPt dot = pts[0];
      pts = {dot, GridPt{dot.c, std::min(dot.r + 1, kRows - 1)}};
    }
    out.push_back(pts);
  }
  return out;
}

std::vector<uint8_t> encode(const Glyph& g) {
  std::vector<uint8_t> bytes;
  bool have_last = false;
  GridPt last{0, 0};
  for (const auto& s : to_grid(g)) {
    for (size_t k = 0; k < s.size(); ++k) {
      uint8_t v = static_cast<uint8_t>(s[k].c * kRows + s[k].r);
      if (k == 0) {
        if (have_last && last == s[0]) continue;  // goes on from where the pen is
        v |= 0x80;
      }
      bytes.push_back(v);
    }
    last = s.back();
    have_last = true;
  }
  bytes.push_back(0xFF);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fontgen <rowmans.jhf> <ibm.fnt>\n");
    return 2;
  }
  std::vector<Hershey> src;
  if (!read_jhf(argv[1], &src) || src.size() < 95) {
    std::fprintf(stderr, "fontgen: cannot read the Hershey font %s\n", argv[1]);
    return 1;
  }

  // Glyphs by code: 0..255, then the alternative digits at 256..265.
  std::vector<Glyph> glyph(266);
  std::vector<bool> made(266, false);
  auto set = [&](int code, const Glyph& g) {
    glyph[code] = g;
    made[code] = true;
  };
  for (int code = 32; code <= 126; ++code) set(code, from_hershey(src[code - 32]));
  // The Hershey set has an arrow at '^' and doubled strokes in the braces,
  // the tilde and '@', which do not survive the coarse grid: these are drawn
  // here.
  set('~', strokes({{{1, 7}, {2, 8}, {3, 8}, {5, 6}, {6, 6}, {7, 7}}}));
  set('@', strokes({{{6, 8}, {5, 9}, {4, 9}, {3, 8}, {3, 6}, {4, 5}, {5, 5}, {6, 6}},
                    {{6, 9},
                     {6, 6},
                     {7, 5},
                     {8, 6},
                     {8, 9},
                     {7, 11},
                     {5, 12},
                     {3, 12},
                     {1, 10},
                     {0, 8},
                     {0, 6},
                     {1, 4},
                     {3, 3},
                     {6, 3}}}));
  set('^', strokes({{{2, 9}, {4, 12}, {6, 9}}}));
  set('{', strokes({{{5, 13}, {4, 12}, {4, 8}, {3, 7}, {4, 6}, {4, 1}, {5, 0}}}));
  set('}', strokes({{{3, 13}, {4, 12}, {4, 8}, {5, 7}, {4, 6}, {4, 1}, {3, 0}}}));

  // Capitals with a mark are squashed into rows 2..11, the mark above them.
  auto cap = [&](char base, char m) {
    return squash_rows(glyph[static_cast<uint8_t>(base)], 0.9) + mark(m, 12);
  };
  auto small = [&](const Glyph& base, char m) { return base + mark(m, 11); };
  Glyph dotless_i = strokes({{{4, 9}, {4, 2}}});

  // Latin-1 symbols.
  set(160, {});
  set(161, turn_half(glyph['!']));
  set(162, glyph['c'] + strokes({{{4, 11}, {4, 0}}}));
  set(163,
      strokes({{{6, 11}, {5, 12}, {3, 12}, {2, 11}, {2, 2}}, {{0, 7}, {4, 7}}, {{0, 2}, {7, 2}}}));
  set(165, glyph['Y'] + strokes({{{1, 6}, {7, 6}}, {{1, 4}, {7, 4}}}));
  set(166, strokes({{{4, 13}, {4, 8}}, {{4, 6}, {4, 0}}}));
  set(168, mark(':', 11));
  set(171, strokes({{{4, 10}, {1, 7}, {4, 4}}, {{7, 10}, {4, 7}, {7, 4}}}));
  set(172, strokes({{{1, 8}, {7, 8}, {7, 5}}}));
  set(173, glyph['-']);
  set(175, mark('-', 11));
  set(176, strokes({{{3, 12}, {4, 13}, {5, 12}, {4, 11}, {3, 12}}}));
  set(177, strokes({{{4, 11}, {4, 5}}, {{1, 8}, {7, 8}}, {{1, 3}, {7, 3}}}));
  set(178, strokes({{{2, 12}, {3, 13}, {5, 13}, {6, 12}, {6, 11}, {2, 8}, {6, 8}}}));
  set(179, strokes({{{2, 13}, {6, 13}, {4, 11}, {6, 10}, {6, 9}, {5, 8}, {2, 8}}}));
  set(180, mark('\'', 11));
  // Micro: a 'u' whose left stem runs down through the descender rows.
  {
    Glyph u = glyph['u'];
    double stem = 9, left = 8;
    for (const auto& s : u)
      for (const auto& p : s) left = std::min(left, p.c);
    set(181, u + strokes({{{left, stem}, {left, 0}}}));
  }
  set(183, strokes({{{4, 7}, {4, 8}}}));
  set(184, cedilla());
  set(185, strokes({{{3, 12}, {4, 13}, {4, 8}}}));
  set(187, strokes({{{1, 10}, {4, 7}, {1, 4}}, {{4, 10}, {7, 7}, {4, 4}}}));
  set(191, turn_half(glyph['?']));

  // Accented capitals and small letters.
  struct Accented {
    int code;
    char base, mark;
  };
  const Accented capitals[] = {
      {192, 'A', '`'}, {193, 'A', '\''}, {194, 'A', '^'},  {195, 'A', '~'}, {196, 'A', ':'},
      {197, 'A', 'o'}, {200, 'E', '`'},  {201, 'E', '\''}, {202, 'E', '^'}, {203, 'E', ':'},
      {204, 'I', '`'}, {205, 'I', '\''}, {206, 'I', '^'},  {207, 'I', ':'}, {209, 'N', '~'},
      {210, 'O', '`'}, {211, 'O', '\''}, {212, 'O', '^'},  {213, 'O', '~'}, {214, 'O', ':'},
      {217, 'U', '`'}, {218, 'U', '\''}, {219, 'U', '^'},  {220, 'U', ':'}, {221, 'Y', '\''}};
  for (const auto& a : capitals) set(a.code, cap(a.base, a.mark));
  set(198, strokes({{{0, 2}, {4, 12}, {8, 12}}, {{4, 12}, {4, 2}, {8, 2}}, {{2, 7}, {7, 7}}}));
  set(199, glyph['C'] + cedilla());
  set(208, glyph['D'] + strokes({{{0, 7}, {3, 7}}}));
  set(215, strokes({{{2, 4}, {6, 10}}, {{6, 4}, {2, 10}}}));
  set(216, glyph['O'] + strokes({{{1, 1}, {7, 13}}}));
  set(222, strokes({{{1, 12}, {1, 2}}, {{1, 10}, {5, 10}, {6, 9}, {6, 6}, {5, 5}, {1, 5}}}));
  set(223, strokes({{{1, 2},
                     {1, 10},
                     {2, 12},
                     {4, 12},
                     {5, 11},
                     {5, 9},
                     {3, 8},
                     {6, 6},
                     {6, 4},
                     {5, 2},
                     {3, 2}}}));

  const char a_marks[] = {'`', '\'', '^', '~', ':', 'o'};
  for (int k = 0; k < 6; ++k) set(224 + k, small(glyph['a'], a_marks[k]));
  set(230, scale_cols(glyph['a'], 0.55, 0) + scale_cols(glyph['e'], 0.55, 3.6));
  set(231, glyph['c'] + cedilla());
  const char marks4[] = {'`', '\'', '^', ':'};
  for (int k = 0; k < 4; ++k) {
    set(232 + k, small(glyph['e'], marks4[k]));
    set(236 + k, small(dotless_i, marks4[k]));
    set(249 + k, small(glyph['u'], marks4[k]));
  }
  set(240, glyph['o'] + strokes({{{6, 8}, {3, 12}}, {{3, 10}, {6, 12}}}));
  set(241, small(glyph['n'], '~'));
  const char marks5[] = {'`', '\'', '^', '~', ':'};
  for (int k = 0; k < 5; ++k) set(242 + k, small(glyph['o'], marks5[k]));
  set(247, strokes({{{1, 7}, {7, 7}}, {{4, 10}, {4, 11}}, {{4, 3}, {4, 4}}}));
  set(248, glyph['o'] + strokes({{{1, 1}, {7, 10}}}));
  set(253, small(glyph['y'], '\''));
  {
    Glyph p = glyph['p'];
    double left = 8;
    for (const auto& s : p)
      for (const auto& q : s) left = std::min(left, q.c);
    set(254, p + strokes({{{left, 9}, {left, 12}}}));
  }
  set(255, small(glyph['y'], ':'));

  // Alternative digits: a slashed zero, a one with a foot, a seven with a bar.
  for (int d = 0; d < 10; ++d) set(256 + d, glyph['0' + d]);
  set(256, glyph['0'] + strokes({{{2, 3}, {6, 11}}}));
  set(257, glyph['1'] + strokes({{{2, 2}, {6, 2}}}));
  set(263, glyph['7'] + strokes({{{3, 7}, {6, 7}}}));

  // Bytes: identical glyphs share one copy.
  std::vector<uint8_t> file(532, 0);
  std::map<std::vector<uint8_t>, int> seen;
  const Glyph blank_box = box();
  for (int code = 0; code < 266; ++code) {
    std::vector<uint8_t> bytes = encode(made[code] ? glyph[code] : blank_box);
    int off;
    auto it = seen.find(bytes);
    if (it != seen.end()) {
      off = it->second;
    } else {
      off = static_cast<int>(file.size());
      file.insert(file.end(), bytes.begin(), bytes.end());
      seen.emplace(bytes, off);
    }
    if (off > 32767) {
      std::fprintf(stderr, "fontgen: font too large for 16-bit offsets\n");
      return 1;
    }
    file[2 * code] = static_cast<uint8_t>(off & 0xFF);
    file[2 * code + 1] = static_cast<uint8_t>(off >> 8);
  }

  std::string tmp = std::string(argv[2]) + ".tmp";
  std::FILE* out = std::fopen(tmp.c_str(), "wb");
  if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() ||
      std::fclose(out) != 0 || std::rename(tmp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "fontgen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
