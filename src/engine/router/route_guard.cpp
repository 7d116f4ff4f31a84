#include "engine/router/route_guard.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/layers.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "engine/router/route_conn.h"
#include "engine/router/route_run.h"
#include "libs/rtl/basetypes.h"

namespace {

route_guard_counts counts;

// Reach of a copper area's test around an object: the widest track, the
// largest clearance of a code or of an area, and the object's own size.
int32_t pour_margin(int64_t own) {
  const int64_t m = own + trc_max_width() + std::max<int32_t>(trc_max_clearance(), 255) + 1;
  return static_cast<int32_t>(std::min<int64_t>(m, WORLD_LIMIT));
}

struct pour_seg_ctx {
  const trc_handle* probe;
  bool hit;
};

int pour_seg_visit(trc_handle* h, void* context) {
  auto* k = static_cast<pour_seg_ctx*>(context);
  if ((h->kind & ~TRC_UNSTORED) != TRC_POLY || h->rec->net == k->probe->rec->net) return TRC_GO_ON;
  if (trc_overlap(h, k->probe) != REL_VIOLATION) return TRC_GO_ON;
  k->hit = true;
  return TRC_STOP;
}

struct pour_pad_ctx {
  const pad_handle* pad;
  bool hit;
};

int pour_pad_visit(trc_handle* h, void* context) {
  auto* k = static_cast<pour_pad_ctx*>(context);
  if ((h->kind & ~TRC_UNSTORED) != TRC_POLY || h->rec->net == k->pad->pad->net) return TRC_GO_ON;
  if (trc_pad_relation(h, k->pad) != REL_VIOLATION) return TRC_GO_ON;
  k->hit = true;
  return TRC_STOP;
}

}  // namespace

bool route_pours_on(int layer) {
  return layer >= 1 && layer < TRC_LAYERS && trc_lists[layer][TRC_LIST_POLY].head != nullptr;
}

int route_pour_clear_seg(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                         int code) {
  if (!route_pours_on(layer)) return 1;
  trc_handle* probe = trc_make_seg(x1, y1, x2, y2, layer, net, code, 0x80);
  if (!probe) return 0;
  pour_seg_ctx k{probe, false};
  trc_sweep(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), 1,
            pour_margin(trc_obj_width(probe)), layer, TRC_POLY, pour_seg_visit, &k);
  trc_free_seg(probe);
  return k.hit ? 0 : 1;
}

int route_pour_clear_via(int32_t x, int32_t y, uint32_t net, int code, int rot, uint32_t mask,
                         int type) {
  pad_rec rec{};
  rec.net = net;
  rec.mask = mask & via_type_to_mask(type);
  rec.pin = PAD_PIN_NONE;
  rec.rot = static_cast<int16_t>(rot);
  rec.code = static_cast<uint8_t>(code);
  rec.via_type = static_cast<uint8_t>(type);
  pad_handle h{PAD_TAG, x, y, 0, &rec};
  for (int layer = 1; layer <= num_layers && layer <= LAYER_MAX; ++layer) {
    if (!(rec.mask & layer_bit(layer)) || !route_pours_on(layer)) continue;
    int32_t x1 = x, y1 = y, x2 = x, y2 = y, corner = 0, clearance = 0;
    pad_rect(&h, layer, &x1, &y1, &x2, &y2, &corner, &clearance);
    pour_pad_ctx k{&h, false};
    trc_sweep(x1, y1, x2, y2, 1, pour_margin(int64_t{corner} + clearance), layer, TRC_POLY,
              pour_pad_visit, &k);
    if (k.hit) return 0;
  }
  return 1;
}

int route_pour_near(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, int32_t margin) {
  if (!route_pours_on(layer)) return 0;
  bool found = false;
  trc_sweep(
      std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), 1,
      std::clamp<int32_t>(margin, 0, WORLD_LIMIT), layer, TRC_POLY,
      [](trc_handle*, void* context) {
        *static_cast<bool*>(context) = true;
        return TRC_STOP;
      },
      &found);
  return found ? 1 : 0;
}

int route_seg_clear(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer) {
  const int code = static_cast<int>(autoroute_code);
  return drc_check_seg(x1, y1, x2, y2, layer, autoroute_net, code) &&
                 route_pour_clear_seg(x1, y1, x2, y2, layer, autoroute_net, code)
             ? 1
             : 0;
}

int route_via_clear(int32_t x, int32_t y, int code, int rot, uint32_t mask, int type) {
  return drc_check_via(x, y, autoroute_net, code, static_cast<int16_t>(rot), mask, type, 0) &&
                 route_pour_clear_via(x, y, autoroute_net, code, rot, mask, type)
             ? 1
             : 0;
}

namespace {

// The contact lists of a route_group_batch, by object: a pad on a layer, a
// copper object (its copper contacts and its pad contacts).
struct contact_key {
  const void* rec;
  int32_t a, b;
  int kind, layer;
  bool operator==(const contact_key&) const = default;
};
struct contact_key_hash {
  size_t operator()(const contact_key& k) const {
    uint64_t h = reinterpret_cast<uintptr_t>(k.rec) * 0x9E3779B97F4A7C15ull;
    h ^= (uint64_t{static_cast<uint32_t>(k.a)} << 32 | static_cast<uint32_t>(k.b)) *
         0xBF58476D1CE4E5B9ull;
    h ^= (uint64_t{static_cast<uint32_t>(k.kind)} << 8 | static_cast<uint32_t>(k.layer)) *
         0x94D049BB133111EBull;
    return static_cast<size_t>(h ^ (h >> 31));
  }
};
struct contact_lists {
  std::unordered_map<contact_key, std::vector<trc_handle>, contact_key_hash> copper;
  std::unordered_map<contact_key, std::vector<pad_handle>, contact_key_hash> pads;
};
contact_lists* batch_lists = nullptr;

// The lists of the batches of a route_group_memory, with the cells of a
// grid their objects' boxes cover (the centre line of copper, the whole
// pad). A change the stores tell marks the cells within reach of the
// changed object; before the next batch uses the lists, those of every
// object in a marked cell are dropped.
struct group_box {
  int32_t x1, y1, x2, y2;
};
constexpr int kCellShift = 10;          // cells of 1,024 units
constexpr int64_t kCellsAtMost = 4096;  // a box over more cells counts as everywhere
struct group_memory_state {
  contact_lists lists;
  std::unordered_map<uint64_t, std::vector<contact_key>> cells;
  std::vector<contact_key> everywhere;  // lists of objects with boxes over too many cells
  std::unordered_set<uint64_t> marked;  // cells changed since the last pruning
  bool all_changed = false;             // every list goes
};
group_memory_state* memory = nullptr;

uint64_t cell_id(int32_t cx, int32_t cy) {
  return uint64_t{static_cast<uint32_t>(cx)} << 32 | static_cast<uint32_t>(cy);
}

// Calls fn with every cell the box grown by reach covers; false (and no
// call) when they are too many.
template <class Fn>
bool for_cells(const group_box& b, int32_t reach, Fn fn) {
  const int64_t x1 = (int64_t{b.x1} - reach) >> kCellShift,
                x2 = (int64_t{b.x2} + reach) >> kCellShift;
  const int64_t y1 = (int64_t{b.y1} - reach) >> kCellShift,
                y2 = (int64_t{b.y2} + reach) >> kCellShift;
  if (x2 < x1 || y2 < y1 || (x2 - x1 + 1) * (y2 - y1 + 1) > kCellsAtMost) return false;
  for (int64_t cx = x1; cx <= x2; ++cx)
    for (int64_t cy = y1; cy <= y2; ++cy)
      fn(cell_id(static_cast<int32_t>(cx), static_cast<int32_t>(cy)));
  return true;
}

// The box over a copper object's centre line; the whole plane for a kind
// whose extent the store does not give.
group_box copper_box(const trc_handle& t) {
  constexpr int32_t kFar = INT32_MAX / 4;
  group_box b{kFar, kFar, -kFar, -kFar};
  trc_handle c = t;
  c.kind &= static_cast<uint8_t>(~TRC_UNSTORED);
  trc_extent(&c, &b.x1, &b.y1, &b.x2, &b.y2);
  if (b.x1 == kFar && b.x2 == -kFar) return {-kFar, -kFar, kFar, kFar};
  if (b.x1 > b.x2) std::swap(b.x1, b.x2);
  if (b.y1 > b.y2) std::swap(b.y1, b.y2);
  return b;
}

group_box pad_box_of(const pad_handle& p) {
  group_box b{};
  int32_t corner = 0, clearance = 0;
  pad_extent(&p, &b.x1, &b.y1, &b.x2, &b.y2, &corner, &clearance);
  if (b.x1 > b.x2) std::swap(b.x1, b.x2);
  if (b.y1 > b.y2) std::swap(b.y1, b.y2);
  return {b.x1 - corner, b.y1 - corner, b.x2 + corner, b.y2 + corner};
}

// How near a changed object must come to an object for its lists to go:
// two pieces touch within the sum of their half widths, and a pad's box is
// its whole shape; the rest is room for rounding.
int32_t memory_reach() { return trc_max_width() + 16; }

void memory_changed(const group_box& b) {
  group_memory_state& m = *memory;
  if (m.all_changed) return;
  if (!for_cells(b, memory_reach(), [&](uint64_t cell) { m.marked.insert(cell); }))
    m.all_changed = true;
}

void memory_copper_told(const trc_handle* h, int) {
  if (memory && h && h->rec) memory_changed(copper_box(*h));
}

void memory_pad_told(const pad_handle* h, int change) {
  if (!memory || !h || !h->pad) return;
  // Told before a change in place: the new shape is not known yet.
  if (change == 2) memory->all_changed = true;
  memory_changed(pad_box_of(*h));
}

void memory_drop(const contact_key& key) {
  memory->lists.copper.erase(key);
  memory->lists.pads.erase(key);
}

// Drops every kept list that a change told since the last pruning may have
// made wrong.
void memory_prune() {
  group_memory_state& m = *memory;
  if (m.all_changed) {
    m.lists.copper.clear();
    m.lists.pads.clear();
    m.cells.clear();
    m.everywhere.clear();
  } else if (!m.marked.empty()) {
    for (const contact_key& key : m.everywhere) memory_drop(key);
    m.everywhere.clear();
    for (uint64_t cell : m.marked) {
      auto it = m.cells.find(cell);
      if (it == m.cells.end()) continue;
      for (const contact_key& key : it->second) memory_drop(key);
      m.cells.erase(it);
    }
  }
  m.marked.clear();
  m.all_changed = false;
}

// Whether any layer holds a copper area.
bool any_pours() {
  for (int l = 1; l < TRC_LAYERS; ++l)
    if (trc_lists[l][TRC_LIST_POLY].head) return true;
  return false;
}

// The list kept in the batch's map under the key, made by fill the first
// time; without a batch, fill makes it in the scratch list.
template <class Map, class Fill>
const typename Map::mapped_type& kept_list(Map* kept, const contact_key& key,
                                           typename Map::mapped_type* scratch, Fill fill) {
  typename Map::mapped_type* out = scratch;
  if (kept) {
    auto [it, fresh] = kept->try_emplace(key);
    if (!fresh) return it->second;
    out = &it->second;
  }
  out->clear();
  fill(*out);
  return *out;
}

// The handles of a contact list, in its order; the list is freed.
template <class Vec, class Rec, class Handle, class Free>
void take_list(Vec& out, Rec* list, Handle Rec::*member, Free free_list) {
  for (const Rec* c = list; c; c = c->next) out.push_back(*(c->*member));
  free_list(list);
}

// Under a route_group_memory, the box of the object of a list made for its
// batch.
void note_box(const contact_key& key, const group_box& box) {
  if (!memory || batch_lists != &memory->lists) return;
  group_memory_state& m = *memory;
  if (!for_cells(box, 0, [&](uint64_t cell) { m.cells[cell].push_back(key); }))
    m.everywhere.push_back(key);
}

// The copper contacts of the pad on the layer (pad_contacts), kept in the batch.
const std::vector<trc_handle>& pad_copper(const pad_handle& p, int layer,
                                          std::vector<trc_handle>* scratch) {
  const contact_key key{p.pad, p.x, p.y, -1, layer};
  return kept_list(batch_lists ? &batch_lists->copper : nullptr, key, scratch, [&](auto& out) {
    note_box(key, pad_box_of(p));
    take_list(out, pad_contacts(&p, TRC_ALL, layer), &contact_rec::trc, contacts_free);
  });
}

// The copper contacts of the copper object (trc_contacts), kept in the batch.
const std::vector<trc_handle>& trc_copper(const trc_handle& t, std::vector<trc_handle>* scratch) {
  const contact_key key{t.rec, t.a, t.b, t.kind & ~TRC_UNSTORED, static_cast<int>(t.layer)};
  return kept_list(batch_lists ? &batch_lists->copper : nullptr, key, scratch, [&](auto& out) {
    note_box(key, copper_box(t));
    take_list(out, trc_contacts(&t), &contact_rec::trc, contacts_free);
  });
}

// The pad contacts of the copper object (trc_pad_contacts), kept in the batch.
const std::vector<pad_handle>& trc_pads(const trc_handle& t, std::vector<pad_handle>* scratch) {
  const contact_key key{t.rec, t.a, t.b, t.kind & ~TRC_UNSTORED, static_cast<int>(t.layer)};
  return kept_list(batch_lists ? &batch_lists->pads : nullptr, key, scratch, [&](auto& out) {
    note_box(key, copper_box(t));
    take_list(out, trc_pad_contacts(&t), &contact_rec::pad, pad_contacts_free);
  });
}

// The records a flood has reached: open addressing with linear probing over
// the records' addresses. A node-based set allocated a node for each record
// reached; this table keeps its storage from one flood to the next. A slot is
// in use when its stamp is the table's: clearing only moves the stamp on.
class seen_set {
 public:
  // False when the record is in the set already.
  bool insert(const void* rec) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    size_t i = home(rec);
    for (; slots_[i].stamp == stamp_; i = (i + 1) & mask_)
      if (slots_[i].rec == rec) return false;
    slots_[i] = {rec, stamp_};
    ++count_;
    return true;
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
    const void* rec;
    uint32_t stamp;  // 0 never in use
  };
  size_t home(const void* rec) const {
    uint64_t h = reinterpret_cast<uintptr_t>(rec) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 32)) & mask_;
  }
  void grow() {
    std::vector<slot> old = std::move(slots_);
    const size_t size = old.empty() ? 256 : old.size() * 2;
    slots_.assign(size, slot{});
    mask_ = size - 1;
    const uint32_t old_stamp = stamp_;
    stamp_ = 1;
    count_ = 0;
    for (const slot& s : old)
      if (s.stamp == old_stamp) insert(s.rec);
  }
  std::vector<slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
  uint32_t stamp_ = 1;
};

// The set the last flood used, for the next one to take (a flood started
// while another runs makes its own).
std::unique_ptr<seen_set> spare_seen;

// A flood over the contact lists from a pad or a copper object, by record:
// the pads and vias reached, and one of them.
struct group_flood {
  group_flood() : seen(spare_seen ? std::move(spare_seen) : std::make_unique<seen_set>()) {
    seen->clear();
  }
  ~group_flood() {
    if (!spare_seen) spare_seen = std::move(seen);
  }
  group_flood(const group_flood&) = delete;
  group_flood& operator=(const group_flood&) = delete;

  std::unique_ptr<seen_set> seen;
  std::vector<pad_handle> pads;
  std::vector<trc_handle> copper;
  int pad_count = 0;
  bool have_anchor = false;
  pad_handle anchor{};

  void add_pad(const pad_handle* p) {
    if (!p || !p->pad || !seen->insert(p->pad)) return;
    ++pad_count;
    // A component pad never moves: it is found again after a move.
    if (!have_anchor || (!anchor.pad->cmp && p->pad->cmp)) {
      anchor = *p;
      have_anchor = true;
    }
    pads.push_back(*p);
  }
  void add_trc(const trc_handle* t) {
    if (!t || !t->rec || !seen->insert(t->rec)) return;
    copper.push_back(*t);
  }
  void run() {
    while (!pads.empty() || !copper.empty()) {
      if (!pads.empty()) {
        const pad_handle p = pads.back();
        pads.pop_back();
        for (int layer = 1; layer <= num_layers && layer <= LAYER_MAX; ++layer) {
          if (!(p.pad->mask & layer_bit(layer))) continue;
          for (const trc_handle& c : pad_copper(p, layer, &copper_scratch)) add_trc(&c);
        }
        continue;
      }
      const trc_handle t = copper.back();
      copper.pop_back();
      for (const trc_handle& c : trc_copper(t, &copper_scratch)) add_trc(&c);
      for (const pad_handle& c : trc_pads(t, &pad_scratch)) add_pad(&c);
    }
  }
  std::vector<trc_handle> copper_scratch;
  std::vector<pad_handle> pad_scratch;
};

}  // namespace

route_group_batch::route_group_batch() : owner_(!batch_lists && !any_pours()) {
  if (!owner_) return;
  if (memory) {
    memory_prune();
    batch_lists = &memory->lists;
  } else {
    batch_lists = new contact_lists;
  }
}

route_group_batch::~route_group_batch() {
  if (!owner_) return;
  if (!memory || batch_lists != &memory->lists) delete batch_lists;
  batch_lists = nullptr;
}

route_group_memory::route_group_memory() : owner_(!memory) {
  if (!owner_) return;
  memory = new group_memory_state;
  trc_watch_add(memory_copper_told);
  pad_watch_add(memory_pad_told);
}

route_group_memory::~route_group_memory() {
  if (!owner_) return;
  trc_watch_remove(memory_copper_told);
  pad_watch_remove(memory_pad_told);
  delete memory;
  memory = nullptr;
}

int route_group_pads(const pad_handle* pad) {
  if (!pad || !pad->pad) return 0;
  group_flood f;
  f.add_pad(pad);
  f.run();
  return f.pad_count;
}

int route_group_at(int32_t x, int32_t y, int layer, pad_handle* anchor) {
  group_flood f;
  if (pad_handle* p = pad_at(x, y)) {
    f.add_pad(p);
    pad_handle_free(p);
  } else if (trc_handle* t = layer >= 1 && layer <= LAYER_MAX
                                 ? trc_find_near(x, y, 1, layer, TRC_ALL)
                                 : nullptr) {
    f.add_trc(t);
    trc_handle_free(t);
  }
  f.run();
  if (!f.have_anchor) return 0;
  *anchor = f.anchor;
  return f.pad_count;
}

int route_group_again(const pad_handle& anchor) {
  pad_handle* p = pad_at(anchor.x, anchor.y);
  if (!p) return 0;
  const int n = p->pad == anchor.pad ? route_group_pads(p) : 0;
  pad_handle_free(p);
  return n;
}

int route_group_anchor(const trc_handle* object, pad_handle* anchor) {
  if (!object || !object->rec) return 0;
  group_flood f;
  f.add_trc(object);
  f.run();
  if (!f.have_anchor) return 0;
  *anchor = f.anchor;
  return f.pad_count;
}

const route_guard_counts& route_guard_counts_get() { return counts; }
void route_guard_refused_piece() { ++counts.pieces; }
void route_guard_refused_via() { ++counts.vias; }
void route_guard_reset() { counts = route_guard_counts{}; }
