// The component pads of every net, for the swap commands' nearest-pad and
// net-centre lookups: built once from the pad store and kept current as
// exchanges give pads other nets, so that a lookup costs the size of one net
// instead of a walk over every pad of the board.
//
// Each net keeps its pads in the order of the pad store's walk
// (pad_for_each), so that a search that keeps the first pad with the
// smallest distance finds the same pad as a walk over the store would.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

struct cmp_rec;
struct pad_rec;

struct swap_point {
  int64_t x = 0, y = 0;
  bool operator==(const swap_point&) const = default;
};

// The Manhattan distance.
int64_t swap_distance(const swap_point& a, const swap_point& b);

class swap_pad_index {
 public:
  // Every component pad of the store.
  swap_pad_index();

  // The pad of the net nearest to `at` (Manhattan), pads at `at` itself left
  // out; the first in walk order of those at the smallest distance. `at`
  // itself for NO_NET or a net without another pad.
  swap_point nearest(uint32_t net, const swap_point& at) const;
  // The mean of the positions of the net's pads (integer division); false
  // for a net without pads.
  bool centre(uint32_t net, swap_point* c) const;
  // The component's pads as the store has them now: a pad whose net changed
  // moves to its new net's list. The nets that gained or lost a pad are
  // added to `changed` (when given).
  void refresh(const cmp_rec* c, std::vector<uint32_t>* changed = nullptr);
  // The positions of the net's pads, in walk order.
  std::vector<std::pair<int32_t, int32_t>> positions(uint32_t net) const;
  // Whether the pad store's walk order is still the one indexed (no pad was
  // added, removed or moved since).
  bool current() const;

 private:
  struct entry {
    const pad_rec* pad;
    swap_point at;
    uint32_t net;
  };
  struct net_pads {
    std::vector<uint32_t> order;  // entries, ascending (walk order)
    int64_t sum_x = 0, sum_y = 0;
  };
  void take(uint32_t ordinal, uint32_t net);
  void drop(uint32_t ordinal);

  std::vector<entry> entries_;
  std::unordered_map<const pad_rec*, uint32_t> ordinal_;
  std::unordered_map<uint32_t, net_pads> nets_;
  uint64_t generation_ = 0;
};
