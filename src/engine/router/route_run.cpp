#include "engine/router/route_run.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/checks/concheck.h"
#include "engine/checks/conn.h"
#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/journal.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/route_scope.h"
#include "engine/db/router_opts.h"
#include "engine/db/shp_geom.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/disp/draw.h"
#include "engine/edit/cleanup_marks.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/route_run_marks.h"
#include "engine/edit/trace_edit.h"
#include "engine/router/autoroute.h"
#include "engine/router/backtrack.h"
#include "engine/router/route_cleanup.h"
#include "engine/router/route_conn.h"
#include "engine/router/route_guard.h"
#include "engine/router/route_profile.h"
#include "host/errors.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"

uint32_t autoroute_net = 0;
uint32_t route_via_count = 0;

namespace {

constexpr uint32_t kScopeMask = 15;
constexpr uint32_t kBusRun = 32;
constexpr int kRopXor = 1;
constexpr int32_t kShortConn = 1200;    // a class-0 connection up to this long becomes class 1
constexpr int32_t kWideTrack = 30;      // a class-2 net this wide or wider becomes class 0
constexpr int32_t kNarrowAcross = 121;  // below this across, a short connection runs vertically
constexpr int32_t kPinRowGap = 120;     // first two pins farther apart are not one row

int routed_count = 0;

uint32_t scope() { return route_mode & kScopeMask; }
bool bus_run() { return (route_mode & kBusRun) != 0; }

bool net_in_scope(const net_rec* net) { return scope() != 2 || (net->flags & NET_SELECTED) != 0; }

void fail_line_draw(const conn_rec* c) {
  draw_line(c->x1, c->y1, c->x2, c->y2, 0, autoroute_fail_color, 0, 1, kRopXor);
}

// The class of a connection: its score less the width term of its net.
int32_t conn_class(const conn_rec* c, int32_t width) { return int32_t{c->score} - width; }

int16_t score_of(int32_t width, int32_t cls) { return static_cast<int16_t>(width + cls); }

// Removes the failure marks (and their drawing) of every connection in scope.
void clear_fail_mark(conn_rec* c, uint32_t, void*) {
  if (!(c->end1 & CONN_FAILED)) return;
  c->end1 = static_cast<uint16_t>(c->end1 & ~CONN_FAILED);
  fail_line_draw(c);
}

int clear_router_mark(trc_handle* h, void*) {
  h->rec->flags = static_cast<uint8_t>(h->rec->flags & ~TRC_AUTOROUTED);
  return TRC_GO_ON;
}

// Whether the copper joins the connection's ends now. The record is left
// as it was (the check moves the ends of an open connection to the points
// of closest approach, which may lie on copper that is taken back).
bool conn_joined(conn_rec* c, uint32_t net) {
  const conn_rec keep = *c;
  if (conn_recheck(c, net)) return true;
  conn_rec* next = c->next;
  *c = keep;
  c->next = next;
  return false;
}

// The clean-up after a routed connection. It moves routed copper with
// segment drags; when it leaves the connection's ends apart, or parts a
// pad or via from the copper group the connection joined (another
// connection of the net going through the moved copper) or from the group
// of any piece it changed, everything it did is taken back. 0 when the
// user stopped the run during it.
int cleanup_checked(conn_rec* c, uint32_t net) {
  // The connection's group as the clean-up found it: measured only when the
  // passes changed something, once they are taken back (the copper is then
  // as it was before them).
  pad_handle anchor{};
  int group = 0;
  const int32_t at_x = c->x1, at_y = c->y1;
  const int at_layer = c->end1 & CONN_LAYER_MASK;
  const auto passes = [](int poll) {
    route_cleanup_moves_clear();
    route_cleanup2(0);
    const int go_on = route_cleanup(poll);
    if (go_on) route_cleanup2(1);
    return go_on;
  };
  // The passes run over the whole board and may move copper of other
  // connections, of this net and of others, that is joined already. The
  // groups at the pieces they changed are measured on the copper as it was
  // (the passes taken back) and the passes made again: a group left with
  // fewer pads and vias takes them back.
  std::vector<std::pair<pad_handle, int>> moved;
  std::vector<cleanup_moved_at> at;
  // The passes made again start from the copper the measuring passes
  // started from: the moves that failed then are not tried again.
  route_cleanup_log log;
  {
    // The measuring passes do not poll the user break: the passes made
    // again poll it as one run of them would.
    edit_scope first;
    const size_t steps = journal_steps();
    log.record();
    passes(0);
    if (journal_steps() == steps) {
      // Nothing changed: the one pass polled the break once.
      first.commit();
      return abort_poll() ? 0 : 1;
    }
    at = route_cleanup_moves();
    first.rollback();
  }
  // The lists of the groups measured before the passes made again serve
  // the measures after them, away from the pieces the passes moved.
  route_group_memory memory;
  {
    // One state of the copper: the groups share their contact lists.
    route_group_batch batch;
    group = route_group_at(at_x, at_y, at_layer, &anchor);
    // A point measured already would give the same group again.
    std::vector<cleanup_moved_at> done{{at_x, at_y, at_layer}};
    for (const cleanup_moved_at& m : at) {
      bool seen = false;
      for (const cleanup_moved_at& d : done)
        seen = seen || (d.x == m.x && d.y == m.y && d.layer == m.layer);
      if (seen) continue;
      done.push_back(m);
      pad_handle a{};
      const int n = route_group_at(m.x, m.y, m.layer, &a);
      if (!n) continue;
      bool known = false;
      for (const auto& [k, kn] : moved) known = known || k.pad == a.pad;
      if (!known) moved.emplace_back(a, n);
    }
  }
  edit_scope cleanup;
  log.replay();
  const int go_on = passes(1);
  bool kept = conn_joined(c, net);
  {
    route_group_batch batch;
    // Each anchor is measured once (the connection's group is often one of
    // the moved ones).
    std::vector<std::pair<pad_handle, int>> measured;
    const auto again = [&](const pad_handle& a) {
      for (const auto& [k, n] : measured)
        if (k.pad == a.pad && k.x == a.x && k.y == a.y) return n;
      const int n = route_group_again(a);
      measured.emplace_back(a, n);
      return n;
    };
    kept = kept && (group == 0 || again(anchor) >= group);
    for (const auto& [a, n] : moved) kept = kept && again(a) >= n;
  }
  // The passes made again must have changed only pieces measured above.
  for (const cleanup_moved_at& m : route_cleanup_moves()) {
    bool measured = false;
    for (const cleanup_moved_at& k : at)
      measured = measured || (k.x == m.x && k.y == m.y && k.layer == m.layer);
    kept = kept && measured;
  }
  if (kept) {
    cleanup.commit();
  } else {
    cleanup.rollback();
    // The path as it was laid may hold stubs too (a piece laid on the
    // arriving layer past the via, a jog's overshoot): their loose ends are
    // cut back, which parts nothing.
    loose_trim_scope trim;
    trim.net = net;
    trc_route_loose_trim(trim);
    trc_route_marks_clear(TRC_ALL);
  }
  return go_on;
}

// The unrouted report after a clear prompt line.
void report_unrouted() {
  stat_fill(0, 0, stat_right_col(), ' ');
  unrouted_report();
}

// Unlinks the record from the net's list (normally its first).
void list_unlink(net_rec* net, conn_rec* conn) {
  for (conn_rec** link = &net->conn; *link; link = &(*link)->next) {
    if (*link == conn) {
      *link = conn->next;
      conn->next = nullptr;
      return;
    }
  }
}

void list_append(net_rec* net, conn_rec* conn) {
  conn_rec** link = &net->conn;
  while (*link) link = &(*link)->next;
  conn->next = nullptr;
  *link = conn;
}

void classify_one(conn_rec* c, int32_t width, int32_t track) {
  int32_t cls = conn_class(c, width);
  if (cls == 0) {
    if (c->length < kShortConn + 1) cls = 1;
  } else if (cls == 2) {
    if (track >= kWideTrack) {
      cls = 0;
    } else {
      const int64_t dx = std::llabs(int64_t{c->x2} - c->x1);
      const int64_t dy = std::llabs(int64_t{c->y2} - c->y1);
      conn_mark_ends(c, (dx < kNarrowAcross && dx <= dy) ? 2 : 1);
      if (!((c->end1 | c->end2) & CONN_MARK)) {
        c->end1 |= CONN_MARK;
        c->end2 |= CONN_MARK;
      } else if (c->x1 == c->x2 || c->y1 == c->y2) {
        cls = 3;
      }
    }
  } else if (cls == 3) {
    c->end1 |= CONN_MARK;
    c->end2 |= CONN_MARK;
    cls = 4;
  }
  c->score = score_of(width, cls);
}

// Pin n of the shape relative to the component, turned with it.
bool pin_at(const cmp_rec* cmp, int n, int32_t* x, int32_t* y) {
  return shp_pad_pos(cmp->shape, n, cmp->rotation, x, y) != 0;
}

// Re-routes the nets one by one for the via-reduction pass: 2 when it ended
// on the user's Yes (or a broken build), 3 when stopped with No, -1 when the
// last net was done.
int via_reduce_nets() {
  const uint32_t saved_mode = route_mode;
  via_reduce_more = 1;
  via_reduce_running = 1;
  uint32_t n = 0;
  for (;;) {
    net_rec* net = net_by_number(n);
    if (!net) {
      for (uint32_t k = 0; net_by_number(k); ++k) net_done_mark_set(k, false);
      via_reduce_running = 0;
      return -1;
    }
    if (!(net->flags & NET_DONE) && (scope() != 2 || (net->flags & NET_SELECTED))) {
      // The net's new routing replaces the old only when every connection
      // of the net was routed again; otherwise (a failure, a stop, a broken
      // build) its Variable traces come back as they were, so the pass
      // never leaves a net less routed than it found it.
      edit_scope net_record;
      trc_cut_area(n, 255, TRC_VARIABLE, 0xFFFFFFFFu, NO_POINT, 0, 0, 0, 1);
      route_mode = 1;
      // The cut is marked as a change of the design only when the record
      // ends: the net's lists are built anew now (lists left from before the
      // cut would name nothing open, and the net would be committed without
      // its traces).
      conn_dirty = 1;
      via_reduce_more = conn_build(n);
      if (via_reduce_more == 1 && route_pass() == 0) {
        net_record.rollback();
        via_reduce_running = 0;
        return 3;
      }
      if (via_reduce_more == 1 && !net_by_number(n)->conn) {
        net_record.commit();
      } else {
        net_record.rollback();
        // The list then names what is open on the restored copper.
        conn_dirty = 1;
        if (via_reduce_more == 1) conn_build(n);
      }
      route_mode = saved_mode;
    }
    ++n;
    if (!via_reduce_more) {
      for (uint32_t k = 0; k < n; ++k) {
        net_rec* r = net_by_number(k);
        if (r && (scope() == 1 || (r->flags & NET_SELECTED))) net_done_mark_set(k, true);
      }
      via_reduce_running = 0;
      return 2;
    }
  }
}

}  // namespace

// ---- Widths and order ------------------------------------------------------------------

int32_t route_net_width(uint32_t net) {
  const net_rec* r = net_by_number(net);
  if (!r) return 0;
  const int code = r->flags & NET_CODE_MASK;
  const int32_t w = trc_code_width(code);
  const int32_t c = trc_code_clearance(code);
  if (w < 0 || c < 0) return 0;
  return w + 2 * c;
}

int route_conn_cmp(const conn_rec* a, const conn_rec* b) {
  if (b->score != a->score) return b->score > a->score ? 1 : 0;
  if (router_long_first_get()) return b->length > a->length ? 1 : 0;
  return b->length < a->length ? 1 : 0;
}

// ---- Classification --------------------------------------------------------------------

int conn_mark_by_pins(conn_rec* conn, const cmp_rec* cmp, int32_t x, int32_t y, int axis) {
  if (!cmp || !cmp->shape) return 0;
  int32_t p0x = 0, p0y = 0, p1x = 0, p1y = 0;
  if (!pin_at(cmp, 0, &p0x, &p0y)) return 0;
  if (!pin_at(cmp, 1, &p1x, &p1y)) {
    conn->end1 |= CONN_MARK;
    return 1;
  }
  // Across the axis: y for horizontal, x for vertical; along it the other.
  auto across = [axis](int32_t px, int32_t py) { return axis == 1 ? py : px; };
  auto along = [axis](int32_t px, int32_t py) { return axis == 1 ? px : py; };
  const int32_t a0 = across(p0x, p0y), a1 = across(p1x, p1y);
  if (a0 == a1 || std::llabs(int64_t{a0} - a1) > kPinRowGap) return 0;
  const bool ascending = a0 < a1;

  int k = 2;
  int32_t kx = 0, ky = 0;
  for (;; ++k) {
    if (!pin_at(cmp, k, &kx, &ky)) {
      conn->end1 |= CONN_MARK;  // the shape is one row
      return 1;
    }
    if (along(kx, ky) != along(p0x, p0y)) break;
  }
  int32_t k2x = 0, k2y = 0;
  bool second_row = false;
  if (pin_at(cmp, k + 2, &k2x, &k2y))
    second_row = axis == 2 ? ky == k2y : kx == k2x;
  else
    second_row = kx == p1x;
  if (second_row) {
    const bool at_first = axis == 1 ? x == p0x + cmp->x : y == p0y + cmp->y;
    if (at_first != ascending) {
      conn->end2 |= CONN_MARK;
      return 1;
    }
  }
  conn->end1 |= CONN_MARK;
  return 1;
}

void conn_mark_ends(conn_rec* conn, int axis) {
  if ((axis == 1 && conn->x1 > conn->x2) || (axis == 2 && conn->y1 > conn->y2)) {
    std::swap(conn->x1, conn->x2);
    std::swap(conn->y1, conn->y2);
  }
  pad_handle* p1 = pad_at(conn->x1, conn->y1);
  pad_handle* p2 = pad_at(conn->x2, conn->y2);
  if (p1 && p2) {
    if (!conn_mark_by_pins(conn, p1->pad->cmp, conn->x1, conn->y1, axis))
      conn_mark_by_pins(conn, p2->pad->cmp, conn->x2, conn->y2, axis);
  }
  pad_handle_free(p1);
  pad_handle_free(p2);
}

void conn_classify_all() {
  for (uint32_t n = 0; n <= net_count; ++n) {
    net_rec* net = net_by_number(n);
    if (!net || !net_in_scope(net)) continue;
    const int32_t width = route_net_width(n);
    const int32_t track = std::max<int32_t>(0, trc_code_width(net->flags & NET_CODE_MASK));
    conn_rec* list = net->conn;
    net->conn = nullptr;
    while (list) {
      conn_rec* c = list;
      list = list->next;
      c->next = nullptr;
      classify_one(c, width, track);
      list_insert_sorted(&net->conn, c, route_conn_cmp);
    }
  }
}

// ---- Pick and record -------------------------------------------------------------------

conn_rec* conn_pick() {
  const bool long_first = router_long_first_get() != 0;
  for (;;) {
    conn_rec* best = nullptr;
    uint32_t best_net = 0;
    int32_t best_key = 0;
    int32_t best_len = long_first ? -1 : INT32_MAX;
    for (uint32_t n = 0; n <= net_count; ++n) {
      net_rec* net = net_by_number(n);
      if (!net || !net->conn) continue;
      conn_rec* c = net->conn;
      if (!net_in_scope(net) || (c->end1 & CONN_FAILED)) continue;
      const int32_t key = bus_run() ? conn_class(c, route_net_width(n)) : int32_t{c->score};
      const bool wins =
          key > best_key ||
          (key == best_key && (long_first ? c->length > best_len : c->length < best_len));
      if (!wins) continue;
      best = c;
      best_net = n;
      best_key = key;
      best_len = c->length;
    }
    if (!best) return nullptr;
    autoroute_net = best_net;
    if (!conn_recheck(best, best_net)) return best;
    conn_record(best, best_net, 0);
    stat_progress_step(1, 0);
  }
}

void conn_record(conn_rec* conn, uint32_t net, int outcome) {
  net_rec* r = net_by_number(net);
  if (!conn) return;
  if (r) list_unlink(r, conn);
  if (outcome == 0 || !r) {
    conn_free(conn);
    return;
  }
  conn->end1 = static_cast<uint16_t>(conn->end1 & ~CONN_MARK);
  conn->end2 = static_cast<uint16_t>(conn->end2 & ~CONN_MARK);
  if (route_win_layer != 0) {
    conn->score = score_of(route_net_width(net), conn->length <= kShortConn ? 1 : 0);
    list_insert_sorted(&r->conn, conn, route_conn_cmp);
    return;
  }
  fail_line_draw(conn);
  screen_update();
  conn->end1 |= CONN_FAILED;
  list_append(r, conn);
}

// ---- Passes ----------------------------------------------------------------------------

int route_connections() {
  conn_classify_all();
  conn_rec* c = conn_pick();
  if (!c) return 1;
  for (;;) {
    if (bus_run() &&
        (conn_class(c, route_net_width(autoroute_net)) < 2 || !((c->end1 | c->end2) & CONN_MARK)))
      return 1;
    const uint32_t net = autoroute_net;
    const net_rec* r = net_by_number(net);
    const int code = r ? (r->flags & NET_CODE_MASK) : 0;
    int outcome = 0;
    {
      // One connection is one change of the design: a routed connection
      // keeps what it laid; a failed or stopped one leaves the design as
      // it was before the attempt.
      edit_scope record;
      route_laid_clear();
      outcome = route_connection(c, static_cast<uint32_t>(code));
      // What is counted routed must join the connection's ends: a path
      // whose walk ended short of its start copper, or ends at one point
      // that could not be joined, is taken back and counted failed.
      if ((outcome == 0 || outcome == 7) && !conn_joined(c, net)) outcome = outcome == 7 ? 2 : 5;
      if (outcome == 0 || outcome == 7)
        record.commit();
      else
        record.rollback();
    }
    if (outcome == 0) {
      if (!cleanup_checked(c, net)) return 0;
      // A bus connection's copper carries no router mark: its loose ends
      // are found from the pieces its path laid.
      if (route_win_layer != 0) {
        loose_trim_scope trim;
        trim.net = net;
        trim.laid = &route_laid_pieces();
        trc_route_loose_trim(trim);
      }
      ++routed_count;
      stat_progress_step(1, static_cast<int>(route_via_count));
      route_via_count = 0;
    } else if (outcome == 7) {
      ++routed_count;
      stat_progress_step(1, static_cast<int>(route_via_count));
      route_via_count = 0;
      return 0;
    } else if (outcome == 2) {
      return 0;
    }
    conn_record(c, net, outcome);
    c = conn_pick();
    if (!c) return 1;
  }
}

int route_pass() {
  const int result = route_connections();
  route_win_layer = 0;  // no bus connection is routed between passes
  for (int layer = 1; layer < TRC_LAYERS; ++layer)
    trc_for_each(layer, TRC_ALL, clear_router_mark, nullptr);
  return result;
}

int route_pass_ortho() {
  via_reduce_pass = 0;
  route_profile_set('O');
  if (route_pass() == 0) return 1;
  conn_for_each(CONN_ALL_NETS, clear_fail_mark, nullptr);
  if (bus_run()) return 0;
  route_pass_all_dir();
  return 0;
}

int route_pass_all_dir() {
  via_reduce_pass = 0;
  route_profile_set('A');
  if (route_pass() == 0) return 2;
  if (conn_open != 0) {
    report_unrouted();
    return 0;
  }
  if (router_reduce_get() && !router_no_vias_get() && scope() == 1) return route_pass_via_reduce();
  return 0;
}

int route_pass_via_reduce() {
  via_reduce_pass = 1;
  route_profile_set('N');
  if (via_reduce_nets() == 2) return 3;
  if (scope() == 1) report_unrouted();
  return 0;
}

int route_run_passes(char method) {
  routed_count = 0;
  route_via_count = 0;
  // The checks that nothing is parted measure the same large groups again
  // and again, connection after connection: their contact lists are kept
  // for the whole run, dropped where the copper changes.
  route_group_memory memory;
  if (method == 'N')
    route_pass_via_reduce();
  else if (method == 'O')
    route_pass_ortho();
  else
    route_pass_all_dir();
  return routed_count;
}

void route_run_reset() {
  autoroute_net = 0;
  route_via_count = 0;
  routed_count = 0;
}
