/*
 * Prepares the search area for one connection: either a general window around its two ends or a
 * narrow single-layer window for a straight bus connection. Both are held to the board less its
 * outline margin and left in shared state, together with the layer, the cost profile and the side
 * marks. The general setup drops the layer and the bus profile that an earlier straight setup left
 * in force.
 */
#include "engine/router/route_window.h"

#include <algorithm>
#include <cstdlib>

#include "engine/db/board_inside.h"
#include "engine/db/design.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/router_opts.h"
#include "engine/db/tech.h"
#include "engine/router/route_profile.h"

route_rect route_win = {0, 0, 0, 0};

namespace {

// Slot 1 holds the marks as passed in; slot 0 holds them arranged by the relative position of the
// ends.
int side_a[2] = {0, 0};
int side_b[2] = {0, 0};

constexpr int kHorizontal = 1;
constexpr int kVertical = 2;
constexpr int32_t kNarrowBus = 61;  // a bus window narrower than this across is widened
constexpr int32_t kBusWiden = 60;

int exchange(int* slot, int value) {
  const int previous = *slot;
  *slot = value;
  return previous;
}

int side_index(int side) { return side ? 1 : 0; }

// The board extent less the outline margin: the outline clearance and half
// the word before it in the size table.
route_rect board_area() {
  int32_t margin = 0;
  // Without a size table the margin stays 0. A clearance of 20 after a word of 15 gives 20 + 7 =
  // 27.
  if (trc_size_tab)
    margin = trc_size_tab[TRC_BOARD_CLEARANCE] + (trc_size_tab[TRC_BOARD_CLEARANCE - 1] >> 1);
  return {board_min.x + margin, board_min.y + margin, board_max.x - margin, board_max.y - margin};
}

}  // namespace

int route_on_board(int32_t x, int32_t y) {
  const route_rect area = board_area();
  if (x < area.x1 || x > area.x2 || y < area.y1 || y > area.y2) return 0;
  return board_pnt_inside(x, y);
}

int route_side_a(int side) { return side_a[side_index(side)]; }
int route_side_b(int side) { return side_b[side_index(side)]; }
int route_side_a_set(int value, int side) { return exchange(&side_a[side_index(side)], value); }
int route_side_b_set(int value, int side) { return exchange(&side_b[side_index(side)], value); }

void route_window_set(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  route_win_layer = 0;
  // Must come before free_dir is read: 0 brings back the remembered profile, which is never 'B'.
  route_profile_set(0);
  const route_rect board = board_area();
  if (route_profile.free_dir) {
    route_win = board;
    return;
  }
  // Half the Manhattan length, in 64 bits: the ends may lie far apart.
  const int64_t m = (std::llabs(int64_t{x1} - x2) + std::llabs(int64_t{y1} - y2)) >> 1;
  auto clip = [](int64_t v, int32_t lo, int32_t hi) {
    // The bounds are ordered first because std::clamp needs lo <= hi, which a margin wider than
    // half the board would break.
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::min(lo, hi), std::max(lo, hi)));
  };
  // Ends (0,0) and (1000,400) give m = 700, so x runs from -700 to 1700 before clipping.
  route_win.x1 = clip(int64_t{std::min(x1, x2)} - m, board.x1, board.x2);
  route_win.y1 = clip(int64_t{std::min(y1, y2)} - m, board.y1, board.y2);
  route_win.x2 = clip(int64_t{std::max(x1, x2)} + m, board.x1, board.x2);
  route_win.y2 = clip(int64_t{std::max(y1, y2)} + m, board.y1, board.y2);
}

int route_window_straight(const pad_rec* pad1, const pad_rec* pad2, int32_t x1, int32_t y1,
                          int32_t x2, int32_t y2, int mark1, int mark2) {
  route_side_a_set(mark1, 1);
  route_side_b_set(mark2, 1);
  const int64_t dx = std::llabs(int64_t{x1} - x2);
  const int64_t dy = std::llabs(int64_t{y1} - y2);
  // Equal distances count as vertical.
  const int dir = dx > dy ? kHorizontal : kVertical;
  int layer = 0;
  for (int l = 1; l <= num_layers && l <= 32 && !layer; ++l) {
    if (!route_profile.free_dir && layer_dir[l - 1] != dir) continue;
    // The lowest layer holding both pads wins; a null pad leaves layer at 0.
    if (pad1 && pad2 && pad_on_layer(pad1, l, 0) && pad_on_layer(pad2, l, 0)) layer = l;
  }
  if (!layer) return 0;

  route_win_layer = layer;
  route_win = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  // A dx of 60 becomes 180 wide, while 61 stays as it is.
  if (dir == kVertical && dx < kNarrowBus) {
    route_win.x1 -= kBusWiden;
    route_win.x2 += kBusWiden;
  } else if (dir == kHorizontal && dy < kNarrowBus) {
    route_win.y1 -= kBusWiden;
    route_win.y2 += kBusWiden;
  }
  // Like every window, held to the board less the outline margin.
  const route_rect board = board_area();
  route_win.x1 = std::max(route_win.x1, board.x1);
  route_win.y1 = std::max(route_win.y1, board.y1);
  route_win.x2 = std::min(route_win.x2, board.x2);
  route_win.y2 = std::min(route_win.y2, board.y2);

  const bool lined_up = dir == kVertical ? x1 == x2 : y1 == y2;
  if (lined_up || (mark1 && mark2)) {
    route_side_a_set(mark1, 0);
    route_side_b_set(mark2, 0);
  } else if ((dir == kVertical ? x1 >= x2 : y1 >= y2)) {
    // At most one mark is nonzero from here on; the zeros overwrite values from an earlier
    // connection.
    route_side_a_set(mark2, 0);
    route_side_b_set(0, 0);
  } else {
    route_side_a_set(0, 0);
    route_side_b_set(mark1, 0);
  }
  // Set only after the layer search, which needs the pass's own free_dir.
  route_profile_set('B');
  return 1;
}

void route_window_reset() {
  route_win = {0, 0, 0, 0};
  side_a[0] = side_a[1] = 0;
  side_b[0] = side_b[1] = 0;
}
