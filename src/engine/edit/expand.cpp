// The free extent of a straight trace segment.
//
// The extent is narrowed obstacle by obstacle. Each obstacle found near the
// extent (pads and vias, copper of the layer, the board outline, texts of the
// layer) is measured with the very relations the clearance check uses
// (trc_pad_relation, trc_overlap, the text box distance), applied to a probe
// segment of the proposed track from the point to a candidate end. Extending
// a segment only adds copper, so "the probe violates the obstacle" is
// monotone in the candidate end, and each end is cut back by a binary search
// to the farthest unit that keeps clear. The extent found therefore passes
// the clearance check against everything it was measured against and is
// maximal to one unit: one unit further on, the obstacle that cut the end is
// violated. Each obstacle is made ready once for the many probes of its
// binary search (expand_probe.h), with the answers of those relations.
#include "engine/edit/expand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/db/drc.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc_query.h"
#include "engine/edit/expand_probe.h"
#include "engine/edit/trace_edit.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"

namespace {

expand_limit limits[2];

int kind_of(const trc_handle* h) { return h->kind & static_cast<uint8_t>(~TRC_UNSTORED); }
int32_t half(int64_t w) { return static_cast<int32_t>((w + 1) / 2); }
int32_t clamp_margin(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 4 * int64_t{WORLD_LIMIT}));
}

// A text's clearance box, as drc_text_box gives it.
struct text_box {
  int32_t x1, y1, x2, y2;
};

// A pad or copper object a sweep visited that may cut the extent, made
// ready as it was measured (a pad in a turned outline is made ready again).
struct seen_obstacle {
  bool is_pad = false;
  bool pad_kept = false;
  pad_handle pad{};
  pad_probe_state pad_state{};
  trc_handle trc{};
  copper_probe copper{};
};

// The buffers of the last expansion, kept for the next one so that their
// room is not asked for again each time (an expansion takes them and gives
// them back at its end).
std::vector<text_box> spare_texts;
std::vector<seen_obstacle> spare_seen;

// One expansion. Positions along the segment are its x (y for a vertical
// segment); the line fixes the other coordinate.
struct expansion {
  int kind = 0;
  int32_t line = 0;  // y, x, x - y or x + y
  int32_t u = 0;     // the point's position
  int32_t e1 = 0, e2 = 0;
  int layer = 0;
  uint32_t net = 0;
  int code = 0;
  int rec_code = 0;  // the trace code as a copper record keeps it
  int check_only = 0;
  bool failed = false;
  int32_t limit = 0;       // keep-out of texts: half the width plus the clearance
  int32_t pad_margin = 0;  // the pad sweep's margin
  // The obstacle being measured, made ready once for all its probes.
  pad_probe pad;
  copper_probe copper;
  gbox text{GBOX_TAG, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
  // The boxes of the layer's texts, once found.
  std::vector<text_box> texts;
  bool texts_found = false;
  // While `record` is set, the pads and copper the sweeps visit that may cut
  // the extent, in their order (copies of the sweeps' handles).
  bool record = false;
  std::vector<seen_obstacle> seen;

  expansion() {
    texts.swap(spare_texts);
    seen.swap(spare_seen);
    texts.clear();
    seen.clear();
  }
  expansion(const expansion&) = delete;
  expansion& operator=(const expansion&) = delete;
  ~expansion() {
    box_edges_free(&text);
    texts.swap(spare_texts);
    seen.swap(spare_seen);
  }

  // Edge segments a distance test may have made for the box.
  static void box_edges_free(gbox* b) {
    for (gseg** edge : {&b->bottom, &b->top, &b->left, &b->right}) {
      if (*edge) seg_free(*edge);
      *edge = nullptr;
    }
  }
};

void point_at(const expansion& e, int32_t u, int32_t* x, int32_t* y) {
  trc_line_point(e.kind, e.line, u, x, y);
}

// What an obstacle is: a pad, a copper object or a text box, each made ready
// in the expansion for the probes measured against it.
enum class obstacle { pad, copper, text };

// 1 when the probe of the proposed track from position a to position b
// violates the obstacle. Copper is measured for a probe of another net than
// its own, so that the relation measures clearance (not connection) against
// it.
bool violates(const expansion& e, obstacle o, int32_t a, int32_t b) {
  int32_t x1, y1, x2, y2;
  point_at(e, std::min(a, b), &x1, &y1);
  point_at(e, std::max(a, b), &x2, &y2);
  switch (o) {
    case obstacle::pad:
      return pad_probe_violates(&e.pad, x1, y1, x2, y2);
    case obstacle::copper:
      return copper_probe_violates(&e.copper, x1, y1, x2, y2);
    default: {
      if (x1 == x2 || y1 == y2) {
        const int64_t d2 = axis_gap2(x1, y1, x2, y2, e.text.x1, e.text.y1, e.text.x2, e.text.y2);
        return d2 < int64_t{e.limit} * e.limit;
      }
      gseg s{};
      s.tag = GSEG_TAG;
      seg_set(&s, x1, y1, x2, y2);
      const int64_t d2 = seg_box_overlap(&s, &e.text) ? 0 : seg_box_dist2(&s, &e.text);
      return d2 != NO_DIST && d2 < int64_t{e.limit} * e.limit;
    }
  }
}

// The limiter of an end: the pad, or the straight copper of a routing layer
// that cut it (null for anything else).
void limit_set(int end, const pad_handle* pad, const trc_handle* trc) {
  expand_limit& l = limits[end];
  l = expand_limit{};
  if (pad) {
    l.cls = static_cast<int>(OBJ_PAD);
    pad_handle_copy(&l.pad, pad);
  } else if (trc && kind_of(trc) <= TRC_D135 && trc->layer < LAYER_BOARD) {
    l.cls = static_cast<int>(OBJ_TRC);
    trc_handle_copy(&l.trc, trc);
  }
}

// Cuts the extent back from one obstacle. `turned` marks a pad turned by
// other than whole 45-degree steps: reaching the extent at all fails. `pad`
// or `trc` is the obstacle's handle for the limiter.
void cut(expansion& e, obstacle o, bool turned, const pad_handle* pad, const trc_handle* trc) {
  if (e.failed) return;
  if (!violates(e, o, e.e1, e.e2)) return;
  if (e.check_only || turned || violates(e, o, e.u, e.u)) {
    e.failed = true;
    return;
  }
  if (violates(e, o, e.u, e.e2)) {
    int32_t lo = e.u, hi = e.e2;  // lo clear, hi not
    while (hi - lo > 1) {
      const int32_t mid = static_cast<int32_t>((int64_t{lo} + hi) / 2);
      (violates(e, o, e.u, mid) ? hi : lo) = mid;
    }
    e.e2 = lo;
    limit_set(1, pad, trc);
  }
  if (violates(e, o, e.e1, e.u)) {
    int32_t lo = e.u, hi = e.e1;  // lo clear, hi not
    while (lo - hi > 1) {
      const int32_t mid = static_cast<int32_t>((int64_t{lo} + hi) / 2);
      (violates(e, o, mid, e.u) ? hi : lo) = mid;
    }
    e.e1 = lo;
    limit_set(0, pad, trc);
  }
}

bool own_net_skips(const expansion& e, uint32_t net) { return e.net != ANY_NET && net == e.net; }

// Measures the pad made ready in the expansion.
void pad_cut(expansion& e, const pad_handle* pad) {
  cut(e, obstacle::pad, pad->pad->rot % 2880 != 0, pad, nullptr);
}

int pad_visit(pad_handle* pad, void* context) {
  expansion& e = *static_cast<expansion*>(context);
  // A pad whose centre lies beyond the pad sweep's window around the extent
  // as it stands (one unit wider on each side, as the closing pass measures)
  // cannot cut it: that is the bound the windows of the stretch rest on. It
  // is passed over before its shape is worked out.
  {
    int32_t ax, ay, bx, by;
    point_at(e, e.e1, &ax, &ay);
    point_at(e, e.e2, &bx, &by);
    const int64_t m = int64_t{e.pad_margin} + 1;
    if (pad->x < std::min(ax, bx) - m || pad->x > std::max(ax, bx) + m ||
        pad->y < std::min(ay, by) - m || pad->y > std::max(ay, by) + m)
      return 0;
  }
  pad_probe_set(&e.pad, pad, e.layer, e.net, e.rec_code);
  if (e.record && e.pad.mode != 0) {
    seen_obstacle& s = e.seen.emplace_back();
    s.is_pad = true;
    pad_handle_copy(&s.pad, pad);
    s.pad_kept = pad_probe_save(&e.pad, &s.pad_state);
  }
  pad_cut(e, pad);
  return e.failed ? 1 : 0;
}

int copper_visit(trc_handle* h, void* context) {
  expansion& e = *static_cast<expansion*>(context);
  const int kind = kind_of(h);
  if (kind == TRC_POLY) return 0;
  // Any-angle segments block whatever their net; other copper of the net
  // itself does not.
  if (kind != TRC_VEC && h->layer < LAYER_BOARD && own_net_skips(e, h->rec->net)) return 0;
  copper_probe_set(&e.copper, h, e.rec_code);
  if (e.record && e.copper.mode != 0) {
    seen_obstacle& s = e.seen.emplace_back();
    trc_handle_copy(&s.trc, h);
    s.copper = e.copper;
  }
  cut(e, obstacle::copper, false, nullptr, h);
  return e.failed ? 1 : 0;
}

void text_collect(txt_rec* t, void* context) {
  expansion& e = *static_cast<expansion*>(context);
  if (static_cast<int>(t->layer) != e.layer) return;
  text_box b;
  drc_text_box(t, &b.x1, &b.y1, &b.x2, &b.y2);
  e.texts.push_back(b);
}

// Cuts the extent by the texts of the layer, in the order of the text list.
// Their boxes are found on the first call of the expansion and kept for the
// later stretches (nothing changes while it runs).
void cut_texts(expansion& e) {
  if (!e.texts_found) {
    e.texts.clear();
    txt_for_each(text_collect, &e);
    e.texts_found = true;
  }
  for (const text_box& b : e.texts) {
    if (e.failed) return;
    // A box farther than the keep-out from the extent's own box (two units
    // spare for the rounding of the nearest points) cannot cut it.
    int32_t ax, ay, bx, by;
    point_at(e, e.e1, &ax, &ay);
    point_at(e, e.e2, &bx, &by);
    const int64_t far = int64_t{e.limit} + 2;
    if (int64_t{b.x1} - std::max(ax, bx) > far || int64_t{std::min(ax, bx)} - b.x2 > far ||
        int64_t{b.y1} - std::max(ay, by) > far || int64_t{std::min(ay, by)} - b.y2 > far)
      continue;
    box_set(&e.text, b.x1, b.y1, b.x2, b.y2);
    const expand_limit keep[2] = {limits[0], limits[1]};
    const int32_t e1 = e.e1, e2 = e.e2;
    cut(e, obstacle::text, false, nullptr, nullptr);
    // A text clears the limiter of the end it cut.
    if (e.e1 != e1)
      limits[0] = expand_limit{};
    else
      limits[0] = keep[0];
    if (e.e2 != e2)
      limits[1] = expand_limit{};
    else
      limits[1] = keep[1];
  }
}

// The first window of a stretch: this far on each side of the point.
constexpr int32_t kFirstWindow = 600;

// Cuts the extent [e1, e2] by every obstacle near the part of the line from
// position lo to hi, stage by stage: pads and vias, copper of the layer,
// the board outline, texts of the layer.
void run_stages(expansion& e, int32_t lo, int32_t hi) {
  int32_t ax, ay, bx, by;
  point_at(e, lo, &ax, &ay);
  point_at(e, hi, &bx, &by);
  const int32_t w = half(trc_code_width(e.code));
  const int32_t own_clear = std::max(0, trc_code_clearance(e.code));
  // Pads and vias, with the clearance check's reach (pads turned by other
  // than 90 degrees reach half as far again).
  const int group = pad_layer_group(e.layer);
  const int64_t reach = pad_reach[group] + (int64_t{pad_reach[group]} + 1) / 2;
  const int32_t group_clear = pad_shape_get(group, PAD_MAX_ENTRY).clearance;
  e.pad_margin = clamp_margin(int64_t{w} + std::max(group_clear, own_clear) + reach);
  pad_sweep(ax, ay, bx, by, 0, e.pad_margin, e.layer, pad_visit, &e);
  // Copper of the layer.
  if (!e.failed) {
    const int64_t m = int64_t{w} + half(trc_max_width()) + std::max(trc_max_clearance(), own_clear);
    trc_sweep(ax, ay, bx, by, 0, clamp_margin(m), e.layer, TRC_ALL & ~TRC_POLY, copper_visit, &e);
  }
  // The board outline.
  if (!e.failed) {
    const int64_t m = int64_t{w} + half(std::max(0, trc_code_width(TRC_CODE_BOARD))) +
                      std::max(own_clear, std::max(0, trc_code_clearance(TRC_CODE_BOARD)));
    trc_sweep(ax, ay, bx, by, 0, clamp_margin(m), LAYER_BOARD, TRC_ALL & ~TRC_POLY, copper_visit,
              &e);
  }
  // Texts of the layer.
  if (!e.failed) cut_texts(e);
}

// run_stages again over the obstacles a run recorded, in the order visited:
// what run_stages gives for a stretch whose sweeps visit no more than those
// (the obstacles a run visited beyond them are farther than the margins from
// the stretch and cut nothing; those it left out, pads of the own net or
// without copper on the layer and copper of no shape, cut nothing either).
// The copies stay valid, as nothing changes while the expansion runs.
void replay_stages(expansion& e) {
  for (const seen_obstacle& s : e.seen) {
    if (e.failed) return;
    if (s.is_pad) {
      if (s.pad_kept)
        pad_probe_restore(&e.pad, s.pad_state);
      else
        pad_probe_set(&e.pad, &s.pad, e.layer, e.net, e.rec_code);
      pad_cut(e, &s.pad);
    } else {
      e.copper = s.copper;
      cut(e, obstacle::copper, false, nullptr, &s.trc);
    }
  }
  if (!e.failed) cut_texts(e);
}

int32_t clamp_area(int64_t v, int64_t limit) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, -limit, limit));
}

}  // namespace

int seg_clip_area(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  const int64_t W = WORLD_LIMIT, W2 = 2 * int64_t{WORLD_LIMIT};
  if (*y1 == *y2 && *x1 != *x2) {
    if (*y1 < -W || *y1 > W) return 1;
    *x1 = clamp_area(*x1, W), *x2 = clamp_area(*x2, W);
    return 0;
  }
  if (*x1 == *x2) {
    if (*x1 < -W || *x1 > W) return 1;
    *y1 = clamp_area(*y1, W), *y2 = clamp_area(*y2, W);
    return 0;
  }
  const int64_t d1 = int64_t{*x1} - *y1, d2 = int64_t{*x2} - *y2;
  const int64_t s1 = int64_t{*x1} + *y1, s2 = int64_t{*x2} + *y2;
  if (d1 == d2 || s1 == s2) {
    const bool d45 = d1 == d2;
    const int64_t key = d45 ? d1 : s1;  // the constant key
    if (key < -W2 || key > W2) return 1;
    // The varying key clamped to the part of the line inside the area:
    // |varying| <= 2 W - |constant|. The bound has the constant's parity, so
    // a clamped end stays on a grid point of the line.
    const int64_t bound = W2 - std::llabs(key);
    auto clip = [&](int64_t v) { return std::clamp(v, -bound, bound); };
    const int64_t v1 = clip(d45 ? s1 : d1), v2 = clip(d45 ? s2 : d2);
    auto put = [&](int64_t v, int32_t* x, int32_t* y) {
      const int64_t s = d45 ? v : key, d = d45 ? key : v;
      *x = static_cast<int32_t>((s + d) / 2);
      *y = static_cast<int32_t>((s - d) / 2);
    };
    if (v1 != (d45 ? s1 : d1)) put(v1, x1, y1);
    if (v2 != (d45 ? s2 : d2)) put(v2, x2, y2);
    return 0;
  }
  for (int32_t v : {*x1, *y1, *x2, *y2})
    if (v < -W || v > W) return 1;
  return 0;
}

int trc_expand(int32_t x, int32_t y, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2, int layer,
               uint32_t net, int code, int check_only) {
  limits[0] = limits[1] = expand_limit{};
  if (seg_clip_area(x1, y1, x2, y2)) return 0;
  trc_handle* seg = trc_make_seg(*x1, *y1, *x2, *y2, layer, net, code, TRC_VARIABLE);
  if (!seg) return 0;
  expansion e;
  e.kind = kind_of(seg);
  e.rec_code = seg->rec->code;
  int32_t ax, ay, bx, by;
  trc_seg_ends(seg, &ax, &ay, &bx, &by);
  trc_free_seg(seg);
  if (e.kind > TRC_D135) {
    std::fprintf(stderr, " function %s in file %s at line %d not implemented.\n", "trc_expand",
                 __FILE__, __LINE__);
    return 0;
  }
  // The point on the segment.
  const int64_t px = x, py = y;
  bool on = false;
  switch (e.kind) {
    case TRC_HOR:
      on = py == ay && px >= ax && px <= bx;
      e.line = ay, e.u = x, e.e1 = ax, e.e2 = bx;
      break;
    case TRC_VER:
      on = px == ax && py >= ay && py <= by;
      e.line = ax, e.u = y, e.e1 = ay, e.e2 = by;
      break;
    case TRC_D45:
      on = px - py == int64_t{ax} - ay && px >= ax && px <= bx;
      e.line = ax - ay, e.u = x, e.e1 = ax, e.e2 = bx;
      break;
    default:
      on = px + py == int64_t{ax} + ay && px >= ax && px <= bx;
      e.line = ax + ay, e.u = x, e.e1 = ax, e.e2 = bx;
      break;
  }
  if (!on) return 0;
  e.layer = layer;
  e.net = net;
  e.code = code;
  e.check_only = check_only;

  const int32_t w = half(trc_code_width(code));
  const int32_t own_clear = std::max(0, trc_code_clearance(code));
  e.limit = w + own_clear;

  if (check_only) {
    run_stages(e, e.e1, e.e2);
  } else {
    // The stretch is found in windows around the point first, each side's
    // window doubled until an obstacle cuts that side inside it (an
    // obstacle beyond a window is farther than the margin from every
    // position inside it, so it cannot cut closer) or the side reaches its
    // end: the sweeps then cover what lies near the stretch, not the whole
    // line. The ends found are those a sweep of the whole line gives.
    const int32_t o1 = e.e1, o2 = e.e2;
    int32_t a = static_cast<int32_t>(std::max<int64_t>(o1, int64_t{e.u} - kFirstWindow));
    int32_t b = static_cast<int32_t>(std::min<int64_t>(o2, int64_t{e.u} + kFirstWindow));
    bool low_done = false, high_done = false;
    int runs = 0;
    for (;;) {
      const int32_t low_from = low_done ? e.e1 : a, high_from = high_done ? e.e2 : b;
      e.e1 = low_from;
      e.e2 = high_from;
      // The first run notes what its sweeps visit.
      e.seen.clear();
      e.record = runs == 0;
      run_stages(e, low_from, high_from);
      e.record = false;
      ++runs;
      if (e.failed) break;
      low_done = low_done || e.e1 > low_from || low_from == o1;
      high_done = high_done || e.e2 < high_from || high_from == o2;
      if (low_done && high_done) break;
      if (!low_done) a = static_cast<int32_t>(std::max<int64_t>(o1, e.u - 2 * (int64_t{e.u} - a)));
      if (!high_done) b = static_cast<int32_t>(std::min<int64_t>(o2, e.u + 2 * (int64_t{b} - e.u)));
    }
    if (!e.failed) {
      // Which obstacle stops each end: once more over the stretch one unit
      // wider, in the order of the whole line's sweep, so that of several
      // obstacles cutting an end at the same place the same one is kept.
      // After a single run that stretch lies within the run's window (each
      // side was cut inside it or reached its end), so its sweeps visit no
      // more than the run's did, in the same order: the run's obstacles
      // are measured again instead.
      const int32_t f1 = e.e1, f2 = e.e2;
      limits[0] = limits[1] = expand_limit{};
      e.e1 = std::max(o1, f1 - 1);
      e.e2 = std::min(o2, f2 + 1);
      if (runs == 1)
        replay_stages(e);
      else
        run_stages(e, e.e1, e.e2);
      if (!e.failed && (e.e1 != f1 || e.e2 != f2)) {
        // Not expected: the whole line, as before the windows.
        limits[0] = limits[1] = expand_limit{};
        e.e1 = o1;
        e.e2 = o2;
        run_stages(e, o1, o2);
      }
    }
  }
  if (e.failed) {
    *x1 = ax, *y1 = ay, *x2 = bx, *y2 = by;
    return 0;
  }
  point_at(e, e.e1, x1, y1);
  point_at(e, e.e2, x2, y2);
  return 1;
}

void trc_expand_limits(expand_limit* end1, expand_limit* end2) {
  if (end1) *end1 = limits[0];
  if (end2) *end2 = limits[1];
}

int seg_side_lines(const trc_handle* object, side_line* a, side_line* b, int32_t k) {
  if (!object || !object->rec) return 0;
  const int kind = kind_of(object);
  if (kind > TRC_VEC) return 0;
  int32_t x1, y1, x2, y2;
  if (!trc_seg_ends(object, &x1, &y1, &x2, &y2)) return 0;
  // The left normal of the direction (dx, dy) is (-dy, dx).
  int64_t ox = 0, oy = 0;
  switch (kind) {
    case TRC_HOR:
      oy = k;
      break;
    case TRC_VER:
      ox = -k;
      break;
    case TRC_D45:
    case TRC_D135:
      // The key shifted by k x sqrt 2 rounded to nearest, through x alone:
      // the left side of both diagonals (directions (1, 1) and (1, -1)) has
      // the smaller key.
      ox = -((int64_t{k} * 14142 + 5000) / 10000);
      break;
    default: {
      const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
      const int64_t len = (isqrt100(dx * dx + dy * dy) + 50) / 100;
      if (len == 0) return 0;
      int64_t ax = div_near(std::llabs(dy) * k, len), ay = div_near(std::llabs(dx) * k, len);
      while (ax * ax + ay * ay < int64_t{k} * k) {
        if (ax * std::llabs(dx) <= ay * std::llabs(dy))
          ++ax;
        else
          ++ay;
      }
      ox = dy > 0 ? -ax : ax;
      oy = dx > 0 ? ay : -ay;
      break;
    }
  }
  auto put = [&](side_line* l, int64_t sx, int64_t sy) {
    if (!l) return;
    l->x1 = static_cast<int32_t>(x1 + sx), l->y1 = static_cast<int32_t>(y1 + sy);
    l->x2 = static_cast<int32_t>(x2 + sx), l->y2 = static_cast<int32_t>(y2 + sy);
  };
  put(a, ox, oy);
  put(b, -ox, -oy);
  return 1;
}

void expand_reset() { limits[0] = limits[1] = expand_limit{}; }
