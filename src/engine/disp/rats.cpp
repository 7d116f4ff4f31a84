#include "engine/disp/rats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/contacts.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/disp/redraw.h"
#include "host/drw.h"
#include "host/errors.h"
#include "host/pump.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"
#include "msg_ids.h"

namespace {

rat_services services;

// The rat point store.
CNODE* rat_tree = nullptr;
int rat_points = 0;

// ---- Store walk -------------------------------------------------------------------

// One store walk: the caller's callback and its context.
struct rat_walk_call {
  rat_walk_fn fn;
  void* context;
};

int walk_visit(int32_t a, CNODE* node, void* context) {
  const auto* w = static_cast<const rat_walk_call*>(context);
  rat_pnt p{RAT_TAG, a, node->key};
  w->fn(&p, w->context);
  return 0;
}

// ---- Nearest point ----------------------------------------------------------------

struct nearest_state {
  int32_t x, y;        // the query point
  int32_t lo_x, hi_x;  // the window
  int32_t lo_y, hi_y;
  int64_t best = INT64_MAX;
  int32_t bx = 0, by = 0;
  bool found = false;
};

// The points of one inner tree with y in the window, ascending.
void window_inner(const CNODE* n, int32_t a, nearest_state& s) {
  while (n) {
    if (n->key < s.lo_y) {
      n = n->right;
      continue;
    }
    if (n->key > s.hi_y) {
      n = n->left;
      continue;
    }
    window_inner(n->left, a, s);
    const int64_t dx = static_cast<int64_t>(a) - s.x;
    const int64_t dy = static_cast<int64_t>(n->key) - s.y;
    const int64_t d = dx * dx + dy * dy;
    // Strictly nearer only: the first in walk order wins a tie.
    if (d < s.best) {
      s.best = d;
      s.bx = a;
      s.by = n->key;
      s.found = true;
    }
    n = n->right;
  }
}

// The columns of the outer tree with x in the window, ascending.
void window_outer(const CNODE* n, nearest_state& s) {
  while (n) {
    if (n->key < s.lo_x) {
      n = n->right;
      continue;
    }
    if (n->key > s.hi_x) {
      n = n->left;
      continue;
    }
    window_outer(n->left, s);
    window_inner(static_cast<const CNODE*>(n->data), n->key, s);
    n = n->right;
  }
}

// The least r with r * r >= v.
int64_t isqrt_up(int64_t v) {
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
  while (r > 0 && r * r >= v) --r;
  while (r * r < v) ++r;
  return r;
}

// The first window's half size: about the pitch of neighbouring pins.
constexpr int64_t WINDOW_START = 256;
// A window of this half size around any point of the tree's reach holds every
// stored point.
constexpr int64_t WINDOW_ALL = 2 * static_cast<int64_t>(CNODE_KEY_REACH);

int32_t clamp_key(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// ---- Buckets ----------------------------------------------------------------------

// One component pad of a wanted net, in pad walk order.
struct rat_item {
  uint32_t net;
  int32_t x, y;
  pad_rec* pad;
};

// The nets the bucket walk keeps: one net, or every net below a limit, or
// the nets marked in a table.
struct bucket_filter {
  uint32_t one = NO_NET;
  uint32_t below = 0;
  const std::vector<uint8_t>* marked = nullptr;
  bool wants(uint32_t net) const {
    if (net == one && one != NO_NET) return true;
    if (net < below) return true;
    return marked && net < marked->size() && (*marked)[net];
  }
};

// What one bucket walk works with.
struct bucket_collect {
  const bucket_filter* filter;
  std::vector<rat_item>* out;
  int count = 0;
  bool broken = false;
};

// Pads between two looks at the user break during the bucket walk.
constexpr int BREAK_POLL_PADS = 512;

int collect_visit(pad_handle* h, void* context) {
  bucket_collect& c = *static_cast<bucket_collect*>(context);
  if (c.broken) return 0;
  if (++c.count >= BREAK_POLL_PADS) {
    c.count = 0;
    if (abort_poll()) {
      c.broken = true;
      return 0;
    }
  }
  const pad_rec* pad = h->pad;
  if (!pad->cmp) return 0;  // a via
  if (!c.filter->wants(pad->net)) return 0;
  c.out->push_back({pad->net, h->x, h->y, h->pad});
  return 0;
}

// One walk of the pad store: the pads of the wanted nets in walk order.
// Returns false when the user broke the walk (items holds the pads before
// the break).
bool bucket_walk(const bucket_filter& filter, std::vector<rat_item>* items) {
  bucket_collect c{&filter, items};
  pad_walk(collect_visit, 0, 1, &c);
  return !c.broken;
}

// The lines of one net's pads (given in walk order), through the rat point
// store, which is empty again afterwards.
void net_lines(const rat_item* first, const rat_item* last, std::vector<rat_line>* out) {
  rat_store_clear();
  for (const rat_item* it = first; it != last; ++it) {
    if (rat_points > 0) {
      pad_handle h{PAD_TAG, it->x, it->y, 0, it->pad};
      if (!rat_pad_connected(&h)) {
        int32_t nx = 0, ny = 0;
        if (rat_store_nearest(it->x, it->y, &nx, &ny))
          out->push_back({it->net, it->x, it->y, nx, ny});
      }
    }
    rat_store_add(it->x, it->y);
  }
  rat_store_clear();
}

// Groups the items by net, keeping the walk order within each net: a
// counting sort over the net numbers. first[n] .. first[n + 1] are net n's.
void group_by_net(const std::vector<rat_item>& items, uint32_t nets, std::vector<rat_item>* sorted,
                  std::vector<uint32_t>* first) {
  first->assign(static_cast<size_t>(nets) + 1, 0);
  for (const rat_item& it : items) ++(*first)[it.net + 1];
  for (uint32_t n = 0; n < nets; ++n) (*first)[n + 1] += (*first)[n];
  std::vector<uint32_t> next(first->begin(), first->end() - 1);
  sorted->resize(items.size());
  for (const rat_item& it : items) (*sorted)[next[it.net]++] = it;
}

int rats_xor_bit() {
  if (services.rats_xor) return services.rats_xor() ? 1 : 0;
  return draw_mode_xor(DM_RATSNEST);
}

// The net's copper in the highlighted form, drawn or erased.
struct copper_walk {
  uint32_t net;
  int erase;
};

int copper_visit(trc_handle* h, void* context) {
  const auto* c = static_cast<const copper_walk*>(context);
  if (h->rec->net != c->net) return 0;
  if (c->erase)
    trc_erase(h, 1);
  else
    trc_draw(h, 1);
  return 0;
}

void net_copper_draw(uint32_t net, int erase) {
  if (services.net_copper_draw) {
    services.net_copper_draw(net, erase);
    return;
  }
  copper_walk c{net, erase};
  trc_for_each(0, TRC_ALL, copper_visit, &c);
}

// The ratsnest step of the redraw pipeline: the listed nets, or every net.
void redraw_rats(const std::vector<uint32_t>* nets) {
  if (nets)
    rat_list_draw(*nets, 0);
  else
    rat_all_draw(0);
}

void draw_lines(const std::vector<rat_line>& lines, int rop) {
  const int r = rop | rats_xor_bit();
  for (const rat_line& l : lines) rat_line_draw(l.x1, l.y1, l.x2, l.y2, r);
}

}  // namespace

// ---- Rat point store --------------------------------------------------------------

void rat_store_add(int32_t x, int32_t y) {
  rat_tree = enter2d(rat_tree, nullptr, x, y);
  if (enter2d_ok()) ++rat_points;
}

void rat_store_clear() {
  rat_tree = free2d(rat_tree, nullptr);
  rat_points = 0;
}

void rat_store_walk(rat_walk_fn fn, void* context) {
  if (!fn) return;
  rat_walk_call call{fn, context};
  const int old_zigzag = walk2d_set_zigzag(0);
  const int old_break = walk2d_set_break(0);
  walk2d(rat_tree, walk_visit, &call);
  walk2d_set_break(old_break);
  walk2d_set_zigzag(old_zigzag);
}

int rat_store_count() { return rat_points; }

int rat_store_nearest(int32_t x, int32_t y, int32_t* nx, int32_t* ny) {
  if (!rat_tree) return 0;
  int64_t r = WINDOW_START;
  for (;;) {
    nearest_state s;
    s.x = x;
    s.y = y;
    s.lo_x = clamp_key(static_cast<int64_t>(x) - r);
    s.hi_x = clamp_key(static_cast<int64_t>(x) + r);
    s.lo_y = clamp_key(static_cast<int64_t>(y) - r);
    s.hi_y = clamp_key(static_cast<int64_t>(y) + r);
    window_outer(rat_tree, s);
    // A point outside the window is more than r away on one axis, so the
    // best inside is the answer once it lies within r; and a window that
    // reaches over the whole tree leaves nothing outside.
    if (s.found && (s.best <= r * r || r >= WINDOW_ALL)) {
      *nx = s.bx;
      *ny = s.by;
      return 1;
    }
    if (r >= WINDOW_ALL) return 0;
    // A point found but too far to be sure: the window just reaching it holds
    // every nearer point. Nothing found: look four times as far.
    r = s.found ? std::max(r + 1, isqrt_up(s.best)) : r * 4;
    r = std::min(r, WINDOW_ALL);
  }
}

rat_pnt* rat_pnt_new() {
  auto* p = static_cast<rat_pnt*>(mem_alloc(__FILE__, __LINE__, sizeof(rat_pnt)));
  p->tag = RAT_TAG;
  return p;
}

void rat_pnt_free(rat_pnt* p) {
  if (!p) return;
  p->tag = DEAD_TAG;
  mem_free(p);
}

rat_pnt* rat_pnt_copy(rat_pnt* dst, const rat_pnt* src) {
  *dst = *src;
  return dst;
}

// ---- Lines ------------------------------------------------------------------------

int rat_net_lines(uint32_t net, std::vector<rat_line>* out) {
  if (net == NO_NET) return 1;
  bucket_filter filter;
  filter.one = net;
  std::vector<rat_item> items;
  const bool whole = bucket_walk(filter, &items);
  net_lines(items.data(), items.data() + items.size(), out);
  return whole ? 1 : 0;
}

int rat_all_lines(std::vector<rat_line>* out) {
  const uint32_t nets = std::min<uint32_t>(net_count, ANY_NET);
  bucket_filter filter;
  filter.below = nets;
  std::vector<rat_item> items;
  if (!bucket_walk(filter, &items)) return 0;
  std::vector<rat_item> sorted;
  std::vector<uint32_t> first;
  group_by_net(items, nets, &sorted, &first);
  for (uint32_t n = 0; n < nets; ++n)
    net_lines(sorted.data() + first[n], sorted.data() + first[n + 1], out);
  return 1;
}

// ---- Drawing ----------------------------------------------------------------------

void rat_net_draw(uint32_t net, int rop) {
  if (net == NO_NET) {
    show_error(ERR_NO_SUCH_NET);
    return;
  }
  std::vector<rat_line> lines;
  rat_net_lines(net, &lines);
  draw_lines(lines, rop);
}

void rat_net_draw_traces(uint32_t net, int rop) {
  rat_net_draw(net, rop);
  if (net != NO_NET) net_copper_draw(net, rop != 0 ? 1 : 0);
}

void rat_list_draw(const std::vector<uint32_t>& list, int rop) {
  if (list.empty()) return;
  // NO_NET in the list shows its error where its turn comes, as drawing the
  // nets one by one would.
  uint32_t top = 0;
  for (const uint32_t n : list)
    if (n != NO_NET) top = std::max(top, n + 1);
  std::vector<uint8_t> marked(top, 0);
  for (const uint32_t n : list)
    if (n != NO_NET) marked[n] = 1;
  bucket_filter filter;
  filter.marked = &marked;
  std::vector<rat_item> items;
  if (!bucket_walk(filter, &items)) return;
  std::vector<rat_item> sorted;
  std::vector<uint32_t> first;
  group_by_net(items, top, &sorted, &first);
  std::vector<rat_line> lines;
  for (const uint32_t n : list) {
    if (n == NO_NET) {
      show_error(ERR_NO_SUCH_NET);
      continue;
    }
    lines.clear();
    net_lines(sorted.data() + first[n], sorted.data() + first[n + 1], &lines);
    draw_lines(lines, rop);
  }
}

void rat_all_draw(int rop) {
  abort_poll();  // drops a break left over from before
  const uint32_t nets = std::min<uint32_t>(net_count, ANY_NET);
  bucket_filter filter;
  filter.below = nets;
  std::vector<rat_item> items;
  if (!bucket_walk(filter, &items)) return;
  std::vector<rat_item> sorted;
  std::vector<uint32_t> first;
  group_by_net(items, nets, &sorted, &first);
  std::vector<rat_line> lines;
  for (uint32_t n = 0; n < nets; ++n) {
    if (first[n] == first[n + 1]) continue;
    lines.clear();
    net_lines(sorted.data() + first[n], sorted.data() + first[n + 1], &lines);
    draw_lines(lines, rop);
    if (abort_poll()) break;
  }
}

void rat_line_draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int rop) {
  rat_bracket_draw(x1, y1, x2, y2, rats_nest_color_get(), rop);
}

int32_t rat_bracket_leg(int64_t span) {
  const int64_t leg = span / 4;
  if (leg < 9) return 0;
  return static_cast<int32_t>(std::min<int64_t>(leg, 45));
}

void rat_bracket_draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int colour, int rop) {
  if (x1 == x2 && y1 == y2) return;
  if (x1 == x2) {
    const int32_t lo = std::min(y1, y2), hi = std::max(y1, y2);
    const int32_t leg = rat_bracket_leg(static_cast<int64_t>(hi) - lo);
    drw_line(x1, lo, x1 + leg, lo + leg, 0, colour, 0, 1, rop);
    drw_line(x1 + leg, lo + leg, x1 + leg, hi - leg, 0, colour, 0, 1, rop);
    drw_line(x1 + leg, hi - leg, x1, hi, 0, colour, 0, 1, rop);
    return;
  }
  if (y1 == y2) {
    const int32_t lo = std::min(x1, x2), hi = std::max(x1, x2);
    const int32_t leg = rat_bracket_leg(static_cast<int64_t>(hi) - lo);
    drw_line(lo, y1, lo + leg, y1 + leg, 0, colour, 0, 1, rop);
    drw_line(lo + leg, y1 + leg, hi - leg, y1 + leg, 0, colour, 0, 1, rop);
    drw_line(hi - leg, y1 + leg, hi, y1, 0, colour, 0, 1, rop);
    return;
  }
  drw_line(x1, y1, x2, y2, 0, colour, 0, 1, rop);
}

// ---- Services ---------------------------------------------------------------------

rat_services rat_services_set(const rat_services& s) {
  const rat_services old = services;
  services = s;
  return old;
}

const rat_services& rat_services_get() { return services; }

int rat_pad_connected(const pad_handle* pad) {
  if (services.pad_connected) return services.pad_connected(pad) ? 1 : 0;
  return pad_is_connected(pad) ? 1 : 0;
}

void rat_pad_mark_draw(const pad_handle* pad, int colour_select, int rop) {
  if (services.pad_mark_draw)
    services.pad_mark_draw(pad, colour_select, rop);
  else
    pad_mark_draw(pad, colour_select, rop);
}

void rats_connect() {
  redraw_hooks hooks = redraw_hooks_get();
  hooks.rats_draw = redraw_rats;
  redraw_hooks_set(hooks);
}

void rats_reset() {
  // The tree's nodes belong to the node pool, which the engine reset
  // destroys after this.
  rat_tree = nullptr;
  rat_points = 0;
  services = rat_services{};
}
