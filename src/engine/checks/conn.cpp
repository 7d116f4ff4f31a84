#include "engine/checks/conn.h"

#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/checks/report.h"
#include "engine/db/cnode.h"
#include "engine/db/contacts.h"
#include "engine/db/ddf_load.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/units.h"
#include "engine/router/route_scope.h"
#include "engine/router/router_opts.h"
#include "host/pump.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"

blk_pool* conn_pool = nullptr;
blk_pool* conn_flood_pool = nullptr;

uint32_t conn_pins = 0;
uint32_t conn_pins_free = 0;
uint32_t conn_vias = 0;
uint32_t conn_total = 0;
uint32_t conn_open = 0;
uint32_t conn_open_sel = 0;

int32_t conn_width = 0;
conn_rec* conn_kept = nullptr;

namespace {

int building = 0;

// One queued object of a flood: a pad or via (kind 1) or a copper object
// (kind 0), with a copy of its handle.
struct flood_item {
  flood_item* next;
  uint16_t kind;
  pad_handle pad;
  trc_handle trc;
};

// Size of a flood queue item in its pool.
constexpr int CONN_FLOOD_ITEM_BYTES = 64;
static_assert(sizeof(flood_item) <= CONN_FLOOD_ITEM_BYTES);

flood_item* queue_head = nullptr;
flood_item* queue_tail = nullptr;

// The flood's target and the best candidate so far.
const pad_rec* target_pad = nullptr;
const trc_rec* target_trc = nullptr;
int target_layer = 0;
int32_t target_x = 0, target_y = 0;
int32_t best_score = 0, best_len = 0, best_x = 0, best_y = 0;
int best_layer = 0;

// The objects the floods marked since the marks were last cleared, so that
// clearing visits only them.
std::vector<pad_rec*> marked_pads;
std::vector<trc_rec*> marked_copper;

bool routing_selected() { return route_selected_nets() != 0; }

// Score class and length of a candidate seen from a reference point.
// Inlined: the chaining calls it for every pair of a net's pins.
[[gnu::always_inline]] inline void classify(int32_t x, int32_t y, int32_t rx, int32_t ry,
                                            int32_t* score, int32_t* len) {
  const int64_t dx = std::llabs(int64_t{x} - rx), dy = std::llabs(int64_t{y} - ry);
  int32_t s = conn_width;
  if ((dx <= 120 && dy <= 1200) || (dy <= 120 && dx <= 1200))
    s += 2;
  else if (dx <= 120 || dy <= 120)
    s += 1;
  *score = s;
  const int64_t l = dx + dy;
  *len = l > CONN_NO_LENGTH ? CONN_NO_LENGTH : static_cast<int32_t>(l);
}

bool beats(int32_t score, int32_t len, int32_t cur_score, int32_t cur_len) {
  return score > cur_score || (score == cur_score && len < cur_len);
}

int16_t clamp_score(int32_t s) {
  if (s > INT16_MAX) return INT16_MAX;
  if (s < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(s);
}

// W of a net: width plus twice the clearance of its default trace code,
// kept small enough that W + 3 fits the record's 16-bit score.
int32_t net_width(uint32_t net) {
  const net_rec* r = net_by_number(net);
  if (!r) return 0;
  const int code = r->flags & NET_CODE_MASK;
  const int32_t w = trc_code_width(code), c = trc_code_clearance(code);
  int64_t v = int64_t{w < 0 ? 0 : w} + 2 * int64_t{c < 0 ? 0 : c};
  if (v > INT16_MAX - 3) v = INT16_MAX - 3;
  return static_cast<int32_t>(v);
}

int lowest_layer(uint32_t mask) {
  for (int l = 1; l <= 32; ++l)
    if (mask & layer_bit(l)) return l;
  return 0;
}

// ---- Marks ------------------------------------------------------------------------------

void mark_pad(pad_rec* p) {
  p->flags |= PAD_VISITED;
  marked_pads.push_back(p);
}

void mark_copper(trc_rec* r) {
  r->flags |= TRC_VISITED;
  marked_copper.push_back(r);
}

// Clears the marks the floods set (the same result as conn_marks_reset as
// long as only the floods mark).
void marks_clear_recorded() {
  for (pad_rec* p : marked_pads) p->flags &= static_cast<uint8_t>(~PAD_VISITED);
  for (trc_rec* r : marked_copper) r->flags &= static_cast<uint8_t>(~TRC_VISITED);
  marked_pads.clear();
  marked_copper.clear();
}

// ---- Queue -------------------------------------------------------------------------------

flood_item* item_new(uint16_t kind) {
  auto* it = new (blkget(conn_flood_pool)) flood_item{};
  it->kind = kind;
  if (queue_tail)
    queue_tail->next = it;
  else
    queue_head = it;
  queue_tail = it;
  return it;
}

flood_item* item_pop() {
  flood_item* it = queue_head;
  if (it) {
    queue_head = it->next;
    if (!queue_head) queue_tail = nullptr;
  }
  return it;
}

void item_free(flood_item* it) { blk_free(conn_flood_pool, it); }

void queue_free() {
  while (flood_item* it = item_pop()) item_free(it);
}

void push_pad(const pad_handle* h) {
  if (!h || !h->pad || (h->pad->flags & PAD_VISITED)) return;
  mark_pad(h->pad);
  flood_item* it = item_new(1);
  pad_handle_copy(&it->pad, h);
  it->pad.flags = 0;  // the copy never owns the record
}

void push_copper(const trc_handle* h) {
  if (!h || !h->rec || (h->rec->flags & TRC_VISITED)) return;
  mark_copper(h->rec);
  flood_item* it = item_new(0);
  trc_handle_copy(&it->trc, h);
  it->trc.kind = static_cast<uint8_t>(it->trc.kind & ~TRC_UNSTORED);
}

// ---- Candidates -----------------------------------------------------------------------

void approach_pad(int32_t x, int32_t y) {
  int32_t s = 0, l = 0;
  classify(x, y, target_x, target_y, &s, &l);
  if (!beats(s, l, best_score, best_len)) return;
  best_score = s;
  best_len = l;
  best_x = x;
  best_y = y;
  best_layer = 0;
}

void approach_seg(int32_t c, int32_t low, int32_t high, int layer, int kind) {
  if (best_score != conn_width) return;
  int32_t x, y;
  if (kind == TRC_HOR) {
    x = target_x < low ? low : (target_x > high ? high : target_x);
    y = c;
  } else {
    x = c;
    y = target_y < low ? low : (target_y > high ? high : target_y);
  }
  const int64_t d = std::llabs(int64_t{x} - target_x) + std::llabs(int64_t{y} - target_y);
  if (d >= best_len) return;
  best_x = x;
  best_y = y;
  best_len = static_cast<int32_t>(d);
  best_layer = layer;
}

void follow_kept(int32_t x, int32_t y) {
  for (const conn_rec* k = conn_kept; k; k = k->next) {
    int32_t ox, oy;
    if (k->x1 == x && k->y1 == y) {
      ox = k->x2;
      oy = k->y2;
    } else if (k->x2 == x && k->y2 == y) {
      ox = k->x1;
      oy = k->y1;
    } else {
      continue;
    }
    pad_handle* h = pad_at(ox, oy);
    push_pad(h);
    pad_handle_free(h);
    return;
  }
}

// ---- Flood ------------------------------------------------------------------------------

int flood(int early_stop) {
  int joined = 0;
  while (flood_item* it = item_pop()) {
    if (it->kind == 1) {
      const pad_handle* p = &it->pad;
      if (!target_trc) {
        if (target_pad ? p->pad == target_pad
                       : (target_layer > 0 && (p->pad->mask & layer_bit(target_layer))))
          joined = 1;
        if (early_stop && joined) {
          item_free(it);
          break;
        }
      }
      if (target_pad && (early_stop || p->pad->cmp)) approach_pad(p->x, p->y);
      follow_kept(p->x, p->y);
      if (!(early_stop && joined)) {
        for (int l = 1; l <= num_layers && l <= 32; ++l) {
          if (!(p->pad->mask & layer_bit(l))) continue;
          contact_rec* list = pad_contacts(p, TRC_ALL, l);
          for (const contact_rec* c = list; c; c = c->next) push_copper(c->trc);
          contacts_free(list);
        }
      }
    } else {
      const trc_handle* t = &it->trc;
      if (target_trc && t->rec == target_trc) {
        joined = 1;
        if (early_stop) {
          item_free(it);
          break;
        }
      }
      if (early_stop && target_pad) {
        if (t->kind == TRC_HOR || t->kind == TRC_VER)
          approach_seg(t->a, t->b, static_cast<const trc_seg*>(t->rec)->high,
                       static_cast<int>(t->layer), t->kind);
      }
      contact_rec* pads = trc_pad_contacts(t);
      for (const contact_rec* c = pads; c; c = c->next) push_pad(c->pad);
      pad_contacts_free(pads);
      if (!(early_stop && joined)) {
        contact_rec* list = trc_contacts(t);
        for (const contact_rec* c = list; c; c = c->next) push_copper(c->trc);
        contacts_free(list);
      }
    }
    item_free(it);
  }
  queue_free();
  return joined;
}

// ---- Gathering -----------------------------------------------------------------------------

uint32_t gather_net = CONN_ALL_NETS;
int32_t gather_last_x = NO_POINT;
bool gather_first = true;

int gather_visit(pad_handle* h) {
  if (gather_first || h->x != gather_last_x) {
    gather_first = false;
    gather_last_x = h->x;
    elapsed_show();
  }
  const pad_rec* p = h->pad;
  if (!p->cmp) {
    ++conn_vias;
    return 0;
  }
  if (p->net == NO_NET) {
    ++conn_pins_free;
    return 0;
  }
  if (gather_net != CONN_ALL_NETS && p->net != gather_net) {
    // A one-net build gathers that net alone; the scoped build the pads in
    // the router's scope.
    if (gather_net != CONN_ROUTE_SCOPE || !conn_pad_in_scope(h)) {
      ++conn_pins_free;
      return 0;
    }
  }
  net_rec* r = net_by_number(p->net);
  if (!r) {
    ++conn_pins_free;
    return 0;
  }
  ++conn_pins;
  // While the router routes the selected nets, the lists of the other nets
  // are kept as they are.
  if (routing_selected() && !(r->flags & NET_SELECTED)) return 0;
  conn_rec* c = conn_new(h->x, h->y, NO_POINT, NO_POINT, 0, 0, CONN_NO_LENGTH, 0);
  c->next = r->conn;
  r->conn = c;
  return 0;
}

// Nearest pad or via of the net to a point (conn_add_nearest_pad).
uint32_t near_net = 0;
int32_t near_x = 0, near_y = 0;
int64_t near_dist = -1;
int32_t near_bx = 0, near_by = 0;

int near_visit(pad_handle* h) {
  if (h->pad->net != near_net || (h->x == near_x && h->y == near_y)) return 0;
  const int64_t d = std::llabs(int64_t{h->x} - near_x) + std::llabs(int64_t{h->y} - near_y);
  if (near_dist < 0 || d < near_dist) {
    near_dist = d;
    near_bx = h->x;
    near_by = h->y;
  }
  return 0;
}

// Split copper polygons left by the contact lists of a build go back to one
// record each. The half split off a polygon is stored after it (and is
// itself marked split once a flood touched it), so the merges run from the
// end of each layer's list: every half is whole again before the polygon it
// came from takes it back.
int split_collect(trc_listed* rec, void* context) {
  if (rec->flags & TRC_SPLIT) static_cast<std::vector<trc_listed*>*>(context)->push_back(rec);
  return 0;
}

int find_record(trc_listed* rec, void* context) {
  return rec == *static_cast<trc_listed**>(context) ? 1 : 0;
}

void merge_split_polygons() {
  for (int layer = 1; layer <= num_layers && layer < TRC_LAYERS; ++layer) {
    std::vector<trc_listed*> split;
    trc_list_walk(layer, TRC_LIST_POLY, split_collect, &split);
    for (auto it = split.rbegin(); it != split.rend(); ++it) {
      trc_listed* rec = *it;
      // A merge takes later records out of the list: only records still
      // stored are handed over.
      if (!trc_list_walk(layer, TRC_LIST_POLY, find_record, &rec)) continue;
      if (!(rec->flags & TRC_SPLIT)) continue;
      const trc_handle h{TRC_TAG, TRC_POLY, 0, static_cast<uint32_t>(layer), 0, 0, rec};
      trc_poly_merge_same(&h);
    }
  }
}

void count_total() {
  if (!routing_selected()) ++conn_total;
}

// Ends a build that the user broke off.
int build_broken(uint32_t net) {
  conn_free_lists(net);
  conn_dirty = 1;
  building = 0;
  marks_clear_recorded();
  merge_split_polygons();
  return 0;
}

}  // namespace

// ---- Pools and records ------------------------------------------------------------------

void conn_pools_init() {
  if (!conn_pool) conn_pool = blk_create(sizeof(conn_rec), CONN_RECS_PER_BLOCK);
  if (!conn_flood_pool) conn_flood_pool = blk_create(CONN_FLOOD_ITEM_BYTES, CONN_FLOOD_PER_BLOCK);
}

void conn_pools_exit() {
  blk_destroy(conn_pool);
  conn_pool = nullptr;
  blk_destroy(conn_flood_pool);
  conn_flood_pool = nullptr;
}

void conn_list_free(conn_rec** head) {
  if (!head) return;
  conn_rec* c = *head;
  while (c) {
    conn_rec* next = c->next;
    blk_free(conn_pool, c);
    c = next;
  }
  *head = nullptr;
}

conn_rec* conn_new(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t end1, uint16_t end2,
                   int32_t length, int16_t score) {
  conn_pools_init();
  auto* c = static_cast<conn_rec*>(blkget(conn_pool));
  c->next = nullptr;
  c->x1 = x1;
  c->y1 = y1;
  c->x2 = x2;
  c->y2 = y2;
  c->end1 = end1;
  c->end2 = end2;
  c->length = length;
  c->score = score;
  return c;
}

void conn_free(conn_rec* conn) {
  if (conn) blk_free(conn_pool, conn);
}

namespace {
void free_net_list(net_rec* r, uint32_t) {
  if (routing_selected() && !(r->flags & NET_SELECTED)) return;
  conn_list_free(&r->conn);
}
}  // namespace

void conn_free_lists(uint32_t net) {
  if (net == CONN_ALL_NETS || net == CONN_ROUTE_SCOPE) {
    net_for_each(free_net_list);
    return;
  }
  if (net_rec* r = net_by_number(net)) conn_list_free(&r->conn);
}

int conn_building() { return building; }
void conn_building_set(int on) { building = on ? 1 : 0; }

// ---- Marks ---------------------------------------------------------------------------------

namespace {
int clear_pad_mark(pad_handle* h) {
  h->pad->flags &= static_cast<uint8_t>(~PAD_VISITED);
  return 0;
}
int clear_copper_mark(trc_handle* h, void*) {
  h->rec->flags &= static_cast<uint8_t>(~TRC_VISITED);
  return 0;
}
}  // namespace

void conn_marks_reset() {
  marks_clear_recorded();
  if (pad_pool) pad_walk(clear_pad_mark, 0, 0);
  if (trc_seg_pool) {
    for (int layer = 1; layer < TRC_LAYERS; ++layer)
      trc_for_each(layer, TRC_ALL, clear_copper_mark, nullptr);
  }
}

// ---- Scores and order ------------------------------------------------------------------------

int conn_score(conn_rec* conn, int32_t x, int32_t y, int which) {
  int32_t s = 0, l = 0;
  if (which)
    classify(x, y, conn->x1, conn->y1, &s, &l);
  else
    classify(x, y, conn->x2, conn->y2, &s, &l);
  if (!beats(s, l, conn->score, conn->length)) return 0;
  if (which) {
    conn->x2 = x;
    conn->y2 = y;
  } else {
    conn->x1 = x;
    conn->y1 = y;
  }
  conn->score = clamp_score(s);
  conn->length = l;
  return 1;
}

int conn_cmp(const conn_rec* a, const conn_rec* b) {
  return b->score > a->score || (b->score == a->score && b->length < a->length) ? 1 : 0;
}

void conn_insert_sorted(conn_rec** head, conn_rec* conn) {
  conn_rec** at = head;
  while (*at && !conn_cmp(*at, conn)) at = &(*at)->next;
  conn->next = *at;
  *at = conn;
}

// ---- Scope -----------------------------------------------------------------------------------

int conn_pad_in_scope(const pad_handle* pad) {
  if (!autoroute_active() || !pad || !pad->pad) return 0;
  switch (route_mode & ROUTE_SCOPE_MASK) {
    case 2: {
      const net_rec* r = net_by_number(pad->pad->net);
      return r && (r->flags & NET_SELECTED) ? 1 : 0;
    }
    case 4:
      return pad->x >= route_window.x1 && pad->x <= route_window.x2 && pad->y >= route_window.y1 &&
                     pad->y <= route_window.y2
                 ? 1
                 : 0;
    case 8:
      return route_cmp && pad->pad->cmp == route_cmp ? 1 : 0;
    default:
      return 0;
  }
}

int conn_add_nearest_pad(conn_rec* list) {
  if (!list) return 0;
  pad_handle* p = pad_at(list->x1, list->y1);
  if (!p) return 0;
  near_net = p->pad->net;
  pad_handle_free(p);
  near_x = list->x1;
  near_y = list->y1;
  near_dist = -1;
  pad_sweep(-WORLD_LIMIT, -WORLD_LIMIT, WORLD_LIMIT, WORLD_LIMIT, 1, 0, 0, near_visit);
  if (near_dist < 0) return 0;
  conn_rec* c = conn_new(near_bx, near_by, NO_POINT, NO_POINT, 0, 0, CONN_NO_LENGTH, 0);
  c->next = list->next;
  list->next = c;
  return 1;
}

// ---- Plane nets and chaining -----------------------------------------------------------------

int conn_plane_split(conn_rec** list) {
  if (!list || !*list) return 0;
  pad_handle* first = pad_at((*list)->x1, (*list)->y1);
  if (!first) return 0;
  const uint32_t net = first->pad->net;
  pad_handle_free(first);
  int owns = 0;
  for (int layer = 1; layer <= num_layers && layer <= 32; ++layer) {
    if (plane_net[layer - 1] != net) continue;
    owns = 1;
    conn_rec** at = list;
    while (*at) {
      conn_rec* r = *at;
      pad_handle* p = pad_at(r->x1, r->y1);
      const uint32_t mask = p ? p->pad->mask : 0;
      pad_handle_free(p);
      if (mask & layer_bit(layer)) {
        *at = r->next;
        conn_free(r);
        count_total();
        continue;
      }
      r->x2 = r->x1;
      r->y2 = r->y1;
      r->end1 = static_cast<uint16_t>((r->end1 & ~CONN_LAYER_MASK) | lowest_layer(mask));
      r->end2 = static_cast<uint16_t>((r->end2 & ~CONN_LAYER_MASK) | layer);
      r->length = 0;
      r->score = clamp_score(conn_width + 3);
      at = &r->next;
    }
  }
  // Every plane connection is a connection needed, so that the board's
  // completion (total - open) / total never goes below zero.
  if (owns)
    for (const conn_rec* r = *list; r; r = r->next) count_total();
  return owns;
}

namespace {
bool at_point(const conn_rec* k, int end, int32_t x, int32_t y) {
  return end == 1 ? k->x1 == x && k->y1 == y : k->x2 == x && k->y2 == y;
}

uint64_t point_key(int32_t x, int32_t y) {
  return (uint64_t{static_cast<uint32_t>(x)} << 32) | static_cast<uint32_t>(y);
}

// The order of a list built by conn_insert_sorted alone: score descending,
// then length ascending, then (the insertion goes after equal records) the
// order of insertion.
struct list_order {
  std::unordered_map<const conn_rec*, uint32_t> seq;
  uint32_t next = 0;
  bool before(const conn_rec* a, const conn_rec* b) const {
    if (a->score != b->score) return a->score > b->score;
    if (a->length != b->length) return a->length < b->length;
    return seq.at(a) < seq.at(b);
  }
};
}  // namespace

conn_rec* conn_chain(conn_rec* list) {
  conn_rec* result = nullptr;
  std::vector<conn_rec*> touched;
  // The chained records by each of their end points, and their order in
  // the result list.
  std::unordered_map<uint64_t, std::vector<conn_rec*>> chained;
  list_order order;
  conn_rec* rest = list;
  while (rest && rest->next) {
    conn_rec* r = rest;
    rest = rest->next;
    r->next = nullptr;
    // The best pad of the rest seen from end 1: conn_score(r, s->x1, s->y1, 1)
    // for each s in order, with r's score and length kept in locals until
    // the end of the scan.
    {
      int32_t cur_score = r->score, cur_len = r->length;
      const conn_rec* best = nullptr;
      for (const conn_rec* s = rest; s; s = s->next) {
        int32_t sc = 0, l = 0;
        classify(s->x1, s->y1, r->x1, r->y1, &sc, &l);
        if (beats(sc, l, cur_score, cur_len)) {
          cur_score = clamp_score(sc);
          cur_len = l;
          best = s;
        }
      }
      if (best) {
        r->x2 = best->x1;
        r->y2 = best->y1;
        r->score = static_cast<int16_t>(cur_score);
        r->length = cur_len;
      }
    }
    // Rounds over the chained records: each one with an unmarked end at one
    // of r's ends is marked and offers its other end to r, until a round
    // changes nothing. The rounds visit the records in list order; rather
    // than walking the whole list, each step takes the first record after
    // the last one visited that can act at r's ends as they are now (the
    // records between could not act, so the outcome is the same).
    bool changed = true;
    while (changed) {
      changed = false;
      const conn_rec* cursor = nullptr;
      for (;;) {
        conn_rec* k = nullptr;
        auto consider = [&](int32_t x, int32_t y, uint16_t conn_rec::*end) {
          const auto it = chained.find(point_key(x, y));
          if (it == chained.end()) return;
          for (conn_rec* c : it->second)
            if (!(c->*end & CONN_MARK) && (!cursor || order.before(cursor, c)) &&
                (!k || order.before(c, k)))
              k = c;
        };
        consider(r->x1, r->y1, &conn_rec::end1);
        consider(r->x2, r->y2, &conn_rec::end2);
        if (!k) break;
        if (!(k->end1 & CONN_MARK) &&
            (at_point(k, 1, r->x1, r->y1) || at_point(k, 2, r->x1, r->y1))) {
          k->end1 |= CONN_MARK;
          touched.push_back(k);
          changed = true;
          if (at_point(k, 1, r->x1, r->y1))
            conn_score(r, k->x2, k->y2, 0);
          else
            conn_score(r, k->x1, k->y1, 0);
        }
        if (!(k->end2 & CONN_MARK) &&
            (at_point(k, 1, r->x2, r->y2) || at_point(k, 2, r->x2, r->y2))) {
          k->end2 |= CONN_MARK;
          touched.push_back(k);
          changed = true;
          if (at_point(k, 1, r->x2, r->y2))
            conn_score(r, k->x2, k->y2, 1);
          else
            conn_score(r, k->x1, k->y1, 1);
        }
        cursor = k;
      }
    }
    // Only the records marked above carry a mark.
    for (conn_rec* k : touched) {
      k->end1 &= static_cast<uint16_t>(~CONN_MARK);
      k->end2 &= static_cast<uint16_t>(~CONN_MARK);
    }
    touched.clear();
    conn_insert_sorted(&result, r);
    order.seq[r] = order.next++;
    chained[point_key(r->x1, r->y1)].push_back(r);
    if (point_key(r->x2, r->y2) != point_key(r->x1, r->y1))
      chained[point_key(r->x2, r->y2)].push_back(r);
    // A mark r brought with it goes with the next round's clearing.
    if ((r->end1 | r->end2) & CONN_MARK) touched.push_back(r);
    count_total();
  }
  conn_list_free(&rest);
  return result;
}

// ---- Testing one connection ------------------------------------------------------------------

int conn_test(conn_rec* c, int early_stop) {
  conn_pools_init();
  best_score = c->score;
  best_len = c->length;
  best_x = c->x2;
  best_y = c->y2;
  best_layer = c->end2 & CONN_LAYER_MASK;
  target_pad = nullptr;
  target_trc = nullptr;
  target_layer = 0;
  int joined = 0;
  pad_handle* p1 = pad_at(c->x1, c->y1);
  pad_handle* p2 = pad_at(c->x2, c->y2);
  if (p1 && p2) {
    if (p1->pad == p2->pad) {
      target_layer = c->end2 & CONN_LAYER_MASK;
      push_pad(p1);
      joined = flood(early_stop);
    } else {
      target_pad = p2->pad;
      target_x = p2->x;
      target_y = p2->y;
      push_pad(p1);
      joined = flood(early_stop);
      if (!joined) {
        if (beats(best_score, best_len, c->score, c->length)) {
          c->x1 = best_x;
          c->y1 = best_y;
          c->end1 = static_cast<uint16_t>((c->end1 & ~CONN_LAYER_MASK) | best_layer);
          c->score = clamp_score(best_score);
          c->length = best_len;
        }
        // From the other side: the target is the pad at end 1 as it is now.
        pad_handle* q1 = pad_at(c->x1, c->y1);
        target_pad = q1 ? q1->pad : p1->pad;
        target_x = c->x1;
        target_y = c->y1;
        pad_handle_free(q1);
        push_pad(p2);
        flood(early_stop);
      }
    }
  } else if (p1 || p2) {
    if (!p1) {
      // The ends change places, so that the pad is at end 1.
      c->x2 = c->x1;
      c->y2 = c->y1;
      c->end2 = static_cast<uint16_t>((c->end2 & ~CONN_LAYER_MASK) | (c->end1 & CONN_LAYER_MASK));
      c->x1 = p2->x;
      c->y1 = p2->y;
      c->end1 = static_cast<uint16_t>(c->end1 & ~CONN_LAYER_MASK);
      p1 = p2;
      p2 = nullptr;
    }
    const int layer2 = c->end2 & CONN_LAYER_MASK;
    if (layer2) {
      target_pad = p1->pad;
      target_x = p1->x;
      target_y = p1->y;
      target_layer = layer2;
      if (trc_handle* t = trc_find_near(c->x2, c->y2, 1, layer2, TRC_ALL)) {
        push_copper(t);
        trc_handle_free(t);
        joined = flood(early_stop);
      }
    }
  } else {
    const int layer1 = c->end1 & CONN_LAYER_MASK, layer2 = c->end2 & CONN_LAYER_MASK;
    if (layer1 && layer2) {
      trc_handle* t1 = trc_find_near(c->x1, c->y1, 1, layer1, TRC_ALL);
      trc_handle* t2 = trc_find_near(c->x2, c->y2, 1, layer2, TRC_ALL);
      if (t1 && t2) {
        target_trc = t1->rec;
        push_copper(t2);
        joined = flood(early_stop);
      }
      trc_handle_free(t1);
      trc_handle_free(t2);
    }
  }
  pad_handle_free(p1);
  pad_handle_free(p2);
  if (early_stop) marks_clear_recorded();
  if (!joined && beats(best_score, best_len, c->score, c->length)) {
    c->x2 = best_x;
    c->y2 = best_y;
    c->end2 = static_cast<uint16_t>((c->end2 & ~CONN_LAYER_MASK) | best_layer);
    c->score = clamp_score(best_score);
    c->length = best_len;
  }
  target_pad = nullptr;
  target_trc = nullptr;
  return joined;
}

namespace {

// A record of the list a net's build works through, with the pads at its
// two ends (null where none), looked up once: the pad tree does not change
// while the list is worked through.
struct work_entry {
  conn_rec* rec;
  const pad_rec* pad1;
  const pad_rec* pad2;
};

const pad_rec* pad_rec_at(int32_t x, int32_t y) {
  // The tree's record itself: no handle is needed to read its mark.
  return static_cast<const pad_rec*>(find2d_data(pad_tree, x, y));
}

bool marked(const pad_rec* p) { return p && (p->flags & PAD_VISITED); }

// Frees every record of the list whose two end pads the last floods reached,
// then clears the marks. The list is the records of entries from `from` on
// (in order, freed ones taken out with their rec set to null).
void drop_visited(conn_rec** list, std::vector<work_entry>& entries, size_t from) {
  if (!marked_pads.empty()) {
    conn_rec** at = list;
    for (size_t i = from; i < entries.size() && *at; ++i) {
      work_entry& e = entries[i];
      if (!e.rec) continue;
      conn_rec* r = *at;
      if (marked(e.pad1) && marked(e.pad2)) {
        *at = r->next;
        conn_free(r);
        e.rec = nullptr;
      } else {
        at = &r->next;
      }
    }
  }
  marks_clear_recorded();
}

}  // namespace

conn_rec* conn_net_make(conn_rec* list) {
  conn_rec* work = list;
  if (!conn_plane_split(&work)) work = conn_chain(work);
  conn_kept = nullptr;
  std::vector<work_entry> entries;
  for (conn_rec* r = work; r; r = r->next)
    entries.push_back({r, pad_rec_at(r->x1, r->y1), pad_rec_at(r->x2, r->y2)});
  size_t next = 0;
  while (work) {
    conn_rec* r = work;
    work = work->next;
    r->next = nullptr;
    while (entries[next].rec != r) ++next;
    entries[next++].rec = nullptr;
    if (!conn_test(r, 0)) {
      conn_insert_sorted(&conn_kept, r);
      if (routing_selected())
        ++conn_open_sel;
      else
        ++conn_open;
      elapsed_show();
    } else {
      conn_free(r);
    }
    drop_visited(&work, entries, next);
  }
  marks_clear_recorded();
  conn_rec* made = conn_kept;
  conn_kept = nullptr;
  return made;
}

// ---- Build -------------------------------------------------------------------------------------

int conn_build(uint32_t net) {
  if (!conn_dirty && net != CONN_ROUTE_SCOPE) return 1;
  conn_pools_init();
  building = 1;
  if (net == CONN_ALL_NETS) conn_dirty = 0;
  conn_free_lists(net);
  if (routing_selected()) {
    conn_open_sel = 0;
  } else {
    conn_total = 0;
    conn_open = 0;
    if (net == CONN_ROUTE_SCOPE) conn_dirty = 1;
  }
  conn_vias = conn_pins_free = conn_pins = 0;

  gather_net = net;
  gather_first = true;
  if (pad_pool) pad_walk(gather_visit, 0, 0);

  const bool all = net == CONN_ALL_NETS || net == CONN_ROUTE_SCOPE;
  const uint32_t first = all ? 0 : net, end = all ? net_count : net + 1;
  for (uint32_t n = first; n < end; ++n) {
    if (abort_poll()) return build_broken(net);
    net_rec* r = net_by_number(n);
    if (!r) continue;
    if (!r->name[0]) {
      conn_list_free(&r->conn);
      continue;
    }
    if (routing_selected() && !(r->flags & NET_SELECTED)) continue;
    if (!r->conn) continue;
    elapsed_show();
    conn_width = net_width(n);
    if (!r->conn->next) {
      const bool cmp_scope = autoroute_active() && (route_mode & ROUTE_SCOPE_MASK) == 8;
      if (!cmp_scope || !conn_add_nearest_pad(r->conn)) {
        conn_list_free(&r->conn);
        continue;
      }
    }
    conn_rec* list = r->conn;
    r->conn = nullptr;
    r->conn = conn_net_make(list);
  }
  building = 0;
  merge_split_polygons();
  return 1;
}

int conn_recheck(conn_rec* conn, uint32_t net) {
  if (!conn) return 0;
  conn_width = net_width(net);
  int32_t s = 0, l = 0;
  classify(conn->x2, conn->y2, conn->x1, conn->y1, &s, &l);
  conn->score = clamp_score(s);
  // The records of conn_kept belong to the last net built: only the pointer
  // is dropped.
  conn_kept = nullptr;
  return conn_test(conn, 1);
}

void conn_reset() {
  queue_head = queue_tail = nullptr;
  marked_pads.clear();
  marked_copper.clear();
  conn_pools_exit();
  conn_pins = conn_pins_free = conn_vias = 0;
  conn_total = conn_open = conn_open_sel = 0;
  conn_width = 0;
  conn_kept = nullptr;
  target_pad = nullptr;
  target_trc = nullptr;
  building = 0;
}
