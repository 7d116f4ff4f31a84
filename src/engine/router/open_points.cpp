#include "engine/router/open_points.h"

#include <cstdint>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/router_opts.h"
#include "engine/router/line_store.h"
#include "engine/router/step_cost.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"

namespace {

constexpr int kCacheSlots = 20;

// What the duplicate rule compares: layer, direction byte and place.
struct place_key {
  int32_t x, y;
  uint8_t layer, dir;
  bool operator==(const place_key&) const = default;
};
struct place_hash {
  size_t operator()(const place_key& k) const {
    uint64_t h =
        (static_cast<uint64_t>(static_cast<uint32_t>(k.x)) << 32) ^ static_cast<uint32_t>(k.y);
    h ^= (uint64_t{k.layer} << 8 | k.dir) * 0x9E3779B97F4A7C15ull;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(h ^ (h >> 31));
  }
};

// The points of one open list by place: open addressing with linear probing
// in a table that keeps its storage from one connection to the next. The
// search adds and drops points by the thousand in each connection; a map with
// a node for each entry allocated and freed one for each of them. A slot is
// in use when its stamp is the table's: clearing only moves the stamp on.
class place_table {
 public:
  open_pt* find(const place_key& k) const {
    if (count_ == 0) return nullptr;
    for (size_t i = home(k);; i = (i + 1) & mask_) {
      const slot& s = slots_[i];
      if (s.stamp != stamp_) return nullptr;
      if (s.key == k) return s.point;
    }
  }

  // Enters the point for the place, replacing the one there.
  void set(const place_key& k, open_pt* point) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    size_t i = home(k);
    for (; slots_[i].stamp == stamp_; i = (i + 1) & mask_) {
      if (slots_[i].key == k) {
        slots_[i].point = point;
        return;
      }
    }
    slots_[i] = {k, point, stamp_};
    ++count_;
  }

  // Removes the place's entry if it holds this point.
  void erase(const place_key& k, const open_pt* point) {
    if (count_ == 0) return;
    size_t i = home(k);
    for (;; i = (i + 1) & mask_) {
      if (slots_[i].stamp != stamp_) return;
      if (slots_[i].key == k) break;
    }
    if (slots_[i].point != point) return;
    // Moves later entries of the probe run back into the hole, so that every
    // entry stays reachable from its home slot without markers of removal.
    for (size_t j = i;;) {
      j = (j + 1) & mask_;
      if (slots_[j].stamp != stamp_) break;
      const size_t h = home(slots_[j].key);
      if (((j - h) & mask_) < ((j - i) & mask_)) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i].stamp = 0;
    --count_;
  }

  void clear() {
    count_ = 0;
    if (++stamp_ == 0) {
      // The stamp wrapped round: old stamps could match again.
      for (slot& s : slots_) s.stamp = 0;
      stamp_ = 1;
    }
  }

 private:
  struct slot {
    place_key key;
    open_pt* point;
    uint32_t stamp;  // 0 never in use
  };

  size_t home(const place_key& k) const { return place_hash{}(k)&mask_; }

  void grow() {
    std::vector<slot> old = std::move(slots_);
    const size_t size = old.empty() ? 1024 : old.size() * 2;
    slots_.assign(size, slot{});
    mask_ = size - 1;
    const uint32_t old_stamp = stamp_;
    stamp_ = 1;
    count_ = 0;
    for (const slot& s : old)
      if (s.stamp == old_stamp) set(s.key, s.point);
  }

  std::vector<slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
  uint32_t stamp_ = 1;
};

// One search tree's open list, its cache of the points inserted last, and
// the points of the list by place (the duplicate rule finds the point of a
// place there instead of walking the list: a list holds one point a place).
struct open_side {
  open_pt* first = nullptr;
  open_pt* cache[kCacheSlots] = {};
  int slot = -1;  // the slot the last insertion took
  place_table by_place;
};

open_side sides[2];

open_side* side_of(int side) { return (side == 0 || side == 1) ? &sides[side] : nullptr; }

// Costs beyond the 32-bit range stay at the largest value (never taken)
// instead of wrapping round to a cheap one.
int32_t cost_clamp(int64_t cost) {
  if (cost > INT32_MAX) return INT32_MAX;
  if (cost < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(cost);
}

// The board point where a new line of direction d on constant coordinate pos
// leaves the carrying line, and that point's position along the new line.
// 0 for a direction that is none of the four.
int launch_point(const line_rec* line, int32_t pos, int d, int32_t* x, int32_t* y, int32_t* along) {
  switch (d) {
    case 1:
      *x = line_get_x(line, pos);
      *y = pos;
      *along = *x;
      return 1;
    case 2:
      *x = pos;
      *y = line_get_y(line, pos);
      *along = *y;
      return 1;
    case 4: {
      const int32_t w = line_get_w(line, pos);
      *x = (w + pos) >> 1;
      *y = (w - pos) >> 1;
      *along = w;
      return 1;
    }
    case 8: {
      const int32_t v = line_get_v(line, pos);
      *x = (v + pos) >> 1;
      *y = (pos - v) >> 1;
      *along = v;
      return 1;
    }
    default:
      return 0;
  }
}

// The place of a point that the duplicate rule compares (meeting points
// have none: false).
bool key_of(const open_pt* p, place_key* k) {
  if (p->dir & OPEN_MEET) return false;
  int32_t x, y, along;
  if (!launch_point(line_of(p->node), p->pos, p->dir & 63, &x, &y, &along)) return false;
  *k = {x, y, p->layer, p->dir};
  return true;
}

void place_forget(open_side* s, const open_pt* point) {
  place_key k{};
  if (!key_of(point, &k)) return;
  s->by_place.erase(k, point);
}

void cache_forget(open_side* s, const open_pt* point) {
  for (auto& slot : s->cache)
    if (slot == point) slot = nullptr;
}

void open_insert(open_pt* point, int side) {
  open_side* s = side_of(side);
  if (!s) return;
  // The cached point with the largest cost below the new one (first in slot
  // order on ties).
  open_pt* hint = nullptr;
  for (open_pt* c : s->cache) {
    if (!c || c->cost >= point->cost) continue;
    if (!hint || c->cost > hint->cost) hint = c;
  }
  s->slot = s->slot >= kCacheSlots - 1 ? 0 : s->slot + 1;
  s->cache[s->slot] = point;
  if (!hint) hint = s->first;
  if (hint == s->first) {
    if (!s->first) {
      point->next = nullptr;
      s->first = point;
    } else if (point->cost < s->first->cost) {
      point->next = s->first;
      s->first = point;
    } else {
      point->next = s->first->next;
      s->first->next = point;
    }
    return;
  }
  open_pt* at = hint;
  while (at->next && at->next->cost <= point->cost) at = at->next;
  point->next = at->next;
  at->next = point;
}

open_pt* point_new(CNODE* node, int32_t pos, int32_t low, int32_t high, int layer, uint8_t dir,
                   int32_t cost) {
  auto* point = static_cast<open_pt*>(blkget(open_pool));
  point->next = nullptr;
  point->node = node;
  point->pos = pos;
  point->low = low;
  point->high = high;
  point->layer = static_cast<uint8_t>(layer);
  point->dir = dir;
  point->cost = cost;
  return point;
}

}  // namespace

int open_add(CNODE* node, int32_t pos, int32_t low, int32_t high, int layer, int d, int32_t cost,
             int side, int via) {
  open_side* s = side_of(side);
  if (!s || !node) return 1;
  const line_rec* line = line_of(node);
  int32_t x, y, along;
  if (!launch_point(line, pos, d, &x, &y, &along)) return 1;
  // A line of this tree runs there already.
  if (find_store(pos, along, d, layer, side)) return 1;
  const int32_t grid = grid_size > 0 ? grid_size : 1;
  if (pos % grid != 0 || !in_route_window(x, y)) cost = cost_clamp(int64_t{cost} * 2);
  const uint8_t dir = static_cast<uint8_t>(d | (via ? OPEN_VIA : 0));
  // The same point (layer, direction byte, place) once only: the cheaper
  // stays, of equal ones the first.
  const place_key key{x, y, static_cast<uint8_t>(layer), dir};
  if (open_pt* same = s->by_place.find(key)) {
    if (cost >= same->cost) return 1;
    open_free(open_unlink(same, side));
  }
  open_pt* point = point_new(node, pos, low, high, layer, dir, cost);
  open_insert(point, side);
  s->by_place.set(key, point);
  return 1;
}

int open_add_cost(CNODE* node, int32_t pos, int32_t low, int32_t high, int layer, int d, int side) {
  const int32_t cost = point_cost(node, pos, low, high, d, layer, side);
  if (cost >= ROUTE_COST_NEVER) return 0;
  return open_add(node, pos, low, high, layer, d, cost, side, 0);
}

int32_t open_add_cost_via(CNODE* node, int32_t pos, int32_t low, int32_t high, int layer, int d,
                          int side) {
  const int32_t cost = point_cost(node, pos, low, high, d, layer, side);
  if (cost >= ROUTE_COST_NEVER) return cost;
  return open_add(node, pos, low, high, layer, d, cost, side, 1);
}

int32_t open_add_on_line(CNODE* node, int32_t pos, int32_t low, int32_t high, int layer, int d,
                         int32_t cost, int side) {
  if (!node) return 0;
  const int32_t cross = line_cross_pos(line_of(node), pos, d);
  if (cross < node->key || cross > line_of(node)->high) return cross;
  return open_add(node, pos, low, high, layer, d, cost, side, 0);
}

void open_add_meet(CNODE* node, int32_t pos, int layer, int32_t cost, int side) {
  if (!side_of(side) || !node) return;
  open_insert(point_new(node, pos, NO_POINT, NO_POINT, layer, OPEN_MEET, cost), side);
}

open_pt* open_take(int* side) {
  open_side* s = side_of(*side);
  if (!s) return nullptr;
  if (!s->first && route_win_layer != 0) {
    *side = 1 - *side;
    s = &sides[*side];
  }
  return s->first ? open_unlink(s->first, *side) : nullptr;
}

open_pt* open_first(int side) {
  open_side* s = side_of(side);
  return s ? s->first : nullptr;
}

open_pt* open_unlink(open_pt* point, int side) {
  open_side* s = side_of(side);
  if (!s || !point) return point;
  for (open_pt** link = &s->first; *link; link = &(*link)->next) {
    if (*link != point) continue;
    *link = point->next;
    break;
  }
  point->next = nullptr;
  cache_forget(s, point);
  place_forget(s, point);
  return point;
}

void open_free(open_pt* point) {
  if (point && open_pool) blk_free(open_pool, point);
}

void open_recost_line(const line_rec* line, int32_t new_cost, int side) {
  open_side* s = side_of(side);
  if (!s || !line) return;
  const int64_t change = int64_t{new_cost} - line->cost;
  open_pt* collected = nullptr;
  open_pt** tail = &collected;
  for (open_pt** link = &s->first; *link;) {
    open_pt* p = *link;
    if (line_of(p->node) != line) {
      link = &p->next;
      continue;
    }
    *link = p->next;
    cache_forget(s, p);
    p->next = nullptr;
    p->cost = cost_clamp(p->cost + change);
    *tail = p;
    tail = &p->next;
  }
  while (collected) {
    open_pt* p = collected;
    collected = p->next;
    open_insert(p, side);
  }
}

open_pt* open_find_meet(int32_t x, int32_t y, int layer, int side) {
  open_side* s = side_of(side);
  if (!s) return nullptr;
  for (open_pt* p = s->first; p; p = p->next) {
    if (!(p->dir & OPEN_MEET)) continue;
    const line_rec* line = line_of(p->node);
    if (line->layer != layer) continue;
    int32_t px, py;
    if (!line_frame_to_xy(line_dir(line), line->c, p->pos, &px, &py)) continue;
    if (px == x && py == y) return p;
  }
  return nullptr;
}

void open_lists_free() {
  for (auto& s : sides) {
    while (s.first) {
      open_pt* p = s.first;
      s.first = p->next;
      open_free(p);
    }
    s.by_place.clear();
    s.first = nullptr;
    for (auto& slot : s.cache) slot = nullptr;
    s.slot = -1;
  }
}

void open_points_reset() {
  // The records belong to the pool, which the engine's reset destroys.
  for (auto& s : sides) {
    s.by_place.clear();
    s.first = nullptr;
    for (auto& slot : s.cache) slot = nullptr;
    s.slot = -1;
  }
}
