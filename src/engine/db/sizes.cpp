/*
 * Maintains the largest width and clearance among the trc codes in use, and finds the stored
 * object that best matches a point or a pair of points. A code's first use can only raise the
 * maxima; its last use starts a full rescan if it held one of them. Each finder fills a `finder`
 * record and passes it to trc_sweep as the context of a visitor, which keeps the best hit and
 * returns 1 on an exact one. The resulting handle is a separate copy left to the caller.
 */
#include "engine/db/sizes.h"

#include <algorithm>

#include "engine/db/pad_sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"

namespace {

// Counts the rescans that really ran; calls made without tables are not included.
int64_t recompute_count = 0;

}  // namespace

// The maxima change only for codes 0..31 while the tables exist (an
// existing table gives every such code a width and a clearance).
void trc_size_first_use(int code) {
  const int32_t w = trc_code_width(code), c = trc_code_clearance(code);
  if (code < 0 || code >= TRC_CODES || w < 0) return;
  // Each maximum rises on its own: from 10 and 8, a code with width 12 and clearance 6 gives 12
  // and 8.
  trc_max_set(std::max(trc_max_width(), w), std::max(trc_max_clearance(), c));
}

void trc_size_last_use(int code) {
  const int32_t w = trc_code_width(code), c = trc_code_clearance(code);
  if (code < 0 || code >= TRC_CODES || w < 0) return;
  // The next smaller value is not stored, so losing a maximum needs a rescan. trc_code_use must
  // already be down to 0 for this code, or the rescan counts it again.
  if (w == trc_max_width() || c == trc_max_clearance()) trc_size_recompute_all();
}

void trc_size_recompute_all() {
  if (!tech_tables_exist()) return;
  ++recompute_count;
  // Starts from zero because trc_size_first_use never lowers a maximum.
  trc_max_set(0, 0);
  for (int c = 0; c < TRC_CODES; ++c)
    if (trc_code_use[c] > 0) trc_size_first_use(c);
}

void sizes_recompute() {
  pad_sizes_recompute();
  trc_size_recompute_all();
}

void sizes_reset() {
  trc_max_set(0, 0);
  sizes_reset_pads();  // the pad maxima and search_margin
}

int64_t trc_size_recompute_count() { return recompute_count; }

// ---- Finders ---------------------------------------------------------------------

namespace {

// Distance from a point to one object; seg is a scratch segment.
int64_t dist2_with(const trc_handle* h, int32_t x, int32_t y, gseg* seg) {
  // The unstored flag is masked off so that such an object is still measured by its own kind.
  const int kind = h->kind & static_cast<uint8_t>(~TRC_UNSTORED);
  if (!h->rec) return NO_DIST;
  if (kind == TRC_ARC) return pnt_arc_dist2(x, y, static_cast<const trc_arc*>(h->rec)->arc);
  if (kind == TRC_POLY) {
    const gpoly* outline = static_cast<const trc_poly*>(h->rec)->outline;
    return outline ? pnt_poly_dist2(x, y, outline) : NO_DIST;
  }
  int32_t x1, y1, x2, y2;
  if (!trc_seg_ends(h, &x1, &y1, &x2, &y2)) return NO_DIST;
  seg_set(seg, x1, y1, x2, y2);
  return pnt_seg_dist2(x, y, seg);
}

// One search: the query, a scratch segment and the hits so far. best and poly stay null until keep
// stores something, so a null result means nothing was found.
struct finder {
  int32_t x, y, x2, y2;
  int64_t limit;  // radius squared
  uint32_t net;   // NO_NET: any
  int code;       // -1: any
  int32_t min_pick;
  gseg* seg;
  trc_handle* best;
  int64_t best_d;
  trc_handle* poly;  // trc_pick's polygon result
};

void keep(finder* f, const trc_handle* h, trc_handle** slot) {
  // The slot's handle is created once and overwritten by each better hit, so replaced hits leave
  // nothing to free.
  if (!*slot) *slot = trc_handle_new();
  trc_handle_copy(*slot, h);
}

int near_visit(trc_handle* h, void* context) {
  auto* f = static_cast<finder*>(context);
  if (f->net != NO_NET && h->rec->net != f->net) return 0;
  // Only the low six bits of the code count, so 0x45 matches 5.
  if (f->code != -1 && (h->rec->code & 0x3F) != (f->code & 0x3F)) return 0;
  const int64_t d = dist2_with(h, f->x, f->y, f->seg);
  // The radius is inclusive, and among equal distances the first object visited stays.
  if (d <= f->limit && d < f->best_d) {
    f->best_d = d;
    keep(f, h, &f->best);
    if (d == 0) return 1;
  }
  return 0;
}

int pick_visit(trc_handle* h, void* context) {
  auto* f = static_cast<finder*>(context);
  const int64_t half = trc_obj_width(h) >> 1;
  // The reach depends on the object, not on f->limit. With min_pick 6, a width of 20 gives 100
  // (half width 10), while a width of 8 gives 36.
  const int64_t limit = std::max(half * half, int64_t{f->min_pick} * f->min_pick);
  const int64_t d = dist2_with(h, f->x, f->y, f->seg);
  if (d > limit) return 0;
  if ((h->kind & TRC_POLY) == 0) {
    if (d < f->best_d) {
      f->best_d = d;
      keep(f, h, &f->best);
      if (d == 0) return 1;
    }
  } else if (d < f->best_d) {
    // best_d is left alone, so a polygon hit never keeps a later object of another kind from being
    // taken.
    keep(f, h, &f->poly);
  }
  return 0;
}

int line_visit(trc_handle* h, void* context) {
  auto* f = static_cast<finder*>(context);
  const int64_t d1 = dist2_with(h, f->x, f->y, f->seg);
  if (d1 > f->limit) return 0;
  const int64_t d2 = dist2_with(h, f->x2, f->y2, f->seg);
  if (d2 > f->limit) return 0;
  // Both points must lie within the radius; the sum then ranks the candidates. With a limit of
  // 100, distances 36 and 81 pass as 117, but 0 and 121 fail. On a tie the later object wins.
  if (d1 + d2 <= f->best_d) {
    f->best_d = d1 + d2;
    keep(f, h, &f->best);
    if (d1 == 0 && d2 == 0) return 1;
  }
  return 0;
}

finder finder_new(int32_t x, int32_t y, int32_t radius) {
  finder f{};
  f.x = f.x2 = x;
  f.y = f.y2 = y;
  // Widened before multiplying: a radius of 50000 squared is 2500000000, too large for int32_t.
  f.limit = int64_t{radius} * radius;
  f.net = NO_NET;
  f.code = -1;
  f.seg = seg_new(0, 0, 0, 0);
  f.best_d = INT64_MAX;
  return f;
}

trc_handle* near_run(finder* f, int32_t radius, int layer, int kinds) {
  radius = std::max(radius, 0);
  trc_sweep(f->x, f->y, f->x, f->y, 0, radius, layer, kinds, near_visit, f);
  // Ends the finder's use of its scratch segment, so f cannot serve a second sweep.
  seg_free(f->seg);
  return f->best;
}

}  // namespace

int64_t trc_pnt_dist2(const trc_handle* handle, int32_t x, int32_t y) {
  if (!handle) return NO_DIST;
  gseg* seg = seg_new(0, 0, 0, 0);
  const int64_t d = dist2_with(handle, x, y, seg);
  seg_free(seg);
  return d;
}

trc_handle* trc_find_near(int32_t x, int32_t y, int32_t radius, int layer, int kinds) {
  finder f = finder_new(x, y, radius);
  return near_run(&f, radius, layer, kinds);
}

trc_handle* trc_find_near_net(int32_t x, int32_t y, int32_t radius, int layer, uint32_t net,
                              int code, int kinds) {
  finder f = finder_new(x, y, radius);
  f.net = net;
  f.code = code;
  return near_run(&f, radius, layer, kinds);
}

trc_handle* trc_pick(int32_t x, int32_t y, int32_t radius, int32_t min_pick, int layer, int kinds) {
  finder f = finder_new(x, y, radius);
  f.min_pick = min_pick;
  radius = std::max(radius, 0);
  trc_sweep(x, y, x, y, 0, radius, layer, kinds, pick_visit, &f);
  seg_free(f.seg);
  if (f.best) {
    // Another kind of object takes precedence over a polygon, whose handle must then be freed
    // here.
    if (f.poly) trc_handle_free(f.poly);
    return f.best;
  }
  return f.poly;
}

trc_handle* trc_find_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t radius, int layer,
                          int kinds) {
  finder f = finder_new(x1, y1, radius);
  f.x2 = x2;
  f.y2 = y2;
  radius = std::max(radius, 0);
  trc_sweep(x1, y1, x2, y2, 0, radius, layer, kinds, line_visit, &f);
  seg_free(f.seg);
  return f.best;
}

trc_handle* trc_find_line_any(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t radius,
                              int layer) {
  return trc_find_line(x1, y1, x2, y2, radius, layer, TRC_VEC);
}

void sizes_state_reset() {
  // Unlike sizes_reset, this leaves the trc maxima as they are.
  search_margin = 0;
  recompute_count = 0;
}
