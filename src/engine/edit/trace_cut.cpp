// Cutting copper by net and area, and deleting open trace ends.
//
// A cut removes the copper on one side of a rectangular window (or all of
// it without a window). Straight segments, vectors and arcs that cross the
// window's edge are cut exactly there: the object is taken out and the parts
// on the kept side are stored again as new pieces with the same layer, net,
// code and flags. Copper polygons go whole or stay whole. Afterwards the
// vias of the net that connect nothing are removed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/trace_bulk.h"
#include "engine/edit/trace_edit.h"
#include "engine/edit/trim.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"

namespace {

constexpr int32_t kWorkMargin = 27000;
int last_cut_changed = 0;
constexpr double kTurn = 23040.0;  // a full turn in 1/64 degree
constexpr double kPi = 3.14159265358979323846;

int kind_of(const trc_handle* h) { return h->kind & ~TRC_UNSTORED; }

struct window {
  bool set = false;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // x1 <= x2, y1 <= y2

  bool holds(double x, double y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

window make_window(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  window w;
  if (x1 == NO_POINT) return w;
  w.set = true;
  w.x1 = std::min(x1, x2);
  w.x2 = std::max(x1, x2);
  w.y1 = std::min(y1, y2);
  w.y2 = std::max(y1, y2);
  return w;
}

// The part of the segment A-B inside the closed window as parameters
// t0 <= t1 of A + t (B - A); false when the segment misses the window.
bool clip(const window& w, int32_t ax, int32_t ay, int32_t bx, int32_t by, double* t0, double* t1) {
  double lo = 0.0, hi = 1.0;
  const double dx = static_cast<double>(bx) - ax, dy = static_cast<double>(by) - ay;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {static_cast<double>(ax) - w.x1, static_cast<double>(w.x2) - ax,
                       static_cast<double>(ay) - w.y1, static_cast<double>(w.y2) - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0.0)
      lo = std::max(lo, r);
    else
      hi = std::min(hi, r);
    if (lo > hi) return false;
  }
  *t0 = lo;
  *t1 = hi;
  return true;
}

void point_at(int32_t ax, int32_t ay, int32_t bx, int32_t by, double t, int32_t* x, int32_t* y) {
  if (t <= 0.0) {
    *x = ax;
    *y = ay;
  } else if (t >= 1.0) {
    *x = bx;
    *y = by;
  } else {
    *x = static_cast<int32_t>(std::llround(ax + t * (static_cast<double>(bx) - ax)));
    *y = static_cast<int32_t>(std::llround(ay + t * (static_cast<double>(by) - ay)));
  }
}

struct cut_job {
  uint32_t net;
  int code;
  int type;
  window win;
  bool inside;
  std::vector<trc_handle> found;
  int changed = 0;
};

int cut_collect(trc_handle* h, void* context) {
  auto* job = static_cast<cut_job*>(context);
  const trc_rec* r = h->rec;
  if (job->net != ANY_NET && r->net != job->net) return TRC_GO_ON;
  if (job->code != 255 && (r->code & 0x3F) != job->code) return TRC_GO_ON;
  if (job->type != 255 && (r->flags & TRC_VARIABLE) != job->type) return TRC_GO_ON;
  job->found.push_back(*h);
  return TRC_GO_ON;
}

// Takes the object out of the store and frees it.
void remove_whole(trc_handle h) {
  if (trc_remove(&h)) trc_record_free(&h);
}

struct piece {
  int32_t x1, y1, x2, y2;
};

// Replaces a segment or vector by the kept pieces.
void replace_by(trc_handle h, const std::vector<piece>& kept) {
  const int layer = static_cast<int>(h.layer);
  const uint32_t net = h.rec->net;
  const int code = h.rec->code, flags = h.rec->flags;
  remove_whole(h);
  for (const piece& p : kept) {
    if (p.x1 == p.x2 && p.y1 == p.y2) continue;
    trc_insert_seg(p.x1, p.y1, p.x2, p.y2, layer, net, code, flags);
  }
}

void cut_segment(cut_job* job, trc_handle h) {
  int32_t ax, ay, bx, by;
  if (!trc_seg_ends(&h, &ax, &ay, &bx, &by)) return;
  double t0 = 0, t1 = 0;
  if (!clip(job->win, ax, ay, bx, by, &t0, &t1)) {
    if (!job->inside) {
      remove_whole(h);
      job->changed = 1;
    }
    return;
  }
  int32_t px, py, qx, qy;
  point_at(ax, ay, bx, by, t0, &px, &py);
  point_at(ax, ay, bx, by, t1, &qx, &qy);
  if (job->inside) {
    if (px == qx && py == qy) return;  // only touches the window: nothing inside to cut
    std::vector<piece> kept;
    if (!(px == ax && py == ay)) kept.push_back({ax, ay, px, py});
    if (!(qx == bx && qy == by)) kept.push_back({qx, qy, bx, by});
    if (kept.empty()) {
      remove_whole(h);
    } else {
      replace_by(h, kept);
    }
  } else {
    if (px == ax && py == ay && qx == bx && qy == by) return;  // wholly inside: kept
    replace_by(h, {{px, py, qx, qy}});
  }
  job->changed = 1;
}

// Angle of (x, y) around the centre in 1/64 degree, in [start, start + turn).
double arc_angle(const garc* a, double x, double y, double start) {
  double ang = std::atan2(y - a->cy, x - a->cx) * kTurn / (2 * kPi);
  while (ang < start) ang += kTurn;
  while (ang >= start + kTurn) ang -= kTurn;
  return ang;
}

void arc_point(const garc* a, double ang, double* x, double* y) {
  const double rad = ang * 2 * kPi / kTurn;
  *x = a->cx + a->r * std::cos(rad);
  *y = a->cy + a->r * std::sin(rad);
}

// The arc's crossings with the window outline, as angles strictly inside
// its span, ascending.
std::vector<double> arc_crossings(const garc* a, const window& w) {
  std::vector<double> out;
  const double r = a->r, start = a->start, end = a->end;
  auto take = [&](double x, double y) {
    const double ang = arc_angle(a, x, y, start);
    if (ang > start && ang < end) out.push_back(ang);
  };
  for (const int32_t ex : {w.x1, w.x2}) {
    const double d = ex - static_cast<double>(a->cx);
    const double h2 = r * r - d * d;
    if (h2 < 0) continue;
    const double h = std::sqrt(h2);
    for (const double y : {a->cy - h, a->cy + h})
      if (y >= w.y1 && y <= w.y2) take(ex, y);
  }
  for (const int32_t ey : {w.y1, w.y2}) {
    const double d = ey - static_cast<double>(a->cy);
    const double h2 = r * r - d * d;
    if (h2 < 0) continue;
    const double h = std::sqrt(h2);
    for (const double x : {a->cx - h, a->cx + h})
      if (x >= w.x1 && x <= w.x2) take(x, ey);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end(),
                        [](double p, double q) { return std::abs(p - q) < 1e-9; }),
            out.end());
  return out;
}

void cut_arc(cut_job* job, trc_handle h) {
  const garc* a = static_cast<const trc_arc*>(h.rec)->arc;
  if (!a) return;
  std::vector<double> cuts = arc_crossings(a, job->win);
  std::vector<double> bounds;
  bounds.push_back(a->start);
  bounds.insert(bounds.end(), cuts.begin(), cuts.end());
  bounds.push_back(a->end);
  // Each piece's side by its middle point.
  struct span {
    int32_t from, to;
  };
  std::vector<span> kept;
  bool removed_any = false;
  for (size_t i = 0; i + 1 < bounds.size(); ++i) {
    double mx, my;
    arc_point(a, (bounds[i] + bounds[i + 1]) / 2, &mx, &my);
    const bool in = job->win.holds(mx, my);
    if (in == job->inside) {
      removed_any = true;
    } else {
      kept.push_back({static_cast<int32_t>(std::lround(bounds[i])),
                      static_cast<int32_t>(std::lround(bounds[i + 1]))});
    }
  }
  if (!removed_any) return;
  const int layer = static_cast<int>(h.layer);
  const uint32_t net = h.rec->net;
  const int code = h.rec->code, flags = h.rec->flags;
  const int32_t cx = a->cx, cy = a->cy, r = a->r;
  remove_whole(h);
  for (const span& s : kept) {
    if (s.to <= s.from) continue;  // shorter than one step of angle
    garc* piece_arc = arc_new(cx, cy, r, s.from, s.to - s.from);
    trc_store_arc(piece_arc, layer, net, code, flags);
    arc_free(piece_arc);
  }
  job->changed = 1;
}

// A copper polygon touches the window when its fill contours (the outline
// while it has never been poured) meet the closed window area.
bool poly_touches(const trc_handle* h, const window& w) {
  const auto* p = static_cast<const trc_poly*>(h->rec);
  gbox* box = box_new(w.x1, w.y1, w.x2, w.y2);
  bool touch = false;
  if (p->fill) {
    for (const glist* l = p->fill; l && !touch; l = l->next)
      if (l->item && l->item->pnts && box_poly_overlap(box, l->item)) touch = true;
  } else if (p->outline && p->outline->pnts) {
    touch = box_poly_overlap(box, p->outline) != 0;
  }
  box_free(box);
  return touch;
}

void cut_one(cut_job* job, const trc_handle& h) {
  if (!job->win.set) {
    remove_whole(h);
    job->changed = 1;
    return;
  }
  switch (kind_of(&h)) {
    case TRC_HOR:
    case TRC_VER:
    case TRC_D45:
    case TRC_D135:
    case TRC_VEC:
      cut_segment(job, h);
      break;
    case TRC_ARC:
      cut_arc(job, h);
      break;
    case TRC_POLY:
      if (poly_touches(&h, job->win) == job->inside) {
        remove_whole(h);
        job->changed = 1;
      }
      break;
    default:
      break;
  }
}

// Removes the vias of the net (ANY_NET: of every net) that are connected on
// no layer; the number removed. Vias without a net are left alone.
int vias_unused_remove(uint32_t net) {
  struct collect {
    uint32_t net;
    std::vector<pad_handle> vias;
  } c{net, {}};
  pad_for_each(
      [](pad_handle* h, void* context) {
        auto* cc = static_cast<collect*>(context);
        const pad_rec* p = h->pad;
        if (p->cmp || p->net == NO_NET) return 0;
        if (cc->net != ANY_NET && p->net != cc->net) return 0;
        if (!pad_is_connected(h)) cc->vias.push_back(*h);
        return 0;
      },
      &c);
  for (pad_handle& v : c.vias) {
    // The handle owns the record once it is out of the tree and frees it.
    pad_handle* owned = pad_handle_copy(pad_handle_new(), &v);
    pad_remove(owned);
    pad_handle_free(owned);
  }
  return static_cast<int>(c.vias.size());
}

// Whether the segment of the handle is still stored as it was collected:
// trimming one segment can trim or remove its neighbour at the shared end,
// whose handle was collected earlier in the same pass.
bool still_stored(const trc_handle& h) {
  int32_t ax, ay, bx, by;
  if (!trc_seg_ends(&h, &ax, &ay, &bx, &by)) return false;
  struct probe {
    const trc_handle* want;
    int32_t ax, ay, bx, by;
    bool found;
  } p{&h, ax, ay, bx, by, false};
  trc_sweep(
      std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by), 1, 0, h.layer,
      TRC_STRAIGHT,
      [](trc_handle* c, void* context) {
        auto* pp = static_cast<probe*>(context);
        if (c->rec != pp->want->rec || c->kind != pp->want->kind) return TRC_GO_ON;
        int32_t x1, y1, x2, y2;
        trc_seg_ends(c, &x1, &y1, &x2, &y2);
        if (x1 == pp->ax && y1 == pp->ay && x2 == pp->bx && y2 == pp->by) {
          pp->found = true;
          return TRC_STOP;
        }
        return TRC_GO_ON;
      },
      &p);
  return p.found;
}

// Trims the free ends of a straight segment back to its contacts; 1 when it
// changed. A segment that an earlier trim of the pass took away or changed
// is left for the next pass.
int trim_free_ends(trc_handle* segment) {
  if (!still_stored(*segment)) return 0;
  return trc_trim_free_ends(segment, 1) ? 1 : 0;
}

}  // namespace

void trc_cut_area(uint32_t net, int code, int type, uint32_t layer_mask, int32_t x1, int32_t y1,
                  int32_t x2, int32_t y2, int inside) {
  edit_scope record;
  cut_job job{net, code, type, make_window(x1, y1, x2, y2), inside != 0, {}};
  for (int layer = 1; layer <= num_layers && layer <= LAYER_MAX; ++layer) {
    if (!(layer_mask & (1u << (layer - 1)))) continue;
    job.found.clear();
    if (job.win.set && job.inside)
      trc_sweep(job.win.x1, job.win.y1, job.win.x2, job.win.y2, 1, 0, layer, TRC_ALL, cut_collect,
                &job);
    else
      trc_sweep(-kWorkMargin, -kWorkMargin, kWorkMargin, kWorkMargin, 1, 0, layer, TRC_ALL,
                cut_collect, &job);
    for (const trc_handle& h : job.found) cut_one(&job, h);
  }
  const int vias = vias_unused_remove(net);
  last_cut_changed = job.changed || vias;
  if (job.changed || vias) design_changed(OBJ_TRC | (vias ? OBJ_PAD : 0u));
  record.commit();
}

int trc_cut_changed() { return last_cut_changed; }

void trc_open_ends_area(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int inside) {
  edit_scope record;
  const window win = make_window(x1, y1, x2, y2);
  int vias = vias_unused_remove(ANY_NET);
  int changed = 0;
  (void)abort_poll();  // a break pressed before the command does not count
  const std::string head = message_text(MSG_REMOVING_OPEN_TRACE_ENDS);
  stat_print(head.c_str());
  long counter = 1;
  bool aborted = false;
  for (;;) {
    int pass_changed = 0;
    for (int layer = 1; layer <= num_layers && layer <= LAYER_MAX && !aborted; ++layer) {
      struct collect {
        const window* win;
        bool inside;
        std::vector<trc_handle> segs;
      } c{&win, inside != 0, {}};
      const bool box_only = win.set && inside;
      trc_sweep(
          box_only ? win.x1 : -kWorkMargin, box_only ? win.y1 : -kWorkMargin,
          box_only ? win.x2 : kWorkMargin, box_only ? win.y2 : kWorkMargin, 1, 0, layer,
          TRC_STRAIGHT,
          [](trc_handle* h, void* context) {
            auto* cc = static_cast<collect*>(context);
            if (cc->win->set) {
              int32_t ax, ay, bx, by;
              trc_seg_ends(h, &ax, &ay, &bx, &by);
              double t0, t1;
              const bool touches = clip(*cc->win, ax, ay, bx, by, &t0, &t1);
              if (touches != cc->inside) return TRC_GO_ON;
            }
            cc->segs.push_back(*h);
            return TRC_GO_ON;
          },
          &c);
      for (trc_handle& h : c.segs) {
        if (trim_free_ends(&h)) pass_changed = 1;
        if (++counter % 10 == 0) {
          stat_print(head.c_str());
          stat_append(" %ld", counter);
        }
      }
      if (abort_poll()) aborted = true;
    }
    vias += vias_unused_remove(ANY_NET);
    if (pass_changed) changed = 1;
    if (!pass_changed || aborted) break;
  }
  stat_clear_row(0);
  if (changed || vias) design_changed(OBJ_TRC | OBJ_PAD);
  record.commit();  // a user abort keeps what was removed before it
}
