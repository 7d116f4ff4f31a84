/*
 * Builds boards for router tests, strips their copper, and measures what a routing run left
 * behind. route_board replaces the design, reads plane nets from the pours, removes copper and
 * then sets planes, directions, outline and grid. route_snapshot_now records the check's findings,
 * copper groups, open connections and stray pieces; route_faults takes a second snapshot and
 * reports what got worse, plus copper beyond the outline. Everything works on the engine's one
 * current design, so the order has to be build, snapshot, route, compare.
 */
#include "support/engine/route_oracle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/copper_strip.h"
#include "engine/edit/trace_edit.h"
#include "engine/edit/via_edit.h"
#include "engine/engine_life.h"
#include "engine/files/board_outline.h"
#include "engine/files/boardgen.h"
#include "engine/router/autoroute.h"
#include "engine/ui/modes.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"

namespace zt {

namespace {

// The nets of the pours of a layer (0: every copper layer).
std::set<uint32_t> pour_nets(int layer) {
  std::set<uint32_t> nets;
  // The callback captures nothing, so the set reaches it through the context pointer; a net with
  // several pours ends up in the set once.
  trc_for_each(
      layer, TRC_POLY,
      [](trc_handle* h, void* context) {
        static_cast<std::set<uint32_t>*>(context)->insert(h->rec->net);
        return TRC_GO_ON;
      },
      &nets);
  return nets;
}

// Returns copies of the handles so that the caller can remove the vias after the walk over the
// pads has ended, not while it is still running.
std::vector<pad_handle> vias_of_other_nets(const std::set<uint32_t>& keep) {
  struct collect {
    const std::set<uint32_t>* keep;
    std::vector<pad_handle> vias;
  } c{&keep, {}};
  pad_for_each(
      [](pad_handle* h, void* context) {
        auto* cc = static_cast<collect*>(context);
        // A pad record without a component is a via.
        if (!h->pad->cmp && !cc->keep->count(h->pad->net)) cc->vias.push_back(*h);
        return 0;
      },
      &c);
  return c.vias;
}

// The board outline's lines, and the oracle's own inside test over them.
struct outline_lines {
  std::vector<shp_line> lines;

  // On a line, or inside by an odd count of crossings of the ray from the
  // point a quarter unit up towards larger x.
  bool holds(int32_t x, int32_t y) const {
    int crossings = 0;
    // Coordinates are whole numbers, so a ray at y + 0.25 never passes through a line's end. Two
    // lines that meet in a corner are therefore never both counted, or both missed, for that
    // corner.
    const double ray = y + 0.25;
    for (const shp_line& l : lines) {
      // A cross product of 0 puts the point on the endless line through l; the range tests then
      // limit it to the segment itself. A point on the outline counts as held.
      const int64_t cross = (int64_t{l.x2} - l.x1) * (int64_t{y} - l.y1) -
                            (int64_t{l.y2} - l.y1) * (int64_t{x} - l.x1);
      if (cross == 0 && x >= std::min(l.x1, l.x2) && x <= std::max(l.x1, l.x2) &&
          y >= std::min(l.y1, l.y2) && y <= std::max(l.y1, l.y2))
        return true;
      // Both ends on the same side of the ray means no crossing. This also drops horizontal lines,
      // whose height of 0 would be the divisor in the next step.
      if ((l.y1 > ray) == (l.y2 > ray)) continue;
      // For a square from (0, 0) to (100, 100) and the point (50, 40), the right side at x = 100
      // counts and the left at x = 0 does not: 1 crossing, inside. From (-50, 40) both count: 2
      // crossings, outside.
      if (l.x1 + (ray - l.y1) * (double(l.x2) - l.x1) / (double(l.y2) - l.y1) > x) ++crossings;
    }
    return crossings % 2 == 1;
  }
  // The squared distance from the segment to the nearest line.
  int64_t dist2(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    gseg* s = seg_new(x1, y1, x2, y2);
    // Stays INT64_MAX when there are no lines; copper_off_board returns before it gets here in
    // that case.
    int64_t best = INT64_MAX;
    for (const shp_line& l : lines) {
      gseg* e = seg_new(l.x1, l.y1, l.x2, l.y2);
      best = std::min(best, seg_seg_dist2(s, e));
      seg_free(e);
    }
    seg_free(s);
    return best;
  }
};

// A board of through-hole headers of 2 x 4 pins, 100 apart, in rows and
// columns, and nets of two to four pins of different headers.
void through_hole_board(uint64_t seed, int headers) {
  design_clear();
  board_builder b = check_tech(2);
  std::vector<shape_pin_spec> pins;
  for (int i = 0; i < 8; ++i) {
    static const char* const names[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
    // Pins run left to right at x = -150, -50, 50 and 150, the first four at y = -100 and the
    // others at y = 100; index 4, pin "5", sits at (-150, 100).
    pins.push_back({names[i], TH, (i % 4) * 100 - 150, i < 4 ? -100 : 100});
  }
  b.shape(
      {"HDR", pins, {{-200, -150}, {200, -150}, {200, 150}, {-200, 150}, {-200, -150}}, {}, {}});
  const int columns = 4;
  std::vector<std::string> names;
  for (int i = 0; i < headers; ++i) {
    names.push_back("J" + std::to_string(i + 1));
    // The body is 400 x 300, so a pitch of 700 x 600 leaves a channel of 300 between neighbouring
    // headers in both directions.
    b.component(names.back().c_str(), "HDR", (i % columns) * 700, (i / columns) * 600);
  }
  // The engine's sequence is fixed by the C++ standard, while the library's distributions are not.
  // Taking remainders of the raw numbers gives the same board for a seed with any standard
  // library.
  std::mt19937_64 rng(seed);
  std::vector<bool> used(static_cast<size_t>(headers) * 8, false);
  for (int n = 0; n < 3 * headers; ++n) {
    const std::string name = "N" + std::to_string(n + 1);
    const uint32_t net = net_new(name.c_str(), 0);
    const int want = 2 + static_cast<int>(rng() % 3);
    std::vector<int> parts_taken;
    // The limit of 40 draws ends the search when few free pins are left or there are fewer headers
    // than wanted pins, so a net can end up with fewer than `want`.
    for (int tries = 0; tries < 40 && static_cast<int>(parts_taken.size()) < want; ++tries) {
      const int pin = static_cast<int>(rng() % used.size());
      const int part = pin / 8;
      // A pin belongs to one net at most, and a net takes one pin per header at most, so its
      // connections run between headers.
      if (used[static_cast<size_t>(pin)] ||
          std::find(parts_taken.begin(), parts_taken.end(), part) != parts_taken.end())
        continue;
      used[static_cast<size_t>(pin)] = true;
      parts_taken.push_back(part);
      b.pin_net(names[static_cast<size_t>(part)].c_str(), pin % 8, net);
    }
  }
  board_min = {-400, -400};
  // Six headers fill two rows: x up to 3 * 700 + 400 = 2500 and y up to 1 * 600 + 400 = 1000. The
  // width is that of four columns even when fewer headers are placed.
  board_max = {(columns - 1) * 700 + 400, ((headers - 1) / columns) * 600 + 400};
  board_outline_rect();
  router_opts_default();
}

// The box of every pad's copper on any layer.
void pads_box(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  struct box {
    bool any = false;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  } b;
  pad_for_each(
      [](pad_handle* h, void* context) {
        auto* k = static_cast<box*>(context);
        for (int layer = 1; layer <= num_layers && layer <= LAYER_MAX; ++layer) {
          int32_t a, c, d, e, r = 0, clear = 0;
          pad_rect(h, layer, &a, &c, &d, &e, &r, &clear);
          a -= r, c -= r, d += r, e += r;
          // The first rectangle replaces the zero box; otherwise the origin would be drawn into
          // the result. Without pads the box stays all zero.
          if (!k->any) *k = {true, a, c, d, e};
          k->x1 = std::min(k->x1, a), k->y1 = std::min(k->y1, c);
          k->x2 = std::max(k->x2, d), k->y2 = std::max(k->y2, e);
        }
        return 0;
      },
      &b);
  *x1 = b.x1, *y1 = b.y1, *x2 = b.x2, *y2 = b.y2;
}

// The outline around the pads, `margin` beyond their copper, with a slot
// when asked (route_board_options::outline_slot); the outline clearance 0.
void tight_outline(int32_t margin, bool slot) {
  int32_t x1, y1, x2, y2;
  pads_box(&x1, &y1, &x2, &y2);
  // Clearing bit 0 below rounds towards smaller x: an odd x1 moves outwards by one and an odd x2
  // inwards by one, so the right margin can be one unit less than asked.
  x1 -= margin, y1 -= margin, x2 += margin, y2 += margin;
  // Even x: the outline keeps bit 0 of x for the pen.
  x1 &= ~1, x2 &= ~1;
  gpnt* points = nullptr;
  pnt_append(&points, x1, y1);
  if (slot) {
    // The copper of the lowest row's pads across x, and the widest gap.
    struct row {
      int32_t low_y = INT32_MAX;
      std::vector<std::pair<int32_t, int32_t>> spans;
    } r;
    // The lowest centre must be known before the second walk can tell which pads belong to the
    // lowest row.
    pad_for_each(
        [](pad_handle* h, void* context) {
          static_cast<row*>(context)->low_y = std::min(static_cast<row*>(context)->low_y, h->y);
          return 0;
        },
        &r);
    struct pick {
      row* r;
      int32_t margin;
    } k{&r, margin};
    pad_for_each(
        [](pad_handle* h, void* context) {
          auto* p = static_cast<pick*>(context);
          // Centres up to 150 above the lowest still count as that row. A header's two pin rows
          // are 200 apart, so only its lower one is taken.
          if (h->y > p->r->low_y + 150) return 0;
          int32_t a, c, d, e, rr = 0, clear = 0;
          pad_rect(h, LAYER_TOP, &a, &c, &d, &e, &rr, &clear);
          p->r->spans.emplace_back(a - rr - p->margin, d + rr + p->margin);
          return 0;
        },
        &k);
    // Sorted by left end, the spans need only the furthest right end so far to find the gaps.
    // Spans 0..50, 20..120 and 300..350 give `reached` 50, then 120, and the gap 120..300.
    std::sort(r.spans.begin(), r.spans.end());
    int32_t best_lo = 0, best_hi = 0, reached = INT32_MIN;
    for (const auto& [lo, hi] : r.spans) {
      // Overlapping spans give a negative difference, which never beats the starting width of 0.
      if (reached != INT32_MIN && lo - reached > best_hi - best_lo) best_lo = reached, best_hi = lo;
      reached = std::max(reached, hi);
    }
    // The spans already include the margin, so a slot of 80 fits only in a gap wider than that;
    // otherwise the outline stays a plain rectangle.
    if (best_hi - best_lo > 80) {
      const int32_t mid = (best_lo + best_hi) / 2;
      // For the gap 120..300 the middle is 210 and the slot runs from 170 to 250.
      const int32_t sx1 = (mid - 40) & ~1, sx2 = (mid + 40) & ~1, top = r.low_y + 100;
      // The slot's points go between the two bottom corners, left to right, so that the outline
      // remains a single closed walk around the board.
      pnt_append(&points, sx1, y1);
      pnt_append(&points, sx1, top);
      pnt_append(&points, sx2, top);
      pnt_append(&points, sx2, y1);
    }
  }
  pnt_append(&points, x2, y1);
  pnt_append(&points, x2, y2);
  pnt_append(&points, x1, y2);
  board_outline_from_points(points);
  pnt_free_list(&points);
  trc_code_clearance_set(TRC_CODE_BOARD, 0);
}

}  // namespace

std::string copper_off_board() {
  const shape_rec* board = find_shape(BOARD_SHAPE_NAME);
  if (!board) return "";
  outline_lines edge;
  shp_outline_walk walk = shp_outline_begin(board, 0);
  shp_line l{};
  while (shp_outline_next_line(&walk, &l)) edge.lines.push_back(l);
  if (edge.lines.empty()) return "";
  struct ctx {
    const outline_lines* edge;
    std::string out;
  } c{&edge, {}};
  // Pieces: an end beyond the outline, or the outline nearer to the centre
  // line than half the width.
  trc_for_each(
      0, TRC_STRAIGHT | TRC_VEC,
      [](trc_handle* h, void* context) {
        auto* k = static_cast<ctx*>(context);
        int32_t x1, y1, x2, y2;
        if (!trc_seg_ends(h, &x1, &y1, &x2, &y2)) return TRC_GO_ON;
        // Rounded up: a width of 25 gives 13, a width of 24 gives 12. Negative widths count as 0.
        const int64_t half = (int64_t{std::max(0, trc_code_width(h->rec->code))} + 1) / 2;
        // Testing the ends alone is not enough: a piece of positive width that crosses a slot has
        // both ends inside, but its distance to the outline is 0. Copper that just touches the
        // outline, with distance equal to half the width, passes.
        if (k->edge->holds(x1, y1) && k->edge->holds(x2, y2) &&
            k->edge->dist2(x1, y1, x2, y2) >= half * half)
          return TRC_GO_ON;
        char line[160];
        std::snprintf(line, sizeof line, "off the board: layer %d piece (%d, %d)-(%d, %d) net %u\n",
                      static_cast<int>(h->layer), x1, y1, x2, y2, h->rec->net);
        k->out += line;
        return TRC_GO_ON;
      },
      &c);
  // Pads and vias: the centre beyond the outline, or the outline within the
  // pad's copper on a layer it has copper in (its box grown by the corner
  // radius).
  pad_for_each(
      [](pad_handle* h, void* context) {
        auto* k = static_cast<ctx*>(context);
        bool off = !k->edge->holds(h->x, h->y);
        for (int layer = 1; layer <= num_layers && layer <= LAYER_MAX && !off; ++layer) {
          if (!(h->pad->mask & layer_bit(layer))) continue;
          int32_t x1, y1, x2, y2, r = 0, clear = 0;
          pad_rect(h, layer, &x1, &y1, &x2, &y2, &r, &clear);
          // The outline reaches into the copper when it passes within r of
          // one of the box's sides (a box without rounded corners: when it
          // meets a side).
          const int64_t near = std::max<int64_t>(int64_t{r} * r, 1);
          // With r = 10 a squared distance below 100 is off the board and exactly 100 is not; with
          // r = 0 only a distance of 0 counts. An outline that stays clear of the four sides
          // leaves the verdict to the centre test above.
          off = k->edge->dist2(x1, y1, x2, y1) < near || k->edge->dist2(x2, y1, x2, y2) < near ||
                k->edge->dist2(x2, y2, x1, y2) < near || k->edge->dist2(x1, y2, x1, y1) < near;
        }
        if (off) {
          char line[160];
          std::snprintf(line, sizeof line, "off the board: %s at (%d, %d) net %u\n",
                        h->pad->cmp ? "pad" : "via", h->x, h->y, h->pad->net);
          k->out += line;
        }
        return 0;
      },
      &c);
  return c.out;
}

int route_board(const route_board_options& options) {
  if (options.through_hole) {
    through_hole_board(options.seed, options.components);
  } else {
    boardgen_options o;
    o.components = options.components;
    o.layers = options.layers;
    o.seed = options.seed;
    o.realistic = true;
    // Plane layers need the pours as well, because the net of a plane is read from them.
    o.pours = options.keep_pours || options.inner_planes;
    if (boardgen_build(o) != 0) return -1;
  }

  uint32_t planes[LAYER_MAX] = {};
  // Net numbers start at 0, so an entry of 0 could not mean "no plane".
  for (uint32_t& p : planes) p = NO_NET;
  // Has to run before copper is removed, since the pours are what names the plane nets. A layer
  // becomes a plane only when its pours share exactly one net; with none or several it stays a
  // routing layer.
  if (options.inner_planes && num_layers > 2) {
    for (int l = 3; l <= num_layers && l <= LAYER_MAX; ++l) {
      const std::set<uint32_t> nets = pour_nets(l);
      if (nets.size() == 1) planes[l - 1] = *nets.begin();
    }
  }
  if (options.keep_pours) {
    // The copper of every net without a pour goes, and its vias.
    const std::set<uint32_t> keep = pour_nets(0);
    // Numbers without a net behind them are skipped.
    for (uint32_t n = 0; n < net_count; ++n)
      if (net_by_number(n) && !keep.count(n))
        trc_cut_area(n, 255, 255, 0xFFFFFFFFu, NO_POINT, 0, 0, 0, 1);
    for (const pad_handle& v : vias_of_other_nets(keep)) via_remove(&v);
  } else {
    copper_strip_all(nullptr);
  }
  for (int l = 1; l <= num_layers && l <= LAYER_MAX; ++l) {
    if (planes[l - 1] != NO_NET) plane_net_set(l, planes[l - 1]);
    // The array counts from 0 and the layers from 1. A plane gets 0, an odd layer 1 and an even
    // layer 2.
    layer_dir[l - 1] = planes[l - 1] != NO_NET ? 0 : (l % 2 ? 1 : 2);
  }
  // Comes after the vias are removed, because the pad walk behind the box includes vias and a
  // leftover one would widen the outline.
  if (options.outline_margin >= 0) tight_outline(options.outline_margin, options.outline_slot);
  grid_size = options.grid;
  design_changed(OBJ_CONN_BITS);
  return 0;
}

namespace {

// Whether anything of the piece's net other than the piece touches the
// point: copper of the layer or a pad or via.
bool end_touches(const trc_handle& piece, int32_t x, int32_t y) {
  trc_handle* probe =
      trc_make_seg(x, y, x, y, piece.layer, piece.rec->net, piece.rec->code & 63, 0);
  if (!probe) return false;
  bool touches = false;
  contact_rec* copper = trc_contacts(probe);
  for (const contact_rec* c = copper; c && !touches; c = c->next)
    touches = c->trc->rec != piece.rec;
  contacts_free(copper);
  if (!touches) {
    contact_rec* pads = trc_pad_contacts(probe);
    touches = pads != nullptr;
    pad_contacts_free(pads);
  }
  trc_free_seg(probe);
  return touches;
}

}  // namespace

std::vector<std::string> stray_pieces() {
  std::vector<std::string> out;
  for (const trc_handle& t : all_copper()) {
    // The flag is masked out so that the equality tests below see the bare kind.
    const int kind = t.kind & ~TRC_UNSTORED;
    if (t.layer < 1 || t.layer >= LAYER_BOARD || !(kind & (TRC_STRAIGHT | TRC_VEC))) continue;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!trc_seg_ends(&t, &x1, &y1, &x2, &y2)) continue;
    char piece[160];
    std::snprintf(piece, sizeof piece, "L%d %s (%d,%d)-(%d,%d) net %u", static_cast<int>(t.layer),
                  kind == TRC_HOR    ? "HOR"
                  : kind == TRC_VER  ? "VER"
                  : kind == TRC_D45  ? "D45"
                  : kind == TRC_D135 ? "D135"
                                     : "VEC",
                  x1, y1, x2, y2, t.rec->net);
    if (kind == TRC_VEC) {
      out.push_back(std::string(piece) + ": off 45 degrees");
      continue;
    }
    const bool diagonal = kind == TRC_D45 || kind == TRC_D135;
    // On a diagonal x and y change by the same amount, so twice the x distance is the change in x
    // + y or x - y.
    const int64_t extent = kind == TRC_HOR   ? std::llabs(int64_t{x2} - x1)
                           : kind == TRC_VER ? std::llabs(int64_t{y2} - y1)
                                             : 2 * std::llabs(int64_t{x2} - x1);
    // With a grid of 60 a diagonal needs (180 + 1) / 2 = 90: an x distance of 45 passes, 44 gets
    // its ends tested. A horizontal piece passes from 60 up.
    const int64_t kept = diagonal ? (3 * int64_t{grid_size} + 1) / 2 : grid_size;
    if (extent >= kept) continue;
    // Each loose end makes an entry of its own, so a piece loose at both ends is listed twice.
    for (const auto& [x, y] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
      if (end_touches(t, x, y)) continue;
      out.push_back(std::string(piece) + ": loose end at (" + std::to_string(x) + "," +
                    std::to_string(y) + ")");
    }
  }
  return out;
}

int open_pin_groups(const net_groups& groups) {
  int open = 0;
  // Three separate groups with pins need two connections; a net with one group or none adds
  // nothing.
  for (const auto& [net, n] : groups.pin_groups) open += n > 1 ? n - 1 : 0;
  return open;
}

route_snapshot route_snapshot_now(const std::string& folder) {
  route_snapshot s;
  s.drc = drc_findings_now(folder);
  s.groups = net_groups_now();
  s.open = open_pin_groups(s.groups);
  s.stray = stray_pieces();
  return s;
}

std::string route_faults(const route_snapshot& before, const std::string& folder, int routed) {
  const route_snapshot after = route_snapshot_now(folder);
  std::string out = new_violations(before.drc, after.drc);
  out += connectivity_loss(before.groups, after.groups);
  // Not compared with the snapshot: copper that was off the board before the run is reported too.
  out += copper_off_board();
  // A multiset, because equal texts can occur more than once: one entry before and two after
  // leaves one fault. The text holds coordinates and net, so a stray piece that has moved counts
  // as new.
  std::multiset<std::string> old(before.stray.begin(), before.stray.end());
  for (const std::string& piece : after.stray) {
    const auto it = old.find(piece);
    if (it != old.end())
      old.erase(it);
    else
      out += piece + "\n";
  }
  // With 5 open before and 2 after, 3 were joined: a report of 4 is a fault, a report of 3 or less
  // is not.
  const int joined = before.open - after.open;
  if (routed > joined)
    out += "the run counts " + std::to_string(routed) + " connection(s) routed; the copper joins " +
           std::to_string(joined) + " (open " + std::to_string(before.open) + " before, " +
           std::to_string(after.open) + " after)\n";
  return out;
}

int route_all_command() {
  autoroute_begin();
  route_all();
  cmd_finish_call();
  return 0;
}

}  // namespace zt
