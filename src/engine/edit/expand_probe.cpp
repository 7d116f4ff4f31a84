// The steps of trc_pad_relation and trc_overlap for a straight probe, split
// into what depends on the obstacle alone (done once) and what depends on
// the probe.
#include "engine/edit/expand_probe.h"

#include <algorithm>

#include "engine/db/layers.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_rel.h"
#include "libs/graph/dist.h"
#include "libs/graph/isect.h"
#include "libs/rtl/basetypes.h"

namespace {

void let_go(pad_probe* p) {
  if (p->outline) poly_free(p->outline);
  p->outline = nullptr;
  // Edge segments a distance test may have made for the box.
  for (gseg** e : {&p->box.bottom, &p->box.top, &p->box.left, &p->box.right}) {
    if (*e) seg_free(*e);
    *e = nullptr;
  }
  p->mode = 0;
}

}  // namespace

int64_t axis_gap2(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t bx1, int32_t by1,
                  int32_t bx2, int32_t by2) {
  auto gap = [](int32_t lo, int32_t hi, int32_t blo, int32_t bhi) -> int64_t {
    if (int64_t{blo} > hi) return int64_t{blo} - hi;
    if (int64_t{lo} > bhi) return int64_t{lo} - bhi;
    return 0;
  };
  const int64_t gx = gap(std::min(x1, x2), std::max(x1, x2), bx1, bx2);
  const int64_t gy = gap(std::min(y1, y2), std::max(y1, y2), by1, by2);
  return gx * gx + gy * gy;
}

pad_probe::~pad_probe() { let_go(this); }

void pad_probe_set(pad_probe* p, const pad_handle* pad, int layer, uint32_t net, int code) {
  let_go(p);
  if (!pad || !pad->pad) return;
  const pad_rec* rec = pad->pad;
  if (layer != LAYER_BOARD && !pad_on_layer(rec, layer, 1)) return;
  // Copper of the pad's own net touches it or keeps apart, never violates; a
  // pad without a net is violated by any copper.
  if (rec->net != NO_NET && rec->net == net) return;
  const int group = pad_layer_group(layer);
  int32_t radius, r = 0, clear = 0;
  // A non-round pad turned by other than quarter turns is its turned inner
  // rectangle with the corner radius; any other pad its box.
  if (!pad_shape_round(group, rec->code, &radius) && rec->rot % 5760 != 0)
    p->outline = pad_inner_outline(pad, layer, &r, &clear);
  if (p->outline) {
    p->mode = 2;
  } else {
    pad_box(pad, &p->box, layer, &r, &clear, 0);
    p->mode = 1;
  }
  const int64_t w = (int64_t{std::max(0, trc_code_width(code))} + 1) / 2;
  const int64_t c = std::max<int64_t>(std::max(0, trc_code_clearance(code)), clear);
  p->limit = int64_t{r} + w + c;
}

bool pad_probe_save(const pad_probe* p, pad_probe_state* state) {
  if (p->mode == 2) return false;
  *state = pad_probe_state{p->mode, p->box.x1, p->box.y1, p->box.x2, p->box.y2, p->limit};
  return true;
}

void pad_probe_restore(pad_probe* p, const pad_probe_state& state) {
  let_go(p);
  p->mode = state.mode;
  box_set(&p->box, state.x1, state.y1, state.x2, state.y2);
  p->limit = state.limit;
}

bool pad_probe_violates(const pad_probe* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (p->mode == 0) return false;
  if (p->mode == 1 && (x1 == x2 || y1 == y2)) {
    // An axis-parallel probe against the box: they overlap when the gaps are
    // both 0, and seg_box_dist2 measures the gaps exactly.
    const int64_t d2 = axis_gap2(x1, y1, x2, y2, p->box.x1, p->box.y1, p->box.x2, p->box.y2);
    return d2 == 0 || d2 < p->limit * p->limit;
  }
  gseg s{};
  s.tag = GSEG_TAG;
  seg_set(&s, x1, y1, x2, y2);
  int64_t d2;
  if (p->mode == 2) {
    if (seg_poly_overlap(&s, p->outline)) return true;
    d2 = seg_poly_dist2(&s, p->outline);
  } else {
    if (seg_box_overlap(&s, &p->box)) return true;
    d2 = seg_box_dist2(&s, &p->box);
  }
  return d2 != NO_DIST && d2 < p->limit * p->limit;
}

void copper_probe_set(copper_probe* p, const trc_handle* object, int code) {
  p->mode = 0;
  p->arc = nullptr;
  if (!object || !object->rec) return;
  const int kind = object->kind & static_cast<uint8_t>(~TRC_UNSTORED);
  if (kind >= TRC_HOR && kind <= TRC_VEC) {
    int32_t x1, y1, x2, y2;
    if (!trc_seg_ends(object, &x1, &y1, &x2, &y2)) return;
    p->seg.tag = GSEG_TAG;
    seg_set(&p->seg, x1, y1, x2, y2);
    p->mode = 1;
  } else if (kind == TRC_ARC) {
    p->arc = static_cast<const trc_arc*>(object->rec)->arc;
    if (!p->arc) return;
    p->mode = 2;
  } else {
    return;
  }
  const int64_t widths = int64_t{trc_obj_width(object)} + std::max(0, trc_code_width(code));
  const int64_t clear =
      std::max<int64_t>(trc_obj_clearance(object), std::max(0, trc_code_clearance(code)));
  p->limit = std::max<int64_t>((widths + 1) / 2 + clear, 0);
}

bool copper_probe_violates(const copper_probe* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (p->mode == 0) return false;
  if (p->mode == 1 && (p->seg.kind == GSEG_HOR || p->seg.kind == GSEG_VER) &&
      (x1 == x2 || y1 == y2)) {
    // Two axis-parallel segments: seg_seg_dist2 measures the gaps exactly.
    const int64_t d2 = axis_gap2(x1, y1, x2, y2, p->seg.x1, p->seg.ymin, p->seg.x2, p->seg.ymax);
    return d2 < p->limit * p->limit;
  }
  gseg s{};
  s.tag = GSEG_TAG;
  seg_set(&s, x1, y1, x2, y2);
  const int64_t d2 = p->mode == 1 ? seg_seg_dist2(&p->seg, &s) : seg_arc_dist2(&s, p->arc);
  return d2 != NO_DIST && d2 < p->limit * p->limit;
}
