// The per-net index of component pads for the swap commands.
#include "engine/edit/swap_index.h"

#include <algorithm>
#include <cstdlib>

#include "engine/db/cmp.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"

// Answers nearest-pad, centre and position queries from the list of one net. The constructor walks
// the pad store once and numbers the component pads; each net's list holds those ordinals in
// ascending order beside running coordinate sums. After an exchange, refresh compares the stored
// nets with the pads' present ones and moves pads through drop and take, which keep lists and sums
// in step. Positions are not read again, so the index is usable only while current() holds.
int64_t swap_distance(const swap_point& a, const swap_point& b) {
  return std::llabs(a.x - b.x) + std::llabs(a.y - b.y);
}

swap_pad_index::swap_pad_index() {
  generation_ = pad_tree_generation();
  pad_for_each(
      [](pad_handle* h, void* p) {
        if (h->pad && h->pad->cmp) {
          auto* self = static_cast<swap_pad_index*>(p);
          const auto ordinal = static_cast<uint32_t>(self->entries_.size());
          self->entries_.push_back({h->pad, {h->x, h->y}, NO_NET});
          self->ordinal_.emplace(h->pad, ordinal);
          // An unconnected pad still gets an entry and an ordinal, so that refresh can file it
          // once it receives a net.
          if (h->pad->net != NO_NET) self->take(ordinal, h->pad->net);
        }
        return 1;
      },
      this);
}

void swap_pad_index::take(uint32_t ordinal, uint32_t net) {
  entry& e = entries_[ordinal];
  e.net = net;
  net_pads& n = nets_[net];
  // Pads are taken in walk order while the index is built, so the common
  // case appends.
  if (n.order.empty() || n.order.back() < ordinal)
    n.order.push_back(ordinal);
  else
    n.order.insert(std::lower_bound(n.order.begin(), n.order.end(), ordinal), ordinal);
  n.sum_x += e.at.x;
  n.sum_y += e.at.y;
}

void swap_pad_index::drop(uint32_t ordinal) {
  entry& e = entries_[ordinal];
  auto it = nets_.find(e.net);
  if (it != nets_.end()) {
    net_pads& n = it->second;
    auto pos = std::lower_bound(n.order.begin(), n.order.end(), ordinal);
    if (pos != n.order.end() && *pos == ordinal) {
      n.order.erase(pos);
      n.sum_x -= e.at.x;
      n.sum_y -= e.at.y;
    }
    // The emptied net is removed, and `n` refers to nothing after this.
    if (n.order.empty()) nets_.erase(it);
  }
  e.net = NO_NET;
}

swap_point swap_pad_index::nearest(uint32_t net, const swap_point& at) const {
  if (net == NO_NET) return at;
  auto it = nets_.find(net);
  if (it == nets_.end()) return at;
  swap_point best = at;
  int64_t best_d = INT64_MAX;
  for (uint32_t k : it->second.order) {
    const swap_point& q = entries_[k].at;
    // Compared by position, not identity, so a different pad of the net at the same point is
    // skipped as well.
    if (q == at) continue;
    const int64_t d = swap_distance(q, at);
    // Strictly less keeps the earlier pad on a tie: distances 5, 3, 3 give the second pad.
    if (d < best_d) {
      best_d = d;
      best = q;
    }
  }
  return best;
}

bool swap_pad_index::centre(uint32_t net, swap_point* c) const {
  auto it = nets_.find(net);
  if (it == nets_.end() || it->second.order.empty()) return false;
  // Made signed so that negative sums divide correctly: -7 over 2 pads gives -3, cut towards zero.
  const auto n = static_cast<int64_t>(it->second.order.size());
  *c = {it->second.sum_x / n, it->second.sum_y / n};
  return true;
}

void swap_pad_index::refresh(const cmp_rec* c, std::vector<uint32_t>* changed) {
  if (!c || !c->shape) return;
  for (int i = 0; i < c->shape->pin_count; ++i) {
    pad_handle* h = cmp_pin_pad(c, i);
    if (!h) continue;
    auto it = ordinal_.find(h->pad);
    const uint32_t net = h->pad->net;
    pad_handle_free(h);
    if (it == ordinal_.end()) continue;
    const uint32_t was = entries_[it->second].net;
    if (was == net) continue;
    // The drop comes first because it finds the old list through the entry's net, which take
    // overwrites.
    if (was != NO_NET) drop(it->second);
    if (net != NO_NET) take(it->second, net);
    if (changed) {
      // Either value can be NO_NET, when the pad was or becomes unconnected.
      changed->push_back(was);
      changed->push_back(net);
    }
  }
}

std::vector<std::pair<int32_t, int32_t>> swap_pad_index::positions(uint32_t net) const {
  std::vector<std::pair<int32_t, int32_t>> out;
  auto it = nets_.find(net);
  if (it == nets_.end()) return out;
  out.reserve(it->second.order.size());
  for (uint32_t k : it->second.order)
    out.emplace_back(static_cast<int32_t>(entries_[k].at.x),
                     static_cast<int32_t>(entries_[k].at.y));
  return out;
}

bool swap_pad_index::current() const { return generation_ == pad_tree_generation(); }
