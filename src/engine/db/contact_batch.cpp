#include "engine/db/contact_batch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "engine/db/cnode.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "libs/graph/geom.h"

namespace {

int tree_index(int kind) {
  switch (kind) {
    case TRC_HOR:
      return 0;
    case TRC_VER:
      return 1;
    case TRC_D45:
      return 2;
    default:
      return 3;
  }
}

constexpr int STRAIGHT = TRC_HOR | TRC_VER | TRC_D45 | TRC_D135;

// A group of vectors or arcs of one net and layer up to this size is looked
// at whole by a walk; a larger one through its order by least x.
constexpr uint32_t SMALL_LIST_GROUP = 8;

// The groups of a sorted array: each run of one key, with the longest
// b_end - b of its entries.
template <class Entry, class Group, class End>
void make_groups(const std::vector<Entry>& entries, std::vector<Group>* groups, End b_end) {
  size_t count = entries.empty() ? 0 : 1;
  for (size_t i = 1; i < entries.size(); ++i) count += entries[i].key != entries[i - 1].key;
  groups->reserve(count);
  for (size_t i = 0; i < entries.size();) {
    Group g{entries[i].key, static_cast<uint32_t>(i), 0, 0};
    for (; i < entries.size() && entries[i].key == g.key; ++i) {
      const int64_t length = int64_t{b_end(entries[i])} - entries[i].b;
      g.span = static_cast<int32_t>(std::clamp<int64_t>(length, g.span, INT32_MAX));
    }
    g.end = static_cast<uint32_t>(i);
    groups->push_back(g);
  }
}

// The group of the key; null when it has none.
template <class Group>
const Group* find_group(const std::vector<Group>& groups, uint32_t key) {
  const auto g = std::lower_bound(groups.begin(), groups.end(), key,
                                  [](const Group& x, uint32_t k) { return x.key < k; });
  return g == groups.end() || g->key != key ? nullptr : &*g;
}

// The entries of the group with a in [a_lo, a_hi] and b in [from, b_hi]:
// lines of one a from the greatest down, each from the least b up.
// visit(entry) answers true to stop. Returns false when stopped.
template <class Entry, class Group, class Visit>
bool walk_group(const std::vector<Entry>& entries, const Group* g, int32_t a_lo, int32_t a_hi,
                int64_t from, int32_t b_hi, Visit visit) {
  if (!g) return true;
  const Entry* first = entries.data() + g->first;
  // `end`: the end of the line below the one walked last.
  const Entry* end = std::upper_bound(first, entries.data() + g->end, a_hi,
                                      [](int32_t a, const Entry& x) { return a < x.a; });
  while (end != first) {
    const int32_t a = end[-1].a;
    if (a < a_lo) break;
    const Entry* line =
        std::lower_bound(first, end, a, [](const Entry& x, int32_t k) { return x.a < k; });
    const Entry* p =
        std::lower_bound(line, end, from, [](const Entry& x, int64_t b) { return x.b < b; });
    for (; p != end && p->b <= b_hi; ++p)
      if (visit(*p)) return false;
    end = line;
  }
  return true;
}

}  // namespace

// The arrays kept between copies.
struct net_pieces::arrays {
  std::vector<piece> pieces;
  std::vector<group> groups;
  std::vector<pad_point> pads;
  std::vector<group> pad_groups;
  std::vector<list_entry> listed;
  std::vector<group> listed_groups;
};

net_pieces::arrays& net_pieces::spare() {
  static arrays kept;
  return kept;
}

void net_pieces::release_spare() { spare() = arrays{}; }

size_t net_pieces::spare_bytes() {
  const arrays& s = spare();
  return s.pieces.capacity() * sizeof(piece) + s.groups.capacity() * sizeof(group) +
         s.pads.capacity() * sizeof(pad_point) + s.pad_groups.capacity() * sizeof(group) +
         s.listed.capacity() * sizeof(list_entry) + s.listed_groups.capacity() * sizeof(group);
}

namespace {

uint64_t point_key(int32_t x, int32_t y) {
  return (uint64_t{static_cast<uint32_t>(x)} << 32) | static_cast<uint32_t>(y);
}

size_t point_slot(uint64_t key, size_t mask) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdull;
  key ^= key >> 33;
  return static_cast<size_t>(key) & mask;
}

// Moves `from`'s memory into `into` when it is the larger; `into` ends
// empty either way.
template <class T>
void take(std::vector<T>* from, std::vector<T>* into) {
  if (from->capacity() > into->capacity()) into->swap(*from);
  into->clear();
}

}  // namespace

net_pieces::~net_pieces() {
  // Emptied and kept when larger than what is kept already (two copies
  // alive at once keep the larger arrays).
  arrays& s = spare();
  take(&pieces_, &s.pieces);
  take(&groups_, &s.groups);
  take(&pads_, &s.pads);
  take(&pad_groups_, &s.pad_groups);
  take(&listed_, &s.listed);
  take(&listed_groups_, &s.listed_groups);
}

net_pieces::net_pieces()
    : change_count_(cnode_change_count()), list_change_count_(trc_vec_arc_change_count()) {
  {
    arrays& s = spare();
    take(&s.pieces, &pieces_);
    take(&s.groups, &groups_);
    take(&s.pads, &pads_);
    take(&s.pad_groups, &pad_groups_);
    take(&s.listed, &listed_);
    take(&s.listed_groups, &listed_groups_);
  }
  // On the first copy the pieces are counted first, so that the array is
  // allocated once: growing it would copy megabytes into fresh pages. A copy
  // that took the last one's array skips the count (a walk of every tree):
  // it grows only when the store grew past the last copy.
  size_t count = 0;
  for (int layer = 1; pieces_.capacity() == 0 && layer < TRC_LAYERS; ++layer) {
    trc_for_each(
        layer, STRAIGHT,
        [](trc_handle*, void* context) {
          ++*static_cast<size_t*>(context);
          return 0;
        },
        &count);
  }
  if (count) pieces_.reserve(count);
  for (int layer = 1; layer < TRC_LAYERS; ++layer) {
    trc_for_each(
        layer, STRAIGHT,
        [](trc_handle* h, void* context) {
          auto* self = static_cast<net_pieces*>(context);
          auto* seg = static_cast<trc_seg*>(h->rec);
          // A net number beyond the key's 24 bits (never stored by the
          // loaders) would share a key: such a copy is never used.
          if (seg->net >= (1u << 24)) self->wide_net_ = true;
          const int kind = h->kind & static_cast<uint8_t>(~TRC_UNSTORED);
          self->pieces_.push_back(
              {group_key(seg->net, static_cast<int>(h->layer), tree_index(kind)), h->a, h->b,
               seg->high, seg});
          return 0;
        },
        this);
  }
  std::sort(pieces_.begin(), pieces_.end(), [](const piece& x, const piece& y) {
    return std::tie(x.key, x.a, x.b) < std::tie(y.key, y.a, y.b);
  });
  make_groups(pieces_, &groups_, [](const piece& p) { return p.high; });

  size_t pad_count = 0;
  if (pad_pool) {
    if (pads_.capacity() == 0)
      pad_for_each(
          [](pad_handle*, void* context) {
            ++*static_cast<size_t*>(context);
            return 0;
          },
          &pad_count);
    if (pad_count) pads_.reserve(pad_count);
    pad_for_each(
        [](pad_handle* h, void* context) {
          static_cast<std::vector<pad_point>*>(context)->push_back(
              {h->pad->net, h->x, h->y, h->pad});
          return 0;
        },
        &pads_);
  }
  std::sort(pads_.begin(), pads_.end(), [](const pad_point& x, const pad_point& y) {
    return std::tie(x.key, x.a, x.b) < std::tie(y.key, y.a, y.b);
  });
  make_groups(pads_, &pad_groups_, [](const pad_point& p) { return p.b; });

  // The vectors and arcs, each list in its order (records marked removed
  // under an open sweep too: the walk skips them as the store's does).
  for (int layer = 1; layer < TRC_LAYERS; ++layer) {
    for (const int li : {TRC_LIST_VEC, TRC_LIST_ARC}) {
      for (trc_listed* r = trc_lists[layer][li].head; r; r = r->next) {
        if (r->net >= (1u << 24)) wide_net_ = true;
        list_entry e{group_key(r->net, layer, li), 1, 1, 0, 0, r};
        if (li == TRC_LIST_VEC) {
          const auto* v = static_cast<const trc_vec*>(r);
          e.x1 = std::min(v->x1, v->x2), e.y1 = std::min(v->y1, v->y2);
          e.x2 = std::max(v->x1, v->x2), e.y2 = std::max(v->y1, v->y2);
        } else if (const garc* a = static_cast<const trc_arc*>(r)->arc) {
          // The arc's whole circle; clamping to 32 bits keeps every answer
          // against a 32-bit box.
          const int64_t radius = std::abs(int64_t{a->r});
          auto clamp = [](int64_t v) {
            return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
          };
          e.x1 = clamp(a->cx - radius), e.y1 = clamp(a->cy - radius);
          e.x2 = clamp(a->cx + radius), e.y2 = clamp(a->cy + radius);
        }
        listed_.push_back(e);
      }
    }
  }
  std::stable_sort(listed_.begin(), listed_.end(),
                   [](const list_entry& x, const list_entry& y) { return x.key < y.key; });
  listed_by_x_.resize(listed_.size());
  for (size_t i = 0; i < listed_.size();) {
    group g{listed_[i].key, static_cast<uint32_t>(i), 0, 0};
    for (; i < listed_.size() && listed_[i].key == g.key; ++i) {
      listed_by_x_[i] = static_cast<uint32_t>(i);
      const int64_t width = int64_t{listed_[i].x2} - listed_[i].x1;
      g.span = static_cast<int32_t>(std::clamp<int64_t>(width, g.span, INT32_MAX));
    }
    g.end = static_cast<uint32_t>(i);
    std::sort(listed_by_x_.begin() + g.first, listed_by_x_.begin() + g.end,
              [this](uint32_t x, uint32_t y) {
                return std::tie(listed_[x].x1, x) < std::tie(listed_[y].x1, y);
              });
    listed_groups_.push_back(g);
  }

  size_t slots = 16;
  while (slots < 2 * pads_.size()) slots *= 2;
  point_keys_.assign(slots, 0);
  point_pads_.assign(slots, nullptr);
  for (const pad_point& p : pads_) {
    const uint64_t key = point_key(p.a, p.b);
    size_t i = point_slot(key, slots - 1);
    while (point_pads_[i] && point_keys_[i] != key) i = (i + 1) & (slots - 1);
    point_keys_[i] = key;
    point_pads_[i] = p.rec;
  }

  index_nets(groups_, 8, &net_groups_);
  index_nets(pad_groups_, 0, &net_pad_groups_);
  index_nets(listed_groups_, 8, &net_listed_groups_);
}

void net_pieces::index_nets(const std::vector<group>& groups, int shift,
                            std::vector<uint32_t>* first) {
  first->clear();
  if (groups.empty()) return;
  const uint32_t top = groups.back().key >> shift;  // the greatest net
  if (top >= (1u << 20)) return;                    // found by binary search
  first->assign(size_t{top} + 2, 0);
  size_t g = 0;
  for (uint32_t net = 0; net <= top + 1; ++net) {
    while (g < groups.size() && (groups[g].key >> shift) < net) ++g;
    (*first)[net] = static_cast<uint32_t>(g);
  }
}

const net_pieces::group* net_pieces::find(const std::vector<group>& groups,
                                          const std::vector<uint32_t>& first, int shift,
                                          uint32_t key) {
  if (first.empty()) return find_group(groups, key);
  const uint32_t net = key >> shift;
  if (size_t{net} + 1 >= first.size()) return nullptr;
  for (uint32_t i = first[net]; i < first[net + 1]; ++i)
    if (groups[i].key == key) return &groups[i];
  return nullptr;
}

pad_rec* net_pieces::pad_at(int32_t x, int32_t y) const {
  if (point_pads_.empty()) return nullptr;
  const uint64_t key = point_key(x, y);
  const size_t mask = point_pads_.size() - 1;
  for (size_t i = point_slot(key, mask); point_pads_[i]; i = (i + 1) & mask)
    if (point_keys_[i] == key) return point_pads_[i];
  return nullptr;
}

bool net_pieces::current() const {
  return !wide_net_ && cnode_change_count() == change_count_ &&
         trc_vec_arc_change_count() == list_change_count_;
}

int net_pieces::net_view::walk(int layer, int t, int32_t a_lo, int32_t a_hi, int32_t b_lo,
                               int32_t b_hi, bool bounded, int32_t need, piece_fn fn,
                               void* context) const {
  if (a_lo > a_hi || b_lo > b_hi) return 1;
  const group* g = find(all_->groups_, all_->net_groups_, 8, group_key(net_, layer, t));
  if (!g) return 1;
  // A piece starting before need - span (the group's longest piece) ends
  // before need.
  const int64_t from = bounded ? std::max<int64_t>(b_lo, int64_t{need} - g->span) : b_lo;
  if (from > b_hi) return 1;
  return walk_group(all_->pieces_, g, a_lo, a_hi, from, b_hi,
                    [&](const piece& p) { return fn(p.a, p.b, p.seg, context) == 1; })
             ? 1
             : 0;
}

void net_pieces::net_pads_view::walk(int32_t x_lo, int32_t x_hi, int32_t y_lo, int32_t y_hi,
                                     point_fn fn, void* context) const {
  if (x_lo > x_hi || y_lo > y_hi) return;
  walk_group(all_->pads_, find(all_->pad_groups_, all_->net_pad_groups_, 0, net_), x_lo, x_hi, y_lo,
             y_hi, [&](const pad_point& p) { return fn(p.a, p.b, p.rec, context) == 1; });
}

bool net_pieces::net_view::walk_list(int layer, int list, int32_t x1, int32_t y1, int32_t x2,
                                     int32_t y2, trc_list_fn fn, void* context) const {
  if (list != TRC_LIST_VEC && list != TRC_LIST_ARC) return false;
  const uint64_t count = all_->list_change_count_;
  if (trc_vec_arc_change_count() != count || layer < 1 || layer >= TRC_LAYERS) return false;
  const group* g =
      find(all_->listed_groups_, all_->net_listed_groups_, 8, group_key(net_, layer, list));
  if (!g) return true;
  const int32_t qx1 = std::min(x1, x2), qy1 = std::min(y1, y2);
  const int32_t qx2 = std::max(x1, x2), qy2 = std::max(y1, y2);
  const std::vector<list_entry>& entries = all_->listed_;
  auto meets = [&](const list_entry& e) {
    return e.x1 <= e.x2 && e.x1 <= qx2 && qx1 <= e.x2 && e.y1 <= qy2 && qy1 <= e.y2;
  };
  // The positions of the boxes that meet, in list order: a small group is
  // looked at whole, a larger one from the first box that may reach the
  // query (least x no further left than its widest box) to the query's
  // right side, the positions found then sorted.
  uint32_t local[64];
  std::vector<uint32_t> more;
  uint32_t found = 0;
  auto keep = [&](uint32_t i) {
    if (found < 64) {
      local[found++] = i;
      return;
    }
    if (more.empty()) more.assign(local, local + 64);
    more.push_back(i);
    ++found;
  };
  if (g->end - g->first <= SMALL_LIST_GROUP) {
    for (uint32_t i = g->first; i < g->end; ++i)
      if (meets(entries[i])) keep(i);
  } else {
    const int64_t from = int64_t{qx1} - g->span;
    const uint32_t* by_x = all_->listed_by_x_.data();
    const uint32_t* p = std::lower_bound(by_x + g->first, by_x + g->end, from,
                                         [&](uint32_t i, int64_t x) { return entries[i].x1 < x; });
    for (; p != by_x + g->end && entries[*p].x1 <= qx2; ++p)
      if (meets(entries[*p])) keep(*p);
    if (found > 64)
      std::sort(more.begin(), more.end());
    else
      std::sort(local, local + found);
  }
  const uint32_t* list_order = found > 64 ? more.data() : local;
  for (uint32_t k = 0; k < found; ++k) {
    trc_listed* rec = entries[list_order[k]].rec;
    if (rec->sweep & TRC_MARK_DELETED) continue;
    if (fn(rec, context) == 1) break;
    // A callback that linked or unlinked a vector or arc (the builder's
    // never do) ends the walk: the copy no longer holds the lists.
    if (trc_vec_arc_change_count() != count) break;
  }
  return true;
}
