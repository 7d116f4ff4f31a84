/*
 * Tests the copper store's sweeps, list walks and full walk against a slow reference built from
 * the same board. random_board fills the store and keeps a copy of each handle; reference turns a
 * query into a mode with its ranges, tests every object by itself and sorts the hits into the
 * order the sweep must give. The same reference then judges sweeps whose callbacks remove, insert
 * or query again. Removed objects must leave the board before the next query, as the reference
 * reads arcs through the kept handles. Marked sweeps are compared with whole sweeps on equal
 * boards.
 */
#include "engine/db/trc_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/trc.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"

namespace {

// ---- A random board and a brute-force reference ----------------------------------

struct object {
  trc_handle h;  // a copy of the handle the store gave
  // The ends as entered for straight pieces and vectors; for arcs and polygons the extent, low
  // corner first.
  int32_t x1, y1, x2, y2;
};

// Order matters: vectors, arcs and polygons are expected in insertion order, so objects must only
// be appended or filtered, never reordered.
struct board {
  std::vector<object> objects;  // in insertion order
};

int32_t far_coord(std::mt19937& rng) {
  // One coordinate in ten comes from the whole -27000..27000, the others from the middle, where
  // objects and queries meet often.
  std::uniform_int_distribution<int> pick(0, 9), near(-3000, 3000), any(-27000, 27000);
  return pick(rng) == 0 ? any(rng) : near(rng);
}

void add_random(board* b, std::mt19937& rng, int layers) {
  // len starts at 1, so a straight piece has zero length only when clamping at the world's edge
  // takes its room away.
  std::uniform_int_distribution<int> kind(0, 6), layer(1, layers), len(1, 800), sgn(0, 1);
  const int lay = layer(rng);
  const int32_t x = far_coord(rng), y = far_coord(rng);
  int32_t l = len(rng);
  // This draw of kind is separate from the one in the switch: about one time in 14 l becomes
  // 20000, and arcs and polygons, which draw their own sizes, ignore it.
  if (sgn(rng) && kind(rng) == 0) l = 20000;  // a few very long pieces
  auto clampw = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -WORLD_LIMIT, WORLD_LIMIT));
  };
  trc_handle* h = nullptr;
  int32_t x2 = x, y2 = y;
  switch (kind(rng)) {
    case 0:
      x2 = clampw(int64_t{x} + l);
      break;
    case 1:
      y2 = clampw(int64_t{y} + l);
      break;
    case 2:
      // Both axes share one clamped length. Clamping x2 and y2 apart would bend the piece off its
      // diagonal near the world's edge.
      x2 = x + std::min(l, std::min(WORLD_LIMIT - x, WORLD_LIMIT - y));
      y2 = y + (x2 - x);
      break;
    case 3:
      // y falls here, so the room in that axis is WORLD_LIMIT + y.
      x2 = x + std::min(l, std::min(WORLD_LIMIT - x, WORLD_LIMIT + y));
      y2 = y - (x2 - x);
      break;
    case 4:
      x2 = clampw(int64_t{x} + l), y2 = clampw(int64_t{y} + len(rng) / 3 + 1);
      h = trc_store_vec(x, y, x2, y2, lay, 1, 0, 0);
      break;
    case 5: {
      garc* a = arc_new(x, y, len(rng) / 4 + 1, len(rng) * 20, len(rng) * 10);
      h = trc_store_arc(a, lay, 1, 0, 0);
      // The store does not hold on to the caller's arc, so it is freed here; the polygon below is
      // handed over and not freed.
      arc_free(a);
      break;
    }
    default: {
      gpoly* p = poly_new(nullptr);
      const int32_t w = len(rng) / 2 + 1, v = len(rng) / 2 + 1;
      pnt_append(&p->pnts, x, y);
      pnt_append(&p->pnts, clampw(int64_t{x} + w), y);
      pnt_append(&p->pnts, x, clampw(int64_t{y} + v));
      h = trc_store_poly(p, nullptr, lay, 1, 0, 0, 0, 0, 0, 1);
      break;
    }
  }
  // Inserts the four straight cases. A polygon or arc that was not stored leaves x2 and y2 equal
  // to x and y, so it cannot slip in as a segment.
  if (!h && (x2 != x || y2 != y) && (x2 == x || y2 == y || x2 - x == y2 - y || x2 - x == y - y2))
    h = trc_insert_seg(x, y, x2, y2, lay, 1, 0, 0);
  if (!h) return;  // a taken place or a zero length
  object o{};
  o.h = *h;
  o.x1 = x, o.y1 = y, o.x2 = x2, o.y2 = y2;
  if (h->kind == TRC_ARC || h->kind == TRC_POLY) trc_extent(h, &o.x1, &o.y1, &o.x2, &o.y2);
  b->objects.push_back(o);
}

board random_board(uint32_t seed, int count, int layers) {
  std::mt19937 rng(seed);
  // Sweeps over layer 0 stop at num_layers, so it has to match the layers the objects are spread
  // over.
  num_layers = layers;
  board b;
  // Fewer than count objects may result, since a taken place adds nothing.
  for (int i = 0; i < count; ++i) add_random(&b, rng, layers);
  return b;
}

// box set asks for the rectangle between the two points; otherwise they are the ends of a segment.
// Layer 0 stands for 1..num_layers.
struct query_args {
  int32_t x1, y1, x2, y2;
  int box;
  int32_t margin;
  int layer, kinds;
};

// Closed ranges: touching at one value counts as meeting.
bool meet(int64_t lo1, int64_t hi1, int64_t lo2, int64_t hi2) { return lo1 <= hi2 && lo2 <= hi1; }
int64_t clampv(int64_t v, int64_t l) { return std::clamp<int64_t>(v, -l, l); }
// Halves rounding down, where plain division rounds towards zero: -3 gives -2, not -1. The upper
// bounds below use -fl2(-v) to round up.
int64_t fl2(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// The documented predicate of each mode, written out per object from its
// end points.
struct reference {
  enum { WINDOW, CORRIDOR, ANY } mode;
  // The w values are the query's box grown by the margin, rd and rs are the ranges of x - y and x
  // + y, and the b values are the x/y box those two ranges span.
  int64_t wx1, wy1, wx2, wy2, rd1, rd2, rs1, rs2, bx1, bx2, by1, by2;

  explicit reference(const query_args& q) {
    const int64_t m = q.margin;
    const int64_t dx = std::abs(int64_t{q.x2} - q.x1), dy = std::abs(int64_t{q.y2} - q.y1);
    // Points and axis-parallel queries use the window, exact diagonals the corridor. A query from
    // (0, 0) to (7, 3) has dx 7 and dy 3 and so falls to ANY.
    mode = (q.box || dx == 0 || dy == 0) ? WINDOW : dx == dy ? CORRIDOR : ANY;
    // Clamping moves a window far outside onto the edge: 40000..90000 becomes 27000..27000 and can
    // still meet objects lying exactly there.
    wx1 = clampv(std::min(q.x1, q.x2) - m, 27000), wx2 = clampv(std::max(q.x1, q.x2) + m, 27000);
    wy1 = clampv(std::min(q.y1, q.y2) - m, 27000), wy2 = clampv(std::max(q.y1, q.y2) + m, 27000);
    const int64_t d1 = int64_t{q.x1} - q.y1, d2 = int64_t{q.x2} - q.y2;
    const int64_t s1 = int64_t{q.x1} + q.y1, s2 = int64_t{q.x2} + q.y2;
    // A step of up to m in both x and y changes x - y and x + y by up to 2 * m, and both have
    // twice the range of a coordinate.
    rd1 = clampv(std::min(d1, d2) - 2 * m, 54000), rd2 = clampv(std::max(d1, d2) + 2 * m, 54000);
    rs1 = clampv(std::min(s1, s2) - 2 * m, 54000), rs2 = clampv(std::max(s1, s2) + 2 * m, 54000);
    // x is half of s + d and y half of s - d. Low bounds round down and high bounds up, so odd
    // sums cannot cut off part of the corridor.
    bx1 = clampv(fl2(rs1 + rd1), 27000), bx2 = clampv(-fl2(-(rs2 + rd2)), 27000);
    by1 = clampv(fl2(rs1 - rd2), 27000), by2 = clampv(-fl2(-(rs2 - rd1)), 27000);
  }

  bool in_window(const object& o) const {
    return meet(std::min(o.x1, o.x2), std::max(o.x1, o.x2), wx1, wx2) &&
           meet(std::min(o.y1, o.y2), std::max(o.y1, o.y2), wy1, wy2);
  }
  bool in_corridor(const object& o) const {
    const int64_t da = int64_t{o.x1} - o.y1, db = int64_t{o.x2} - o.y2;
    const int64_t sa = int64_t{o.x1} + o.y1, sb = int64_t{o.x2} + o.y2;
    return meet(std::min(da, db), std::max(da, db), rd1, rd2) &&
           meet(std::min(sa, sb), std::max(sa, sb), rs1, rs2);
  }

  bool hit(const object& o) const {
    const int kind = o.h.kind;
    // In ANY mode the diagonal kinds are tested against the corridor and the others against the
    // window or its grown box.
    const bool corridor =
        mode == CORRIDOR || (mode == ANY && (kind == TRC_D45 || kind == TRC_D135));
    switch (kind) {
      case TRC_HOR:
      case TRC_VER:
        // In a corridor: searched in the x/y box that R spans, then tested
        // by their d and s spans.
        if (mode != CORRIDOR) return in_window(o);
        // A horizontal piece is slanted in d and s, so its spans there can meet the corridor
        // though the piece does not; the x/y box is a second, separate limit.
        return in_corridor(o) && meet(std::min(o.x1, o.x2), std::max(o.x1, o.x2), bx1, bx2) &&
               meet(std::min(o.y1, o.y2), std::max(o.y1, o.y2), by1, by2);
      case TRC_D45:
      case TRC_D135:
        if (corridor) return in_corridor(o);
        // The line's constant within the range W spans, the along span
        // meeting W's, the box meeting W.
        return in_window(o) && in_corridor_of_window(o);
      case TRC_VEC: {
        // Vectors and arcs are looked for by their boxes (a vector's end
        // points, an arc's circle) in the window, or in the x/y box spanning
        // a corridor, grown by two units.
        if (!in_list_box(o)) return false;
        // Away from windows and corridors the box test is the whole answer, so vectors near the
        // query but not touching it are expected too.
        if (mode == ANY) return true;
        // A corridor is slanted in x and y but upright in x - y and x + y. Mapping the ends, such
        // as (5, 3) to (2, 8), lets the plain box test judge it.
        gseg* s = mode == WINDOW ? seg_new(o.x1, o.y1, o.x2, o.y2)
                                 : seg_new(o.x1 - o.y1, o.x1 + o.y1, o.x2 - o.y2, o.x2 + o.y2);
        gbox* b = mode == WINDOW ? box_new(int32_t(wx1), int32_t(wy1), int32_t(wx2), int32_t(wy2))
                                 : box_new(int32_t(rd1), int32_t(rs1), int32_t(rd2), int32_t(rs2));
        const bool r = seg_box_overlap(s, b) != 0;
        seg_free(s);
        box_free(b);
        return r;
      }
      case TRC_ARC: {
        if (!in_list_box(o)) return false;
        // Only a window is checked against the true arc; the other modes settle for the circle's
        // box.
        if (mode != WINDOW) return true;
        gbox* b = box_new(int32_t(wx1), int32_t(wy1), int32_t(wx2), int32_t(wy2));
        const bool r = arc_box_overlap(static_cast<trc_arc*>(o.h.rec)->arc, b) != 0;
        box_free(b);
        return r;
      }
      default:
        if (mode == CORRIDOR) return meet(o.x1, o.x2, bx1, bx2) && meet(o.y1, o.y2, by1, by2);
        return in_window(o);
    }
  }
  bool in_list_box(const object& o) const {
    int64_t x1 = std::min(o.x1, o.x2), y1 = std::min(o.y1, o.y2);
    int64_t x2 = std::max(o.x1, o.x2), y2 = std::max(o.y1, o.y2);
    if (o.h.kind == TRC_ARC) {
      // Uses the full circle, which may be larger than the extent kept in o for a part arc.
      const garc* a = static_cast<trc_arc*>(o.h.rec)->arc;
      x1 = int64_t{a->cx} - a->r, x2 = int64_t{a->cx} + a->r;
      y1 = int64_t{a->cy} - a->r, y2 = int64_t{a->cy} + a->r;
    }
    if (mode == CORRIDOR) return meet(x1, x2, bx1 - 2, bx2 + 2) && meet(y1, y2, by1 - 2, by2 + 2);
    return meet(x1, x2, wx1 - 2, wx2 + 2) && meet(y1, y2, wy1 - 2, wy2 + 2);
  }
  bool in_corridor_of_window(const object& o) const {
    const int64_t d = int64_t{o.x1} - o.y1, s = int64_t{o.x1} + o.y1;
    const int64_t db = int64_t{o.x2} - o.y2, sb = int64_t{o.x2} + o.y2;
    // The smallest x - y in the window is at its corner (wx1, wy2), the largest at (wx2, wy1).
    return meet(std::min(d, db), std::max(d, db), wx1 - wy2, wx2 - wy1) &&
           meet(std::min(s, sb), std::max(s, sb), wx1 + wy1, wx2 + wy2);
  }

  // The expected reports in order.
  std::vector<const trc_rec*> run(const board& b, const query_args& q) const {
    std::vector<const trc_rec*> out;
    int first = q.layer, last = q.layer;
    if (q.layer == 0) first = 1, last = num_layers;
    // A corridor visits the diagonal trees first; every other mode starts with horizontal and
    // vertical.
    const int tree_order[2][4] = {{TRC_HOR, TRC_VER, TRC_D45, TRC_D135},
                                  {TRC_D45, TRC_D135, TRC_HOR, TRC_VER}};
    for (int l = first; l <= last; ++l) {
      for (int kind : tree_order[mode == CORRIDOR ? 1 : 0]) {
        if (!(q.kinds & kind)) continue;
        std::vector<const object*> hits;
        for (const object& o : b.objects)
          if (o.h.kind == kind && int(o.h.layer) == l && hit(o)) hits.push_back(&o);
        // Lines run from the highest constant coordinate down, pieces on a line by rising low end.
        // Two pieces cannot share layer, kind, a and b, so the order is complete.
        std::sort(hits.begin(), hits.end(), [](const object* x, const object* y) {
          return x->h.a != y->h.a ? x->h.a > y->h.a : x->h.b < y->h.b;
        });
        for (const object* o : hits) out.push_back(o->h.rec);
      }
      // Lists have no key order: hits stay in the order of insertion.
      for (int kind : {TRC_VEC, TRC_ARC, TRC_POLY}) {
        if (!(q.kinds & kind)) continue;
        for (const object& o : b.objects)
          if (o.h.kind == kind && int(o.h.layer) == l && hit(o)) out.push_back(o.h.rec);
      }
    }
    return out;
  }
};

query_args random_query(std::mt19937& rng) {
  std::uniform_int_distribution<int> shape(0, 6), len(0, 3000), margin(0, 150), layer(0, 4),
      kinds(1, 127), wide(0, 9);
  query_args q{};
  q.x1 = far_coord(rng), q.y1 = far_coord(rng);
  const int32_t l = wide(rng) == 0 ? 40000 : len(rng);  // sometimes far outside the board
  switch (shape(rng)) {
    case 0:
      q.x2 = q.x1, q.y2 = q.y1;
      break;
    case 1:
      q.x2 = q.x1 + l, q.y2 = q.y1;
      break;
    case 2:
      q.x2 = q.x1, q.y2 = q.y1 - l;
      break;
    case 3:
      q.x2 = q.x1 + l, q.y2 = q.y1 + l;
      break;
    case 4:
      q.x2 = q.x1 - l, q.y2 = q.y1 + l;
      break;
    case 5:
      q.x2 = q.x1 + l, q.y2 = q.y1 + l / 3 + 1;
      break;
    default:
      q.x2 = q.x1 + l, q.y2 = q.y1 + len(rng), q.box = 1;
      break;
  }
  q.margin = margin(rng);
  // Layer 4 on a board of 3 layers must simply find nothing.
  q.layer = layer(rng);
  // Three times in ten a single kind is asked for, which a free mask from 1 to 127 rarely gives.
  q.kinds = wide(rng) < 3 ? (1 << (wide(rng) % 7)) : kinds(rng);
  return q;
}

std::vector<const trc_rec*> run_query(const query_args& q) {
  std::vector<const trc_rec*> seen;
  trc_sweep(
      q.x1, q.y1, q.x2, q.y2, q.box, q.margin, q.layer, q.kinds,
      [](trc_handle* h, void* c) {
        EXPECT_EQ(h->tag, TRC_TAG);
        static_cast<std::vector<const trc_rec*>*>(c)->push_back(h->rec);
        return 0;
      },
      &seen);
  return seen;
}

std::string describe(const query_args& q) {
  return "query (" + std::to_string(q.x1) + "," + std::to_string(q.y1) + ")-(" +
         std::to_string(q.x2) + "," + std::to_string(q.y2) + ") box " + std::to_string(q.box) +
         " margin " + std::to_string(q.margin) + " layer " + std::to_string(q.layer) + " kinds " +
         std::to_string(q.kinds);
}

// Objects that truly lie within the margin of the query (its window in box
// mode) must always be among the reports, whatever the mode's shortcuts.
void expect_exact_hits_reported(const board& b, const query_args& q,
                                const std::vector<const trc_rec*>& seen) {
  // Measures true distance or overlap instead of repeating the reference's predicate, so an error
  // common to sweep and reference can still show. Extra reports are allowed here; only misses
  // fail.
  const std::set<const trc_rec*> got(seen.begin(), seen.end());
  const reference r(q);
  gseg* qs = seg_new(q.x1, q.y1, q.x2, q.y2);
  gbox* w = box_new(int32_t(r.wx1), int32_t(r.wy1), int32_t(r.wx2), int32_t(r.wy2));
  for (const object& o : b.objects) {
    // Straight pieces and vectors only; arcs and polygons are not segments between the stored
    // ends.
    if (o.h.kind > TRC_VEC || !(q.kinds & o.h.kind)) continue;
    if (q.layer ? int(o.h.layer) != q.layer : int(o.h.layer) > num_layers) continue;
    gseg* s = seg_new(o.x1, o.y1, o.x2, o.y2);
    // Only queries inside the working area have an exact meaning.
    const bool inside =
        std::max({std::abs(q.x1), std::abs(q.x2), std::abs(q.y1), std::abs(q.y2)}) + q.margin <=
        WORLD_LIMIT;
    // Distances are squared on both sides: margin 150 allows up to 22500.
    const bool near = r.mode == reference::WINDOW
                          ? seg_box_overlap(s, w) != 0
                          : inside && seg_seg_dist2(s, qs) <= int64_t{q.margin} * q.margin;
    if (near) {
      EXPECT_TRUE(got.count(o.h.rec)) << describe(q) << " misses kind " << int(o.h.kind) << " ("
                                      << o.x1 << "," << o.y1 << ")-(" << o.x2 << "," << o.y2 << ")";
    }
    seg_free(s);
  }
  seg_free(qs);
  box_free(w);
}

TEST(CopperQuery, SweepsAgreeWithBruteForceOnRandomBoards) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    zt::board_builder builder;
    const board b = random_board(seed, 1500, 4);
    std::mt19937 rng(seed * 77);
    for (int i = 0; i < 400; ++i) {
      const query_args q = random_query(rng);
      const std::vector<const trc_rec*> seen = run_query(q);
      const std::vector<const trc_rec*> want = reference(q).run(b, q);
      if (seen != want) {
        // Names the objects whose number of reports differs. If only the order is wrong, nothing
        // is printed here and the ASSERT below speaks alone.
        for (const object& o : b.objects)
          if (std::count(want.begin(), want.end(), o.h.rec) !=
              std::count(seen.begin(), seen.end(), o.h.rec))
            ADD_FAILURE() << "kind " << int(o.h.kind) << " (" << o.x1 << "," << o.y1 << ")-("
                          << o.x2 << "," << o.y2 << ") a " << o.h.a << " b " << o.h.b;
      }
      ASSERT_EQ(seen, want) << describe(q) << " seed " << seed;
      expect_exact_hits_reported(b, q, seen);
    }
    // The next seed's board must not find places taken by this one.
    trc_store_clear();
  }
}

// ---- Changing the store from the callback -------------------------------------------

struct change_run {
  std::mt19937 rng{5};
  std::vector<object>* objects;
  std::set<const trc_rec*> removed;  // by the callback, before or after their turn
  std::vector<const trc_rec*> seen;
  std::set<const trc_rec*> inserted;
  int mode;  // 0 remove the visited one, 1 remove others, 2 insert, 3 nested removal
  // Bounds the work of modes 2 and 3: once it is used up the callback only records.
  int budget = 40;
};

// Removes a random object that is still stored, through a copy of its
// handle; the record is freed at once (or at the end of its list's sweep).
void remove_random_other(change_run* r, const trc_rec* except) {
  std::uniform_int_distribution<size_t> pick(0, r->objects->size() - 1);
  // Four misses in a row and nothing is removed, which keeps the loop finite when most objects are
  // gone.
  for (int tries = 0; tries < 4; ++tries) {
    object& o = (*r->objects)[pick(r->rng)];
    if (o.h.rec == except || r->removed.count(o.h.rec)) continue;
    // The removal works on a copy, leaving the board's own handle as it was.
    trc_handle copy = o.h;
    ASSERT_EQ(trc_remove(&copy), 1);
    r->removed.insert(o.h.rec);
    ASSERT_EQ(trc_record_free(&copy), 1);
    return;
  }
}

int change_fn(trc_handle* h, void* c) {
  auto* r = static_cast<change_run*>(c);
  EXPECT_EQ(r->removed.count(h->rec), 0u) << "a removed object was reported";
  r->seen.push_back(h->rec);
  switch (r->mode) {
    case 0: {
      // Noted before the removal, while h still surely names the record.
      r->removed.insert(h->rec);
      EXPECT_EQ(trc_remove(h), 1);
      // -1 and 0 must both carry on; the test compares the exact sequence in this mode.
      return std::uniform_int_distribution<int>(0, 1)(r->rng) ? -1 : 0;
    }
    case 1:
      remove_random_other(r, h->rec);
      // After 2 the sweep must still bring the remaining objects: the test accepts a missing one
      // only if it was removed.
      return 2;
    case 2:
      if (r->budget-- > 0) {
        board extra;
        const size_t before = 0;
        add_random(&extra, r->rng, num_layers);
        for (size_t i = before; i < extra.objects.size(); ++i)
          r->inserted.insert(extra.objects[i].h.rec);
      }
      return 0;
    default: {
      // A nested query around the reported object that removes some others.
      int32_t x1, y1, x2, y2;
      trc_extent(h, &x1, &y1, &x2, &y2);
      const trc_rec* self = h->rec;
      struct inner_ctx {
        change_run* r;
        const trc_rec* self;
      } ic{r, self};
      if (r->budget-- > 0)
        trc_sweep(
            x1, y1, x2, y2, 1, 50, 0, TRC_ALL,
            [](trc_handle* ih, void* c2) {
              auto* ic2 = static_cast<inner_ctx*>(c2);
              // Skips the object the outer sweep is reporting, so only others disappear under it.
              if (ih->rec == ic2->self || ic2->r->removed.count(ih->rec)) return 0;
              if (std::uniform_int_distribution<int>(0, 2)(ic2->r->rng) == 0) {
                ic2->r->removed.insert(ih->rec);
                trc_remove(ih);  // freed by the inner query
              }
              return 0;
            },
            &ic);
      return 0;
    }
  }
}

TEST(CopperQuery, CallbacksThatChangeTheStoreNeitherSkipNorRepeat) {
  for (int mode = 0; mode < 4; ++mode) {
    for (uint32_t seed : {11u, 12u}) {
      zt::board_builder builder;
      board b = random_board(seed, 1200, 3);
      std::mt19937 rng(seed + 100u * mode);
      for (int i = 0; i < 25; ++i) {
        const query_args q = random_query(rng);
        // Computed before the sweep, because the reference reads arc records that the callback may
        // free.
        const std::vector<const trc_rec*> want = reference(q).run(b, q);
        change_run r;
        r.objects = &b.objects;
        r.mode = mode;
        trc_sweep(q.x1, q.y1, q.x2, q.y2, q.box, q.margin, q.layer, q.kinds, change_fn, &r);
        ASSERT_STREQ(trc_store_check(), "") << describe(q);
        // Nothing twice; every object that was in the answer and was not
        // removed before its turn was reported.
        std::multiset<const trc_rec*> once(r.seen.begin(), r.seen.end());
        for (const trc_rec* s : r.seen) ASSERT_EQ(once.count(s), 1u) << describe(q);
        const std::set<const trc_rec*> seen(r.seen.begin(), r.seen.end());
        for (const trc_rec* w : want)
          ASSERT_TRUE(seen.count(w) || r.removed.count(w)) << describe(q) << " mode " << mode;
        // Only the visited object is removed in this mode, so neither order nor content may
        // change.
        if (mode == 0) {
          ASSERT_EQ(r.seen, want) << describe(q);
        }
        // The objects the store still holds, for the next query.
        std::vector<object> kept;
        // Handles of removed records must go, or the next reference would read freed arcs.
        for (const object& o : b.objects)
          if (!r.removed.count(o.h.rec)) kept.push_back(o);
        if (mode == 2) {
          // Inserted objects are not tracked as board objects: start over.
          trc_store_clear();
          b = random_board(seed + i + 1, 1200, 3);
        } else {
          b.objects = kept;
        }
      }
      trc_store_clear();
    }
  }
}

TEST(CopperQuery, ACallbackKeepsRemovedObjectsThroughCopies) {
  zt::board_builder builder;
  board b = random_board(21, 600, 2);
  // A box over the whole world with margin 0, layer 0 and every kind lists everything the board
  // holds.
  const std::vector<const trc_rec*> all =
      reference(query_args{-27000, -27000, 27000, 27000, 1, 0, 0, TRC_ALL})
          .run(b, {-27000, -27000, 27000, 27000, 1, 0, 0, TRC_ALL});
  std::vector<trc_handle> kept;
  trc_sweep(
      -27000, -27000, 27000, 27000, 1, 0, 0, TRC_ALL,
      [](trc_handle* h, void* c) {
        auto* k = static_cast<std::vector<trc_handle>*>(c);
        trc_handle copy;
        // The copy has to outlive the callback and carry the record, which a removal through a
        // copy leaves to its holder.
        trc_handle_copy(&copy, h);
        EXPECT_EQ(trc_remove(&copy), 1);
        k->push_back(copy);
        return 0;
      },
      &kept);
  ASSERT_EQ(kept.size(), all.size());
  EXPECT_EQ(run_query({-27000, -27000, 27000, 27000, 1, 0, 0, TRC_ALL}).size(), 0u);
  for (trc_handle& h : kept) ASSERT_EQ(trc_reinsert(&h), 1);
  EXPECT_STREQ(trc_store_check(), "");
  std::vector<const trc_rec*> again = run_query({-27000, -27000, 27000, 27000, 1, 0, 0, TRC_ALL});
  // The same records were put back, so addresses can be compared; sorting removes the order, which
  // the putting back may have changed.
  std::sort(again.begin(), again.end());
  std::vector<const trc_rec*> want = all;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(again, want);
}

// ---- Small cases --------------------------------------------------------------------

std::vector<std::string> labels(const query_args& q) {
  // Names a report kind@layer:x,y with the low corner of its extent, so 16@1:0,-30 is the vector
  // on layer 1 whose corner is (0, -30).
  std::vector<std::string> out;
  trc_sweep(
      q.x1, q.y1, q.x2, q.y2, q.box, q.margin, q.layer, q.kinds,
      [](trc_handle* h, void* c) {
        int32_t x1, y1, x2, y2;
        trc_extent(h, &x1, &y1, &x2, &y2);
        static_cast<std::vector<std::string>*>(c)->push_back(
            std::to_string(h->kind) + "@" + std::to_string(h->layer) + ":" + std::to_string(x1) +
            "," + std::to_string(y1));
        return 0;
      },
      &out);
  return out;
}

TEST(CopperQuery, ModesAndEdges) {
  zt::board_builder b;
  b.layers(2).on(1).seg(0, 0, 100, 0).seg(-500, 10, -1, 10).seg(-500, 20, 0, 20);
  b.seg(50, -50, 50, 50).vec(0, -30, 100, -20).arc(300, 300, 10, 0, ANGLE_90);
  b.on(2).seg(0, 0, 100, 0);
  b.on(33).seg(0, 0, 100, 0);
  // The quarter arc itself spans 300..310, but its circle's box starts at 290, so the query up to
  // (296, 292) finds it. The segment from (0, 0) to (7, 3) stays clear of that box and of the
  // vector's, which ends at y = -20.
  struct row {
    const char* what;
    query_args q;
    std::vector<std::string> want;
  } rows[] = {
      {"a point on a horizontal segment, margin 0", {30, 0, 30, 0, 0, 0, 1, TRC_HOR}, {"1@1:0,0"}},
      {"ends at x_lo - 1 is out, at x_lo in", {0, 5, 10, 25, 1, 0, 1, TRC_HOR}, {"1@1:-500,20"}},
      {"layer 0 is 1..num_layers, never 33",
       {0, 0, 0, 0, 0, 0, 0, TRC_HOR},
       {"1@1:0,0", "1@2:0,0"}},
      {"a 45-degree query meets a horizontal piece",
       {-10, -10, 10, 10, 0, 0, 1, TRC_HOR},
       {"1@1:0,0"}},
      {"any-angle mode: the vectors whose box meets the window",
       {0, -25, 7, -22, 0, 0, 1, TRC_ARC | TRC_VEC},
       {"16@1:0,-30"}},
      {"any-angle mode: the arcs whose circle's box meets the window",
       {289, 289, 296, 292, 0, 0, 1, TRC_ARC | TRC_VEC},
       {"32@1:300,300"}},
      {"any-angle mode: nothing when no box meets the window",
       {0, 0, 7, 3, 0, 0, 1, TRC_ARC | TRC_VEC},
       {}},
      {"a window far outside the board is clamped",
       {40000, 40000, 90000, 90000, 1, 0, 1, TRC_ALL},
       {}},
      {"layer 33 on its own", {0, 0, 0, 0, 0, 0, 33, TRC_ALL}, {"1@33:0,0"}},
      {"an empty mask", {0, 0, 0, 0, 0, 1000, 0, 0}, {}},
  };
  for (const row& r : rows) EXPECT_EQ(labels(r.q), r.want) << r.what;

  // Stop on the first object ends the query on every layer.
  int n = 0;
  EXPECT_EQ(trc_sweep(
                0, 0, 0, 0, 0, 1000, 0, TRC_ALL,
                [](trc_handle*, void* c) {
                  ++*static_cast<int*>(c);
                  return 1;
                },
                &n),
            0);
  EXPECT_EQ(n, 1);
}

TEST(CopperQuery, ListRemovalAndAppendDuringTheSweep) {
  zt::board_builder b;
  b.vec(0, 0, 10, 3).vec(0, 10, 10, 13).vec(0, 20, 10, 23);
  struct ctx {
    int calls = 0;
    std::vector<int32_t> ys;
  } c;
  trc_sweep(
      -100, -100, 100, 100, 1, 0, 1, TRC_VEC,
      [](trc_handle* h, void* p) {
        auto* cc = static_cast<ctx*>(p);
        ++cc->calls;
        cc->ys.push_back(static_cast<trc_vec*>(h->rec)->y1);
        // Removed: stays linked (marked) until the sweep ends.
        EXPECT_EQ(trc_remove(h), 1);
        EXPECT_NE(trc_lists[1][TRC_LIST_VEC].head, nullptr);
        // Appended: not visited by this sweep.
        trc_store_vec(0, 50 + cc->calls, 10, 60, 1, 1, 0, 0);
        return 0;
      },
      &c);
  // The appended vectors start at y = 51, 52 and 53, inside the window, so their absence here
  // shows that the sweep kept to the list as it stood at the start.
  EXPECT_EQ(c.ys, (std::vector<int32_t>{0, 10, 20}));
  EXPECT_STREQ(trc_store_check(), "");
  EXPECT_EQ(labels({-100, -100, 100, 100, 1, 0, 1, TRC_VEC}),
            (std::vector<std::string>{"16@1:0,51", "16@1:0,52", "16@1:0,53"}));
}

// The box walk of the vector and arc lists keeps an index that must follow
// every store, removal (also under an open sweep), put-back and clearing:
// each walk reports what a walk over the whole list reports of the records
// whose boxes meet the box, in list order.
TEST(CopperQuery, ListBoxWalkFollowsEveryChangeOfTheList) {
  zt::board_builder builder;
  num_layers = 2;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int32_t> coord(-5000, 5000), size(0, 400), op(0, 9);
  struct box {
    int64_t x1, y1, x2, y2;
  };
  auto box_of = [](int list, const trc_listed* r) {
    if (list == TRC_LIST_VEC) {
      auto* v = static_cast<const trc_vec*>(r);
      return box{std::min(v->x1, v->x2), std::min(v->y1, v->y2), std::max(v->x1, v->x2),
                 std::max(v->y1, v->y2)};
    }
    const garc* a = static_cast<const trc_arc*>(r)->arc;
    return box{int64_t{a->cx} - a->r, int64_t{a->cy} - a->r, int64_t{a->cx} + a->r,
               int64_t{a->cy} + a->r};
  };
  struct walk {
    int list;
    box q;
    // The callback gets its data only through the context pointer, so box_of travels there too.
    decltype(box_of)* of;
    std::vector<const trc_listed*> seen;
  };
  auto expected = [&](int list, const box& q) {
    walk w{list, q, &box_of, {}};
    trc_list_walk(
        1, list,
        [](trc_listed* r, void* c) {
          auto* w = static_cast<walk*>(c);
          const box b = (*w->of)(w->list, r);
          if (b.x1 <= w->q.x2 && w->q.x1 <= b.x2 && b.y1 <= w->q.y2 && w->q.y1 <= b.y2)
            w->seen.push_back(r);
          return 0;
        },
        &w);
    return w.seen;
  };
  auto got = [](int list, const box& q) {
    std::vector<const trc_listed*> seen;
    trc_list_walk_box(
        1, list, int32_t(q.x1), int32_t(q.y1), int32_t(q.x2), int32_t(q.y2),
        [](trc_listed* r, void* c) {
          static_cast<std::vector<const trc_listed*>*>(c)->push_back(r);
          return 0;
        },
        &seen);
    return seen;
  };
  std::vector<trc_handle> stored, removed;
  for (int step = 0; step < 4000; ++step) {
    // The first 300 steps only store. Later 0 to 2 store, 3 removes, 4 puts back, 5 removes inside
    // a walk, and 6 to 9 compare, as do 3 and 4 when they have nothing to work on.
    const int what = step < 300 ? 0 : op(rng);
    const int32_t x = coord(rng), y = coord(rng), s = size(rng);
    if (what <= 2) {
      const trc_handle* h = nullptr;
      if (what == 0 || step % 2) {
        h = trc_store_vec(x, y, x + s, y - s / 3, 1, 1, 0, 0);
      } else {
        garc* a = arc_new(x, y, s + 1, 0, ANGLE_90);
        h = trc_store_arc(a, 1, 1, 0, 0);
        arc_free(a);
      }
      if (h) stored.push_back(*h);
    } else if (what == 3 && !stored.empty()) {
      // x + 5000 lies in 0..10000, so the index is never negative.
      const size_t i = size_t(x + 5000) % stored.size();
      trc_handle h = stored[i];
      ASSERT_EQ(trc_remove(&h), 1);
      stored.erase(stored.begin() + long(i));
      // An odd s keeps the record for a later put-back, otherwise it is freed; either way this
      // code owns it after the removal.
      if (s % 2) {
        removed.push_back(h);
      } else {
        trc_record_free(&h);
      }
    } else if (what == 4 && !removed.empty()) {
      trc_handle h = removed.back();
      removed.pop_back();
      ASSERT_EQ(trc_reinsert(&h), 1);
      stored.push_back(h);
    } else if (what == 5) {
      // Removals inside a walk stay linked until its end.
      trc_list_walk_box(
          1, TRC_LIST_VEC, x, y, x + 3 * s, y + 3 * s,
          [](trc_listed* r, void*) {
            trc_handle h{TRC_TAG, TRC_VEC, 0, 1, 0, 0, r};
            // The address picks roughly a third of the records met. The walk still stands on the
            // record when it is freed, which the store must put up with until the walk ends.
            if (reinterpret_cast<uintptr_t>(r) % 3 == 0 && trc_remove(&h)) trc_record_free(&h);
            return 0;
          },
          nullptr);
      // The callback cannot reach stored, so records that left the list are sought out afterwards.
      // Only addresses are compared, so a freed record is not read.
      stored.erase(std::remove_if(stored.begin(), stored.end(),
                                  [](const trc_handle& h) {
                                    const int li = trc_list_index(h.kind);
                                    trc_listed* const* link = &trc_lists[1][li].head;
                                    while (*link && *link != h.rec) link = &(*link)->next;
                                    return *link == nullptr;
                                  }),
                   stored.end());
    } else {
      const box q{x, y, int64_t{x} + 4 * s, int64_t{y} + 2 * s};
      for (int list : {TRC_LIST_VEC, TRC_LIST_ARC})
        ASSERT_EQ(got(list, q), expected(list, q)) << "step " << step << " list " << list;
    }
    if (step == 2500) {
      // Clearing frees only what the store holds; the removed records are still this test's own
      // and are freed one by one.
      trc_store_clear();
      stored.clear();
      for (trc_handle& h : removed) trc_record_free(&h);
      removed.clear();
    }
  }
  for (trc_handle& h : removed) trc_record_free(&h);
  EXPECT_STREQ(trc_store_check(), "");
}

// ---- Range walk and walks over everything ----------------------------------------------

// Window queries start each line of a tree no further back than the longest
// piece it ever held: a long piece must count however it was entered (stored,
// or made unstored and inserted), and a cleared store starts again from
// short pieces without losing one entered later.
TEST(CopperQuery, LongPiecesAreFoundFromTheirFarEnd) {
  zt::board_builder b;
  auto found_at = [](int32_t x, int32_t y, int layer) {
    int n = 0;
    // The window reaches two units to each side of the point.
    trc_sweep(
        x - 2, y - 2, x + 2, y + 2, 1, 0, layer, TRC_ALL,
        [](trc_handle*, void* c) {
          ++*static_cast<int*>(c);
          return 0;
        },
        &n);
    return n;
  };
  for (int round = 0; round < 2; ++round) {
    trc_store_clear();
    // Short pieces on every line the windows cross.
    for (int32_t x = -20000; x < 20000; x += 50) {
      trc_insert_seg(x, 0, x + 10, 0, 1, 1, 0, 0);
      trc_insert_seg(0, x, 0, x + 10, 1, 1, 0, 0);
      trc_insert_seg(x, 100, x + 10, 100 + 10, 1, 1, 0, 0);
      trc_insert_seg(x, -100, x + 10, -100 - 10, 1, 1, 0, 0);
    }
    // Each piece is much longer than the others on its line. The first starts at -20020 because a
    // short piece already holds -20000, and near x = 19997 nothing else lies: the last short one
    // ends at 19960.
    const std::pair<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> pieces[] = {
        {{-20020, 0}, {20000, 0}},
        {{0, -20020}, {0, 20000}},
        {{-10000, -9900}, {10000, 10100}},
        {{-10000, 9900}, {10000, -10100}}};
    for (const auto& [from, to] : pieces) {
      trc_handle* h = round == 0
                          ? trc_insert_seg(from.first, from.second, to.first, to.second, 1, 7, 0, 0)
                          : trc_make_seg(from.first, from.second, to.first, to.second, 1, 7, 0, 0);
      ASSERT_NE(h, nullptr);
      if (round == 1) {
        ASSERT_EQ(trc_reinsert(h), 1);
        trc_handle_free(h);  // the record stays in the store
      }
    }
    EXPECT_EQ(found_at(19997, 0, 1), 1) << round;
    EXPECT_EQ(found_at(0, 19997, 1), 1) << round;
    EXPECT_EQ(found_at(9997, 10097, 1), 1) << round;
    EXPECT_EQ(found_at(9997, -10097, 1), 1) << round;
  }
}

TEST(CopperQuery, RangeWalkAnswers) {
  zt::board_builder b;
  b.seg(0, 0, 10, 0).seg(20, 0, 30, 0).seg(0, 5, 10, 5).seg(20, 5, 30, 5).seg(0, 9, 10, 9);
  struct ctx {
    std::vector<std::string> seen;
    int answer_at_first;
  };
  auto run = [](int answer) {
    ctx c{{}, answer};
    const int r = tree2d_range_walk(
        &trc_trees[1][0], 0, 5, -100, 100,
        [](CNODE* outer, CNODE* inner, void* p) {
          auto* cc = static_cast<ctx*>(p);
          cc->seen.push_back(std::to_string(outer->key) + ":" + std::to_string(inner->key));
          // The answer under test is given once, at the first piece; later ones get 0.
          return cc->seen.size() == 1 ? cc->answer_at_first : 0;
        },
        &c);
    return std::to_string(r) + " " + [&] {
      std::string s;
      for (auto& x : c.seen) s += x + " ";
      return s;
    }();
  };
  EXPECT_EQ(run(0), "1 5:0 5:20 0:0 0:20 ");
  EXPECT_EQ(run(1), "0 5:0 ");
  EXPECT_EQ(run(2), "1 5:0 0:0 0:20 ");
  EXPECT_EQ(run(-1), "1 5:0 5:20 0:0 0:20 ");
}

TEST(CopperQuery, ForEachVisitsEverythingOnceAndAllowsRemoval) {
  zt::board_builder builder;
  board b = random_board(31, 800, 3);
  for (int kinds : {int(TRC_ALL), int(TRC_VEC), int(TRC_STRAIGHT), int(TRC_POLY | TRC_HOR)}) {
    for (int layer : {0, 1, 3}) {
      // A multiset, so a repeated visit shows as a difference.
      std::multiset<const trc_rec*> seen;
      trc_for_each(
          layer, kinds,
          [](trc_handle* h, void* c) {
            static_cast<std::multiset<const trc_rec*>*>(c)->insert(h->rec);
            return 1;  // ignored
          },
          &seen);
      std::multiset<const trc_rec*> want;
      for (const object& o : b.objects)
        if ((kinds & o.h.kind) && (layer == 0 || int(o.h.layer) == layer)) want.insert(o.h.rec);
      EXPECT_EQ(seen, want) << "kinds " << kinds << " layer " << layer;
    }
  }
  // Zigzag order along the constant coordinate.
  trc_store_clear();
  zt::board_builder small;
  small.seg(0, 0, 5, 0).seg(10, 0, 15, 0).seg(0, 1, 5, 1).seg(10, 1, 15, 1);
  std::vector<std::string> order;
  trc_for_each(
      1, TRC_HOR,
      [](trc_handle* h, void* c) {
        static_cast<std::vector<std::string>*>(c)->push_back(std::to_string(h->a) + ":" +
                                                             std::to_string(h->b));
        return 0;
      },
      &order);
  EXPECT_EQ(order, (std::vector<std::string>{"0:0", "0:10", "1:10", "1:0"}));
  // Removing every visited object empties the store.
  trc_store_clear();
  random_board(32, 500, 2);
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void*) {
        trc_remove(h);
        return 0;
      },
      nullptr);
  EXPECT_STREQ(trc_store_check(), "");
  EXPECT_TRUE(run_query({-27000, -27000, 27000, 27000, 1, 0, 0, TRC_ALL}).empty());
}

// ---- The sweep over the router's marked pieces ---------------------------------------

// A straight piece by place, so that two builds of one board compare.
struct piece_at {
  int kind, layer;
  int32_t a, b, high;
  bool operator==(const piece_at&) const = default;
};

// Valid for straight pieces only, as the record is read as a trc_seg.
piece_at piece_of(const trc_handle* h) {
  return {h->kind & TRC_STRAIGHT, static_cast<int>(h->layer), h->a, h->b,
          static_cast<const trc_seg*>(h->rec)->high};
}

struct marked_run {
  // Both sweeps of a comparison start from this seed, so they store the same extra pieces as long
  // as they meet the marked ones in the same order.
  std::mt19937 rng{7};
  bool store_more = false;  // each marked piece met stores a marked piece anywhere
  int budget = 60;
  std::vector<piece_at> met;  // the marked pieces, in the order met
};

int marked_fn(trc_handle* h, void* c) {
  auto* r = static_cast<marked_run*>(c);
  // The whole sweep also reports unmarked pieces; dropping them here is what makes the two sweeps
  // comparable.
  if (!(h->rec->flags & TRC_AUTOROUTED)) return 0;
  r->met.push_back(piece_of(h));
  // Budget 60 allows 60 attempts to store, alternating between a random place and the piece's own
  // line: the first sees 59, which is odd, and goes to a random place.
  if (!r->store_more || r->budget-- <= 0) return 0;
  if (r->budget % 2 == 0) {
    // On the piece's own line, well past its high end (beyond the marked
    // box as it was when the line was started; a taken place stores nothing).
    const piece_at p = r->met.back();
    const int32_t from = p.high + 4000 + 2 * static_cast<int32_t>(r->met.size() % 50);
    // Keeps the new piece inside the world: from is at most 23999, so it ends by 24199.
    if (from < 24000) trc_store_seg(p.kind, p.a, from, from + 200, p.layer, 2, 0, TRC_AUTOROUTED);
  } else {
    std::uniform_int_distribution<int> at(-20000, 20000), len(1, 3000), kind(0, 3), layer(1, 3);
    const int32_t x = at(r->rng), y = at(r->rng), l = len(r->rng);
    const int k = kind(r->rng);
    int32_t x2 = x + l, y2 = y;  // horizontal
    if (k == 1) {
      x2 = x, y2 = y + l;  // vertical
    } else if (k >= 2) {
      y2 = k == 2 ? y + l : y - l;  // the two diagonals
    }
    trc_handle* n = trc_insert_seg(x, y, x2, y2, layer(r->rng), 2, 0, TRC_AUTOROUTED);
    if (n) trc_head_set(n, 2, 0, TRC_AUTOROUTED);  // the mark whatever the router's switch says
  }
  return 0;
}

// A random board of 3 layers with about a tenth of its straight pieces
// marked after the marked boxes were emptied.
void marked_board(uint32_t seed) {
  random_board(seed, 1500, 3);
  for (int l = 1; l < TRC_LAYERS; ++l) trc_marked_box_clear(l);
  // Both builds of a seed mark the same pieces, since the walk order and this generator repeat.
  std::mt19937 rng(seed);
  std::vector<trc_handle> straight;
  trc_for_each(
      0, TRC_STRAIGHT,
      [](trc_handle* h, void* c) {
        static_cast<std::vector<trc_handle>*>(c)->push_back(*h);
        return 0;
      },
      &straight);
  for (trc_handle& h : straight)
    if (std::uniform_int_distribution<int>(0, 9)(rng) == 0)
      trc_head_set(&h, h.rec->net, h.rec->code, h.rec->flags | TRC_AUTOROUTED);
}

TEST(CopperQuery, MarkedSweepMeetsTheMarkedPiecesOfTheWholeSweepInItsOrder) {
  struct sweep_case {
    const char* name;
    int32_t x1, y1, x2, y2;
    int kinds;
    bool store_more;
  };
  const sweep_case cases[] = {
      {"the world, every straight kind", -27000, -27000, 27000, 27000, TRC_STRAIGHT, false},
      {"a window, horizontal and vertical", -4000, -2500, 3000, 5000, TRC_HOR | TRC_VER, false},
      {"the world, marked pieces stored on the way", -27000, -27000, 27000, 27000, TRC_STRAIGHT,
       true},
      {"a window, diagonals stored on the way", -3000, -3000, 6000, 2000, TRC_D45 | TRC_D135, true},
  };
  for (const sweep_case& k : cases) {
    for (uint32_t seed : {41u, 42u}) {
      // met[0] holds the whole sweep's order, met[1] the marked sweep's.
      std::vector<piece_at> met[2];
      for (int marked = 0; marked < 2; ++marked) {
        zt::board_builder builder;
        marked_board(seed);
        marked_run r;
        r.store_more = k.store_more;
        if (marked)
          trc_sweep_marked(k.x1, k.y1, k.x2, k.y2, 0, k.kinds, marked_fn, &r);
        else
          trc_sweep(k.x1, k.y1, k.x2, k.y2, 1, 0, 0, k.kinds, marked_fn, &r);
        met[marked] = r.met;
        // Every marked piece stored lies in its layer's box.
        trc_for_each(
            0, TRC_STRAIGHT,
            [](trc_handle* h, void*) {
              if (!(h->rec->flags & TRC_AUTOROUTED)) return 0;
              int32_t x1, y1, x2, y2, bx1, by1, bx2, by2;
              trc_seg_ends(h, &x1, &y1, &x2, &y2);
              EXPECT_EQ(trc_marked_box(static_cast<int>(h->layer), &bx1, &by1, &bx2, &by2), 1);
              // Containment is all that is asked; the box may be larger than the pieces need.
              EXPECT_TRUE(std::min(x1, x2) >= bx1 && std::max(x1, x2) <= bx2 &&
                          std::min(y1, y2) >= by1 && std::max(y1, y2) <= by2);
              return 0;
            },
            nullptr);
        EXPECT_STREQ(trc_store_check(), "");
        trc_store_clear();
      }
      // Without this, two empty lists would pass as equal.
      EXPECT_FALSE(met[0].empty()) << k.name;
      EXPECT_EQ(met[1], met[0]) << k.name << ", seed " << seed;
    }
  }
  // An emptied box reports nothing marked; a piece stored with the mark
  // makes it again; one stored without it does not.
  zt::board_builder builder;
  num_layers = 2;
  trc_marked_box_clear(1);
  int32_t x1, y1, x2, y2;
  EXPECT_EQ(trc_marked_box(1, &x1, &y1, &x2, &y2), 0);
  // After the kind come line, low end and high end: y = 50 from x = 100 to 300.
  ASSERT_NE(trc_store_seg(TRC_HOR, 50, 100, 300, 1, 3, 0, 0), nullptr);
  EXPECT_EQ(trc_marked_box(1, &x1, &y1, &x2, &y2), 0);
  ASSERT_NE(trc_store_seg(TRC_VER, 700, -40, 20, 1, 3, 0, TRC_AUTOROUTED), nullptr);
  ASSERT_EQ(trc_marked_box(1, &x1, &y1, &x2, &y2), 1);
  EXPECT_TRUE(x1 <= 700 && x2 >= 700 && y1 <= -40 && y2 >= 20);
  EXPECT_EQ(trc_marked_box(0, &x1, &y1, &x2, &y2), 0);  // no such layer
  trc_store_clear();
}

}  // namespace
