/*
 * Converts a whole design from one resolution to another by multiplying its stored lengths and
 * coordinates by res_ratio_den / res_ratio_num with rounding. A dry pass first converts the values
 * without storing them and reports the first that would leave its range or land on another. Only
 * then does the real pass run inside an edit record: header, technology tables, shapes, nets and
 * components change in place, then pads, texts and copper follow. Pads and copper are removed and
 * stored again, since rounding can change where they are filed. A failure midway rolls the record
 * back and then restores the values the record does not cover.
 */
#include "engine/edit/rescale.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/checks/check_disp.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/cmp.h"
#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/edit/component_edit.h"
#include "engine/edit/edit_record.h"
#include "engine/files/ddf_stage.h"
#include "engine/files/placement.h"
#include "host/errors.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"
#include "msg_ids.h"

// Returns v * to / from rounded to the nearest whole number, a half going towards plus infinity.
// With from 2 and to 1, 3 gives (3 + 1) / 2 = 2, and -3 gives (-3 - 0) / 2 = -1. The separate
// offset for negatives is needed because integer division cuts towards zero. from must be at least
// 1.
int64_t rescale_value(int64_t v, int64_t from, int64_t to) {
  const int64_t n = v * to;
  const int64_t h = n >= 0 ? from / 2 : -((from - 1) / 2);
  return (n + h) / from;
}

namespace {

// The conversion of the running rescale.
struct scale {
  int64_t from = 1, to = 1;
  int64_t operator()(int64_t v) const { return rescale_value(v, from, to); }
  // An outline vertex's x: the pen-up bit taken off, converted, made even,
  // the bit put back.
  int64_t vertex_x(int32_t x) const {
    // The flag shares the integer with the coordinate, so it must come off first or it would be
    // scaled as part of the length.
    const int32_t pen = x & SHAPE_PEN_UP;
    return even((*this)(x & ~SHAPE_PEN_UP)) | pen;
  }
  int64_t vertex_y(int32_t y) const { return even((*this)(y)); }
  // Raises an odd value by one, also below zero: 3 becomes 4 and -3 becomes -2. A vertex can
  // therefore end one unit above its plain conversion, which is why check_shape tests the evened
  // value.
  static int64_t even(int64_t v) { return (v & 1) ? v + 1 : v; }
};

// A ratio part below 1 counts as 1, so the divisor can't be zero. After a passed
// design_rescale_check both parts are at least 1 and are used as they stand.
scale current_scale() {
  return {res_ratio_num >= 1 ? res_ratio_num : 1, res_ratio_den >= 1 ? res_ratio_den : 1};
}

constexpr int64_t W = WORLD_LIMIT;
constexpr int64_t SHAPE_W = SHAPE_COORD_LIMIT;

// Both ends are included. The 64-bit arguments let a converted value be tested before it is
// narrowed to the field that will hold it.
bool in(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// ---- The check ---------------------------------------------------------------------

// The first refusal found while checking.
struct checker {
  scale s;
  int error = 0;
  std::string what;

  // Keeps the first error and its name; later calls change nothing. The result is false so that a
  // test can be written as "in range, or fail" and yield false in one expression.
  bool fail(int e, const std::string& w) {
    if (!error) {
      error = e;
      what = w;
    }
    return false;
  }
  // A coordinate of the board: inside the working area (error 133).
  bool coord(int64_t v) {
    return in(s(v), -W, W) || fail(ERR_BAD_RESCALE_FACTOR.number, std::string());
  }
  // A converted value within lo..hi, else ERR_RESCALE_TOO_LARGE naming it.
  bool field(int64_t v, int64_t lo, int64_t hi, const std::string& name) {
    return in(s(v), lo, hi) || fail(ERR_RESCALE_TOO_LARGE.number, name);
  }
};

void check_header(checker* c) {
  for (const design_point& p : {board_min, board_max, board_ref})
    if (!c->coord(p.x) || !c->coord(p.y)) return;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  design_extent(&x1, &y1, &x2, &y2);
  // An extent whose low end lies above its high end is passed over, as it spans nothing.
  if (x1 <= x2 && y1 <= y2)
    for (int32_t v : {x1, y1, x2, y2})
      if (!c->coord(v)) return;
  // The lower bound is 1, so a grid that would round to zero is refused: a grid of 1 with from 4
  // and to 1 gives (1 + 2) / 4 = 0.
  c->field(grid_size, 1, W, "the grid");
}

// Tests the same table values that stage_tech later writes. The board clearance is asked for
// separately because it has its own code besides the loop over TRC_CODES.
void check_tech(checker* c) {
  if (!tech_tables_exist()) return;
  for (int code = 0; code < TRC_CODES; ++code) {
    const std::string name = "trace code " + std::to_string(code);
    if (!c->field(trc_code_width(code), 0, W, name) ||
        !c->field(trc_code_clearance(code), 0, W, name))
      return;
  }
  if (!c->field(trc_code_clearance(TRC_CODE_BOARD), 0, W, "the board-outline clearance") ||
      !c->field(drill_tolerance, 0, W, "the drill tolerance") ||
      !c->field(wave_oversize[PAD_GROUP_TOP], 0, W, "the wave oversize") ||
      !c->field(wave_oversize[PAD_GROUP_BOTTOM], 0, W, "the wave oversize"))
    return;
  for (int code = 0; code < PAD_CODES; ++code) {
    const std::string name = "pad code " + std::to_string(code);
    if (!c->field(drill_diameter(code), 0, W, "the drill of " + name)) return;
    for (int g = 0; g < PAD_GROUPS; ++g) {
      const pad_shape& p = pad_shape_get(g, code);
      // Pad dimensions must fit 16 signed bits after conversion, although they are handled here as
      // 32-bit values.
      for (int32_t v : {p.x1, p.x2, p.y, p.corner, p.clearance})
        if (!c->field(v, INT16_MIN, INT16_MAX, name)) return;
    }
  }
}

void check_shape(shape_rec* sh, void* context) {
  auto* c = static_cast<checker*>(context);
  // The callback has no result with which to end the walk, so after an error the remaining shapes
  // are skipped here. The net, component and text callbacks do the same.
  if (c->error) return;
  const std::string name = std::string("shape ") + sh->name;
  for (int32_t v : {sh->min_x, sh->max_x, sh->min_y, sh->max_y})
    if (!c->field(v, -SHAPE_W, SHAPE_W, name)) return;
  for (const shape_text* t : {&sh->name_text, &sh->alias_text})
    if (!c->field(t->x, -SHAPE_W, SHAPE_W, name) || !c->field(t->y, -SHAPE_W, SHAPE_W, name) ||
        !c->field(t->height, 0, UINT16_MAX, name) || !c->field(t->width, 0, UINT16_MAX, name))
      return;
  const shape_vertex* v = shape_vertices(sh);
  // Vertices go through vertex_x and vertex_y, as in convert_shape, so that the step to an even
  // value is part of what is tested.
  for (int i = 0; i < sh->vertex_count; ++i)
    if (!in(c->s.vertex_x(v[i].x), -SHAPE_W, SHAPE_W) ||
        !in(c->s.vertex_y(v[i].y), -SHAPE_W, SHAPE_W)) {
      c->fail(ERR_RESCALE_TOO_LARGE.number, name);
      return;
    }
  const shape_pin* p = shape_pins(sh);
  for (int i = 0; i < sh->pin_count; ++i)
    if (!c->field(p[i].x, -SHAPE_W, SHAPE_W, name) || !c->field(p[i].y, -SHAPE_W, SHAPE_W, name))
      return;
  const shape_arc* a = shape_arcs(sh);
  // A radius may reach twice the coordinate limit, while the centre has to stay within the limit
  // itself.
  for (int i = 0; i < sh->arc_count; ++i)
    if (!c->field(a[i].cx, -SHAPE_W, SHAPE_W, name) ||
        !c->field(a[i].cy, -SHAPE_W, SHAPE_W, name) || !c->field(a[i].r, 0, 2 * SHAPE_W, name))
      return;
}

// Nets without pins are skipped, as convert_net leaves them alone. In the others a bound equal to
// NO_POINT is a marker and not a coordinate, so it is neither tested nor scaled.
void check_net(net_rec* r, uint32_t number, void* context) {
  auto* c = static_cast<checker*>(context);
  if (c->error || r->pins == 0) return;
  const std::string name = "net " + std::to_string(number);
  for (int32_t v : {r->min_x, r->max_x, r->min_y, r->max_y})
    if (v != NO_POINT && !c->field(v, -W, W, name)) return;
  // The sums are held to the full 32-bit range and not to the working area, because convert_net
  // narrows them to int32_t.
  if (c->field(r->sum_x, INT32_MIN, INT32_MAX, name))
    c->field(r->sum_y, INT32_MIN, INT32_MAX, name);
}

void check_component(cmp_rec* k, void* context) {
  auto* c = static_cast<checker*>(context);
  if (c->error || !c->coord(k->x) || !c->coord(k->y)) return;
  const std::string name = std::string("component ") + k->name;
  // The 16-bit limits on height and width match the uint16_t casts in convert_component; a larger
  // value would be cut there without notice.
  for (const cmp_text* t : {&k->name_text, &k->alias_text})
    if (!c->field(t->x, -SHAPE_W, SHAPE_W, name) || !c->field(t->y, -SHAPE_W, SHAPE_W, name) ||
        !c->field(t->height, 0, UINT16_MAX, name) || !c->field(t->width, 0, UINT16_MAX, name))
      return;
  // The force point counts only when both of its coordinates are set, the same condition under
  // which convert_component scales it.
  if (k->force_x != NO_POINT && k->force_y != NO_POINT && c->field(k->force_x, -W, W, name))
    c->field(k->force_y, -W, W, name);
}

void check_text(txt_rec* t, void* context) {
  auto* c = static_cast<checker*>(context);
  if (c->error || !c->coord(t->x) || !c->coord(t->y)) return;
  const std::string name = std::string("text \"") + t->text + "\"";
  if (c->field(t->height, 0, UINT16_MAX, name)) c->field(t->width, 0, UINT16_MAX, name);
}

// The context for check_pad: the shared checker and the converted places of the vias met so far.
struct pad_check {
  checker* c;
  std::set<std::pair<int64_t, int64_t>> vias;
};

int check_pad(pad_handle* h, void* context) {
  auto* pc = static_cast<pad_check*>(context);
  checker* c = pc->c;
  if (c->error) return 1;
  if (!c->coord(h->x) || !c->coord(h->y)) return 1;
  // Component pads follow their pins; the rebuild finds a clash among them.
  if (h->pad->cmp) return 0;
  // Rounding can bring two separate vias together. With from 2 and to 1, x positions 3 and 4 both
  // become 2, so at equal y the second insert fails and the rescale is refused.
  if (!pc->vias.insert({c->s(h->x), c->s(h->y)}).second) {
    c->fail(ERR_RESCALE_OVERLAP.number, "vias");
    return 1;
  }
  return 0;
}

// The straight pieces of copper of one tree, as (constant coordinate, low
// end, high end, record).
struct straight_piece {
  int32_t a, b, high;
  trc_seg* rec;
};
// Walks one line's tree in key order, left, node, right. The node key is the low end of a piece
// and its record holds the high end; a is the constant coordinate shared by the whole line.
void collect_line(const CNODE* n, int32_t a, std::vector<straight_piece>* out) {
  if (!n) return;
  collect_line(n->left, a, out);
  auto* s = static_cast<trc_seg*>(n->data);
  out->push_back({a, n->key, s->high, s});
  collect_line(n->right, a, out);
}
// Walks the outer tree, whose keys are the constant coordinates and whose nodes each hold the root
// of an inner tree for collect_line. The result is ordered by constant coordinate, then by low
// end.
void collect_tree(const CNODE* n, std::vector<straight_piece>* out) {
  if (!n) return;
  collect_tree(n->left, out);
  collect_line(static_cast<const CNODE*>(n->data), n->key, out);
  collect_tree(n->right, out);
}

// The index is the tree's place in trc_trees[layer], so this order must match the order of the
// trees there.
constexpr uint8_t TREE_KINDS[4] = {TRC_HOR, TRC_VER, TRC_D45, TRC_D135};

// A straight piece converted: its constant coordinate and both ends along
// it. On a diagonal the key and the position along it keep one parity (the
// end points stay whole), an odd sum raising the position by 1.
struct straight_new {
  int64_t a, b, high;
};
// Only the positions are adjusted for parity, never the key, so pieces of one line keep a common
// key and ends that met still meet. Example with from 2 and to 1 on TRC_D45: key 3 and position 5,
// the point (4, 1), convert to 2 and 3; the sum is odd, the position becomes 4 and the point is
// (3, 1).
straight_new convert_straight(const scale& s, int kind, const straight_piece& p) {
  straight_new n{s(p.a), s(p.b), s(p.high)};
  if (kind == TRC_D45 || kind == TRC_D135) {
    if ((n.a + n.b) & 1) ++n.b;
    if ((n.a + n.high) & 1) ++n.high;
  }
  return n;
}

// The end points of a converted straight piece.
void straight_points(int kind, const straight_new& n, int64_t* pts) {
  auto point = [&](int64_t p, int64_t* x, int64_t* y) {
    switch (kind) {
      case TRC_HOR:
        *x = p, *y = n.a;
        break;
      case TRC_VER:
        *x = n.a, *y = p;
        break;
      case TRC_D45:
        *x = (n.a + p) / 2, *y = (p - n.a) / 2;
        break;
      default:
        *x = (n.a + p) / 2, *y = (n.a - p) / 2;
        break;
    }
  };
  point(n.b, &pts[0], &pts[1]);
  point(n.high, &pts[2], &pts[3]);
}

// An empty list fits. The error is already recorded in the checker when this returns false.
bool points_fit(checker* c, const gpnt* p) {
  for (; p; p = p->next)
    if (!c->coord(p->x) || !c->coord(p->y)) return false;
  return true;
}

// Tests each layer from 1 up with the same conversions and the same skipping of entries marked
// sweep as rebuild_copper. Only straight pieces are tested for landing on one another; a refusal
// by the store for other copper shows up in the rebuild.
void check_copper(checker* c) {
  for (int layer = 1; layer < TRC_LAYERS && !c->error; ++layer) {
    const std::string on = "pieces of copper on layer " + std::to_string(layer);
    for (int t = 0; t < 4 && !c->error; ++t) {
      std::vector<straight_piece> pieces;
      collect_tree(trc_trees[layer][t], &pieces);
      std::set<std::pair<int64_t, int64_t>> keys;
      for (const straight_piece& p : pieces) {
        const straight_new n = convert_straight(c->s, TREE_KINDS[t], p);
        int64_t pts[4];
        straight_points(TREE_KINDS[t], n, pts);
        // The end points are tested and not the keys, since a diagonal position such as x + y may
        // exceed the working area while the point itself lies inside it.
        for (int64_t v : pts)
          if (!in(v, -W, W)) {
            c->fail(ERR_BAD_RESCALE_FACTOR.number, std::string());
            return;
          }
        // Constant coordinate and low end together identify a piece within its tree. With from 10
        // and to 1, low ends 11 and 14 on one line both become 1, and the second piece would have
        // no place of its own.
        if (!keys.insert({n.a, n.b}).second) {
          c->fail(ERR_RESCALE_OVERLAP.number, on);
          return;
        }
      }
    }
    for (const trc_listed* r = trc_lists[layer][TRC_LIST_VEC].head; r; r = r->next) {
      if (r->sweep) continue;
      auto* v = static_cast<const trc_vec*>(r);
      for (int32_t q : {v->x1, v->y1, v->x2, v->y2})
        if (!c->coord(q)) return;
    }
    for (const trc_listed* r = trc_lists[layer][TRC_LIST_ARC].head; r; r = r->next) {
      if (r->sweep) continue;
      const garc* a = static_cast<const trc_arc*>(r)->arc;
      if (!c->coord(a->cx) || !c->coord(a->cy) ||
          !c->field(a->r, 0, 2 * W, "an arc on layer " + std::to_string(layer)))
        return;
    }
    for (const trc_listed* r = trc_lists[layer][TRC_LIST_POLY].head; r; r = r->next) {
      if (r->sweep) continue;
      auto* p = static_cast<const trc_poly*>(r);
      const std::string name = "a copper area on layer " + std::to_string(layer);
      // fill_dist has to fit 16 bits and min_clear 8 bits after conversion, so a large enlargement
      // can be refused for these alone.
      if ((p->outline && !points_fit(c, p->outline->pnts)) ||
          !c->field(p->fill_dist, 0, UINT16_MAX, name) ||
          !c->field(p->min_clear, 0, UINT8_MAX, name))
        return;
      for (const glist* g = p->fill; g; g = g->next)
        if (g->item && !points_fit(c, g->item->pnts)) return;
    }
  }
}

// ---- The conversion ----------------------------------------------------------------

int last_refusal = 0;
std::string last_refusal_what;

// The values that no store records (the header values and the shapes),
// with what they held, so that a conversion that fails midway puts them
// back after the edit record has rolled back the stores.
struct value_log {
  std::vector<std::pair<int32_t*, int32_t>> saved;
  // Saves the old value before writing the new one. The log keeps raw pointers, so the fields must
  // stay where they are until restore has run or the log is dropped. The cast relies on the range
  // having been checked beforehand.
  void set(int32_t* field, int64_t value) {
    saved.emplace_back(field, *field);
    *field = static_cast<int32_t>(value);
  }
  void restore() {
    // Runs backwards so that a field set twice ends with its oldest value.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) *it->first = it->second;
    saved.clear();
  }
};

// What the conversion callbacks share when their values have to be logged; callbacks whose records
// are journalled get the scale alone.
struct run {
  scale s;
  value_log log;
};

void stage_board(run* r) {
  for (design_point* p : {&board_min, &board_max, &board_ref}) {
    r->log.set(&p->x, r->s(p->x));
    r->log.set(&p->y, r->s(p->y));
  }
  r->log.set(&grid_size, r->s(grid_size));
}

void stage_tech(const scale& s) {
  if (!tech_tables_exist()) return;
  // The tables are journalled before the first write, so that a rollback can bring back the old
  // values.
  tech_journal();
  for (int code = 0; code < TRC_CODES; ++code) {
    trc_code_width_set(code, static_cast<int32_t>(s(trc_code_width(code))));
    trc_code_clearance_set(code, static_cast<int32_t>(s(trc_code_clearance(code))));
  }
  trc_code_clearance_set(TRC_CODE_BOARD,
                         static_cast<int32_t>(s(trc_code_clearance(TRC_CODE_BOARD))));
  drill_tolerance = static_cast<int32_t>(s(drill_tolerance));
  // The radius follows the diameter as everywhere else (a design file
  // stores the diameter alone).
  for (int code = 0; code < PAD_CODES; ++code)
    if (drill_diameter(code) != 0) drill_set(code, static_cast<int32_t>(s(drill_diameter(code))));
  for (int g = 0; g < PAD_GROUPS; ++g)
    for (int code = 0; code < PAD_CODES; ++code) {
      pad_shape* p = pad_shape_edit(g, code);
      if (!p || !(p->x1 || p->x2 || p->y || p->corner || p->clearance || p->dcode_h || p->dcode_v ||
                  p->thermal_h || p->thermal_v))
        continue;
      for (int32_t* v : {&p->x1, &p->x2, &p->y, &p->corner, &p->clearance})
        *v = static_cast<int32_t>(s(*v));
    }
  for (int g : {PAD_GROUP_TOP, PAD_GROUP_BOTTOM})
    wave_oversize[g] = static_cast<int32_t>(s(wave_oversize[g]));
}

// Every write goes through the log, because a rollback of the edit record does not restore shapes.
// The component pads depend on this step: rebuild_pads reads the converted pin positions.
void convert_shape(shape_rec* sh, void* context) {
  auto* r = static_cast<run*>(context);
  const scale& s = r->s;
  for (int32_t* v : {&sh->min_x, &sh->max_x, &sh->min_y, &sh->max_y}) r->log.set(v, s(*v));
  for (shape_text* t : {&sh->name_text, &sh->alias_text})
    for (int32_t* v : {&t->x, &t->y, &t->height, &t->width}) r->log.set(v, s(*v));
  shape_vertex* v = shape_vertices(sh);
  for (int i = 0; i < sh->vertex_count; ++i) {
    r->log.set(&v[i].x, s.vertex_x(v[i].x));
    r->log.set(&v[i].y, s.vertex_y(v[i].y));
  }
  shape_pin* p = shape_pins(sh);
  for (int i = 0; i < sh->pin_count; ++i) {
    r->log.set(&p[i].x, s(p[i].x));
    r->log.set(&p[i].y, s(p[i].y));
  }
  shape_arc* a = shape_arcs(sh);
  for (int i = 0; i < sh->arc_count; ++i)
    for (int32_t* q : {&a[i].cx, &a[i].cy, &a[i].r}) r->log.set(q, s(*q));
}

void convert_net(net_rec* rec, uint32_t, void* context) {
  // A net without pins keeps the markers of its empty extent.
  if (rec->pins == 0) return;
  const scale& s = *static_cast<const scale*>(context);
  // Journalling comes before the first change, as the record must hold the old values for a
  // rollback. Components and texts follow the same order.
  net_journal(rec);
  for (int32_t* v : {&rec->min_x, &rec->max_x, &rec->min_y, &rec->max_y})
    if (*v != NO_POINT) *v = static_cast<int32_t>(s(*v));
  rec->sum_x = static_cast<int32_t>(s(rec->sum_x));
  rec->sum_y = static_cast<int32_t>(s(rec->sum_y));
}

void convert_component(cmp_rec* c, void* context) {
  const scale& s = *static_cast<const scale*>(context);
  cmp_journal(c);
  c->x = static_cast<int32_t>(s(c->x));
  c->y = static_cast<int32_t>(s(c->y));
  for (cmp_text* t : {&c->name_text, &c->alias_text}) {
    // Text offsets are converted on their own, apart from the component's position, so each is
    // rounded separately.
    t->x = static_cast<int32_t>(s(t->x));
    t->y = static_cast<int32_t>(s(t->y));
    t->height = static_cast<uint16_t>(s(t->height));
    t->width = static_cast<uint16_t>(s(t->width));
  }
  if (c->force_x != NO_POINT && c->force_y != NO_POINT) {
    c->force_x = static_cast<int32_t>(s(c->force_x));
    c->force_y = static_cast<int32_t>(s(c->force_y));
  }
}

void convert_text(txt_rec* t, void* context) {
  const scale& s = *static_cast<const scale*>(context);
  txt_journal(t);
  t->x = static_cast<int32_t>(s(t->x));
  t->y = static_cast<int32_t>(s(t->y));
  t->height = static_cast<uint16_t>(s(t->height));
  t->width = static_cast<uint16_t>(s(t->width));
}

// A pad or via as it is stored again.
struct pad_again {
  int32_t x, y;  // where it was
  pad_rec* rec;
  pad_rec fields;
  bool at_pin;  // a component pad where its pin is
};

int collect_pad(pad_handle* h, void* context) {
  const pad_rec& f = *h->pad;
  int32_t px = 0, py = 0;
  // Compares the pad with its component's position plus the rotated pin offset, in 64 bits so that
  // the sum can't overflow. This holds only while pads, components and shapes are all still in old
  // units.
  const bool at_pin = f.cmp && f.cmp->shape &&
                      shp_pad_pos(f.cmp->shape, f.pin, f.cmp->rotation, &px, &py) &&
                      int64_t{f.cmp->x} + px == h->x && int64_t{f.cmp->y} + py == h->y;
  static_cast<std::vector<pad_again>*>(context)->push_back({h->x, h->y, h->pad, f, at_pin});
  return 0;
}

// Every pad and via as it is before anything changes.
std::vector<pad_again> pads_before() {
  std::vector<pad_again> pads;
  pad_for_each(collect_pad, &pads);
  return pads;
}

// Stores every pad and via anew at its converted place: a component pad
// that sat at its pin where that pin now is (the converted component and
// shape), so that the component finds its pads again; any other at its
// position converted. False
// when a place is taken or lies outside the working area (the caller rolls
// back), with the error in *error.
bool rebuild_pads(const scale& s, const std::vector<pad_again>& pads, int* error) {
  // All pads leave before the first is stored again. Otherwise a converted place could be taken by
  // a pad still waiting at its old position.
  for (const pad_again& p : pads) {
    pad_handle* h = pad_handle_new();
    h->x = p.x;
    h->y = p.y;
    h->pad = p.rec;
    pad_remove(h);
    pad_handle_free(h);
  }
  for (const pad_again& p : pads) {
    const pad_rec& f = p.fields;
    int64_t x = s(p.x), y = s(p.y);
    int32_t px = 0, py = 0;
    // Rounding a sum differs from summing rounded parts. With from 2 and to 1, a component at 3
    // with a pin offset of 3 has its pad at 6; alone the pad would go to 3, but component and
    // offset each become 2, so the pin is at 4 and the pad must follow.
    if (p.at_pin && shp_pad_pos(f.cmp->shape, f.pin, f.cmp->rotation, &px, &py)) {
      x = int64_t{f.cmp->x} + px;
      y = int64_t{f.cmp->y} + py;
    }
    // Tested again because a place built from component and pin can differ from the directly
    // converted one that check_pad tested.
    if (!in(x, -W, W) || !in(y, -W, W)) {
      *error = ERR_BAD_RESCALE_FACTOR.number;
      return false;
    }
    // Of the old flags only those under PAD_SHIFT_MASK are passed on. A failed store is reported
    // as an overlap.
    if (!pad_new(static_cast<int32_t>(x), static_cast<int32_t>(y), f.cmp, f.net, f.code, f.rot,
                 f.flags & PAD_SHIFT_MASK, f.via_type, f.mask, f.pin)) {
      *error = ERR_RESCALE_OVERLAP.number;
      return false;
    }
  }
  return true;
}

// A piece of copper as it is stored again.
struct copper_again {
  int layer;
  int kind;
  trc_rec* rec;
  int32_t a = 0, b = 0;  // tree keys of a straight piece
  straight_new line{};
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // a vector
  garc arc{};
  gpoly* outline = nullptr;
  glist* fill = nullptr;
  int fill_pattern = 0, fill_dist = 0, min_clear = 0, thermal = 0;
};

// Builds a new polygon from the converted points and leaves the old one untouched. The caller owns
// the result; a null polygon gives null.
gpoly* convert_poly(const scale& s, const gpoly* p) {
  if (!p) return nullptr;
  gpnt* points = nullptr;
  for (const gpnt* q = p->pnts; q; q = q->next)
    pnt_append(&points, static_cast<int32_t>(s(q->x)), static_cast<int32_t>(s(q->y)));
  gpoly* out = poly_new(points);
  pnt_free_list(&points);
  return out;
}

// Frees the converted polygons from index from onwards. Earlier pieces have already been stored,
// so their polygons belong to the store.
void free_converted(std::vector<copper_again>* pieces, size_t from) {
  for (size_t i = from; i < pieces->size(); ++i) {
    copper_again& c = (*pieces)[i];
    if (c.outline) poly_free(c.outline);
    poly_list_free(&c.fill);
    c.outline = nullptr;
  }
}

// Stores all copper anew, converted, layer by layer: the straight pieces of
// the four trees in tree order, then the vectors, arcs and copper areas in
// list order, each with its net, its trace code and of its flags only
// TRC_VARIABLE. False when a piece cannot be stored (the caller rolls back).
bool rebuild_copper(const scale& s) {
  // Everything is collected before anything is removed, since removal would change the trees and
  // lists during the walk.
  std::vector<copper_again> pieces;
  for (int layer = 1; layer < TRC_LAYERS; ++layer) {
    for (int t = 0; t < 4; ++t) {
      std::vector<straight_piece> line;
      collect_tree(trc_trees[layer][t], &line);
      for (const straight_piece& p : line) {
        copper_again c{layer, TREE_KINDS[t], p.rec};
        c.a = p.a;
        c.b = p.b;
        c.line = convert_straight(s, TREE_KINDS[t], p);
        pieces.push_back(c);
      }
    }
    for (const trc_listed* r = trc_lists[layer][TRC_LIST_VEC].head; r; r = r->next) {
      if (r->sweep) continue;
      auto* v = static_cast<const trc_vec*>(r);
      copper_again c{layer, TRC_VEC, const_cast<trc_listed*>(r)};
      c.x1 = static_cast<int32_t>(s(v->x1));
      c.y1 = static_cast<int32_t>(s(v->y1));
      c.x2 = static_cast<int32_t>(s(v->x2));
      c.y2 = static_cast<int32_t>(s(v->y2));
      pieces.push_back(c);
    }
    for (const trc_listed* r = trc_lists[layer][TRC_LIST_ARC].head; r; r = r->next) {
      if (r->sweep) continue;
      copper_again c{layer, TRC_ARC, const_cast<trc_listed*>(r)};
      c.arc = *static_cast<const trc_arc*>(r)->arc;
      // The arc is copied by value, so its box pointer would still lead to the old arc's box; it
      // is cleared before the copy is stored.
      c.arc.box = nullptr;
      c.arc.cx = static_cast<int32_t>(s(c.arc.cx));
      c.arc.cy = static_cast<int32_t>(s(c.arc.cy));
      c.arc.r = static_cast<int32_t>(s(c.arc.r));
      pieces.push_back(c);
    }
    for (const trc_listed* r = trc_lists[layer][TRC_LIST_POLY].head; r; r = r->next) {
      if (r->sweep) continue;
      auto* p = static_cast<const trc_poly*>(r);
      copper_again c{layer, TRC_POLY, const_cast<trc_listed*>(r)};
      c.outline = convert_poly(s, p->outline);
      for (const glist* g = p->fill; g; g = g->next)
        poly_list_append(&c.fill, convert_poly(s, g->item));
      c.fill_pattern = p->fill_pattern;
      c.fill_dist = static_cast<int>(s(p->fill_dist));
      c.min_clear = static_cast<int>(s(p->min_clear));
      c.thermal = p->thermal;
      pieces.push_back(c);
    }
  }
  // The old copper leaves the store (kept by the edit record until it ends).
  for (copper_again& c : pieces) {
    trc_handle* h = trc_handle_new();
    h->kind = static_cast<uint8_t>(c.kind);
    h->layer = static_cast<uint32_t>(c.layer);
    h->a = c.a;
    h->b = c.b;
    h->rec = c.rec;
    trc_remove(h);
    trc_handle_free(h);
  }
  for (size_t i = 0; i < pieces.size(); ++i) {
    copper_again& c = pieces[i];
    // The old record is read after its removal, which works only while the edit record keeps it.
    // This function must therefore run inside an open edit_scope.
    const uint32_t net = c.rec->net;
    // Only the low six bits are passed on as the trace code, a value from 0 to 63.
    const int code = c.rec->code & 0x3F;
    const int flags = c.rec->flags & TRC_VARIABLE;
    trc_handle* stored = nullptr;
    switch (c.kind) {
      case TRC_VEC:
        stored = trc_store_vec(c.x1, c.y1, c.x2, c.y2, c.layer, net, code, flags);
        break;
      case TRC_ARC:
        stored = trc_store_arc(&c.arc, c.layer, net, code, flags);
        break;
      case TRC_POLY:
        stored = trc_store_poly(c.outline, c.fill, c.layer, net, code, flags, c.fill_pattern,
                                c.fill_dist, c.min_clear, c.thermal);
        // A successful store takes over both polygons. On failure they remain here, and
        // free_converted starts at this very piece to release them.
        if (stored) c.outline = nullptr, c.fill = nullptr;
        break;
      default:
        stored =
            trc_store_seg(c.kind, static_cast<int32_t>(c.line.a), static_cast<int32_t>(c.line.b),
                          static_cast<int32_t>(c.line.high), c.layer, net, code, flags);
        break;
    }
    if (!stored) {
      free_converted(&pieces, i);
      return false;
    }
  }
  return true;
}

// Records the refusal and returns false, so that a failed step can be chained with || and leave
// the result false.
bool refuse(int error, const std::string& what) {
  last_refusal = error;
  last_refusal_what = what;
  return false;
}

}  // namespace

// Tries the conversion without changing the design and returns 0 when it can go ahead, else the
// error number; what may be null and otherwise receives the name of the offending item. Each stage
// runs only if the earlier ones found nothing.
int design_rescale_check(std::string* what) {
  checker c;
  // The raw ratio is used here and not current_scale, which would turn a value below 1 into 1. No
  // conversion takes place until the range test below has passed, so a zero divisor is not
  // reached.
  c.s = {res_ratio_num, res_ratio_den};
  const int64_t from = res_ratio_num, to = res_ratio_den;
  // Both factors must lie within 1 and RESCALE_MAX_FACTOR, and neither may exceed the other by
  // more than RESCALE_MAX_RATIO times. The products avoid a division that would round.
  if (!in(from, 1, RESCALE_MAX_FACTOR) || !in(to, 1, RESCALE_MAX_FACTOR) ||
      to > from * RESCALE_MAX_RATIO || from > to * RESCALE_MAX_RATIO) {
    c.fail(ERR_BAD_RESCALE_FACTOR.number, std::string());
  } else {
    check_header(&c);
    if (!c.error) check_tech(&c);
    if (!c.error) shp_for_each(check_shape, &c);
    if (!c.error) net_for_each(check_net, &c);
    if (!c.error) for_each_component(check_component, &c);
    if (!c.error) txt_for_each(check_text, &c);
    pad_check pc{&c, {}};
    if (!c.error) pad_for_each(check_pad, &pc);
    if (!c.error) check_copper(&c);
  }
  if (what) *what = c.what;
  return c.error;
}

// Shows nothing for 0. An error other than the two named ones is shown as a bad factor, without
// the item's name.
void design_rescale_refusal_show(int error, const std::string& what) {
  if (error == ERR_RESCALE_TOO_LARGE.number)
    show_error(ERR_RESCALE_TOO_LARGE, what);
  else if (error == ERR_RESCALE_OVERLAP.number)
    show_error(ERR_RESCALE_OVERLAP, what);
  else if (error != 0)
    show_error(ERR_BAD_RESCALE_FACTOR);
}

int design_rescale_refusal(std::string* what) {
  if (what) *what = last_refusal_what;
  return last_refusal;
}

// Returns 1 when the design was converted and 0 when it was refused; the reason is then available
// from design_rescale_refusal. A refusal by the check comes before anything is changed.
int design_rescale() {
  last_refusal = 0;
  last_refusal_what.clear();
  std::string what;
  if (const int error = design_rescale_check(&what)) {
    refuse(error, what);
    return 0;
  }

  wait_cursor_begin();
  run r;
  r.s = current_scale();
  // Must precede the stages below, because collect_pad compares pads with pins in the old units.
  const std::vector<pad_again> pads = pads_before();
  bool done = false;
  {
    // The inner block ends the edit record before the stage display and the wait cursor are
    // cleared. The value log is declared outside it and so is still there after a rollback.
    edit_scope record;
    ddf_stage_show('P');
    stage_board(&r);
    ddf_stage_show('T');
    stage_tech(r.s);
    ddf_stage_show('S');
    shp_for_each(convert_shape, &r);
    ddf_stage_show('N');
    net_for_each(convert_net, &r.s);
    ddf_stage_show('C');
    for_each_component(convert_component, &r.s);
    force_vec_update();
    histo_update();
    int error = 0;
    // Needs the shapes and components already converted, since pads at pins take their places from
    // them. After a failure here texts and copper are not touched.
    done = rebuild_pads(r.s, pads, &error) ||
           refuse(error, error == ERR_RESCALE_OVERLAP.number ? "pads" : "");
    if (done) {
      ddf_stage_show('T');
      txt_for_each(convert_text, &r.s);
      ddf_stage_show('L');
      done = rebuild_copper(r.s) || refuse(ERR_RESCALE_OVERLAP.number, "pieces of copper");
    }
    if (done) {
      design_changed(OBJ_ALL);
      record.commit();
      // The marks of the last checks point at the old places.
      check_item_set(DISP_CONN_ERROR, 0);
      check_item_set(DISP_DRC_ERROR, 0);
      drc_errors_clear();
    } else {
      // The stores go back first, then the logged header and shape values, which leaves both
      // halves in the old units again.
      record.rollback();
      r.log.restore();
    }
  }
  ddf_stage_clear();
  wait_cursor_end();
  return done ? 1 : 0;
}
