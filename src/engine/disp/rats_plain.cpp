/*
 * Finds ratsnest lines by brute force: one pad walk per net, comparing each unconnected pad with
 * all earlier points of its net. A second part folds a line list into a 64-bit number that depends
 * on line order. The walk callback works through file-level pointers that are set only during a
 * walk, so walks must not nest.
 */
#include "engine/disp/rats_plain.h"

#include <set>
#include <utility>

#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "libs/rtl/basetypes.h"

namespace {

uint32_t ref_net = NO_NET;
std::set<std::pair<int32_t, int32_t>>* ref_store = nullptr;
std::vector<rat_line>* ref_out = nullptr;

int ref_visit(pad_handle* h, void*) {
  if (!h->pad->cmp || h->pad->net != ref_net) return 0;
  if (!rat_pad_connected(h)) {
    int64_t best = INT64_MAX;
    std::pair<int32_t, int32_t> at{};
    // The set's order is x ascending, then y ascending.
    for (const auto& p : *ref_store) {
      const int64_t dx = static_cast<int64_t>(p.first) - h->x;
      const int64_t dy = static_cast<int64_t>(p.second) - h->y;
      const int64_t d = dx * dx + dy * dy;
      // Strictly less, so the first in set order wins a tie: from (0, 0), (-5, 0) beats (5, 0),
      // both at 25.
      if (d < best) {
        best = d;
        at = p;
      }
    }
    // Still INT64_MAX only when the store is empty, as for the net's first pad.
    if (best != INT64_MAX) ref_out->push_back({ref_net, h->x, h->y, at.first, at.second});
  }
  // Added after the search, or the pad would find itself at distance 0.
  ref_store->insert({h->x, h->y});
  return 0;
}

}  // namespace

std::vector<rat_line> rat_plain_net(uint32_t net) {
  std::vector<rat_line> out;
  std::set<std::pair<int32_t, int32_t>> store;
  ref_net = net;
  ref_store = &store;
  ref_out = &out;
  pad_for_each(ref_visit, nullptr);
  ref_store = nullptr;
  ref_out = nullptr;
  return out;
}

std::vector<rat_line> rat_plain_all() {
  std::vector<rat_line> out;
  for (uint32_t n = 0; n < net_count && n < ANY_NET; ++n) {
    std::vector<rat_line> lines = rat_plain_net(n);
    out.insert(out.end(), lines.begin(), lines.end());
  }
  return out;
}

uint64_t rat_lines_digest(const std::vector<rat_line>& lines) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) {
    for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
  };
  for (const rat_line& l : lines) {
    mix(l.net);
    // The cast stops sign extension: -1 mixes as 0xFFFFFFFF with four zero bytes above.
    mix(static_cast<uint32_t>(l.x1));
    mix(static_cast<uint32_t>(l.y1));
    mix(static_cast<uint32_t>(l.x2));
    mix(static_cast<uint32_t>(l.y2));
  }
  return h;
}
