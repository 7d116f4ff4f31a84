// Fuzzes polygon merge and subtract on small polygons built from the input
// bytes: axis-aligned and 45-degree rectangles, star-shaped outlines (simple)
// and free point sequences (possibly self-crossing). Every operation must end
// without a crash; on simple input every produced outline must be simple and
// closed, no operation may give up, and the resulting area must match a
// floating-point reference away from the input edges. Then a pour with many
// points is cut by several shapes near its outline, and the list subtraction
// must leave exactly what a plain loop of subtractions leaves.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "libs/graph/geom.h"
#include "libs/graph/polymerge.h"
#include "support/graph/ring_oracle.h"

namespace {

using namespace zt::ring;

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  int byte() { return pos < size ? data[pos++] : 0; }
  int small(int lo, int hi) { return lo + byte() % (hi - lo + 1); }
  int16_t coord() {
    const int v = (byte() << 8) | byte();
    return static_cast<int16_t>(v);
  }
};

Ring read_ring(Reader& in, bool* simple_kind) {
  Ring r;
  const int kind = in.byte() % 4;
  const int scale = 1 << in.small(0, 7);  // 1..128: small and large coordinates
  auto c = [&](int lo, int hi) { return static_cast<int64_t>(in.small(lo, hi)) * scale; };
  *simple_kind = kind != 3;
  switch (kind) {
    case 0: {
      const int64_t x = c(0, 60), y = c(0, 60);
      const int64_t w = c(1, 40), h = c(1, 40);
      r = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
      break;
    }
    case 1: {
      const int64_t x = c(10, 60), y = c(10, 60), a = c(1, 30), b = c(1, 30);
      r = {{x + a, y + a}, {x - b, y + b}, {x - a, y - a}, {x + b, y - b}};
      break;
    }
    case 2: {
      // Star-shaped around a centre: vertices at increasing angles.
      const int n = in.small(3, 12);
      const double cx = c(20, 60), cy = c(20, 60);
      for (int i = 0; i < n; ++i) {
        const double ang = (i + in.small(0, 200) / 256.0) * 2 * M_PI / n;
        const double rad = 1 + c(1, 30);
        r.push_back({static_cast<int64_t>(std::lround(cx + rad * std::cos(ang))),
                     static_cast<int64_t>(std::lround(cy + rad * std::sin(ang)))});
      }
      break;
    }
    default: {
      const int n = in.small(0, 10);
      for (int i = 0; i < n; ++i) r.push_back({in.coord(), in.coord()});
      break;
    }
  }
  if (in.byte() & 1) std::reverse(r.begin(), r.end());
  return r;
}

// Simple: three or more points, none twice, edges meeting only as neighbours
// at their shared point (without folding back), some area.
bool simple(const Ring& r) {
  const size_t n = r.size();
  if (n < 3 || area2(r) == 0) return false;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (r[i] == r[j]) return false;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      const P &a = r[i], &b = r[(i + 1) % n], &c = r[j], &d = r[(j + 1) % n];
      if (j == i + 1) {
        if (orient(a, b, d) == 0 && (d.first - b.first) * (a.first - b.first) +
                                            (d.second - b.second) * (a.second - b.second) >
                                        0)
          return false;
        continue;
      }
      if ((j + 1) % n == i) {
        if (orient(c, a, b) == 0 && (b.first - a.first) * (c.first - a.first) +
                                            (b.second - a.second) * (c.second - a.second) >
                                        0)
          return false;
        continue;
      }
      if (segs_meet(a, b, c, d)) return false;
    }
  return true;
}

// The operation being checked, printed with a failure.
const Ring* g_a = nullptr;
const Ring* g_b = nullptr;
const char* g_op = "";

void print_ring(const char* name, const Ring* r) {
  std::fprintf(stderr, "%s:", name);
  if (r)
    for (auto [x, y] : *r)
      std::fprintf(stderr, " {%lld, %lld},", static_cast<long long>(x), static_cast<long long>(y));
  std::fprintf(stderr, "\n");
}

void fail(const char* what) {
  std::fprintf(stderr, "fuzz_polymerge: %s in %s\n", what, g_op);
  print_ring("a", g_a);
  print_ring("b", g_b);
  std::abort();
}

// Checks the area the caller ends up with against the reference.
void check_area(const Ring& a, const Ring& b, bool merge, int result,
                const std::vector<Ring>& added) {
  std::vector<Ring> area = added;
  if (result == 0) {
    area.push_back(a);
    if (merge) area.push_back(b);
  }
  double x1 = 1e18, y1 = 1e18, x2 = -1e18, y2 = -1e18;
  for (const Ring* r : {&a, &b})
    for (auto [x, y] : *r) {
      x1 = std::min<double>(x1, x);
      y1 = std::min<double>(y1, y);
      x2 = std::max<double>(x2, x);
      y2 = std::max<double>(y2, y);
    }
  const int steps = 24;
  for (int i = 0; i <= steps; ++i)
    for (int j = 0; j <= steps; ++j) {
      const double x = x1 - 1 + (i + 0.3183) * (x2 - x1 + 2) / steps;
      const double y = y1 - 1 + (j + 0.2718) * (y2 - y1 + 2) / steps;
      bool near = false;
      for (const Ring* r : {&a, &b})
        for (size_t k = 0; k < r->size() && !near; ++k)
          near = seg_dist(x, y, (*r)[k], (*r)[(k + 1) % r->size()]) <= 1.5;
      if (near) continue;
      const bool ia = in_ring(x, y, a), ib = in_ring(x, y, b);
      const bool expect = merge ? (ia || ib) : (ia && !ib);
      bool got = false;
      for (const Ring& r : area)
        if (in_ring(x, y, r)) got = !got;
      // A merge of polygons whose union has a hole keeps only the outer
      // outline: points of the hole count as covered.
      if (merge && result > 0 && !expect && got) continue;
      if (got != expect) fail("area differs from the reference");
    }
}

void run(const Ring& a, const Ring& b, bool merge, bool check) {
  g_a = &a;
  g_b = &b;
  g_op = merge ? "merge" : "subtract";
  gpoly* pa = make_poly(a);
  gpoly* pb = make_poly(b);
  glist* list = nullptr;
  const int64_t failures = poly_trace_failures;
  const int result = merge ? poly_merge(pa, pb, &list) : poly_subtract(pa, pb, &list);
  std::vector<Ring> added;
  for (const glist* l = list; l; l = l->next) {
    added.push_back(ring_of(l->item));
    if (l->item->pnts && !simple(added.back()) && check) fail("an outline is not simple");
  }
  if (check) {
    if (poly_trace_failures != failures) fail("an operation on simple input gave up");
    check_area(a, b, merge, result, added);
  }
  poly_list_free(&list);
  poly_free(pa);
  poly_free(pb);
}

// A pour with many points (a star around a centre) cut by small shapes near
// its outline: the list subtraction, which keeps large outlines between
// cuts, must end exactly as the plain loop does.
void check_large_pour(Reader& in) {
  const int n = in.small(33, 90);
  const int scale = 1 << in.small(0, 6);
  const double cx = 200.0 * scale, cy = 200.0 * scale;
  Ring pour;
  for (int i = 0; i < n; ++i) {
    const double ang = (i + in.small(0, 200) / 256.0) * 2 * M_PI / n;
    const double rad = (100 + in.small(0, 60)) * scale;
    pour.push_back({static_cast<int64_t>(std::lround(cx + rad * std::cos(ang))),
                    static_cast<int64_t>(std::lround(cy + rad * std::sin(ang)))});
  }
  pour.erase(std::unique(pour.begin(), pour.end()), pour.end());
  if (!simple(pour)) return;
  glist* cutters = nullptr;
  const int k = in.small(1, 24);
  for (int i = 0; i < k; ++i) {
    bool dummy;
    Ring c = read_ring(in, &dummy);
    // Moved to a point of the pour's outline.
    const P& at = pour[in.small(0, static_cast<int>(pour.size()) - 1)];
    for (P& q : c) {
      q.first += at.first - 40 * scale;
      q.second += at.second - 40 * scale;
    }
    poly_list_append(&cutters, make_poly(c));
  }
  glist* a = nullptr;
  glist* b = nullptr;
  poly_list_push(&a, make_poly(pour));
  poly_list_push(&b, make_poly(pour));
  g_a = &pour;
  g_b = nullptr;
  g_op = "list subtraction";
  const int64_t f0 = poly_trace_failures;
  poly_list_subtract(cutters, &a, nullptr);
  const int64_t f1 = poly_trace_failures;
  plain_list_subtract(cutters, &b);
  const int64_t f2 = poly_trace_failures;
  bool same = f1 - f0 == f2 - f1;
  const glist* x = a;
  const glist* y = b;
  for (; same && x && y; x = x->next, y = y->next) same = ring_of(x->item) == ring_of(y->item);
  if (!same || x || y) fail("the list subtraction differs from the plain loop");
  poly_list_free(&a);
  poly_list_free(&b);
  poly_list_free(&cutters);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  graph_init();
  Reader in{data, size};
  bool sa = false, sb = false;
  const Ring a = read_ring(in, &sa);
  const Ring b = read_ring(in, &sb);
  const Ring c = read_ring(in, &sa);
  const bool check = simple(a) && simple(b);
  run(a, b, true, check);
  run(a, b, false, check);
  run(b, a, false, check);

  // The list subtraction: a list of a, b and an empty polygon cut by c, a.
  glist* list = nullptr;
  glist* cutters = nullptr;
  poly_list_push(&list, make_poly(a));
  poly_list_push(&list, poly_new(nullptr));
  poly_list_push(&list, make_poly(b));
  poly_list_append(&cutters, make_poly(c));
  poly_list_append(&cutters, make_poly(a));
  poly_list_subtract(cutters, &list, nullptr);
  for (const glist* l = list; l; l = l->next)
    if (!l->item->pnts) fail("an empty polygon survived the list subtraction");
  poly_list_drop_inner(&list);
  poly_list_free(&list);
  poly_list_free(&cutters);
  check_large_pour(in);
  graph_exit();
  return 0;
}
