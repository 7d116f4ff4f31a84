// Planning the neighbours of a dragged segment: before the segment moves,
// every trace, pad and via touching the moving stretch must be reachable
// from the moved segment by a piece that passes the clearance check, and
// each end of the segment either gets a leg back to the old line or slides
// along a diagonal neighbour. The plan narrows the free extent and sets the
// mode bits 0-3; it stores nothing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_rel.h"
#include "engine/edit/drag.h"
#include "engine/edit/drag_util.h"
#include "engine/edit/via_edit.h"

using namespace drag_util;

namespace {

// A temporary segment over the old stretch lo..hi (positions along S).
trc_handle* old_stretch(const drag_job* j, int32_t lo, int32_t hi) {
  int32_t x1, y1, x2, y2;
  line_at(j, false, lo, &x1, &y1);
  line_at(j, false, hi, &x2, &y2);
  return trc_make_seg(x1, y1, x2, y2, j->layer, j->net, j->code, j->flags);
}

bool holds_corridor(const drag_job* j, int32_t lo, int32_t hi) {
  return lo <= j->lo && j->hi <= hi;
}

// The point where the diagonal's line meets the moved line of a horizontal
// or vertical S, for a contact at (cx, cy).
void diag_cross(const drag_job* j, const trc_handle* n, int32_t cx, int32_t cy, int32_t* qx,
                int32_t* qy) {
  int32_t n1x, n1y, n2x, n2y;
  trc_seg_ends(n, &n1x, &n1y, &n2x, &n2y);
  const int nk = n->kind & ~TRC_UNSTORED;
  if (j->axis == 1) {
    *qx = (j->kind == TRC_VER ? j->sx1 : cx) + j->off;
    *qy = trc_y_at_x(n1x, n1y, nk, *qx);
  } else {
    *qy = (j->kind == TRC_HOR ? j->sy1 : cy) + j->off;
    *qx = trc_x_at_y(n1x, n1y, nk, *qy);
  }
}

bool is_diag(int kind) { return kind == TRC_D45 || kind == TRC_D135; }

}  // namespace

int drag_leg_diag(const drag_job* j, const trc_handle* n, int32_t cx, int32_t cy) {
  const int nk = n->kind & ~TRC_UNSTORED;
  if ((j->kind != TRC_HOR && j->kind != TRC_VER) || !is_diag(nk)) return 0;
  int32_t qx, qy, n1x, n1y, n2x, n2y;
  diag_cross(j, n, cx, cy, &qx, &qy);
  trc_seg_ends(n, &n1x, &n1y, &n2x, &n2y);
  int32_t flo, fhi;
  ext_range(j, &flo, &fhi);
  if (qx >= n1x && qx <= n2x) {
    // N crosses the moved line already: the moved line reaches it.
    int32_t px = qx, py = qy;
    if (j->axis == 1)
      py = cy;
    else
      px = cx;
    return drc_check_seg(qx, qy, px, py, j->layer, j->net, j->code);
  }
  // N lengthened along its own line to the moved line, inside the extent.
  const int32_t qa = along(j, qx, qy);
  if (qa < flo || qa > fhi) return 0;
  int32_t nx = cx, ny = cy;
  trc_nearest_pnt(n, &nx, &ny);
  return drc_check_seg(nx, ny, qx, qy, j->layer, j->net, n->rec->code & 0x3F);
}

int drag_trace_legs(drag_job* j) {
  int32_t flo, fhi;
  ext_range(j, &flo, &fhi);
  trc_handle* t = old_stretch(j, flo, fhi);
  const int32_t ga = along(j, j->x, j->y);
  int result = 1;
  for (drag_contact& c : j->tc) {
    if (c.kind == TRC_POLY) {
      c.kind = 0;  // dropped: copper areas are not re-laid
      continue;
    }
    if (c.kind == 0 || trc_overlap(&c.h, t) != REL_CONNECTED) continue;
    // The contact on the neighbour's own line; across the move, the point
    // lying further against it.
    int32_t nx = c.x, ny = c.y;
    trc_nearest_pnt(&c.h, &nx, &ny);
    if (j->axis == 1)
      nx = j->off < 1 ? std::max(nx, c.x) : std::min(nx, c.x);
    else
      ny = j->off < 1 ? std::max(ny, c.y) : std::min(ny, c.y);
    c.x = nx, c.y = ny;
    const int32_t lx = c.x + (j->axis == 1 ? j->off : 0), ly = c.y + (j->axis == 2 ? j->off : 0);
    if (drc_check_seg(c.x, c.y, lx, ly, j->layer, j->net, c.code)) continue;
    if (drag_leg_diag(j, &c.h, c.x, c.y)) continue;
    const int32_t keep = (j->w + 1 + c.width) / 2 + 1;
    const int32_t ca = along(j, c.x, c.y);
    if (ca <= ga) flo = std::max(flo, ca + keep);
    if (ca >= ga) fhi = std::min(fhi, ca - keep);
    if (!holds_corridor(j, flo, fhi)) {
      result = 0;
      break;
    }
  }
  trc_free_seg(t);
  if (result) ext_set(j, flo, fhi);
  return result;
}

int drag_pad_legs(drag_job* j) {
  int32_t flo, fhi;
  ext_range(j, &flo, &fhi);
  if (j->pc.empty()) return 1;
  trc_handle* t = old_stretch(j, flo, fhi);
  const int32_t ga = along(j, j->x, j->y);
  int result = 1;
  const int removed = trc_remove(j->seg);
  for (drag_pad& p : j->pc) {
    if (trc_pad_relation(t, &p.h) != REL_CONNECTED) continue;
    if (p.via) {
      pad_handle v = p.h;
      if (via_drag_test(&v, p.x + (j->axis == 1 ? j->off : 0), p.y + (j->axis == 2 ? j->off : 0)))
        continue;
    }
    const int32_t pa = along(j, p.x, p.y);
    const int32_t v = std::clamp(pa, flo, fhi);
    int32_t x1 = p.x, y1 = p.y, x2, y2;
    if (j->axis == 1)
      y1 = v;
    else
      x1 = v;
    line_at(j, true, v, &x2, &y2);
    if (drc_check_seg(x1, y1, x2, y2, j->layer, j->net, j->code)) continue;
    if (pa <= ga) flo = std::max(flo, pa + 1);
    if (pa >= ga) fhi = std::min(fhi, pa - 1);
    if (!holds_corridor(j, flo, fhi)) {
      result = 0;
      break;
    }
  }
  if (removed && !trc_reinsert(j->seg)) result = 0;
  trc_free_seg(t);
  if (result) ext_set(j, flo, fhi);
  return result;
}

namespace {

// Whether copper of S's net of the kind touches S's end (ex, ey) within 1
// unit.
bool end_has(const drag_job* j, int32_t ex, int32_t ey, int kind) {
  for (const drag_contact& c : j->tc)
    if (c.kind == kind && std::abs(int64_t{c.x} - ex) <= 1 && std::abs(int64_t{c.y} - ey) <= 1)
      return true;
  return false;
}

}  // namespace

int drag_end_meets(drag_job* j) {
  j->mode &= ~(DRAG_LEG1 | DRAG_LEG2 | DRAG_SLIDE1 | DRAG_SLIDE2);
  j->slide_in[0] = j->slide_in[1] = false;
  const int32_t r = (grid() + 1) / 2;
  const bool straight = j->kind == TRC_HOR || j->kind == TRC_VER;
  int32_t flo, fhi;
  ext_range(j, &flo, &fhi);
  // A diagonal S with a straight neighbour lying along the move at both
  // ends (horizontal for a move in x, vertical for a move in y): an end of
  // the extent short of S's own end by no more than the offset is put at
  // that end, where the neighbour is only lengthened or shortened to meet
  // the moved segment, when the moved line out to it is clear; such an end
  // needs no leg.
  bool keep_end[2] = {false, false};
  if (!straight) {
    const int along_kind = j->axis == 1 ? TRC_HOR : TRC_VER;
    keep_end[0] = end_has(j, j->sx1, j->sy1, along_kind);
    keep_end[1] = end_has(j, j->sx2, j->sy2, along_kind);
    if (!(keep_end[0] && keep_end[1])) keep_end[0] = keep_end[1] = false;
  }
  for (int e = 1; e <= 2; ++e) {
    const int32_t ex = e == 1 ? j->sx1 : j->sx2, ey = e == 1 ? j->sy1 : j->sy2;
    const bool low = (e == 1) == end1_low(j);
    const int32_t ea = along(j, ex, ey);
    int32_t& fe = low ? flo : fhi;
    const int leg = e == 1 ? DRAG_LEG1 : DRAG_LEG2;
    const int slide = e == 1 ? DRAG_SLIDE1 : DRAG_SLIDE2;
    if (keep_end[e - 1] && fe != ea && std::abs(int64_t{fe} - ea) <= std::abs(int64_t{j->off})) {
      int32_t x1, y1, x2, y2;
      line_at(j, true, fe, &x1, &y1);
      line_at(j, true, ea, &x2, &y2);
      if (drc_check_seg(x1, y1, x2, y2, j->layer, j->net, j->code)) fe = ea;
    }
    if (fe != ea) {  // a rest of S stays at this end
      j->mode |= leg;
      continue;
    }
    if (keep_end[e - 1]) continue;
    int traces = 0, pads = 0;
    const drag_contact* only = nullptr;
    for (const drag_contact& c : j->tc)
      if (std::abs(c.x - ex) <= r && std::abs(c.y - ey) <= r) {
        ++traces;
        only = &c;
      }
    for (const drag_pad& p : j->pc)
      if (std::abs(p.x - ex) <= r + j->w && std::abs(p.y - ey) <= r + j->w) ++pads;
    if (traces == 0 && pads == 0) continue;  // a free end moves with S
    if (straight && traces == 1 && pads == 0 && is_diag(only->kind)) {
      // The end slides along the diagonal to where its line meets the
      // moved line, when that lies on the extent's side of the corridor.
      int32_t qx, qy, nx = ex, ny = ey;
      diag_cross(j, &only->h, ex, ey, &qx, &qy);
      trc_nearest_pnt(&only->h, &nx, &ny);
      const int32_t qa = along(j, qx, qy);
      const bool inside = qa >= flo && qa <= fhi && (low ? qa <= j->lo : qa >= j->hi);
      if (nx == ex && ny == ey && inside &&
          drc_check_seg(ex, ey, qx, qy, j->layer, j->net, only->code)) {
        fe = qa;
        j->mode |= slide;
        j->slide_code[e - 1] = only->code;
        continue;
      }
      // Moved towards the diagonal: its line crosses the moved line on the
      // diagonal itself, beyond S's own end. The end slides down it: the
      // moved segment is lengthened to the crossing (when the moved line
      // out to it is clear) and the diagonal cut back to it, so the trace
      // keeps its 45-degree bend instead of a leg folding back.
      int32_t n1x, n1y, n2x, n2y, mx, my;
      trc_seg_ends(&only->h, &n1x, &n1y, &n2x, &n2y);
      const bool n_ends_here = (n1x == ex && n1y == ey) || (n2x == ex && n2y == ey);
      const bool on_n = qx >= std::min(n1x, n2x) && qx <= std::max(n1x, n2x) && qx != ex;
      const bool beyond = low ? qa < ea && qa < fe : qa > ea && qa > fe;
      line_at(j, true, fe, &mx, &my);
      if (n_ends_here && on_n && beyond &&
          drc_check_seg(mx, my, qx, qy, j->layer, j->net, j->code)) {
        fe = qa;
        j->mode |= slide;
        j->slide_code[e - 1] = only->code;
        j->slide_in[e - 1] = true;
        continue;
      }
    }
    // An end given back for a slide that cannot be made keeps its
    // narrowed place (the moved line beyond it was not found free).
    const int side = low ? 0 : 1;
    if (straight && j->given_back[side]) {
      fe = j->narrowed[side];
      j->given_back[side] = false;
    }
    j->mode |= leg;
  }
  ext_set(j, flo, fhi);
  return j->mode & (DRAG_LEG1 | DRAG_LEG2);
}

int drag_legs_place(drag_job* j) {
  int32_t flo, fhi;
  ext_range(j, &flo, &fhi);
  const int32_t g = grid();
  for (int e = 1; e <= 2; ++e) {
    if (!(j->mode & (e == 1 ? DRAG_LEG1 : DRAG_LEG2))) continue;
    const bool low = (e == 1) == end1_low(j);
    if (low) {
      int32_t v = flo;
      if (!leg_clear(j, v, j->code)) {
        for (v = grid_round(flo, true); v <= j->lo && v <= fhi; v += g)
          if (leg_clear(j, v, j->code)) break;
        if (v > j->lo || v > fhi) return 0;
      }
      flo = v;
    } else {
      int32_t v = fhi;
      if (!leg_clear(j, v, j->code)) {
        for (v = grid_round(fhi, false); v >= j->hi && v >= flo; v -= g)
          if (leg_clear(j, v, j->code)) break;
        if (v < j->hi || v < flo) return 0;
      }
      fhi = v;
    }
  }
  ext_set(j, flo, fhi);
  return 1;
}

int drag_obstacle_fit(drag_job* j) {
  int32_t flo, fhi;
  ext_range(j, &flo, &fhi);
  const int32_t g = grid();
  int32_t lo = std::min(j->lo, j->hi), hi = std::max(j->lo, j->hi);
  int32_t v = lo;
  while (v >= flo && !leg_clear(j, v, j->code)) v = v % g ? grid_round(v, false) : v - g;
  if (v < flo) return 0;
  lo = v;
  v = hi;
  while (v <= fhi && !leg_clear(j, v, j->code)) v = v % g ? grid_round(v, true) : v + g;
  if (v > fhi) return 0;
  hi = v;
  ext_set(j, lo, hi);
  return 1;
}

int drag_neighbours(drag_job* j) {
  j->mode &= ~(DRAG_LEG1 | DRAG_LEG2 | DRAG_SLIDE1 | DRAG_SLIDE2);
  auto snapped_ok = [j] {
    drag_extent_snap(j->mx1, j->my1, j->mx2, j->my2, &j->fx1, &j->fy1, &j->fx2, &j->fy2, grid());
    return drag_extent_ok(j);
  };
  if (!drag_trace_legs(j)) return 0;
  if (!snapped_ok()) return 0;
  if (!drag_pad_legs(j)) return 0;
  if (!snapped_ok()) return 0;
  if (drag_end_meets(j) && !drag_legs_place(j)) return 0;
  return drag_extent_ok(j);
}
