#include "engine/db/trc_rel.h"

#include <algorithm>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_dir.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/rtl/basetypes.h"

namespace {

int drag_on = 0;

int kind_of(const trc_handle* h) { return h->kind & static_cast<uint8_t>(~TRC_UNSTORED); }

bool is_line(int kind) { return kind >= TRC_HOR && kind <= TRC_VEC; }

// The object as one of the three geometric shapes the relations measure.
struct shape_of {
  int kind = 0;
  gseg seg{};  // straight kinds and vectors
  const garc* arc = nullptr;
  const trc_poly* poly = nullptr;
  int32_t w = 0;  // half width (w + 1) / 2
  int32_t width = 0;
};

bool shape_get(const trc_handle* h, shape_of* s) {
  if (!h || !h->rec) return false;
  s->kind = kind_of(h);
  s->width = trc_obj_width(h);
  s->w = static_cast<int32_t>((int64_t{s->width} + 1) / 2);
  if (is_line(s->kind)) {
    int32_t x1, y1, x2, y2;
    if (!trc_seg_ends(h, &x1, &y1, &x2, &y2)) return false;
    s->seg.tag = GSEG_TAG;
    seg_set(&s->seg, x1, y1, x2, y2);
    return true;
  }
  if (s->kind == TRC_ARC) {
    s->arc = static_cast<const trc_arc*>(h->rec)->arc;
    return s->arc != nullptr;
  }
  if (s->kind == TRC_POLY) {
    s->poly = static_cast<const trc_poly*>(h->rec);
    return true;
  }
  return false;
}

// 1 when (x, y) lies in the polygon's copper (its fill contours, even-odd).
bool in_copper(const trc_poly* p, int32_t x, int32_t y) {
  return p->fill && p->outline && pnt_in_poly_list(x, y, p->outline, p->fill) != 0;
}

// 1 when an end point of the shape lies in the polygon's copper (for a
// polygon: the first point of any of its fill contours).
bool shape_inside(const trc_poly* p, const shape_of& s) {
  if (!p->fill) return false;
  if (is_line(s.kind)) return in_copper(p, s.seg.x1, s.seg.y1) || in_copper(p, s.seg.x2, s.seg.y2);
  if (s.kind == TRC_ARC) {
    int32_t xs, ys, xe, ye;
    arc_end_pnts(s.arc, &xs, &ys, &xe, &ye);
    return in_copper(p, xs, ys) || in_copper(p, xe, ye);
  }
  if (s.kind == TRC_POLY) {
    for (const glist* l = s.poly->fill; l; l = l->next)
      if (l->item && l->item->pnts && in_copper(p, l->item->pnts->x, l->item->pnts->y)) return true;
  }
  return false;
}

// Squared distance between two shapes; polygons by their fill contours
// within c, containment counting as 0. NO_DIST when nothing is near.
int64_t shape_dist2(const shape_of& a, const shape_of& b, int32_t c) {
  if (a.kind == TRC_POLY || b.kind == TRC_POLY) {
    const shape_of& p = a.kind == TRC_POLY ? a : b;
    const shape_of& o = a.kind == TRC_POLY ? b : a;
    if (!p.poly->fill) return NO_DIST;
    if (o.kind == TRC_POLY && !o.poly->fill) return NO_DIST;
    if (shape_inside(p.poly, o)) return 0;
    if (o.kind == TRC_POLY && shape_inside(o.poly, p)) return 0;
    if (is_line(o.kind)) return poly_list_seg_dist2(p.poly->fill, &o.seg, c);
    if (o.kind == TRC_ARC) return poly_list_arc_dist2(p.poly->fill, o.arc, c);
    return poly_list_list_dist2(o.poly->fill, p.poly->fill, c);
  }
  if (is_line(a.kind) && is_line(b.kind)) return seg_seg_dist2(&a.seg, &b.seg);
  if (a.kind == TRC_ARC && b.kind == TRC_ARC) return arc_arc_dist2(a.arc, b.arc);
  if (a.kind == TRC_ARC) return seg_arc_dist2(&b.seg, a.arc);
  return seg_arc_dist2(&a.seg, b.arc);
}

int64_t sq(int64_t v) { return v * v; }

// A box of the caller's frame for pad_box (no pool record); edge segments
// that a test made for it go with it.
struct local_box {
  gbox box{GBOX_TAG, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
  local_box() = default;
  local_box(const local_box&) = delete;
  local_box& operator=(const local_box&) = delete;
  ~local_box() {
    for (gseg* e : {box.bottom, box.top, box.left, box.right})
      if (e) seg_free(e);
  }
};

}  // namespace

int trc_drag_active() { return drag_on; }
void trc_drag_active_set(int on) { drag_on = on ? 1 : 0; }
void trc_rel_reset() { drag_on = 0; }

int32_t trc_obj_width(const trc_handle* h) {
  return h && h->rec ? std::max(0, trc_code_width(h->rec->code)) : 0;
}

int32_t trc_obj_clearance(const trc_handle* h) {
  if (!h || !h->rec) return 0;
  if (kind_of(h) == TRC_POLY) return static_cast<const trc_poly*>(h->rec)->min_clear;
  return std::max(0, trc_code_clearance(h->rec->code));
}

int trc_overlap(const trc_handle* a, const trc_handle* b) {
  if (!a || !b || a->rec == b->rec) return REL_APART;
  shape_of sa, sb;
  if (!shape_get(a, &sa) || !shape_get(b, &sb)) return REL_APART;
  const int64_t wsum = int64_t{sa.width} + sb.width;
  const bool same = a->rec->net == b->rec->net;
  int64_t limit;
  if (!same) {
    limit = (wsum + 1) / 2 + std::max(trc_obj_clearance(a), trc_obj_clearance(b));
  } else if (trc_drag_active()) {
    limit = wsum / 2;
  } else {
    limit = (90 * wsum + 100) / 200 - (int64_t{std::min(sa.width, sb.width)} + 1) / 2;
  }
  limit = std::max<int64_t>(limit, 0);
  const int64_t d2 =
      shape_dist2(sa, sb, static_cast<int32_t>(std::min<int64_t>(limit, WORLD_LIMIT * 4)));
  if (d2 == NO_DIST) return REL_APART;
  if (!same) return d2 < sq(limit) ? REL_VIOLATION : REL_APART;
  return d2 <= sq(limit) ? REL_CONNECTED : REL_APART;
}

int trc_pad_relation(const trc_handle* object, const pad_handle* pad) {
  if (!object || !pad || !pad->pad) return REL_APART;
  shape_of s;
  if (!shape_get(object, &s)) return REL_APART;
  const int layer = static_cast<int>(object->layer);
  const pad_rec* rec = pad->pad;
  if (layer != LAYER_BOARD && !pad_on_layer(rec, layer, 1)) return REL_APART;
  const int group = pad_layer_group(layer);
  const int code = rec->code;
  int32_t radius;
  // A pad turned by other than quarter turns is measured as its turned inner
  // rectangle with the corner radius (its real outline), whatever the copper
  // (the box of pad_rect holds the whole turned pad and reaches beyond its
  // corners); in quarter turns and for round pads the box serves.
  bool outline_mode = !pad_shape_round(group, code, &radius) && rec->rot % 5760 != 0;

  const bool pad_netless = rec->net == NO_NET;
  const bool same = !pad_netless && rec->net == object->rec->net;
  const bool mask_has = (rec->mask & layer_bit(layer)) != 0;
  const int32_t w = s.w;

  int32_t r = 0, clear = 0;
  gpoly* outline = nullptr;
  gbox* box = nullptr;
  local_box pad_box_here;
  bool touches = false;
  if (outline_mode) outline = pad_inner_outline(pad, layer, &r, &clear);
  if (outline) {
    if (is_line(s.kind))
      touches = seg_poly_overlap(&s.seg, outline) != 0;
    else if (s.kind == TRC_ARC)
      touches = arc_poly_dist2(s.arc, outline) == 0;  // an end inside, or crossing an edge
  } else {
    outline_mode = false;
    box = &pad_box_here.box;
    pad_box(pad, box, layer, &r, &clear, 0);
    if (is_line(s.kind))
      touches = seg_box_overlap(&s.seg, box) != 0;
    else if (s.kind == TRC_ARC)
      touches = arc_box_overlap(s.arc, box) != 0;
  }
  // The distance limit of the relation when nothing touches (0 and exact
  // when the router drags copper of the pad's own net), and the limit as the
  // margin of the polygon measures.
  int64_t limit;
  bool exact_only = false;
  if (same) {
    const bool shifted_via = !rec->cmp && (rec->flags & PAD_SHIFT_MASK) != 0;
    if (autoroute_active() && trc_drag_active() && !shifted_via) {
      exact_only = true;
      limit = 0;
    } else {
      const int32_t half_h = (pad_shape_get(group, code).y + 1) / 2;
      const int64_t o = std::min({int64_t{w}, int64_t{half_h}, int64_t{12}});
      limit = int64_t{r} + w > o ? int64_t{r} + w - o : o;
    }
  } else {
    const int64_t c = std::max<int64_t>(trc_obj_clearance(object), clear);
    limit = int64_t{r} + w + c;
  }
  const int32_t c32 = static_cast<int32_t>(std::min<int64_t>(limit, WORLD_LIMIT * 4));

  // A polygon touches the pad when its copper holds the pad's centre or a
  // fill contour edge meets the pad's box or outline, as a segment does.
  // Against the box, the edges within c32 (not negative) hold every edge
  // that meets the box, so one pass over them answers both whether the
  // polygon touches and, when it does not, how far it is.
  int64_t poly_box_d2 = NO_DIST;
  bool poly_box_measured = false;
  if (s.kind == TRC_POLY && s.poly->fill) {
    if (in_copper(s.poly, pad->x, pad->y)) {
      touches = true;
    } else if (outline_mode) {
      glist node{nullptr, outline};
      touches = poly_list_list_dist2(s.poly->fill, &node, 0) == 0;
    } else if (c32 >= 0) {
      poly_box_d2 = poly_box_dist(s.poly->fill, box, c32, &touches);
      poly_box_measured = true;
    } else {
      touches = poly_box_dist(s.poly->fill, box, 0) == 0;
    }
  }

  int result = REL_APART;
  if (touches) {
    if (!same)
      result = REL_VIOLATION;
    else
      result = mask_has ? REL_CONNECTED : REL_APART;
  } else {
    int64_t d2;
    if (outline_mode) {
      if (is_line(s.kind)) {
        d2 = seg_poly_dist2(&s.seg, outline);
      } else if (s.kind == TRC_ARC) {
        d2 = arc_poly_dist2(s.arc, outline);
      } else {
        glist node{nullptr, outline};
        d2 = s.poly->fill ? poly_list_list_dist2(s.poly->fill, &node, c32) : NO_DIST;
      }
    } else if (is_line(s.kind)) {
      d2 = seg_box_dist2(&s.seg, box);
    } else if (s.kind == TRC_ARC) {
      d2 = arc_box_dist2(s.arc, box);
    } else if (poly_box_measured) {
      d2 = poly_box_d2;
    } else {
      d2 = s.poly->fill ? poly_box_dist(s.poly->fill, box, c32) : NO_DIST;
    }
    if (d2 != NO_DIST) {
      if (same) {
        // The mask decides as for touching copper: a pad without copper on
        // the layer's mask is not connected there.
        if (!mask_has) {
          result = REL_APART;
        } else if (exact_only) {
          result = d2 == 0 ? REL_CONNECTED : REL_APART;
        } else if (d2 < sq(r) || (limit < int64_t{w} + r && d2 <= sq(limit))) {
          result = REL_CONNECTED;
        }
      } else if (d2 < sq(limit)) {
        result = REL_VIOLATION;
      }
    }
  }
  if (outline) poly_free(outline);
  return result;
}

namespace {

// The layers in which a via is drilled (its type's span).
bool via_spans_layer(const pad_rec* rec, int layer) {
  return (via_type_to_mask(rec->via_type & PAD_VIA_TYPE_MASK) & layer_bit(layer)) != 0;
}

// A pad's copper on one layer for the pad-to-pad tests: the box of pad_rect
// (with the wave-solder oversize), or, for a pad turned by other than quarter
// turns, its turned inner rectangle; either grown by r is the copper.
struct pad_copper {
  gbox* box = nullptr;
  gpoly* outline = nullptr;
  int32_t r = 0, c = 0;
  local_box here;

  pad_copper(const pad_handle* h, int layer) {
    const int group = pad_layer_group(layer);
    int32_t radius;
    // The oversize lengthens a pad along the board's axes: such a pad keeps
    // its box (which holds the turned pad).
    const bool oversized = wave_oversize[group] != 0;
    if (!oversized && h->pad->rot % ANGLE_90 != 0 && !pad_shape_round(group, h->pad->code, &radius))
      outline = pad_inner_outline(h, layer, &r, &c);
    if (!outline) {
      box = &here.box;
      pad_box(h, box, layer, &r, &c, 1);
    }
  }
  ~pad_copper() {
    if (outline) poly_free(outline);
  }
  pad_copper(const pad_copper&) = delete;
  pad_copper& operator=(const pad_copper&) = delete;

  // As pnt_box_dist2 does for the box: outside, the squared distance to the
  // copper's core; inside, the square of the distance to its nearest edge.
  int64_t point_dist2(int32_t x, int32_t y) const {
    if (box) return pnt_box_dist2(x, y, box);
    if (!pnt_in_poly(x, y, outline)) return pnt_poly_dist2(x, y, outline);
    int64_t best = NO_DIST;
    gseg edge{};
    edge.tag = GSEG_TAG;
    for (const gpnt* p = outline->pnts; p; p = p->next) {
      const gpnt* q = p->next ? p->next : outline->pnts;
      seg_set(&edge, p->x, p->y, q->x, q->y);
      best = std::min(best, pnt_seg_dist2(x, y, &edge));
    }
    return best;
  }
};

// A new polygon of a box's four corners.
gpoly* box_poly(const gbox* b) {
  gpnt* list = nullptr;
  pnt_append(&list, b->x1, b->y1);
  pnt_append(&list, b->x2, b->y1);
  pnt_append(&list, b->x2, b->y2);
  pnt_append(&list, b->x1, b->y2);
  gpoly* p = poly_new(list);
  pnt_free_list(&list);
  return p;
}

// A's hole reaches across b's copper edge on the layer.
bool hole_hits(const pad_handle* a, const pad_handle* b, int layer) {
  const int32_t hole = pad_hole_radius(a->pad->code);
  if (hole == 0) return false;
  if (!a->pad->cmp && !via_spans_layer(a->pad, layer)) return false;
  if (!pad_on_layer(b->pad, layer, 1)) return false;
  const pad_copper cb(b, layer);
  return cb.point_dist2(a->x, a->y) < sq(int64_t{hole} + cb.r);
}

bool boxes_overlap(const gbox* a, const gbox* b) {
  return a->x1 <= b->x2 && b->x1 <= a->x2 && a->y1 <= b->y2 && b->y1 <= a->y2;
}

}  // namespace

int pad_pad_relation(const pad_handle* a, const pad_handle* b) {
  if (!a || !b || !a->pad || !b->pad || a->pad == b->pad) return 0;
  int first = 0, last = 2;
  if (!a->pad->cmp || !b->pad->cmp) first = 1, last = num_layers;
  const bool same = a->pad->net != NO_NET && a->pad->net == b->pad->net;
  int result = 0;
  for (int layer = first; layer <= last && !result; ++layer) {
    if (same) {
      result = hole_hits(a, b, layer) || hole_hits(b, a, layer);
      continue;
    }
    if (!pad_on_layer(a->pad, layer, 1) || !pad_on_layer(b->pad, layer, 1)) continue;
    const pad_copper ca(a, layer), cb(b, layer);
    const int64_t lim = int64_t{ca.r} + cb.r + std::max(ca.c, cb.c);
    if (ca.box && cb.box) {
      result = boxes_overlap(ca.box, cb.box) || box_box_dist2(ca.box, cb.box) < sq(lim);
      continue;
    }
    // A turned pad: its real outline against the other's, a box as its four
    // corners. Touching or overlapping copper violates as overlapping boxes do.
    gpoly* pa = ca.outline ? nullptr : box_poly(ca.box);
    gpoly* pb = cb.outline ? nullptr : box_poly(cb.box);
    const int64_t d2 = poly_poly_dist2(ca.outline ? ca.outline : pa, cb.outline ? cb.outline : pb);
    if (pa) poly_free(pa);
    if (pb) poly_free(pb);
    result = d2 != NO_DIST && (d2 == 0 || d2 < sq(lim));
  }
  return result;
}

// ---- Contact points --------------------------------------------------------------------

namespace {

// The point of a straight kind at (line, along).
void line_point(int kind, int64_t line, int64_t along, int32_t* x, int32_t* y) {
  int64_t px, py;
  switch (kind) {
    case TRC_HOR:
      px = along, py = line;
      break;
    case TRC_VER:
      px = line, py = along;
      break;
    case TRC_D45:  // line = x - y, along = x + y
      px = (along + line) >> 1, py = px - line;
      break;
    default:  // D135: line = x + y, along = x - y
      px = (along + line) >> 1, py = line - px;
      break;
  }
  *x = static_cast<int32_t>(std::clamp<int64_t>(px, INT32_MIN, INT32_MAX));
  *y = static_cast<int32_t>(std::clamp<int64_t>(py, INT32_MIN, INT32_MAX));
}

// The low and high ends of a straight object along its line.
void straight_span(const trc_handle* h, int64_t* line, int64_t* lo, int64_t* hi) {
  int32_t x1, y1, x2, y2;
  trc_seg_ends(h, &x1, &y1, &x2, &y2);
  int64_t l1, a1, l2, a2;
  trc_line_coords(kind_of(h), x1, y1, &l1, &a1);
  trc_line_coords(kind_of(h), x2, y2, &l2, &a2);
  *line = l1;
  *lo = std::min(a1, a2);
  *hi = std::max(a1, a2);
}

void add_pnt(gpnt** list, int32_t x, int32_t y) { pnt_append(list, x, y); }

// The crossing of the lines of two straight objects of different kinds.
void line_crossing(const trc_handle* a, const trc_handle* b, int32_t* x, int32_t* y) {
  int64_t la, loa, hia, lb, lob, hib;
  straight_span(a, &la, &loa, &hia);
  straight_span(b, &lb, &lob, &hib);
  const int ka = kind_of(a), kb = kind_of(b);
  // A point on each line.
  int32_t xa, ya, xb, yb;
  line_point(ka, la, loa, &xa, &ya);
  line_point(kb, lb, lob, &xb, &yb);
  if (ka == TRC_HOR) {
    *y = ya;
    *x = trc_x_at_y(xb, yb, kb, ya);
  } else if (kb == TRC_HOR) {
    *y = yb;
    *x = trc_x_at_y(xa, ya, ka, yb);
  } else if (ka == TRC_VER) {
    *x = xa;
    *y = trc_y_at_x(xb, yb, kb, xa);
  } else if (kb == TRC_VER) {
    *x = xb;
    *y = trc_y_at_x(xa, ya, ka, xb);
  } else {
    // One D45 (x - y = d) and one D135 (x + y = s).
    const int64_t d = ka == TRC_D45 ? la : lb;
    const int64_t s = ka == TRC_D45 ? lb : la;
    line_point(TRC_D45, d, s, x, y);
  }
}

// End points of an object (arcs and polygons: the corners of their extent).
void end_points(const trc_handle* h, gpnt** list) {
  int32_t x1, y1, x2, y2;
  trc_extent(h, &x1, &y1, &x2, &y2);
  add_pnt(list, x1, y1);
  add_pnt(list, x2, y2);
}

}  // namespace

gpnt* trc_contact_points(const trc_handle* a, const trc_handle* b) {
  shape_of sa, sb;
  if (!shape_get(a, &sa) || !shape_get(b, &sb)) return nullptr;
  gpnt* list = nullptr;
  const bool a_straight = sa.kind <= TRC_D135, b_straight = sb.kind <= TRC_D135;
  int32_t x, y, x1, y1, x2, y2;
  if (sa.kind == TRC_POLY || sb.kind == TRC_POLY) {
    const shape_of& p = sb.kind == TRC_POLY ? sb : sa;
    const shape_of& o = sb.kind == TRC_POLY ? sa : sb;
    const trc_handle* other = sb.kind == TRC_POLY ? a : b;
    if (p.poly->fill) {
      if (is_line(o.kind))
        list = poly_list_seg_crossings(p.poly->fill, &o.seg, 1);
      else if (o.kind == TRC_ARC)
        list = poly_list_arc_crossings(p.poly->fill, o.arc, 1);
      else if (o.poly->fill)
        list = poly_list_list_crossings(o.poly->fill, p.poly->fill, 1);
    }
    if (!list) end_points(other, &list);
  } else if (a_straight && b_straight && sa.kind == sb.kind) {
    int64_t la, loa, hia, lb, lob, hib;
    straight_span(a, &la, &loa, &hia);
    straight_span(b, &lb, &lob, &hib);
    line_point(sa.kind, la, loa < lob ? hia : loa, &x, &y);
    add_pnt(&list, x, y);
  } else if (a_straight && b_straight) {
    line_crossing(a, b, &x, &y);
    add_pnt(&list, x, y);
  } else if (is_line(sa.kind) && is_line(sb.kind)) {
    if (seg_intersect(&sa.seg, &sb.seg, &x, &y, 1)) {
      add_pnt(&list, x, y);
    } else {
      const dist_pair pr = seg_seg_pair(&sa.seg, &sb.seg);
      add_pnt(&list, pr.ax, pr.ay);
      add_pnt(&list, pr.bx, pr.by);
    }
  } else if (sa.kind == TRC_ARC && sb.kind == TRC_ARC) {
    int n = arc_arc_intersect(sa.arc, sb.arc, &x1, &y1, &x2, &y2);
    if (n == 0) n = arc_arc_nearest(sa.arc, sb.arc, &x1, &y1, &x2, &y2), n = 2;
    add_pnt(&list, x1, y1);
    if (n > 1) add_pnt(&list, x2, y2);
  } else {
    const gseg* seg = sa.kind == TRC_ARC ? &sb.seg : &sa.seg;
    const garc* arc = sa.kind == TRC_ARC ? sa.arc : sb.arc;
    int n = seg_arc_intersect(seg, arc, &x1, &y1, &x2, &y2, 1);
    if (n == 0) seg_arc_nearest(seg, arc, &x1, &y1, &x2, &y2), n = 2;
    add_pnt(&list, x1, y1);
    if (n > 1) add_pnt(&list, x2, y2);
  }
  if (a_straight) {
    int64_t la, loa, hia;
    straight_span(a, &la, &loa, &hia);
    for (gpnt* p = list; p; p = p->next) {
      int64_t l, along;
      trc_line_coords(sa.kind, p->x, p->y, &l, &along);
      line_point(sa.kind, la, std::clamp(along, loa, hia), &p->x, &p->y);
    }
  }
  return list;
}

// ---- The board outline against copper ------------------------------------------------

int trc_crosses_edge(const trc_handle* edge, const trc_handle* object) {
  shape_of e, o;
  if (!shape_get(edge, &e) || !shape_get(object, &o)) return 0;
  if (e.kind == TRC_POLY || o.kind == TRC_POLY || o.w <= 0) return 0;
  const int64_t d2 = shape_dist2(e, o, o.w);
  return d2 != NO_DIST && d2 < sq(o.w) ? 1 : 0;
}

int pad_crosses_edge(const trc_handle* edge, const pad_handle* pad, int layer) {
  shape_of e;
  if (!pad || !pad->pad || !shape_get(edge, &e) || e.kind == TRC_POLY) return 0;
  const pad_rec* rec = pad->pad;
  int32_t radius = 0, r = 0, clear = 0;
  const int group = pad_layer_group(layer);
  gpoly* outline = nullptr;
  if (!pad_shape_round(group, rec->code, &radius) && rec->rot % 5760 != 0)
    outline = pad_inner_outline(pad, layer, &r, &clear);
  int64_t d2;
  if (outline) {
    d2 = is_line(e.kind) ? seg_poly_dist2(&e.seg, outline) : arc_poly_dist2(e.arc, outline);
    poly_free(outline);
    if (d2 == NO_DIST) return 0;
    return d2 < sq(r) || (r == 0 && d2 == 0) ? 1 : 0;
  }
  local_box here;
  pad_box(pad, &here.box, layer, &r, &clear, 0);
  if (r > 0) {
    d2 = is_line(e.kind)
             ? (seg_box_overlap(&e.seg, &here.box) ? 0 : seg_box_dist2(&e.seg, &here.box))
             : (arc_box_overlap(e.arc, &here.box) ? 0 : arc_box_dist2(e.arc, &here.box));
    return d2 != NO_DIST && d2 < sq(r) ? 1 : 0;
  }
  // Square corners: the copper is the box; a piece along one of its sides
  // only touches it.
  const gbox& b = here.box;
  if (int64_t{b.x2} - b.x1 >= 2 && int64_t{b.y2} - b.y1 >= 2)
    box_set(&here.box, b.x1 + 1, b.y1 + 1, b.x2 - 1, b.y2 - 1);
  return (is_line(e.kind) ? seg_box_overlap(&e.seg, &here.box) : arc_box_overlap(e.arc, &here.box))
             ? 1
             : 0;
}
