// Copper polygons without input: the fill-pattern list, the editing state
// and its overlay, the outline geometry tests, making a polygon from the
// entered outline, and the store changes of vertex and island editing.
#include "engine/edit/poly_edit.h"

#include <cstdint>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/trc.h"
#include "engine/db/units.h"
#include "engine/disp/draw.h"
#include "engine/disp/redraw.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/pour.h"
#include "host/gfx.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"

namespace {

// Position in the list and stored pattern code are different numbers: position 5 holds code 8.
constexpr int kFillCodes[7] = {0, 1, 2, 3, 4, 8, 12};
// Drawing the same shape twice in this mode restores the screen, which is how the overlay is
// erased.
constexpr int kRopXor = 1;
constexpr int32_t kStartArm = 100;
constexpr int32_t kStartRadius = 50;
constexpr int kStartColour = 15;
constexpr int kMarkColour = 1;
constexpr int kMarkHalf = 15;
constexpr int kMarkColourHot = 12;
constexpr int kMarkHalfHot = 25;

poly_edit_state state;
trc_handle* picked = nullptr;   // our own handle, a copy of the caller's
bool shown = false;             // the overlay is on the screen
bool hidden_by_redraw = false;  // taken off by a redraw, to be put back after it

// Gate of the editing functions below: null, a foreign tag, a missing record, an unstored handle
// or another kind of object gives false, so the later casts to trc_poly hold.
bool is_stored_poly(const trc_handle* h) {
  return h && h->tag == TRC_TAG && h->rec && (h->kind & TRC_UNSTORED) == 0 &&
         (h->kind & ~TRC_UNSTORED) == TRC_POLY;
}

int overlay_colour() { return layer_color_get(state.layer); }

// ---- Exact orientation tests ----

int orient(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
  // The difference of two 32-bit coordinates can need 33 bits, so a product can exceed int64_t.
  // For a (0,0), b (10,0), c (5,3) the value is 10 * 3 - 0 * 5 = 30, giving 1; c (5,-3) gives -1.
  const __int128 v =
      static_cast<__int128>(bx - ax) * (cy - ay) - static_cast<__int128>(by - ay) * (cx - ax);
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// Both ends count as inside and may come in either order, since edges run in any direction.
bool within(int64_t a, int64_t b, int64_t v) {
  return (a <= b) ? (a <= v && v <= b) : (b <= v && v <= a);
}

// Collinearity alone would accept the whole infinite line. Both range tests are needed, because on
// a vertical segment the x test passes for every collinear point.
bool on_segment(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py) {
  return orient(ax, ay, bx, by, px, py) == 0 && within(ax, bx, px) && within(ay, by, py);
}

// Index access lets callers wrap from the last node to the first. The entries point into the ring
// itself, so they hold only while it is unchanged.
std::vector<gpnt*> ring_nodes(const gpnt* ring) {
  std::vector<gpnt*> v;
  for (const gpnt* p = ring; p; p = p->next) v.push_back(const_cast<gpnt*>(p));
  return v;
}

// The store change common to vertex and island editing: the polygon is
// taken out and stored again with the outline and fill given (both taken
// over), inside the caller's record.
struct poly_fields {
  uint32_t net;
  int code, flags, pattern, dist, clear, thermal;
};

poly_fields fields_of(const trc_handle* h) {
  const auto* p = static_cast<const trc_poly*>(h->rec);
  return {p->net, p->code & 63, p->flags, p->fill_pattern, p->fill_dist, p->min_clear, p->thermal};
}

// The fields as stored: the distance and clearance in their ranges, the
// pattern 0 without a distance or outside the list.
poly_fields fields_sound(uint32_t net, int code, int fill_dist, int fill_pattern, int min_clear,
                         int thermal) {
  // Code and thermal are masked, not clamped: code 64 becomes 0 and thermal 256 becomes 0. Flags
  // start at 0; poly_settings_set puts the old ones back.
  poly_fields f{net, code & 63, 0, fill_pattern, fill_dist, min_clear, thermal & 255};
  f.dist = fill_dist < 0 ? 0 : (fill_dist > 65535 ? 65535 : fill_dist);
  // Pattern 5 maps to position 0 and back to code 0, which differs, so it is dropped; 8 maps to
  // position 5 and back to 8, and stays.
  if (f.dist == 0 || poly_fill_code(poly_fill_index(f.pattern)) != f.pattern) f.pattern = 0;
  f.clear = min_clear < 0 ? 0 : (min_clear > 255 ? 255 : min_clear);
  return f;
}

// The old record is freed before the new one is stored, so outline and fill must be copies that do
// not point into it. On false the caller rolls back its record and restores its handle.
bool restore_with(trc_handle* h, gpoly* outline, glist* fill, const poly_fields& f) {
  const uint32_t net = f.net;
  const int code = f.code;
  const int flags = f.flags;
  const int pattern = f.pattern;
  const int dist = f.dist;
  const int clear = f.clear;
  const int thermal = f.thermal;
  const int layer = static_cast<int>(h->layer);
  // Kept for the comparison with the pick only; the record behind it is freed below.
  const trc_rec* old_rec = h->rec;
  if (!trc_remove(h)) {
    poly_free(outline);
    poly_list_free(&fill);
    return false;
  }
  trc_record_free(h);
  trc_handle* stored =
      trc_store_poly(outline, fill, layer, net, code, flags, pattern, dist, clear, thermal);
  if (!stored) return false;
  trc_handle_copy(h, stored);
  // The pick follows its polygon also when the caller changed it through
  // another handle.
  if (picked && picked != h && picked->rec == old_rec) trc_handle_copy(picked, stored);
  return true;
}

// A deep copy, because restore_with frees the record that the source list belongs to. An empty
// fill gives null.
glist* fill_copy(const glist* fill) {
  glist* out = nullptr;
  for (const glist* g = fill; g; g = g->next) poly_list_append(&out, poly_copy(g->item));
  return out;
}

void overlays_off() {
  if (shown) {
    poly_overlay_xor();
    shown = false;
    hidden_by_redraw = true;
  }
}

void overlays_on() {
  // If the overlay was drawn during the redraw, shown is already true and a second XOR would wipe
  // it out, so only the flag is cleared.
  if (hidden_by_redraw && !shown) {
    poly_overlay_xor();
    shown = true;
  }
  hidden_by_redraw = false;
}

}  // namespace

// ---- Fill patterns ----

int poly_fill_code(int index) { return index >= 0 && index < 7 ? kFillCodes[index] : 0; }

int poly_fill_index(int code) {
  for (int i = 0; i < 7; ++i)
    if (kFillCodes[i] == code) return i;
  return 0;
}

// ---- State ----

poly_edit_state& poly_state() { return state; }
gpnt* poly_points() { return state.points; }
trc_handle* poly_picked() { return picked; }

void poly_edit_word_set(trc_handle* polygon) {
  if (!polygon) {
    if (picked) trc_handle_free(picked);
    picked = nullptr;
    return;
  }
  // A caller may hand back the handle it got from poly_picked; there is nothing to copy then.
  if (polygon == picked) return;
  if (!picked) picked = trc_handle_new();
  trc_handle_copy(picked, polygon);
  picked->kind &= static_cast<uint8_t>(~TRC_UNSTORED);  // never owns the record
}

// Nothing is drawn here. Once the points are gone the overlay cannot be retraced, so
// poly_outline_erase has to come first if it is on the screen.
void poly_points_clear() {
  pnt_free_list(&state.points);
  state.closed = state.marks = state.changed = state.entering = false;
  state.edges = 0;
  shown = false;
  hidden_by_redraw = false;
}

// ---- Overlay ----

bool poly_outline_shown() { return shown; }

void poly_edge_xor(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  draw_line(x1, y1, x2, y2, 0, overlay_colour(), 0, 0, kRopXor);
}

void poly_start_mark_xor(int32_t x, int32_t y) {
  draw_line(x - kStartArm, y, x + kStartArm, y, 0, kStartColour, 0, 0, kRopXor);
  draw_line(x, y - kStartArm, x, y + kStartArm, 0, kStartColour, 0, 0, kRopXor);
  draw_circle(x, y, kStartRadius, kStartColour, 0, 0, kRopXor);
}

void poly_vertex_mark_xor(int32_t x, int32_t y, int highlighted) {
  if (highlighted)
    draw_cross(x, y, kMarkHalfHot, kMarkColourHot, kRopXor);
  else
    draw_cross(x, y, kMarkHalf, kMarkColour, kRopXor);
}

// XOR cancels only an identical picture, so the points, the layer and the closed, marks and
// entering flags must be the same at erasing as at drawing. Change them between poly_outline_erase
// and poly_outline_draw.
void poly_overlay_xor() {
  const gpnt* first = state.points;
  if (!first) return;
  if (state.entering) poly_start_mark_xor(first->x, first->y);
  const gpnt* p = first;
  for (; p->next; p = p->next) poly_edge_xor(p->x, p->y, p->next->x, p->next->y);
  // With a single point p never leaves first, and the closing edge would have no length.
  if (state.closed && p != first) poly_edge_xor(p->x, p->y, first->x, first->y);
  if (state.marks)
    for (const gpnt* q = first; q; q = q->next) poly_vertex_mark_xor(q->x, q->y, 0);
}

// The shown flag makes repeated calls harmless, where a second XOR would remove the overlay. The
// flush runs either way, so pieces the caller drew by itself are flushed too.
void poly_outline_draw() {
  if (!shown) {
    poly_overlay_xor();
    shown = true;
  }
  gfx_flush();
}

void poly_outline_erase() {
  if (shown) {
    poly_overlay_xor();
    shown = false;
  }
  gfx_flush();
}

// ---- Geometry ----

bool poly_segs_touch(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy,
                     int32_t dx, int32_t dy) {
  // Opposite signs in both pairs mean a proper crossing. A zero means an end on the other's line,
  // which on_segment settles: for (0,0)-(10,0) and (5,0)-(5,5), o1 is 0 and (5,0) is found on the
  // first segment.
  const int o1 = orient(ax, ay, bx, by, cx, cy);
  const int o2 = orient(ax, ay, bx, by, dx, dy);
  const int o3 = orient(cx, cy, dx, dy, ax, ay);
  const int o4 = orient(cx, cy, dx, dy, bx, by);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return on_segment(ax, ay, bx, by, cx, cy) || on_segment(ax, ay, bx, by, dx, dy) ||
         on_segment(cx, cy, dx, dy, ax, ay) || on_segment(cx, cy, dx, dy, bx, by);
}

bool poly_segs_fold(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t dx, int32_t dy) {
  if (orient(ax, ay, bx, by, dx, dy) != 0) return false;
  // Collinear: they overlap beyond b when a and d lie on the same side of b.
  const int64_t ux = int64_t{ax} - bx, uy = int64_t{ay} - by;
  const int64_t vx = int64_t{dx} - bx, vy = int64_t{dy} - by;
  // With a (0,0), b (10,0), d (4,0) the vectors from b are (-10,0) and (-6,0), dot 60: the path
  // turns back. With d (15,0) the dot is -50 and the path runs straight on.
  const __int128 dot = static_cast<__int128>(ux) * vx + static_cast<__int128>(uy) * vy;
  return dot > 0;
}

// Compares slopes in hundredths by integer division, so nearly straight runs count: (0,0),
// (300,100), (600,201) give 10000 / 300 = 33 and 10100 / 300 = 33. Direction is ignored, so a path
// turning straight back passes too.
bool poly_collinear(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy) {
  if (ax == bx && bx == cx) return true;
  const int64_t dx1 = int64_t{bx} - ax, dy1 = int64_t{by} - ay;
  const int64_t dx2 = int64_t{cx} - bx, dy2 = int64_t{cy} - by;
  if (dx1 == 0 || dx2 == 0) return false;  // one vertical edge only
  return 100 * dy1 / dx1 == 100 * dy2 / dx2;
}

// Ring edge i runs from node i to the next, the last one closing the ring. skip1 and skip2 are
// such edge numbers to leave out, -1 for none. Touching counts as crossing, except at a common
// end.
bool poly_ring_edge_crosses(const gpnt* ring, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int skip1, int skip2) {
  const std::vector<gpnt*> v = ring_nodes(ring);
  const int n = static_cast<int>(v.size());
  if (n < 2) return false;
  for (int i = 0; i < n; ++i) {
    if (i == skip1 || i == skip2) continue;
    const gpnt* a = v[i];
    const gpnt* b = v[(i + 1) % n];
    if (a->x == b->x && a->y == b->y) continue;
    // Shared ends: a neighbouring edge may meet the new one at that vertex.
    const bool share_a1 = a->x == x1 && a->y == y1;
    const bool share_b1 = b->x == x1 && b->y == y1;
    const bool share_a2 = a->x == x2 && a->y == y2;
    const bool share_b2 = b->x == x2 && b->y == y2;
    if ((share_a1 && share_b2) || (share_a2 && share_b1)) continue;  // the edge itself
    if (share_a1 || share_b1 || share_a2 || share_b2) {
      // They meet at one common end: anything more is a crossing.
      int32_t cx, cy, ox, oy, fx, fy;  // common, other end of the new edge, far end of the old
      if (share_a1 || share_b1) {
        cx = x1, cy = y1, ox = x2, oy = y2;
      } else {
        cx = x2, cy = y2, ox = x1, oy = y1;
      }
      if (share_a1 || share_a2) {
        fx = b->x, fy = b->y;
      } else {
        fx = a->x, fy = a->y;
      }
      // Edges meeting at (10,0) with far ends (0,0) and (4,0) lie over each other and count; with
      // far ends (0,0) and (10,5) they only meet.
      if (poly_segs_fold(ox, oy, cx, cy, fx, fy)) return true;
      // The far ends may still lie on the other edge.
      if (on_segment(cx, cy, fx, fy, ox, oy) || on_segment(cx, cy, ox, oy, fx, fy)) return true;
      continue;
    }
    if (poly_segs_touch(a->x, a->y, b->x, b->y, x1, y1, x2, y2)) return true;
  }
  return false;
}

// Fewer than three nodes are reported as crossing, since they enclose nothing. Consecutive equal
// points must be gone beforehand: their zero-length edge lies on its neighbour and makes the
// result true.
bool poly_ring_self_crossing(const gpnt* ring) {
  const std::vector<gpnt*> v = ring_nodes(ring);
  const int n = static_cast<int>(v.size());
  if (n < 3) return true;
  for (int i = 0; i < n; ++i) {
    const gpnt* a = v[i];
    const gpnt* b = v[(i + 1) % n];
    if (poly_ring_edge_crosses(ring, a->x, a->y, b->x, b->y, i, -1)) return true;
  }
  return false;
}

// ---- Making and changing polygons ----

void poly_create(uint32_t net, int code, int fill_dist, int fill_pattern, int min_clear,
                 int thermal) {
  gpoly* outline = poly_new(state.points);  // consecutive repeats dropped
  // The entered points are used up even when the outline is rejected below.
  pnt_free_list(&state.points);
  state.edges = 0;
  // The closing repeat of the first point goes too.
  if (outline->pnts && outline->pnts->next) {
    // Left in, A, B, C, A would close with an edge from A to A, which the crossing test below
    // reports.
    gpnt* last = outline->pnts;
    while (last->next) last = last->next;
    if (last->x == outline->pnts->x && last->y == outline->pnts->y)
      pnt_remove(&outline->pnts, last);
  }
  if (list_count(outline->pnts) < 3 || poly_ring_self_crossing(outline->pnts)) {
    poly_free(outline);
    return;
  }
  poly_update_box(outline);
  const poly_fields f = fields_sound(net, code, fill_dist, fill_pattern, min_clear, thermal);
  edit_scope scope;
  trc_handle* stored = trc_store_poly(outline, nullptr, cur_layer, f.net, f.code, 0, f.pattern,
                                      f.dist, f.clear, f.thermal);
  if (!stored) return;
  trc_handle* h = trc_handle_copy(trc_handle_new(), stored);
  // The refill runs inside the same record as the store, so the polygon and its fill are committed
  // together.
  poly_refill(h);
  design_changed(OBJ_POLY);
  scope.commit();
  trc_handle_free(h);
}

// No crossing test is made here, unlike in poly_create, so the points must already form a simple
// ring.
int poly_outline_replace(trc_handle* polygon, const gpnt* points) {
  if (!is_stored_poly(polygon) || list_count(points) < 3) return 0;
  gpoly* outline = poly_new(points);
  poly_update_box(outline);
  // restore_with changes the caller's handle, so its old contents are kept for a refused store.
  const trc_handle saved = *polygon;
  edit_scope scope;
  if (!restore_with(polygon, outline, fill_copy(static_cast<const trc_poly*>(polygon->rec)->fill),
                    fields_of(polygon))) {
    scope.rollback();
    *polygon = saved;
    return 0;
  }
  poly_refill(polygon);
  design_changed(OBJ_POLY);
  scope.commit();
  return 1;
}

// Gives 1 and the index for an island that can go, -1 when it is the only one, and 0 when the
// point is not on the fill. The index is written only with 1.
int poly_island_find(const trc_handle* polygon, int32_t x, int32_t y, int* index) {
  if (!is_stored_poly(polygon)) return 0;
  const auto* p = static_cast<const trc_poly*>(polygon->rec);
  if (!p->outline || !p->fill || !pnt_in_poly_list(x, y, p->outline, p->fill)) return 0;
  int found = -1;
  const gpoly* island = nullptr;
  int i = 0;
  for (const glist* g = p->fill; g; g = g->next, ++i)
    if (pnt_in_poly(x, y, g->item)) {
      // No break: when several rings hold the point, the last in list order wins.
      found = i;
      island = g->item;
    }
  if (found < 0) return 0;
  bool other_outside = false;
  // Rings starting inside the island are taken as its holes. One starting outside, or without
  // points, shows that something else would remain after the removal.
  for (const glist* g = p->fill; g; g = g->next) {
    if (g->item == island) continue;
    const gpnt* first = g->item->pnts;
    if (!first || !pnt_in_poly(first->x, first->y, island)) {
      other_outside = true;
      break;
    }
  }
  if (!other_outside) return -1;
  *index = found;
  return 1;
}

// The index counts all fill rings, holes included, as poly_island_find does; one outside the list
// gives 0.
int poly_island_remove(trc_handle* polygon, int index) {
  if (!is_stored_poly(polygon)) return 0;
  const auto* p = static_cast<const trc_poly*>(polygon->rec);
  const gpoly* island = nullptr;
  int i = 0;
  for (const glist* g = p->fill; g; g = g->next, ++i)
    if (i == index) island = g->item;
  if (!island) return 0;
  glist* fill = nullptr;
  for (const glist* g = p->fill; g; g = g->next) {
    if (g->item == island) continue;
    const gpnt* first = g->item->pnts;
    // Testing one point is enough as long as the rings do not cross. Anything else nested inside
    // the island goes with it.
    if (first && pnt_in_poly(first->x, first->y, island)) continue;  // a hole of the island
    poly_list_append(&fill, poly_copy(g->item));
  }
  gpoly* outline = poly_copy(p->outline);
  const trc_handle saved = *polygon;
  edit_scope scope;
  if (!restore_with(polygon, outline, fill, fields_of(polygon))) {
    scope.rollback();
    *polygon = saved;
    return 0;
  }
  // No poly_refill here: the reduced fill just stored is itself the result.
  design_changed(OBJ_TRC);
  scope.commit();
  return 1;
}

int poly_settings_set(trc_handle* polygon, uint32_t net, int code, int fill_dist, int fill_pattern,
                      int min_clear, int thermal) {
  if (!is_stored_poly(polygon)) return 0;
  const poly_fields old = fields_of(polygon);
  poly_fields f = fields_sound(net, code, fill_dist, fill_pattern, min_clear, thermal);
  f.flags = old.flags;
  // The pattern is left out on purpose: a change of pattern alone is stored with the old fill
  // copied over, without a refill.
  const bool refill = f.net != old.net || f.code != old.code || f.dist != old.dist ||
                      f.clear != old.clear || f.thermal != old.thermal;
  if (!refill && f.pattern == old.pattern) return 0;
  const auto* p = static_cast<const trc_poly*>(polygon->rec);
  gpoly* outline = poly_copy(p->outline);
  const trc_handle saved = *polygon;
  edit_scope scope;
  if (!restore_with(polygon, outline, fill_copy(p->fill), f)) {
    scope.rollback();
    *polygon = saved;
    return 0;
  }
  if (refill) poly_refill(polygon);
  design_changed(OBJ_POLY);
  scope.commit();
  return 1;
}

int poly_remove(trc_handle* polygon) {
  if (!is_stored_poly(polygon)) return 0;
  edit_scope scope;
  if (!trc_remove(polygon)) return 0;
  design_changed(OBJ_TRC);
  scope.commit();
  return 1;
}

// Only the outline is tested, so a point in an unfilled gap still finds the polygon. The new
// handle is the caller's to free; null means no hit or a layer out of range.
trc_handle* poly_at_point(int32_t x, int32_t y, int layer) {
  if (layer < 1 || layer >= TRC_LAYERS) return nullptr;
  struct context {
    int32_t x, y;
    trc_listed* found;
  } c{x, y, nullptr};
  trc_list_walk_box(
      layer, TRC_LIST_POLY, x, y, x, y,
      [](trc_listed* r, void* ctx) {
        auto* k = static_cast<context*>(ctx);
        const gpoly* outline = static_cast<const trc_poly*>(r)->outline;
        if (outline && outline->pnts && pnt_in_poly(k->x, k->y, outline)) {
          // Returning 1 ends the walk, so the first match is taken.
          k->found = r;
          return 1;
        }
        return 0;
      },
      &c);
  if (!c.found) return nullptr;
  trc_handle* h = trc_handle_new();
  h->kind = TRC_POLY;
  h->layer = static_cast<uint32_t>(layer);
  h->rec = c.found;
  return h;
}

// ---- Start-up and reset ----

void poly_edit_connect() { redraw_overlay_add(overlays_off, overlays_on); }

void poly_edit_reset() {
  // Points and handles are freed only while their pools exist; without a pool the pointers are
  // simply dropped.
  if (gpnt_pool) pnt_free_list(&state.points);
  if (picked && trc_handle_pool) trc_handle_free(picked);
  picked = nullptr;
  state = poly_edit_state{};
  shown = false;
  hidden_by_redraw = false;
}
