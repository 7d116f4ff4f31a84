// Re-laying traces after a segment drag: the moving stretch of the dragged
// segment is retraced away at its old place and laid at the new one, legs
// (or slides along diagonal neighbours) join its ends to what stays, and
// every trace, pad and via that touched the old stretch is joined to the
// moved segment again. Every piece is added with the joining and carries
// the rebuild mark; the pieces the planning did not check are checked here
// before they are added, or the contact is left for the drag's final check
// to refuse.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "engine/edit/drag.h"
#include "engine/edit/drag_util.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/trace_edit.h"
#include "engine/edit/trc_join.h"
#include "engine/edit/trim.h"
#include "engine/edit/via_edit.h"

using namespace drag_util;

namespace {

bool is_diag(int kind) { return kind == TRC_D45 || kind == TRC_D135; }

// The old stretch of the job: the extent's positions moved back, reaching S's
// own end where an end slides (the piece of S there goes too).
void stretch_range(const drag_job* j, int32_t* lo, int32_t* hi) {
  ext_range(j, lo, hi);
  int32_t slo, shi;
  seg_range(j, &slo, &shi);
  const bool low1 = end1_low(j);
  if (j->mode & (low1 ? DRAG_SLIDE1 : DRAG_SLIDE2)) *lo = slo;
  if (j->mode & (low1 ? DRAG_SLIDE2 : DRAG_SLIDE1)) *hi = shi;
}

int add(const drag_job* j, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int code) {
  if (x1 == x2 && y1 == y2) return 1;
  return trc_join_add(x1, y1, x2, y2, j->layer, j->net, code, j->flags | TRC_DRAG_DONE, 1, 0);
}

int add_checked(const drag_job* j, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int code) {
  if (x1 == x2 && y1 == y2) return 1;
  if (!drc_check_seg(x1, y1, x2, y2, j->layer, j->net, code)) return 0;
  return add(j, x1, y1, x2, y2, code);
}

void diag_cross(const drag_job* j, const trc_handle* n, int32_t cx, int32_t cy, int32_t* qx,
                int32_t* qy) {
  int32_t n1x, n1y, n2x, n2y;
  trc_seg_ends(n, &n1x, &n1y, &n2x, &n2y);
  const int nk = n->kind & ~TRC_UNSTORED;
  int32_t mx, my;  // a point of the moved line
  line_at(j, true, along(j, cx, cy), &mx, &my);
  if (j->axis == 1) {
    *qx = mx;
    *qy = trc_y_at_x(n1x, n1y, nk, *qx);
  } else {
    *qy = my;
    *qx = trc_x_at_y(n1x, n1y, nk, *qy);
  }
}

// Whether copper or a pad touches the object on the stretch from (ox, oy)
// towards (mx, my), short of the moved line at (mx, my).
bool touched_before(const trc_handle* p, int32_t ox, int32_t oy, int32_t mx, int32_t my) {
  const int32_t w = trc_obj_width(p);
  const int32_t r = w / 2 + 1;
  const int32_t bx1 = std::min(ox, mx) - r, bx2 = std::max(ox, mx) + r;
  const int32_t by1 = std::min(oy, my) - r, by2 = std::max(oy, my) + r;
  auto inside = [&](int32_t x, int32_t y, int32_t grow) {
    return x >= bx1 - grow && x <= bx2 + grow && y >= by1 - grow && y <= by2 + grow;
  };
  bool hit = false;
  contact_rec* list = trc_contacts(p);
  for (const contact_rec* e = list; e && !hit; e = e->next)
    hit = inside(e->x, e->y, 0) && !(std::abs(e->x - mx) <= r && std::abs(e->y - my) <= r);
  contacts_free(list);
  if (hit) return true;
  list = trc_pad_contacts(p);
  const int kind = p->kind & ~TRC_UNSTORED;
  for (const contact_rec* e = list; e && !hit; e = e->next) {
    int32_t px, py;
    pad_contact_centre(e, kind, &px, &py);
    hit = inside(px, py, pad_reach[pad_layer_group(static_cast<int>(p->layer))] + w);
  }
  pad_contacts_free(list);
  return hit;
}

// After a leg or stub from (ox, oy) on the old line to (mx, my) on the moved
// line was joined: a piece of its kind that now ends at the old point and
// runs on past the moved line (it reached the old line from the far side)
// loses the dangling part up to the moved line, when nothing else touches
// it there. 1, or 0 when the store refused the rest.
int overshoot_trim(const drag_job* j, int32_t ox, int32_t oy, int32_t mx, int32_t my, int code) {
  if (ox == mx && oy == my) return 1;
  const int kind = j->axis == 1 ? TRC_HOR : TRC_VER;
  trc_handle* p = trc_find_near_net(mx, my, 1, j->layer, j->net, code, kind);
  if (!p) return 1;
  int32_t x1, y1, x2, y2;
  trc_seg_ends(p, &x1, &y1, &x2, &y2);
  const int side = j->off < 1 ? 2 : 1;
  const bool at_old = side == 1 ? (x1 == ox && y1 == oy) : (x2 == ox && y2 == oy);
  const bool past_new = side == 1 ? !(x2 == mx && y2 == my) : !(x1 == mx && y1 == my);
  int ok = 1;
  if (at_old && past_new && !touched_before(p, ox, oy, mx, my)) {
    const int32_t rx = side == 1 ? x2 : x1, ry = side == 1 ? y2 : y1;
    const int flags = p->rec->flags;
    if (trc_remove(p)) ok = trc_join_add(mx, my, rx, ry, j->layer, j->net, code, flags, 1, 0);
  }
  trc_handle_free(p);
  return ok;
}

// A stub from the contact across the offset; 1 added (or nothing to add).
int stub(const drag_job* j, int32_t cx, int32_t cy, int code) {
  const int32_t x2 = cx + (j->axis == 1 ? j->off : 0), y2 = cy + (j->axis == 2 ? j->off : 0);
  if (!add(j, cx, cy, x2, y2, code)) return 0;
  return overshoot_trim(j, cx, cy, x2, y2, code);
}

// Whether the contact lies where an end leg or slide of the job joins the
// old line to the moved one (that piece connects it).
bool at_joined_end(const drag_job* j, const drag_contact& c) {
  int32_t flo, fhi;
  ext_range(j, &flo, &fhi);
  const int32_t reach = (j->w + c.width) / 2 + 1;
  for (int e = 1; e <= 2; ++e) {
    const bool low = (e == 1) == end1_low(j);
    int32_t px, py;
    if (j->mode & (e == 1 ? DRAG_LEG1 : DRAG_LEG2)) {
      line_at(j, false, low ? flo : fhi, &px, &py);
    } else if (j->mode & (e == 1 ? DRAG_SLIDE1 : DRAG_SLIDE2)) {
      px = e == 1 ? j->sx1 : j->sx2;
      py = e == 1 ? j->sy1 : j->sy2;
    } else {
      continue;
    }
    if (std::abs(c.x - px) <= reach && std::abs(c.y - py) <= reach) return true;
  }
  return false;
}

// A piece from (px, py) to (qx, qy) on the moved line, the moved segment
// lengthened along its line to q when q lies beyond the free extent; every
// piece is checked before any is added. 1 added, 0 not clear (nothing
// changed), -1 a store refused a piece.
int join_to_moved(const drag_job* j, int32_t px, int32_t py, int32_t qx, int32_t qy, int code) {
  int32_t flo, fhi;
  ext_range(j, &flo, &fhi);
  const int32_t qa = along(j, qx, qy);
  int32_t ox = qx, oy = qy;
  if (qa < flo || qa > fhi) line_at(j, true, qa < flo ? flo : fhi, &ox, &oy);
  if ((ox != qx || oy != qy) && !drc_check_seg(ox, oy, qx, qy, j->layer, j->net, j->code)) return 0;
  if ((px != qx || py != qy) && !drc_check_seg(px, py, qx, qy, j->layer, j->net, code)) return 0;
  if (!add(j, ox, oy, qx, qy, j->code)) return -1;
  if (!add(j, px, py, qx, qy, code)) return -1;
  return 1;
}

// The diagonal neighbour of kind nk and trace code `code` whose end lies at
// (ex, ey) loses its free part there, back to the first thing touching it
// (the moved segment or a piece just joined to it).
void cut_back_at(const drag_job* j, int32_t ex, int32_t ey, int nk, int code) {
  trc_handle* h = trc_find_near_net(ex, ey, 1, j->layer, j->net, code, nk);
  if (!h) return;
  int32_t x1, y1, x2, y2;
  trc_seg_ends(h, &x1, &y1, &x2, &y2);
  const int side = (x1 == ex && y1 == ey) ? 1 : (x2 == ex && y2 == ey) ? 2 : 0;
  if (side) {
    trc_trim_free_end(h, side, 1);
  }
  trc_handle_free(h);
}

// Whether a bend of a diagonal neighbour to (mx, my) on the moved line keeps
// to the grab point's side of the contact (cx, cy): along the segment, the
// meeting point lies no farther from the grab point than the contact does,
// and not beyond the grab point. A neighbour leaning away from the grab
// point would otherwise pull the moved segment out past the contact.
bool bend_toward_grab(const drag_job* j, int32_t cx, int32_t cy, int32_t mx, int32_t my) {
  const int64_t g = along(j, j->x, j->y);
  const int64_t dc = along(j, cx, cy) - g, dm = along(j, mx, my) - g;
  if (dm != 0 && (dc == 0 || (dm > 0) != (dc > 0))) return false;
  return std::abs(dm) <= std::abs(dc);
}

// The point where the line of a straight or diagonal neighbour meets the
// moved line; false when the two do not meet in one grid point (parallel
// lines, or two diagonals).
bool meet_point(const drag_job* j, const trc_handle* n, int32_t cx, int32_t cy, int32_t* qx,
                int32_t* qy) {
  const int nk = n->kind & ~TRC_UNSTORED;
  const bool straight_s = j->kind == TRC_HOR || j->kind == TRC_VER;
  if (straight_s && is_diag(nk)) {
    diag_cross(j, n, cx, cy, qx, qy);
    return true;
  }
  if (nk != TRC_HOR && nk != TRC_VER) return false;
  int32_t n1x, n1y, n2x, n2y, mx, my;
  trc_seg_ends(n, &n1x, &n1y, &n2x, &n2y);
  line_at(j, true, along(j, j->sx1, j->sy1), &mx, &my);
  const bool hor = nk == TRC_HOR;
  if (hor ? j->axis == 1 : j->axis == 2) {
    line_at(j, true, hor ? n1y : n1x, qx, qy);  // N's constant is a position along S
  } else if (straight_s) {
    return false;  // N parallel to S
  } else if (hor) {
    *qy = n1y;
    *qx = trc_x_at_y(mx, my, j->kind, n1y);
  } else {
    *qx = n1x;
    *qy = trc_y_at_x(mx, my, j->kind, n1x);
  }
  return true;
}

bool on_object(const trc_handle* n, int32_t x, int32_t y) {
  int32_t n1x, n1y, n2x, n2y;
  trc_seg_ends(n, &n1x, &n1y, &n2x, &n2y);
  return x >= std::min(n1x, n2x) && x <= std::max(n1x, n2x) && y >= std::min(n1y, n2y) &&
         y <= std::max(n1y, n2y);
}

// For a neighbour ending at the contact that touches the moved segment
// already: whether it may be cut back to the first thing touching it from
// that end, which leaves it ending where its line crosses the moved
// segment's centre line. Not when its line meets the moved line off the
// neighbour (it only comes near the moved segment), nor beside the moved
// segment's end, where the cut would leave a mere overlap of the two ends,
// which the contact lists do not count as joined: there a diagonal is met by
// the moved segment lengthened along its line to the crossing first, when
// that is clear. 1 it may be cut, 0 not (nothing changed), -1 the store
// refused a piece.
int cut_to_moved(const drag_job* j, const trc_handle* n, int32_t cx, int32_t cy) {
  int32_t qx, qy;
  if (!meet_point(j, n, cx, cy, &qx, &qy)) return 1;  // two diagonals across each other
  if (!on_object(n, qx, qy)) return 0;
  int32_t flo, fhi;
  ext_range(j, &flo, &fhi);
  const int32_t qa = along(j, qx, qy);
  if (qa >= flo && qa <= fhi) return 1;
  const bool straight_s = j->kind == TRC_HOR || j->kind == TRC_VER;
  if (!straight_s || !is_diag(n->kind & ~TRC_UNSTORED)) return 0;
  return join_to_moved(j, qx, qy, qx, qy, j->code);
}

// A diagonal neighbour of a horizontal or vertical S that touches the moved
// segment only by coming near it, its line meeting the moved line beyond
// the neighbour: it still needs a piece out to the moved line.
bool diag_short_of_moved(const drag_job* j, const trc_handle* n, int32_t cx, int32_t cy) {
  if ((j->kind != TRC_HOR && j->kind != TRC_VER) || !is_diag(n->kind & ~TRC_UNSTORED)) return false;
  int32_t qx, qy;
  diag_cross(j, n, cx, cy, &qx, &qy);
  return !on_object(n, qx, qy);
}

// The joined form for a diagonal neighbour N touching the old stretch at
// (cx, cy), its far end at (fx, fy), its line meeting the moved line at
// (qx, qy): N lies on the side the segment moves away from and leans in over
// the stretch, so its line meets the moved line beyond the contact towards
// an end of the old stretch, and N is the diagonal nearest to that end
// (within the search radius). Bending N there would pull the moved segment
// out past the end, where its leg already joins the old line, and a stub
// would run beside that leg; instead N moves with the segment: it is dragged
// by the same offset (its own diagonal-end re-lay not wanted), its end at the
// contact landing on the moved segment, and whatever holds its other end
// joined by a piece of the offset's length along the move (its own drag's
// leg). 1 moved; 0 when the form does not apply or N's drag was refused
// (nothing changed then).
int diag_joined(drag_job* j, int32_t cx, int32_t cy, const trc_handle* n, int32_t qx, int32_t qy,
                int32_t fx, int32_t fy) {
  int32_t olo, ohi, flo, fhi;
  stretch_range(j, &olo, &ohi);
  ext_range(j, &flo, &fhi);
  const int32_t ca = along(j, cx, cy), qa = along(j, qx, qy);
  if (ca < flo || ca > fhi) return 0;  // the contact moved would miss the moved segment
  int32_t lx, ly;
  line_at(j, false, along(j, fx, fy), &lx, &ly);
  const int64_t across = j->axis == 1 ? int64_t{fx} - lx : int64_t{fy} - ly;
  if (across == 0 || (across > 0) == (j->off > 0)) return 0;  // not behind the move
  const bool low = qa < ca;  // the end of the stretch N's line points to
  int32_t ex, ey;
  line_at(j, false, low ? olo : ohi, &ex, &ey);
  trc_handle* at_end =
      trc_find_near_net(ex, ey, (grid() + 1) / 2, j->layer, j->net, -1, TRC_D45 | TRC_D135);
  const bool nearest = at_end && at_end->rec == n->rec;
  trc_handle_free(at_end);
  if (!nearest) return 0;
  trc_handle keep = *n;
  const int32_t px = cx + (j->axis == 1 ? j->off : 0), py = cy + (j->axis == 2 ? j->off : 0);
  return trc_drag_move(&keep, px, py, grid(), grid(), j->off, j->axis,
                       DRAG_SEGMENT | DRAG_DIAG_DONE);
}

}  // namespace

int relay_diag_neighbour(drag_job* j, int32_t cx, int32_t cy, const trc_handle* n) {
  const int nk = n->kind & ~TRC_UNSTORED;
  if ((j->kind != TRC_HOR && j->kind != TRC_VER) || !is_diag(nk)) return 0;
  int32_t qx, qy, n1x, n1y, n2x, n2y;
  diag_cross(j, n, cx, cy, &qx, &qy);
  trc_seg_ends(n, &n1x, &n1y, &n2x, &n2y);
  const int ncode = n->rec->code & 0x3F;
  // N's end at the contact (the nearer one) and its far end.
  const int64_t d1 = std::abs(int64_t{n1x} - cx) + std::abs(int64_t{n1y} - cy);
  const int64_t d2 = std::abs(int64_t{n2x} - cx) + std::abs(int64_t{n2y} - cy);
  const int32_t ex = d1 <= d2 ? n1x : n2x, ey = d1 <= d2 ? n1y : n2y;
  const int32_t fx = d1 <= d2 ? n2x : n1x, fy = d1 <= d2 ? n2y : n1y;
  if (qx >= n1x && qx <= n2x) {
    // N crosses the moved line: the moved line is lengthened to the
    // crossing, and N's part beyond it, out to where it met the old line,
    // goes.
    int32_t px, py;
    line_at(j, true, along(j, cx, cy), &px, &py);
    if (!add_checked(j, qx, qy, px, py, j->code)) return 0;
    if (qx != ex || qy != ey) cut_back_at(j, ex, ey, nk, ncode);
    return 1;
  }
  const bool beyond_far = std::abs(int64_t{qx} - fx) < std::abs(int64_t{qx} - ex);
  if (beyond_far) {
    // N lies wholly between the old line and the moved one: the stepped
    // form. A straight piece across the axis from N's far end reaches the
    // moved line (the moved segment lengthened to it where needed) and N,
    // which would now fold back from it, goes.
    int32_t tx = fx, ty = fy;
    if (j->axis == 1)
      line_at(j, true, fy, &tx, &ty);
    else
      line_at(j, true, fx, &tx, &ty);
    const int r = join_to_moved(j, fx, fy, tx, ty, ncode);
    if (r < 0) return 0;
    if (r > 0) {
      cut_back_at(j, ex, ey, nk, ncode);
      return 1;
    }
  } else if (bend_toward_grab(j, cx, cy, qx, qy)) {
    // The bend: N lengthened along its own line from its end at the contact
    // to the point where it meets the moved line, the moved segment
    // lengthened to that point when it lies beyond the moved segment.
    const int r = join_to_moved(j, ex, ey, qx, qy, ncode);
    if (r < 0) return 0;
    if (r > 0) return 1;
  }
  // No bend. A moved segment longer than the search radius: N at an end of
  // the old stretch may move with it (the joined form), else the caller
  // stubs it.
  int32_t flo, fhi;
  ext_range(j, &flo, &fhi);
  const int32_t radius = (grid() + 1) / 2;
  if (int64_t{fhi} - flo > radius) return diag_joined(j, cx, cy, n, qx, qy, fx, fy);
  // A moved segment no longer than the search radius with a diagonal of N's
  // kind at the old stretch's first end: N itself is pushed by the same
  // offset, so its contact moves with the segment.
  int32_t olo, ohi, sx, sy;
  stretch_range(j, &olo, &ohi);
  line_at(j, false, olo, &sx, &sy);
  trc_handle* at_end = trc_find_near_net(sx, sy, radius, j->layer, j->net, -1, nk);
  if (!at_end) return 0;
  trc_handle_free(at_end);
  trc_handle keep = *n;
  const int32_t px = cx + (j->axis == 1 ? j->off : 0), py = cy + (j->axis == 2 ? j->off : 0);
  return trc_drag_move(&keep, px, py, grid(), grid(), j->off, j->axis, DRAG_SEGMENT);
}

int relay_diag_extend(drag_job* j, int32_t cx, int32_t cy, const trc_handle* n) {
  const int nk = n->kind & ~TRC_UNSTORED;
  if (!is_diag(nk) || (j->kind != TRC_HOR && j->kind != TRC_VER)) return 0;
  int32_t mx, my, n1x, n1y, n2x, n2y;
  diag_cross(j, n, cx, cy, &mx, &my);
  trc_seg_ends(n, &n1x, &n1y, &n2x, &n2y);
  if (mx >= n1x && mx <= n2x) return 0;
  // N lengthened from its end nearer the meeting point along its own line
  // to the moved line; the moved segment widened along its line to meet it
  // when the point lies beyond it.
  const int64_t d1 = std::abs(int64_t{n1x} - mx), d2 = std::abs(int64_t{n2x} - mx);
  const int32_t ex = d1 <= d2 ? n1x : n2x, ey = d1 <= d2 ? n1y : n2y;
  return join_to_moved(j, ex, ey, mx, my, n->rec->code & 0x3F) > 0 ? 1 : 0;
}

int relay_trace_contacts(drag_job* j) {
  int32_t olo, ohi, flo, fhi;
  stretch_range(j, &olo, &ohi);
  ext_range(j, &flo, &fhi);
  int32_t ax, ay, bx, by;
  line_at(j, false, olo, &ax, &ay);
  line_at(j, false, ohi, &bx, &by);
  trc_handle* t = trc_make_seg(ax, ay, bx, by, j->layer, j->net, j->code, j->flags);
  line_at(j, true, flo, &ax, &ay);
  line_at(j, true, fhi, &bx, &by);
  trc_handle* moved = trc_make_seg(ax, ay, bx, by, j->layer, j->net, j->code, j->flags);
  const int parallel = j->axis == 1 ? TRC_VER : TRC_HOR;
  int result = 1;
  for (const drag_contact& c : j->tc) {
    if (c.kind == 0 || c.kind == TRC_POLY) continue;
    const int32_t ca = along(j, c.x, c.y);
    if (ca < olo || ca > ohi || at_joined_end(j, c)) continue;
    trc_handle* n =
        trc_find_near_net(c.x, c.y, (j->w + c.width) / 2 + 1, j->layer, j->net, c.code, c.kind);
    if (!n) continue;
    int ok = 1;
    if (trc_overlap(n, moved) == REL_CONNECTED && !diag_short_of_moved(j, n, c.x, c.y)) {
      // Joined already (a leg, a slide or an earlier stub reached it, or it
      // crosses the moved line). A neighbour ending at the contact loses its
      // free part there: the part beyond the moved line out to the old one
      // (a straight neighbour along the move at an end of a diagonal S, a
      // tee the moved segment now crosses). Not for a piece parallel to S
      // (lying along it, it touches the moved segment over a stretch).
      if ((c.kind & TRC_STRAIGHT) && c.kind != j->kind && !(n->rec->flags & TRC_DRAG_DONE)) {
        int32_t n1x, n1y, n2x, n2y;
        trc_seg_ends(n, &n1x, &n1y, &n2x, &n2y);
        const int side = n2x == c.x && n2y == c.y ? 2 : n1x == c.x && n1y == c.y ? 1 : 0;
        const int reach = side ? cut_to_moved(j, n, c.x, c.y) : 0;
        if (reach < 0) ok = 0;
        if (reach > 0) {
          trc_trim_free_end(n, side, 1);
        }
      }
    } else if ((n->rec->flags & TRC_DRAG_DONE) && c.kind != j->axis) {
      // Rebuilt during this drag already: a diagonal is only lengthened to
      // the moved line.
      relay_diag_extend(j, c.x, c.y, n);
    } else if (trc_overlap(n, t) == REL_CONNECTED) {
      if (c.kind == parallel) {
        trc_handle keep = *n;
        const int32_t px = c.x + (j->axis == 1 ? j->off : 0);
        const int32_t py = c.y + (j->axis == 2 ? j->off : 0);
        if (!trc_drag_move(&keep, px, py, grid(), grid(), j->off, j->axis, DRAG_SEGMENT))
          ok = stub(j, c.x, c.y, c.code);
      } else if (is_diag(c.kind)) {
        if (!relay_diag_neighbour(j, c.x, c.y, n)) ok = stub(j, c.x, c.y, c.code);
      } else {
        ok = stub(j, c.x, c.y, c.code);
      }
    } else {
      relay_diag_extend(j, c.x, c.y, n);
    }
    trc_handle_free(n);
    if (!ok) {
      result = 0;
      break;
    }
  }
  trc_free_seg(t);
  trc_free_seg(moved);
  return result;
}

int relay_pad_contacts(drag_job* j) {
  int32_t olo, ohi, flo, fhi;
  stretch_range(j, &olo, &ohi);
  ext_range(j, &flo, &fhi);
  int32_t ax, ay, bx, by;
  line_at(j, false, olo, &ax, &ay);
  line_at(j, false, ohi, &bx, &by);
  trc_handle* t = trc_make_seg(ax, ay, bx, by, j->layer, j->net, j->code, j->flags);
  int result = 1;
  for (drag_pad& p : j->pc) {
    if (p.h.pad->flags & PAD_VIA_RELAY) continue;
    // A component pad at S's own end where the leg across the other axis
    // starts is joined by that leg.
    if (!p.via && j->diag_end && j->diag_short &&
        std::abs(int64_t{p.x} - j->diag_qx) <= (grid() + 1) / 2 + j->w &&
        std::abs(int64_t{p.y} - j->diag_qy) <= (grid() + 1) / 2 + j->w)
      continue;
    if (trc_pad_relation(t, &p.h) != REL_CONNECTED) continue;
    const int32_t pa = along(j, p.x, p.y);
    if (p.via) {
      int32_t tx, ty;
      line_at(j, true, pa, &tx, &ty);
      if (j->axis == 1)
        ty = p.y;
      else
        tx = p.x;
      if (via_drag(&p.h, tx, ty)) continue;
    }
    const int32_t v = std::clamp(pa, flo, fhi);
    int32_t x1 = p.x, y1 = p.y, x2, y2;
    if (j->axis == 1)
      y1 = v;
    else
      x1 = v;
    line_at(j, true, v, &x2, &y2);
    if (!add(j, x1, y1, x2, y2, j->code)) {
      result = 0;
      break;
    }
  }
  trc_free_seg(t);
  return result;
}

namespace {

// For a diagonal S: the point on the old line from which a straight piece
// across the other axis (vertical for a move in x, horizontal for a move in
// y) reaches the moved line at (mx, my). The leg from there meets the rest
// of S and the moved segment at 135 degrees, where the plain leg along the
// move would fold back at 45 degrees.
void diag_leg_point(const drag_job* j, int32_t mx, int32_t my, int32_t* px, int32_t* py) {
  const int32_t d = j->kind == TRC_D45 ? j->off : -j->off;
  *px = mx, *py = my;
  if (j->axis == 1)
    *py = my + d;
  else
    *px = mx + d;
}

// The point of the moved line straight across the other axis from (px, py)
// on the old line (the inverse of diag_leg_point).
void diag_leg_target(const drag_job* j, int32_t px, int32_t py, int32_t* mx, int32_t* my) {
  const int32_t d = j->kind == TRC_D45 ? j->off : -j->off;
  *mx = px, *my = py;
  if (j->axis == 1)
    *my = py - d;
  else
    *mx = px - d;
}

// Whether the diagonal leg of end e (1 or 2) of a diagonal S at the moved
// point (mx, my) lands on the part of S that stays (between S's own end and
// the old stretch), so the rest there can be cut back to it.
bool diag_leg_on_rest(const drag_job* j, int e, int32_t px, int32_t py) {
  int32_t lx, ly;
  line_at(j, false, along(j, px, py), &lx, &ly);
  if (lx != px || ly != py) return false;
  int32_t olo, ohi, slo, shi;
  stretch_range(j, &olo, &ohi);
  seg_range(j, &slo, &shi);
  const int32_t pa = along(j, px, py);
  const bool low = (e == 1) == end1_low(j);
  return low ? pa >= slo && pa < olo : pa <= shi && pa > ohi;
}

// Whether a via lies at S's end (ex, ey) (it follows the moved segment
// instead), or, with no rest of S
// left there, a trace of S's net along the move (the leg along the move is
// its own line), or the via a running via drag is moving sat there (the
// grab point moved back).
bool end_keeps_plain_leg(const drag_job* j, int32_t ex, int32_t ey, bool rest) {
  const int32_t r = (grid() + 1) / 2;
  for (const drag_pad& p : j->pc)
    if (p.via && std::abs(int64_t{p.x} - ex) <= r + j->w && std::abs(int64_t{p.y} - ey) <= r + j->w)
      return true;
  const int along_kind = j->axis == 1 ? TRC_HOR : TRC_VER;
  for (const drag_contact& c : j->tc)
    if (!rest && c.kind == along_kind && std::abs(int64_t{c.x} - ex) <= 1 &&
        std::abs(int64_t{c.y} - ey) <= 1)
      return true;
  const int32_t bx = j->x - (j->axis == 1 ? j->off : 0), by = j->y - (j->axis == 2 ? j->off : 0);
  if (bx == ex && by == ey) {
    pad_handle* v = pad_find_near(j->x, j->y, 1, j->layer);
    const bool dragged = v && v->pad && !v->pad->cmp && (v->pad->flags & PAD_VIA_RELAY);
    pad_handle_free(v);
    if (dragged) return true;
  }
  return false;
}

// Plans the leg across the other axis at the fold end of a diagonal S that
// needs a leg there (into the job's diag_* fields). True when the leg is
// possible and clear.
bool diag_leg_plan(drag_job* j) {
  j->diag_end = 0;
  j->diag_short = false;
  const int e = drag_fold_end(j);
  if (!e || !(j->mode & (e == 1 ? DRAG_LEG1 : DRAG_LEG2))) return false;
  int32_t flo, fhi, slo, shi;
  ext_range(j, &flo, &fhi);
  seg_range(j, &slo, &shi);
  if (flo >= fhi) return false;
  const bool low = (e == 1) == end1_low(j);
  int32_t mx, my, qx, qy;
  line_at(j, true, low ? flo : fhi, &mx, &my);
  diag_leg_point(j, mx, my, &qx, &qy);
  bool short_leg = false;
  if (!diag_leg_on_rest(j, e, qx, qy)) {
    // The rest is shorter than the offset (or there is none): the leg
    // starts at S's own end and meets the moved segment inside it.
    const int32_t qa = along(j, qx, qy);
    const bool beyond = low ? qa < slo : qa > shi;
    const int32_t ex = e == 1 ? j->sx1 : j->sx2, ey = e == 1 ? j->sy1 : j->sy2;
    int32_t olo, ohi;
    stretch_range(j, &olo, &ohi);
    const bool rest = low ? olo > slo : ohi < shi;
    if (!beyond || end_keeps_plain_leg(j, ex, ey, rest)) return false;
    qx = ex, qy = ey;
    diag_leg_target(j, qx, qy, &mx, &my);
    const int32_t ma = along(j, mx, my);
    if (ma <= flo || ma >= fhi) return false;
    // The moved segment beyond the leg stays only as far as contacts and
    // their stubs need it (diag_short_trim).
    short_leg = true;
  } else {
    trc_handle* rest = trc_find_near_net(qx, qy, 1, j->layer, j->net, j->code, j->kind);
    if (!rest) return false;
    const bool done_piece = rest->rec->flags & TRC_DRAG_DONE;
    trc_handle_free(rest);
    if (done_piece) return false;
  }
  if (!drc_check_seg(qx, qy, mx, my, j->layer, j->net, j->code)) return false;
  j->diag_end = e;
  j->diag_short = short_leg;
  j->diag_qx = qx, j->diag_qy = qy, j->diag_mx = mx, j->diag_my = my;
  return true;
}

// The planned leg across the other axis at end e: added, and the rest of
// S beyond it cut back (the part up to the first contact goes). 1 done, 0
// not planned for this end (nothing changed), -1 the store refused a piece.
int diag_leg(const drag_job* j, int e) {
  if (e != j->diag_end) return 0;
  if (!add(j, j->diag_qx, j->diag_qy, j->diag_mx, j->diag_my, j->code)) return -1;
  // The rest from the leg to the old stretch is cut back to the leg: its
  // piece at the old end of the stretch loses its free part there.
  int32_t olo, ohi;
  stretch_range(j, &olo, &ohi);
  const bool low = (e == 1) == end1_low(j);
  int32_t ox, oy;
  line_at(j, false, low ? olo : ohi, &ox, &oy);
  if (ox == j->diag_qx && oy == j->diag_qy) return 1;
  trc_handle* rest = trc_find_near_net(ox, oy, 1, j->layer, j->net, j->code, j->kind);
  if (rest) {
    int32_t r1x, r1y, r2x, r2y;
    trc_seg_ends(rest, &r1x, &r1y, &r2x, &r2y);
    const int side = (r2x == ox && r2y == oy) ? 2 : (r1x == ox && r1y == oy) ? 1 : 0;
    if (side) trc_trim_free_end(rest, side, 1);
    trc_handle_free(rest);
  }
  return 1;
}

// After a short leg: the moved segment's free part beyond the leg (from
// the extent's end at the fold end) is trimmed. 1, or 0 when the store
// refused.
int diag_short_trim(const drag_job* j) {
  if (!j->diag_end || !j->diag_short) return 1;
  const int e = j->diag_end;
  int32_t flo, fhi, mx, my;
  ext_range(j, &flo, &fhi);
  line_at(j, true, (e == 1) == end1_low(j) ? flo : fhi, &mx, &my);
  trc_handle* m = trc_find_near_net(mx, my, 1, j->layer, j->net, j->code, j->kind);
  if (!m) return 1;
  int32_t m1x, m1y, m2x, m2y;
  trc_seg_ends(m, &m1x, &m1y, &m2x, &m2y);
  const int side = (m1x == mx && m1y == my) ? 1 : (m2x == mx && m2y == my) ? 2 : 0;
  if (side) trc_trim_free_end(m, side, 1);
  trc_handle_free(m);
  return 1;
}

}  // namespace

int drag_fold_end(const drag_job* j) {
  if (!is_diag(j->kind)) return 0;
  const bool first = (j->off > 0 && (j->axis == 1 || j->kind == TRC_D45)) ||
                     (j->off < 0 && j->axis == 2 && j->kind == TRC_D135);
  return first ? 2 : 1;
}

int relay_diag_ends(drag_job* j) {
  // The leg across the other axis at the fold end, when it is possible and
  // clear; the rest of the re-lay is the general one, on a level of its own
  // so that a refusal leaves the store as it was for the general re-lay.
  j->diag_end = 0;
  if (!is_diag(j->kind)) return 0;
  int32_t flo, fhi;
  ext_range(j, &flo, &fhi);
  if (flo == fhi) return 0;
  if (!diag_leg_plan(j)) return 0;
  edit_scope level;
  j->mode |= DRAG_DIAG_DONE;
  if (!relay_general(j)) {
    level.rollback();
    j->mode &= ~DRAG_DIAG_DONE;
    j->diag_end = 0;
    return 0;
  }
  level.commit();
  return 1;
}

namespace {

// A rest of S from lo to hi on the old line that another piece of the net
// and code on the same line covers from end to end adds no copper: it is
// taken out, so a drag of one of two overlapping pieces leaves no extra
// overlap behind. 1, or 0 when the store refused.
int drop_covered_rest(const drag_job* j, int32_t lo, int32_t hi) {
  if (lo >= hi) return 1;
  struct scan {
    const drag_job* j;
    int32_t lo, hi;
    trc_handle rest;
    bool have_rest = false, covered = false;
  } sc{j, lo, hi, {}};
  int32_t ax, ay, bx, by;
  line_at(j, false, lo, &ax, &ay);
  line_at(j, false, hi, &bx, &by);
  trc_sweep(
      std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by), 1, 0, j->layer,
      j->kind,
      [](trc_handle* h, void* context) {
        auto* c = static_cast<scan*>(context);
        if (!h->rec || h->rec->net != c->j->net || (h->rec->code & 0x3F) != c->j->code)
          return TRC_GO_ON;
        int32_t x1, y1, x2, y2;
        if (!trc_seg_ends(h, &x1, &y1, &x2, &y2)) return TRC_GO_ON;
        int32_t lx, ly;
        line_at(c->j, false, along(c->j, x1, y1), &lx, &ly);
        if (lx != x1 || ly != y1) return TRC_GO_ON;  // another line
        const int32_t a = std::min(along(c->j, x1, y1), along(c->j, x2, y2));
        const int32_t b = std::max(along(c->j, x1, y1), along(c->j, x2, y2));
        if (a == c->lo && b == c->hi && !c->have_rest) {
          c->rest = *h;
          c->have_rest = true;
        } else if (a <= c->lo && b >= c->hi) {
          c->covered = true;
        }
        return TRC_GO_ON;
      },
      &sc);
  if (!sc.have_rest || !sc.covered) return 1;
  return trc_remove(&sc.rest) ? 1 : 0;
}

}  // namespace

int relay_general(drag_job* j) {
  int32_t olo, ohi, flo, fhi;
  stretch_range(j, &olo, &ohi);
  ext_range(j, &flo, &fhi);
  int32_t ax, ay, bx, by;
  line_at(j, false, olo, &ax, &ay);
  line_at(j, false, ohi, &bx, &by);
  // The moving stretch retraced away (the rests of S stay).
  if (!trc_join_along(j->seg, ax, ay, bx, by, j->layer, j->net, j->code, j->flags, 1, 0)) return 0;
  int32_t slo, shi;
  seg_range(j, &slo, &shi);
  if (!drop_covered_rest(j, slo, olo) || !drop_covered_rest(j, ohi, shi)) return 0;
  int32_t m1x, m1y, m2x, m2y;
  line_at(j, true, flo, &m1x, &m1y);
  line_at(j, true, fhi, &m2x, &m2y);
  if (!add(j, m1x, m1y, m2x, m2y, j->code)) return 0;
  const bool low1 = end1_low(j);
  for (int e = 1; e <= 2; ++e) {
    const bool low = (e == 1) == low1;
    const int32_t fe = low ? flo : fhi;
    int32_t ox, oy, mx, my;
    line_at(j, true, fe, &mx, &my);
    if (j->mode & (e == 1 ? DRAG_LEG1 : DRAG_LEG2)) {
      const int diag = diag_leg(j, e);
      if (diag < 0) return 0;
      if (diag > 0) continue;
      line_at(j, false, fe, &ox, &oy);
      if (!add(j, ox, oy, mx, my, j->code)) return 0;
      if (!overshoot_trim(j, ox, oy, mx, my, j->code)) return 0;
    } else if (j->mode & (e == 1 ? DRAG_SLIDE1 : DRAG_SLIDE2)) {
      ox = e == 1 ? j->sx1 : j->sx2;
      oy = e == 1 ? j->sy1 : j->sy2;
      if (j->slide_in[e - 1])
        cut_back_at(j, ox, oy, TRC_D45 | TRC_D135, j->slide_code[e - 1]);
      else if (!add(j, ox, oy, mx, my, j->slide_code[e - 1]))
        return 0;
    }
  }
  if (!j->tc.empty() && !relay_trace_contacts(j)) return 0;
  if (!j->pc.empty() && !relay_pad_contacts(j)) return 0;
  return diag_short_trim(j);
}
