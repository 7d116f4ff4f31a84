#include "engine/db/drc.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/db/board_inside.h"
#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/kept_table.h"
#include "engine/db/layers.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_dir.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "engine/db/units.h"
#include "host/font.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/graph/trig.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"

int32_t inherit_net = INHERIT_NONE;
int drc_mark_colour = 15;

namespace {

blk_pool* mark_pool = nullptr;
drc_mark* marks = nullptr;
int drawn = 0;
drc_draw_hooks hooks;

// The result bits of the last drc_check_trc.
int last_result_bits = 0;

struct text_stage;
struct txt_check;

// What one check works with; it lives on the check's stack and reaches the
// callbacks of its sweeps as their context, so the sweeps may run any other
// query.
struct check_state {
  bool found = false;               // a violation in stop-at-first mode
  bool marker_added = false;        // a marker was added in the current stage
  bool collect = false;             // pad and text checks: collect markers
  int result_bits = 0;              // copper check: the stages that found violations
  const trc_handle* obj = nullptr;  // the copper object checked
  const pad_handle* pad = nullptr;  // the pad or via checked
  text_stage* text = nullptr;       // the text stage of a copper check
  txt_check* txt = nullptr;         // the text checked
  int edge_layers[3] = {0, 0, 0};   // pad check: a layer of each group it has copper in
  bool edge_hit = false;            // pad check: a piece of the outline across the pad
};

blk_pool* pool() {
  if (!mark_pool) mark_pool = blk_create(sizeof(drc_mark), DRC_MARKS_PER_BLOCK);
  return mark_pool;
}

int kind_of(const trc_handle* h) { return h->kind & static_cast<uint8_t>(~TRC_UNSTORED); }
int32_t half(int64_t w) { return static_cast<int32_t>((w + 1) / 2); }
int64_t sq(int64_t v) { return v * v; }
int32_t clamp_margin(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 4 * int64_t{WORLD_LIMIT}));
}
// A coordinate grown by a margin, kept within reach of the working area.
int32_t clamp_margin_signed(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, -4 * int64_t{WORLD_LIMIT}, 4 * int64_t{WORLD_LIMIT}));
}
int32_t max_width() { return trc_max_width(); }
int32_t max_clearance() { return trc_max_clearance(); }
int32_t board_clearance() { return std::max(0, trc_code_clearance(TRC_CODE_BOARD)); }
bool stop_mode() { return autoroute_active() || trc_drag_active(); }

// The previous markers go, off the screen first when they are drawn.
void start_check() {
  if (drawn) drc_marks_clear();
  drc_marks_free(marks);
  marks = nullptr;
}

// A marker of the check's current stage.
void mark_add(check_state& c, int32_t x, int32_t y) {
  c.marker_added = true;
  drc_mark_add(x, y);
}

// Copper kinds of the copper stages: polygons only in the batch check.
int copper_kinds() { return drc_batch_running() ? TRC_ALL : (TRC_ALL & ~TRC_POLY); }

// The relations of copper polygons with other copper and with pads, kept
// while a batch check runs: the check of each object meets the pours of its
// layer, and the check of each pour then meets every object again, with the
// same two records and the same answer (nothing changes while it runs).
// Keyed by the two records; emptied whenever the batch check starts or
// ends.
struct pair_key {
  const void* lo;
  const void* hi;
  bool pad;  // a polygon and a pad (else a polygon and copper)
  bool operator==(const pair_key&) const = default;
};
struct pair_hash {
  size_t operator()(const pair_key& k) const {
    const auto a = reinterpret_cast<uintptr_t>(k.lo), b = reinterpret_cast<uintptr_t>(k.hi);
    return static_cast<size_t>((a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ k.pad);
  }
};
kept_table<pair_key, int8_t, pair_hash> poly_relations;

pair_key key_of(const void* a, const void* b, bool pad) {
  return std::less<const void*>()(a, b) ? pair_key{a, b, pad} : pair_key{b, a, pad};
}

bool is_poly(const trc_handle* h) { return kind_of(h) == TRC_POLY; }

// trc_overlap, kept for a polygon and an object of another kind (for which
// the relation does not depend on the order of the two).
int overlap_of(const trc_handle* a, const trc_handle* b) {
  if (!drc_batch_running() || is_poly(a) == is_poly(b)) return trc_overlap(a, b);
  const pair_key key = key_of(a->rec, b->rec, false);
  if (const int8_t* kept = poly_relations.find(key)) return *kept;
  const int r = trc_overlap(a, b);
  poly_relations.insert(key, static_cast<int8_t>(r));
  return r;
}

// trc_pad_relation, kept for a polygon.
int pad_relation_of(const trc_handle* object, const pad_handle* pad) {
  if (!drc_batch_running() || !is_poly(object)) return trc_pad_relation(object, pad);
  const pair_key key = key_of(object->rec, pad->pad, true);
  if (const int8_t* kept = poly_relations.find(key)) return *kept;
  const int r = trc_pad_relation(object, pad);
  poly_relations.insert(key, static_cast<int8_t>(r));
  return r;
}

// The largest minimum clearance of the polygons of a layer (batch check).
int32_t poly_clearance_max(int layer) {
  if (!drc_batch_running() || layer < 1 || layer >= TRC_LAYERS) return 0;
  int32_t m = 0;
  for (const trc_listed* r = trc_lists[layer][TRC_LIST_POLY].head; r; r = r->next)
    m = std::max<int32_t>(m, static_cast<const trc_poly*>(r)->min_clear);
  return m;
}

// The point of the object nearest to (x, y); a polygon gives the point.
void nearest_on(const trc_handle* h, int32_t x, int32_t y, int32_t* px, int32_t* py) {
  *px = x;
  *py = y;
  if (kind_of(h) != TRC_POLY) trc_nearest_pnt(h, px, py);
}

bool boxes_overlap(int32_t ax1, int32_t ay1, int32_t ax2, int32_t ay2, int32_t bx1, int32_t by1,
                   int32_t bx2, int32_t by2) {
  return ax1 <= bx2 && bx1 <= ax2 && ay1 <= by2 && by1 <= ay2;
}

// Squared distance between a copper object and a box: 0 when they touch or
// the object lies inside (a polygon also when its copper holds the box's
// centre); NO_DIST for a polygon whose contours are far.
int64_t obj_box_dist2(const trc_handle* h, gbox* box, int32_t c) {
  const int kind = kind_of(h);
  if (kind == TRC_ARC) {
    const garc* a = static_cast<const trc_arc*>(h->rec)->arc;
    return arc_box_overlap(a, box) ? 0 : arc_box_dist2(a, box);
  }
  if (kind == TRC_POLY) {
    const auto* p = static_cast<const trc_poly*>(h->rec);
    if (!p->fill) return NO_DIST;
    const int32_t mx = static_cast<int32_t>((int64_t{box->x1} + box->x2) / 2);
    const int32_t my = static_cast<int32_t>((int64_t{box->y1} + box->y2) / 2);
    if (p->outline && pnt_in_poly_list(mx, my, p->outline, p->fill)) return 0;
    return poly_box_dist(p->fill, box, c);
  }
  gseg* s = trc_to_seg(h);
  if (!s) return NO_DIST;
  const int64_t d = seg_box_overlap(s, box) ? 0 : seg_box_dist2(s, box);
  seg_free(s);
  return d;
}

// A violation: stop (found) or a marker.
bool violation(check_state& c, bool stop, int32_t x, int32_t y) {
  if (stop) {
    c.found = true;
    return true;
  }
  mark_add(c, x, y);
  return false;
}

// ---- Stages of drc_check_trc ---------------------------------------------------------

int trc_pad_visit(pad_handle* pad, void* context) {
  check_state& c = *static_cast<check_state*>(context);
  if (pad_relation_of(c.obj, pad) != REL_VIOLATION) return 0;
  const int32_t net = static_cast<int32_t>(pad->pad->net);
  if (inherit_net == INHERIT_NONE)
    inherit_net = net;
  else if (inherit_net != net)
    inherit_net = INHERIT_SEVERAL;
  int32_t x, y;
  nearest_on(c.obj, pad->x, pad->y, &x, &y);
  return violation(c, stop_mode(), x, y) ? 1 : 0;
}

int trc_copper_visit(trc_handle* other, void* context) {
  check_state& c = *static_cast<check_state*>(context);
  const trc_handle* obj = c.obj;
  if (other->rec->net == obj->rec->net) return 0;
  if (overlap_of(other, obj) != REL_VIOLATION) return 0;
  if (stop_mode()) {
    c.found = true;
    return 1;
  }
  gpnt* pts = trc_contact_points(other, obj);
  for (const gpnt* p = pts; p; p = p->next) mark_add(c, p->x, p->y);
  pnt_free_list(&pts);
  return 0;
}

struct text_stage {
  const trc_handle* obj;
  int64_t limit;
  gbox* box;
};

void trc_text_visit(txt_rec* t, void* context) {
  check_state& c = *static_cast<check_state*>(context);
  text_stage* s = c.text;
  if (c.found || static_cast<int>(t->layer) != static_cast<int>(s->obj->layer)) return;
  int32_t x1, y1, x2, y2;
  drc_text_box(t, &x1, &y1, &x2, &y2);
  box_set(s->box, x1, y1, x2, y2);
  const int64_t d2 = obj_box_dist2(s->obj, s->box, clamp_margin(s->limit));
  if (d2 == NO_DIST || d2 >= sq(s->limit)) return;
  int32_t x, y;
  nearest_on(s->obj, t->x, t->y, &x, &y);
  violation(c, stop_mode(), x, y);
}

// The stage's bit when it found a violation or added a marker.
void stage_end(check_state& c, int bit) {
  if (c.found || c.marker_added) c.result_bits |= bit;
  c.marker_added = false;
}

// ---- Copper beyond the board outline ------------------------------------------------
//
// Copper that reaches across the outline or lies wholly beyond it is an
// error whatever the outline clearance: the clearance (0 = none) only sets
// how far copper on the board keeps from the edge.

int trc_edge_visit(trc_handle* edge, void* context) {
  check_state& c = *static_cast<check_state*>(context);
  if (!trc_crosses_edge(edge, c.obj)) return 0;
  if (stop_mode()) {
    c.found = true;
    return 1;
  }
  gpnt* pts = trc_contact_points(edge, c.obj);
  for (const gpnt* p = pts; p; p = p->next) mark_add(c, p->x, p->y);
  pnt_free_list(&pts);
  return 0;
}

// A point of the object: a line's or arc's first end.
bool first_point(const trc_handle* h, int32_t* x, int32_t* y) {
  int32_t x2, y2;
  if (kind_of(h) == TRC_ARC) {
    arc_end_pnts(static_cast<const trc_arc*>(h->rec)->arc, x, y, &x2, &y2);
    return true;
  }
  return trc_seg_ends(h, x, y, &x2, &y2) != 0;
}

// With `edges`, the outline's pieces are looked for across the object; the
// caller leaves them out when the outline clearance stage measured them
// already (copper keeping the clearance from the edge does not reach
// across it).
void trc_outside_board(check_state& c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int box,
                       int32_t w, bool edges) {
  const trc_handle* obj = c.obj;
  if (kind_of(obj) == TRC_POLY) {
    // A pour's copper: the first point of a fill contour beyond the outline.
    const auto* p = static_cast<const trc_poly*>(obj->rec);
    for (const glist* l = p->fill; l && !c.found; l = l->next) {
      if (!l->item) continue;
      for (const gpnt* q = l->item->pnts; q; q = q->next) {
        if (board_pnt_inside(q->x, q->y)) continue;
        violation(c, stop_mode(), q->x, q->y);
        break;
      }
    }
    return;
  }
  const int64_t lo_x = int64_t{std::min(x1, x2)} - w, hi_x = int64_t{std::max(x1, x2)} + w;
  const int64_t lo_y = int64_t{std::min(y1, y2)} - w, hi_y = int64_t{std::max(y1, y2)} + w;
  if (board_box_within(clamp_margin_signed(lo_x), clamp_margin_signed(lo_y),
                       clamp_margin_signed(hi_x), clamp_margin_signed(hi_y)))
    return;
  if (edges)
    trc_sweep(x1, y1, x2, y2, box, clamp_margin(int64_t{w} + 1), LAYER_BOARD, TRC_ALL & ~TRC_POLY,
              trc_edge_visit, &c);
  if (c.found || c.marker_added) return;
  int32_t x, y;
  if (first_point(obj, &x, &y) && !board_pnt_inside(x, y)) violation(c, stop_mode(), x, y);
}

int pad_edge_visit(trc_handle* edge, void* context) {
  check_state& c = *static_cast<check_state*>(context);
  bool across = false;
  for (const int layer : c.edge_layers)
    across = across || (layer && pad_crosses_edge(edge, c.pad, layer));
  if (!across) return 0;
  c.edge_hit = true;
  return violation(c, !c.collect, c.pad->x, c.pad->y) ? 1 : 0;
}

}  // namespace

// ---- Working area ------------------------------------------------------------------------

namespace {

bool pnt_outside(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
                 int32_t angle) {
  int64_t px = int64_t{x} + dx, py = int64_t{y} + dy;
  if (angle != 0) {
    if (std::llabs(px) > 4 * int64_t{WORLD_LIMIT} || std::llabs(py) > 4 * int64_t{WORLD_LIMIT})
      return true;
    int32_t rx = static_cast<int32_t>(px), ry = static_cast<int32_t>(py);
    rotate_point_about(cx, cy, &rx, &ry, angle);
    px = rx, py = ry;
  }
  return px < -WORLD_LIMIT || px > WORLD_LIMIT || py < -WORLD_LIMIT || py > WORLD_LIMIT;
}

bool box_outside(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cx, int32_t cy, int32_t dx,
                 int32_t dy, int32_t angle) {
  return pnt_outside(x1, y1, cx, cy, dx, dy, angle) || pnt_outside(x2, y2, cx, cy, dx, dy, angle) ||
         (angle != 0 && (pnt_outside(x1, y2, cx, cy, dx, dy, angle) ||
                         pnt_outside(x2, y1, cx, cy, dx, dy, angle)));
}

}  // namespace

int trc_outside_area(const trc_handle* object, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
                     int32_t angle) {
  if (!object || !object->rec) return 0;
  int32_t x1, y1, x2, y2;
  if (trc_extent(object, &x1, &y1, &x2, &y2))
    return box_outside(x1, y1, x2, y2, cx, cy, dx, dy, angle) ? 1 : 0;
  return pnt_outside(x1, y1, cx, cy, dx, dy, angle) || pnt_outside(x2, y2, cx, cy, dx, dy, angle)
             ? 1
             : 0;
}

int pad_outside_area(const pad_handle* pad, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
                     int32_t angle) {
  if (!pad) return 0;
  return pnt_outside(pad->x, pad->y, cx, cy, dx, dy, angle) ? 1 : 0;
}

void drc_text_box(const txt_rec* t, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  // The box of the strokes as the display draws them: centred on the
  // reference point (alignment 4) at the layer's drawn angle, grown by half
  // the stroke. A box measured with the text's left end at the reference
  // point and united with its half turn would be twice as wide and twice as
  // high as the text drawn, and report copper beside the text as too close.
  constexpr int ALIGN_CENTRED = 4;
  const int32_t stroke = static_cast<int32_t>(int64_t{t->height} * t->line / 1000);
  font_text_bbox(t->text, t->x, t->y, t->width, t->height, stroke, ALIGN_CENTRED,
                 txt_layer_angle(t->layer, t->rot), x1, y1, x2, y2);
}

int txt_outside_area(const txt_rec* text, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
                     int32_t angle) {
  if (!text) return 0;
  int32_t x1, y1, x2, y2;
  drc_text_box(text, &x1, &y1, &x2, &y2);
  return box_outside(x1, y1, x2, y2, cx, cy, dx, dy, angle) ? 1 : 0;
}

// ---- Copper check ------------------------------------------------------------------------

int drc_check_trc(const trc_handle* object) {
  last_result_bits = 0;
  if (!object || !object->rec) return 0;
  if (trc_outside_area(object, 0, 0, 0, 0, 0)) return 0;
  const int kind = kind_of(object);
  if (kind == TRC_POLY && !drc_batch_running()) return 1;
  start_check();
  check_state c;
  c.obj = object;
  const int layer = static_cast<int>(object->layer);
  const int32_t w = half(trc_obj_width(object));
  const int32_t own_clear = trc_obj_clearance(object);
  int32_t x1, y1, x2, y2;
  const int box = trc_extent(object, &x1, &y1, &x2, &y2);

  // Pads and vias. The reach is the largest pad of the layer's group (its
  // hole with the drill tolerance included), grown by half for pads turned
  // by other than 90 degrees.
  const int group = pad_layer_group(layer);
  const int64_t reach = pad_reach[group] + (int64_t{pad_reach[group]} + 1) / 2;
  const int32_t group_clear = pad_shape_get(group, PAD_MAX_ENTRY).clearance;
  const int64_t clear = std::max(group_clear, own_clear);
  pad_sweep(x1, y1, x2, y2, box, clamp_margin(int64_t{w} + clear + reach), layer, trc_pad_visit,
            &c);
  stage_end(c, DRC_PADS);

  // Copper of other nets.
  if (!c.found) {
    const int64_t m = int64_t{w} + half(max_width()) +
                      std::max({max_clearance(), own_clear, poly_clearance_max(layer)});
    trc_sweep(x1, y1, x2, y2, box, clamp_margin(m), layer, copper_kinds(), trc_copper_visit, &c);
    stage_end(c, DRC_COPPER);
  }
  // The board outline: with an outline clearance, copper keeps it from the
  // edge; whatever the clearance, copper must not reach beyond the edge.
  if (!c.found) {
    if (board_clearance() != 0) {
      const int64_t m = int64_t{w} + half(std::max(0, trc_code_width(TRC_CODE_BOARD))) +
                        std::max(own_clear, board_clearance());
      trc_sweep(x1, y1, x2, y2, box, clamp_margin(m), LAYER_BOARD, TRC_ALL & ~TRC_POLY,
                trc_copper_visit, &c);
    }
    if (!c.found && !c.marker_added)
      trc_outside_board(c, x1, y1, x2, y2, box, w, board_clearance() == 0);
    stage_end(c, DRC_BOARD);
  }
  // Board texts of the layer.
  if (!c.found) {
    text_stage ts{object, int64_t{w} + own_clear, box_new(0, 0, 0, 0)};
    c.text = &ts;
    txt_for_each(trc_text_visit, &c);
    c.text = nullptr;
    box_free(ts.box);
    stage_end(c, DRC_TEXTS);
  }
  last_result_bits = c.result_bits;
  return c.result_bits == 0 ? 1 : 0;
}

int drc_check_seg(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                  int code) {
  trc_handle* h = trc_make_seg(x1, y1, x2, y2, layer, net, code, 0x80);
  if (!h) return 0;
  const int r = drc_check_trc(h);
  trc_free_seg(h);
  return r;
}

int drc_result_get() { return last_result_bits; }

drc_mark* drc_report_obj(const trc_handle* object) {
  drc_check_trc(object);
  drc_mark* list = marks;
  marks = nullptr;
  drawn = 0;
  return list;
}

// ---- Pad check ----------------------------------------------------------------------------

namespace {

// The layers on which the pad has copper for the check.
uint32_t pad_check_layers(const pad_rec* rec) {
  uint32_t all = 0;
  for (int l = 1; l <= num_layers && l <= LAYER_MAX; ++l) all |= layer_bit(l);
  if (rec->cmp) return pad_hole_radius(rec->code) > 0 ? all : rec->mask & all;
  return via_type_to_mask(rec->via_type & PAD_VIA_TYPE_MASK) & all;
}

// The relations of two pads while a batch check runs: the check of each pad
// meets its neighbours, and the check of a neighbour later meets the pad
// again with the same answer (the relation does not depend on the order of
// the two). The first meeting keeps the answer and the second takes it out
// again, so that the table holds only the pairs met once so far and stays
// small (memory touched for the first time costs more than the relation).
// Keyed by the two records, as the relations with the pours are: the batch
// check meets only the stored pads, each with a record of its own.
kept_table<pair_key, int8_t, pair_hash> pad_relations;

int pad_pad_relation_of(const pad_handle* a, const pad_handle* b) {
  if (!drc_batch_running()) return pad_pad_relation(a, b);
  const pair_key key = key_of(a->pad, b->pad, true);
  if (const int8_t* kept = pad_relations.find(key)) {
    const int r = *kept;
    pad_relations.erase(key);
    return r;
  }
  const int r = pad_pad_relation(a, b);
  pad_relations.insert(key, static_cast<int8_t>(r));
  return r;
}

int pad_pad_visit(pad_handle* other, void* context) {
  check_state& c = *static_cast<check_state*>(context);
  if (pad_pad_relation_of(c.pad, other) != 1) return 0;
  return violation(c, !c.collect, other->x, other->y) ? 1 : 0;
}

int pad_copper_visit(trc_handle* h, void* context) {
  check_state& c = *static_cast<check_state*>(context);
  if (pad_relation_of(h, c.pad) != REL_VIOLATION) return 0;
  return violation(c, !c.collect, c.pad->x, c.pad->y) ? 1 : 0;
}

// The pad's copper beyond the board outline: on each layer group it has
// copper in, a piece of the outline across it; else its centre beyond the
// outline.
void pad_outside_board(check_state& c, uint32_t layers) {
  for (int layer = 1; layer <= num_layers && layer <= LAYER_MAX; ++layer) {
    int& first = c.edge_layers[pad_layer_group(layer)];
    if ((layers & layer_bit(layer)) && !first) first = layer;
  }
  // The box over every group's copper.
  int32_t x1, y1, x2, y2, r = 0, clear = 0;
  pad_extent(c.pad, &x1, &y1, &x2, &y2, &r, &clear);
  if (board_box_within(clamp_margin_signed(int64_t{x1} - r), clamp_margin_signed(int64_t{y1} - r),
                       clamp_margin_signed(int64_t{x2} + r), clamp_margin_signed(int64_t{y2} + r)))
    return;
  trc_sweep(x1, y1, x2, y2, 1, clamp_margin(int64_t{r} + 1), LAYER_BOARD, TRC_ALL & ~TRC_POLY,
            pad_edge_visit, &c);
  if (!c.found && !c.edge_hit && !board_pnt_inside(c.pad->x, c.pad->y))
    violation(c, !c.collect, c.pad->x, c.pad->y);
}

// 1 at 0 or 180 degrees, 2 at 90 or 270, 12 at the other 45-degree steps, 16
// otherwise.
int direction_class(int16_t rot) {
  int32_t a = rot < 0 ? rot + 23040 : rot;
  a %= 23040;
  if (a == 0 || a == 11520) return 1;
  if (a == 5760 || a == 17280) return 2;
  if (a % 2880 == 0) return 12;
  return 16;
}

}  // namespace

int drc_check_pad(const pad_handle* pad, int collect) {
  if (!pad || !pad->pad) return 0;
  if (pad_outside_area(pad, 0, 0, 0, 0, 0)) return 0;
  start_check();
  check_state c;
  c.collect = collect != 0;
  c.pad = pad;
  const pad_rec* rec = pad->pad;
  const uint32_t layers = pad_check_layers(rec);
  bool marked = false;

  // Pads and vias.
  int32_t ex1, ey1, ex2, ey2, r = 0, ext_clear = 0;
  pad_extent(pad, &ex1, &ey1, &ex2, &ey2, &r, &ext_clear);
  const int cls = direction_class(rec->rot);
  if (cls == 1 || cls == 2) {
    const int64_t across = cls == 1 ? int64_t{ey2} - ey1 : int64_t{ex2} - ex1;
    const int64_t h = (across + 1) / 2;
    const int64_t shorten = h - r;
    int32_t lx1, ly1, lx2, ly2;
    if (cls == 1) {
      lx1 = static_cast<int32_t>(ex1 + shorten), lx2 = static_cast<int32_t>(ex2 - shorten);
      ly1 = ly2 = pad->y;
    } else {
      ly1 = static_cast<int32_t>(ey1 + shorten), ly2 = static_cast<int32_t>(ey2 - shorten);
      lx1 = lx2 = pad->x;
    }
    const int32_t reach = clamp_margin(2 * (int64_t{r} + h + pad_max_clear + search_margin));
    if (pad_sweep_plus(pad->x, pad->y, lx2, ly2, reach, cls, layers, pad_pad_visit, &c) &&
        !c.found) {
      const int32_t sx = cls == 1 ? pad->x - 1 : pad->x;
      const int32_t sy = cls == 2 ? pad->y - 1 : pad->y;
      pad_sweep_minus(sx, sy, lx1, ly1, reach, cls, layers, pad_pad_visit, &c);
    }
  } else {
    // Turned pads: a window over the extent grown by the largest reach.
    const int64_t m = int64_t{r} + pad_max_clear + search_margin +
                      std::max({pad_max_x1, pad_max_x2, (pad_max_y + 1) / 2});
    pad_sweep(ex1, ey1, ex2, ey2, 1, clamp_margin(m), 0, pad_pad_visit, &c);
  }
  marked = marked || c.marker_added;

  // Copper, layer by layer.
  int32_t rx1 = pad->x, ry1 = pad->y, rx2 = pad->x, ry2 = pad->y, rr = 0, rc = 0;
  for (int layer = 1; layer <= num_layers && layer <= LAYER_MAX && !c.found; ++layer) {
    if (!(layers & layer_bit(layer))) continue;
    pad_rect(pad, layer, &rx1, &ry1, &rx2, &ry2, &rr, &rc);
    const int64_t reach = int64_t{half(max_width())} + rr + std::max(max_clearance(), rc);
    // Grown by the rectangle's size, as for the pad connection, so that
    // copper at the far corners of a long pad is not missed.
    const int64_t size = std::max(int64_t{rx2} - rx1, int64_t{ry2} - ry1);
    const int32_t span = clamp_margin(reach + size);
    if (trc_sweep_plus(pad->x, pad->y, rx2, ry2, span, span, layer, copper_kinds(),
                       pad_copper_visit, &c) &&
        !c.found) {
      const int32_t sx = cls == 1 ? pad->x - 1 : pad->x;
      const int32_t sy = cls == 2 ? pad->y - 1 : pad->y;
      trc_sweep_minus(sx, sy, rx1, ry1, span, span, layer, copper_kinds(), pad_copper_visit, &c);
    }
  }
  // The board outline: with an outline clearance, the pad keeps it from the
  // edge; whatever the clearance, its copper must not reach beyond the edge.
  marked = marked || c.marker_added;
  c.marker_added = false;
  if (!c.found && board_clearance() != 0) {
    const int64_t m = int64_t{rr} + std::max(board_clearance(), ext_clear);
    trc_sweep(rx1, ry1, rx2, ry2, 0, clamp_margin(m), LAYER_BOARD, TRC_ALL & ~TRC_POLY,
              pad_copper_visit, &c);
  }
  // (The clearance stage measures one layer group's shape: the pieces across
  // the pad are looked for on every group.)
  if (!c.found && !c.marker_added) pad_outside_board(c, layers);
  marked = marked || c.marker_added;

  // Board texts on the pad's layers.
  if (!c.found) {
    for (txt_rec* t = txt_list; t && !c.found; t = t->next) {
      const int tl = t->layer;
      if (tl < 1 || tl > LAYER_MAX || !(layers & layer_bit(tl))) continue;
      int32_t tx1, ty1, tx2, ty2, pr = 0, pc = 0;
      drc_text_box(t, &tx1, &ty1, &tx2, &ty2);
      gbox* pb = pad_box_new(pad, tl, &pr, &pc, 0);
      int64_t d2 = 0;
      if (!boxes_overlap(pb->x1, pb->y1, pb->x2, pb->y2, tx1, ty1, tx2, ty2)) {
        gbox* tb = box_new(tx1, ty1, tx2, ty2);
        d2 = box_box_dist2(pb, tb);
        box_free(tb);
      }
      box_free(pb);
      if (d2 < sq(int64_t{pr} + pc)) violation(c, !c.collect, pad->x, pad->y);
    }
  }
  marked = marked || c.marker_added;
  return marked || c.found ? 0 : 1;
}

int drc_check_via(int32_t x, int32_t y, uint32_t net, int code, int16_t rot, uint32_t mask,
                  int via_type, int collect) {
  // A component "for the position" is one whose extent holds it: the nearest
  // component anywhere would refuse every via of a board with components.
  if (autoroute_active() && (route_mode & ROUTE_NO_VIAS_NEAR_CMP) && cmp_at(x, y)) return 0;
  pad_rec rec{};
  rec.cmp = nullptr;
  rec.net = net;
  rec.mask = mask & via_type_to_mask(via_type);
  rec.pin = PAD_PIN_NONE;
  rec.rot = rot;
  rec.code = static_cast<uint8_t>(code);
  rec.via_type = static_cast<uint8_t>(via_type);
  rec.flags = 0;
  pad_handle h{PAD_TAG, x, y, 0, &rec};
  return drc_check_pad(&h, collect);
}

// ---- Text check ----------------------------------------------------------------------------

namespace {

struct txt_check {
  gbox* box;
  int layer;
  int32_t rx, ry;  // the reference point
};

int txt_pad_visit(pad_handle* pad, void* context) {
  check_state& cs = *static_cast<check_state*>(context);
  const txt_check* c = cs.txt;
  int32_t pr = 0, pc = 0;
  gbox* pb = pad_box_new(pad, c->layer, &pr, &pc, 0);
  int64_t d2 = 0;
  if (!boxes_overlap(pb->x1, pb->y1, pb->x2, pb->y2, c->box->x1, c->box->y1, c->box->x2,
                     c->box->y2))
    d2 = box_box_dist2(pb, c->box);
  box_free(pb);
  if (d2 >= sq(int64_t{pr} + pc)) return 0;
  return violation(cs, !cs.collect, pad->x, pad->y) ? 1 : 0;
}

int txt_copper_visit(trc_handle* h, void* context) {
  check_state& cs = *static_cast<check_state*>(context);
  const txt_check* c = cs.txt;
  const int64_t limit =
      int64_t{half(trc_obj_width(h))} + std::max(0, trc_code_clearance(h->rec->code));
  const int64_t d2 = obj_box_dist2(h, c->box, clamp_margin(limit));
  if (d2 == NO_DIST || d2 >= sq(limit)) return 0;
  int32_t x, y;
  nearest_on(h, c->rx, c->ry, &x, &y);
  return violation(cs, stop_mode(), x, y) ? 1 : 0;
}

}  // namespace

int drc_check_txt(const txt_rec* text, int collect) {
  if (!text) return 0;
  if (txt_outside_area(text, 0, 0, 0, 0, 0)) return 0;
  start_check();
  if (text->layer == 0) return 1;
  int32_t x1, y1, x2, y2;
  drc_text_box(text, &x1, &y1, &x2, &y2);
  txt_check tc{box_new(x1, y1, x2, y2), text->layer, text->x, text->y};
  check_state c;
  c.collect = collect != 0;
  c.txt = &tc;
  pad_sweep(x1, y1, x2, y2, 1, clamp_margin(int64_t{pad_max_clear} + search_margin), text->layer,
            txt_pad_visit, &c);
  bool marked = c.marker_added;
  if (!c.found) {
    const int64_t m = int64_t{max_width()} + max_clearance();
    trc_sweep(x1, y1, x2, y2, 1, clamp_margin(m), text->layer, copper_kinds(), txt_copper_visit,
              &c);
  }
  marked = marked || c.marker_added;
  box_free(tc.box);
  return marked || c.found ? 0 : 1;
}

// ---- Markers ---------------------------------------------------------------------------------

namespace {

bool near(const drc_mark* m, int32_t x, int32_t y) {
  return std::llabs(int64_t{m->x} - x) <= 2 && std::llabs(int64_t{m->y} - y) <= 2;
}

// The positions of a long marker list (one check of a large polygon can
// collect thousands) by cells of 4 x 4 units, so that the test for a marker
// within 2 units looks at nine cells instead of the whole list. Short lists
// are searched as they are.
constexpr size_t MARK_INDEX_FROM = 64;

struct mark_index {
  const drc_mark* head = nullptr;  // the list it describes (as the last add left it)
  size_t count = 0;                // that list's length
  bool built = false;              // cells hold every marker of the list
  std::unordered_map<uint64_t, std::vector<std::pair<int32_t, int32_t>>> cells;
};
mark_index index_of_marks;

uint64_t cell_key(int32_t cx, int32_t cy) {
  return (uint64_t{static_cast<uint32_t>(cx)} << 32) | static_cast<uint32_t>(cy);
}

void index_put(int32_t x, int32_t y) {
  index_of_marks.cells[cell_key(x >> 2, y >> 2)].push_back({x, y});
}

// Whether a marker lies within 2 units of (x, y) in x and in y.
bool near_mark(int32_t x, int32_t y) {
  mark_index& ix = index_of_marks;
  if (marks != ix.head) {
    // The list was freed or handed over since the last add.
    if (ix.built) ix.cells.clear();
    ix.built = false;
    ix.count = 0;
    for (const drc_mark* m = marks; m; m = m->next) ++ix.count;
    ix.head = marks;
  }
  if (ix.count < MARK_INDEX_FROM) {
    for (const drc_mark* m = marks; m; m = m->next)
      if (near(m, x, y)) return true;
    return false;
  }
  if (!ix.built) {
    for (const drc_mark* m = marks; m; m = m->next) index_put(m->x, m->y);
    ix.built = true;
  }
  for (int32_t cx = (x >> 2) - 1; cx <= (x >> 2) + 1; ++cx)
    for (int32_t cy = (y >> 2) - 1; cy <= (y >> 2) + 1; ++cy) {
      const auto it = ix.cells.find(cell_key(cx, cy));
      if (it == ix.cells.end()) continue;
      for (const auto& [mx, my] : it->second)
        if (std::llabs(int64_t{mx} - x) <= 2 && std::llabs(int64_t{my} - y) <= 2) return true;
    }
  return false;
}

}  // namespace

void drc_mark_add(int32_t x, int32_t y) {
  if (near_mark(x, y)) return;
  auto* m = static_cast<drc_mark*>(blkget(pool()));
  m->x = x;
  m->y = y;
  m->next = marks;
  marks = m;
  mark_index& ix = index_of_marks;
  ix.head = marks;
  ++ix.count;
  if (ix.built) index_put(x, y);
}

const drc_mark* drc_marks() { return marks; }

namespace {

void draw_all(int rop) {
  if (!hooks.circle) return;
  const double scale = hooks.view_scale ? hooks.view_scale() : 1.0;
  const auto radius = static_cast<int32_t>(std::max(7.0 * scale, 7.0));
  for (const drc_mark* m = marks; m; m = m->next)
    hooks.circle(m->x, m->y, radius, drc_mark_colour, rop);
}

}  // namespace

void drc_marks_draw() {
  draw_all(1);
  drawn = 1;
}

void drc_marks_clear() {
  if (drawn) draw_all(3);
  drawn = 0;
  drc_marks_free(marks);
  marks = nullptr;
}

void drc_marks_free(drc_mark* list) {
  while (list) {
    drc_mark* next = list->next;
    blk_free(pool(), list);
    list = next;
  }
}

int drc_marks_drawn() { return drawn; }

void drc_marks_init() { pool(); }

void drc_marks_exit() {
  marks = nullptr;
  index_of_marks = mark_index{};
  drawn = 0;
  if (mark_pool) blk_destroy(mark_pool);
  mark_pool = nullptr;
}

drc_draw_hooks drc_draw_hooks_set(const drc_draw_hooks& h) {
  const drc_draw_hooks old = hooks;
  hooks = h;
  return old;
}

const drc_draw_hooks& drc_draw_hooks_get() { return hooks; }

void drc_reset() {
  drc_marks_exit();
  poly_relations.clear();
  pad_relations.clear();
  pad_rect_keep(0);
  pad_sweep_keep(0);
  board_outline_keep(0);
  hooks = drc_draw_hooks{};
  drc_mark_colour = 15;
  inherit_net = INHERIT_NONE;
  last_result_bits = 0;
}

namespace {
int batch_running = 0;
}  // namespace

int drc_batch_running() { return batch_running; }
void drc_batch_running_set(int on) {
  batch_running = on ? 1 : 0;
  poly_relations.clear();
  pad_relations.clear();
  pad_rect_keep(batch_running);
  pad_sweep_keep(batch_running);
  board_outline_keep(batch_running);
}
