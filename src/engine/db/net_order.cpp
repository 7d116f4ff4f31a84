// The order of nets by name.
#include "engine/db/net_order.h"

#include <algorithm>
#include <cstring>

#include "engine/db/nets.h"

namespace {

// 0 named, 1 empty name, 2 no record.
int rank(const net_rec* r) {
  // Ranks put unnamed nets after all named ones, so the named nets fill the first positions of the
  // index without gaps.
  if (!r) return 2;
  return r->name[0] ? 0 : 1;
}

}  // namespace

int net_name_order(uint32_t a, uint32_t b) {
  const net_rec* ra = net_by_number(a);
  const net_rec* rb = net_by_number(b);
  const int ka = rank(ra);
  const int kb = rank(rb);
  if (ka != kb) return ka < kb ? -1 : 1;
  if (ka != 0) return 0;
  const int c = std::strncmp(ra->name, rb->name, NET_NAME_MAX);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::vector<uint32_t> net_name_index() {
  std::vector<uint32_t> index(net_count);
  for (uint32_t i = 0; i < net_count; ++i) index[i] = i;
  // Unnamed nets compare equal, as do equal names; the stable sort keeps them in ascending net
  // number, so repeated calls give the same order.
  std::stable_sort(index.begin(), index.end(),
                   [](uint32_t a, uint32_t b) { return net_name_order(a, b) < 0; });
  return index;
}

int net_choice_item(int position, char* buffer, size_t size) {
  if (position < 0 || static_cast<uint32_t>(position) >= net_count) return -1;
  // The index is rebuilt and sorted on each call, so filling a list of n entries sorts n times.
  const std::vector<uint32_t> index = net_name_index();
  const net_rec* r = net_by_number(index[static_cast<size_t>(position)]);
  if (!r || !r->name[0]) return -1;
  if (buffer && size) {
    // The length is bounded by NET_NAME_MAX and by the buffer, leaving room for the terminator.
    const size_t n = std::min(size - 1, ::strnlen(r->name, NET_NAME_MAX));
    std::memcpy(buffer, r->name, n);
    buffer[n] = '\0';
  }
  return position;
}

uint32_t net_neighbour(uint32_t net, int direction) {
  const std::vector<uint32_t> index = net_name_index();
  if (index.empty()) return NO_NET;
  const auto it = std::find(index.begin(), index.end(), net);
  const size_t pos = static_cast<size_t>(it - index.begin());  // index.size() when absent
  // There is no wrap-around at either end. An absent net counts as past the end: direction 0 gives
  // the last net, any other direction NO_NET.
  if (direction == 0) return pos == 0 ? NO_NET : index[pos - 1];
  return pos + 1 < index.size() ? index[pos + 1] : NO_NET;
}
