/*
 * Holds the probe lines of the current search in a static table of two-level trees and answers
 * lookups, crossings and window scans over them. store_line copies a candidate into a pool record
 * and enters it, and line_set_stops then attaches the copper or pads that cut its ends. The
 * lookups and scans work in the frame of one direction, converting through v = x - y and w = x +
 * y, and hand out inner tree nodes. line_via_points adds the via places near a line and remembers
 * them while a route run is active. The trees and remembered places last until free_stores, which
 * has to run before another connection starts.
 */
#include "engine/router/line_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/edit/expand.h"
#include "engine/edit/via_edit.h"
#include "engine/router/route_guard.h"
#include "engine/router/route_run.h"
#include "engine/router/route_window.h"
#include "engine/router/step_cost.h"
#include "engine/router/via_expand.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"

namespace {

// The two sides of a layer sit next to each other: side 1 of layer 3 is slot 1 + 2 x 3 = 7. Layer
// 0 has slots too, but store_line refuses to fill them.
constexpr int kSlots = 2 * 33;  // side + 2 x layer, layers 0..32

// Trees per direction index (0: 1, 1: 2, 2: 4, 3: 8).
CNODE* roots[4][kSlots];

void not_implemented(const char* function, int line) {
  std::fprintf(stderr, " function %s in file %s at line %d not implemented.\n", function, "Pcbrt10",
               line);
}

// Doubles as the validity test for a direction: a mask of several bits, such as 3, gives -1 just
// like 0 does.
int dir_index(int dir) {
  switch (dir) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    default:
      return -1;
  }
}

// Does the range checks for the table, so callers test for null instead of checking layer and side
// themselves. It returns the address of the root rather than the root, because entering a line can
// replace the root.
CNODE** root_slot(int dir, int layer, int side) {
  int d = dir_index(dir);
  if (d < 0 || layer < 0 || layer > 32 || side < 0 || side > 1) return nullptr;
  return &roots[d][side + 2 * layer];
}

bool diagonal(int dir) { return dir == 4 || dir == 8; }

// The kind decides which type the untyped handle is cast to, so kind and handle must be changed
// together.
void free_stop(uint32_t kind, void* handle) {
  if (!handle) return;
  if (kind == LINE_STOP_TRACE)
    trc_handle_free(static_cast<trc_handle*>(handle));
  else
    pad_handle_free(static_cast<pad_handle*>(handle));
}

int free_line_stops(int32_t, CNODE* node, void*) {
  auto* line = line_of(node);
  free_stop(line->low_stop, line->low_handle);
  free_stop(line->high_stop, line->high_handle);
  // Clearing the fields makes a second call on the same line harmless, which line_set_stops relies
  // on when it fills a line again.
  line->low_handle = line->high_handle = nullptr;
  line->low_stop = line->high_stop = 0;
  return 0;
}

// Steps a cursor to the next smaller key of the tree, finding its place again
// by key when a tree changed since it was set.
CNODE* step_down(cnode_cursor* cursor, CNODE* root, int32_t key) {
  // The cheap step needs a valid cursor and an unchanged root. A callback may have stored a line
  // since the cursor was set, and then the place is looked up again from the key.
  if (cnode_cursor_valid(cursor) && cursor->root == root) return cnode_cursor_prev(cursor);
  // No key lies below the reach, so the walk ends here instead of asking for a key the tree cannot
  // hold.
  if (key <= -CNODE_KEY_REACH) return nullptr;
  return cnode_cursor_le(cursor, root, key - 1);
}

CNODE* step_up(cnode_cursor* cursor, CNODE* root, int32_t key) {
  if (cnode_cursor_valid(cursor) && cursor->root == root) return cnode_cursor_next(cursor);
  if (key >= CNODE_KEY_REACH) return nullptr;
  return cnode_cursor_ge(cursor, root, key + 1);
}

// Lets scans take bounds beyond the reach of the trees: the search then starts at the outermost
// key allowed and misses nothing.
int32_t clamp_key(int64_t key) {
  return static_cast<int32_t>(std::clamp<int64_t>(key, -CNODE_KEY_REACH, CNODE_KEY_REACH));
}

// The inner nodes of one outer node with low end not above `bound`, by
// descending low end; `keep` decides which are passed. 0 when fn stopped.
template <typename Keep, typename Pass>
int walk_inner_down(CNODE* outer, int32_t bound, Keep keep, Pass pass) {
  cnode_cursor cursor;
  // Only the low ends are ordered, not the high ends, so the bound cuts off lines that start too
  // far up, while every line starting below it has to be looked at and judged by keep.
  CNODE* inner = cnode_cursor_le(&cursor, static_cast<CNODE*>(outer->data), clamp_key(bound));
  while (inner) {
    // Saved before the callback runs, since the callback may store lines and so invalidate the
    // cursor.
    int32_t key = inner->key;
    auto* line = line_of(inner);
    // The order matters: dead lines are dropped first, and keep runs directly before pass, so pass
    // can use what keep worked out for the same node. A line refused by keep does not end the
    // walk; only pass can.
    if (!line_dead(line) && keep(inner) && !pass(inner)) return 0;
    inner = step_down(&cursor, static_cast<CNODE*>(outer->data), key);
  }
  return 1;
}

int box_scan(int dir, int32_t c_from, int32_t c_to, int32_t low, int32_t high, int layer, int side,
             line_scan_fn fn, void* context, bool up) {
  // A bad direction counts as a finished scan, not as one stopped by the callback.
  if (dir_index(dir) < 0) return 1;
  int32_t c_lo = std::min(c_from, c_to), c_hi = std::max(c_from, c_to);
  int first = layer == 0 ? 1 : layer, last = layer == 0 ? num_layers : layer;
  for (int l = first; l <= last; ++l) {
    CNODE** slot = root_slot(dir, l, side);
    if (!slot) continue;
    cnode_cursor cursor;
    CNODE* outer = up ? cnode_cursor_ge(&cursor, *slot, clamp_key(c_lo))
                      : cnode_cursor_le(&cursor, *slot, clamp_key(c_hi));
    while (outer && outer->key >= c_lo && outer->key <= c_hi) {
      int32_t key = outer->key;
      int go = walk_inner_down(
          outer, high, [&](CNODE* n) { return line_of(n)->high >= low; },
          [&](CNODE* n) { return fn(n, context) != 0; });
      if (!go) return 0;
      // The root is read from the slot again, because the callback may have entered a line into
      // this very tree.
      outer = up ? step_up(&cursor, *slot, key) : step_down(&cursor, *slot, key);
    }
  }
  return 1;
}

// The board rectangle enclosing a box given in the frame of d, then one box
// scan of each other direction over it.
int stretch_scan(int32_t c_from, int32_t c_to, int32_t low, int32_t high, int d, int layer,
                 int side, line_scan_fn fn, void* context, bool up) {
  // The corners are taken straight from the arguments, so c_from must not be above c_to nor low
  // above high; unlike box_scan, nothing here sorts them.
  int32_t x_min, y_min, x_max, y_max;
  switch (d) {
    case 1:
      x_min = low, x_max = high, y_min = c_from, y_max = c_to;
      break;
    case 2:
      x_min = c_from, x_max = c_to, y_min = low, y_max = high;
      break;
    case 4:
      // From x = (v + w) / 2 and y = (w - v) / 2, the smallest y needs the smallest w and the
      // largest v. With v 0 to 10 and w 20 to 40 the rectangle is x 10 to 25, y 5 to 20.
      x_min = (low + c_from) >> 1, y_min = (low - c_to) >> 1;
      x_max = (high + c_to) >> 1, y_max = (high - c_from) >> 1;
      break;
    case 8:
      x_min = (low + c_from) >> 1, y_min = (c_from - high) >> 1;
      x_max = (high + c_to) >> 1, y_max = (c_to - low) >> 1;
      break;
    default:
      return 1;
  }
  for (int k : {1, 2, 4, 8}) {
    if (k == d) continue;
    int32_t c1 = 0, c2 = 0, p1 = 0, p2 = 0;
    switch (k) {
      case 1:
        c1 = y_min, c2 = y_max, p1 = x_min, p2 = x_max;
        break;
      case 2:
        c1 = x_min, c2 = x_max, p1 = y_min, p2 = y_max;
        break;
      case 4:
        // v is smallest at the left top corner and largest at the right bottom one, w runs from
        // left bottom to right top. For x 0 to 10 and y 0 to 4 this gives v -4 to 10 and w 0 to
        // 14.
        c1 = x_min - y_max, c2 = x_max - y_min, p1 = x_min + y_min, p2 = x_max + y_max;
        break;
      default:
        c1 = x_min + y_min, c2 = x_max + y_max, p1 = x_min - y_max, p2 = x_max - y_min;
        break;
    }
    // For these two pairs of directions the constant coordinate is walked against the sense the
    // caller asked for. This changes the order in which lines reach the callback, not which lines
    // do.
    bool reversed = (k == 1 && d == 8) || (k == 4 && d == 2);
    bool walk_up = reversed ? !up : up;
    // box_scan sorts c1 and c2 itself, so only the last argument decides the walking sense.
    int go = walk_up ? box_scan(k, c1, c2, p1, p2, layer, side, fn, context, true)
                     : box_scan(k, c2, c1, p1, p2, layer, side, fn, context, false);
    if (!go) return 0;
  }
  return 1;
}

// The part of the line of direction dir on c inside the rectangle, as
// positions.
void clip_to_rect(int dir, int32_t c, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* low,
                  int32_t* high) {
  // On a diagonal both edges in each axis limit the position, and the tighter one wins. For
  // direction 4 with c = 5 in the square 0 to 10, w runs from max(-5, 5) = 5 to min(15, 25) = 15,
  // that is from (5, 0) to (10, 5). These ends have the parity of c, so they are board points.
  switch (dir) {
    case 1:
      *low = x1, *high = x2;
      break;
    case 2:
      *low = y1, *high = y2;
      break;
    case 4:  // v = c; w = 2x - c = c + 2y; enters through the left and bottom edges
      *low = std::max(2 * x1 - c, c + 2 * y1);
      *high = std::min(2 * x2 - c, c + 2 * y2);
      break;
    case 8:  // w = c; v = 2x - c = c - 2y; enters through the left and top edges
      *low = std::max(2 * x1 - c, c - 2 * y2);
      *high = std::min(2 * x2 - c, c - 2 * y1);
      break;
  }
}

}  // namespace

// ---- Directions -------------------------------------------------------------------

int line_dir_code(int dir) {
  // The codes put direction 8 before 4, while dir_index puts 4 before 8; the two numberings must
  // not be exchanged.
  switch (dir) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 8:
      return 2;
    case 4:
      return 3;
    default:
      return -1;
  }
}

// The inverse of line_dir_code; the two top bits can only give 0 to 3, so every flags byte yields
// a direction.
int line_flags_dir(uint8_t flags) {
  static constexpr int kDirs[4] = {1, 2, 8, 4};
  return kDirs[flags >> 6];
}

uint8_t line_dir_flags(int dir) {
  int code = line_dir_code(dir);
  // A bad direction comes out as the same byte as horizontal, so a caller that may hold one has to
  // check beforehand.
  return code < 0 ? 0 : static_cast<uint8_t>(code << 6);
}

int line_dir(const line_rec* line) { return line_flags_dir(line->flags); }

// ---- Rotated coordinates ----------------------------------------------------------

int line_frame_to_xy(int dir, int32_t c, int32_t pos, int32_t* x, int32_t* y) {
  // The halves are rounded down, so a diagonal position whose sum with c is odd gives a
  // neighbouring point. In direction 8, c = 8 and pos = 3 give (5, 2), whose w is 7 and no longer
  // 8.
  switch (dir) {
    case 1:
      *x = pos, *y = c;
      return 1;
    case 2:
      *x = c, *y = pos;
      return 1;
    case 4:  // v = c, w = pos
      *x = (c + pos) >> 1, *y = (pos - c) >> 1;
      return 1;
    case 8:  // w = c, v = pos
      *x = (pos + c) >> 1, *y = (c - pos) >> 1;
      return 1;
    default:
      return 0;
  }
}

bool line_pos_on_board(int dir, int32_t c, int32_t pos) {
  // The sum is formed in 64 bits so that two large coordinates cannot overflow before the parity
  // is tested.
  return !diagonal(dir) || ((int64_t{c} + pos) & 1) == 0;
}

int32_t line_board_pos(int dir, int32_t c, int32_t pos, int32_t toward, int32_t low, int32_t high) {
  if (line_pos_on_board(dir, c, pos)) return pos;
  const int32_t up = pos + 1, down = pos - 1;
  const bool up_in = up <= high, down_in = down >= low;
  // Going up wins when toward lies above or when down is barred. With c = 3, pos = 8, high = 8 and
  // toward = 20, up would be 9 and out of range, so the result is 7. If neither neighbour fits,
  // pos comes back although it is no board point.
  if (up_in && (toward > pos || !down_in)) return up;
  if (down_in) return down;
  return pos;
}

int line_xy_to_frame(int dir, int32_t x, int32_t y, int32_t* c, int32_t* pos) {
  switch (dir) {
    case 1:
      *c = y, *pos = x;
      return 1;
    case 2:
      *c = x, *pos = y;
      return 1;
    case 4:
      *c = x - y, *pos = x + y;
      return 1;
    case 8:
      *c = x + y, *pos = x - y;
      return 1;
    default:
      return 0;
  }
}

// ---- Store ------------------------------------------------------------------------

CNODE* store_line(const line_candidate* candidate, int side) {
  if (!candidate || !candidate->line || !line_pool) return nullptr;
  const line_rec* src = candidate->line;
  CNODE** slot = root_slot(line_dir(src), src->layer, side);
  // root_slot accepts layer 0, so the lower limit for stored lines is enforced here.
  if (!slot || src->layer < 1) return nullptr;
  auto* line = static_cast<line_rec*>(blkget(line_pool));
  // Leaves kinds and handles empty, so freeing the line's stops works even if line_set_stops never
  // ran on it.
  std::memset(line, 0, sizeof *line);
  line->parent = src->parent;
  line->c = src->c;
  line->high = src->high;
  line->entry = src->entry;
  line->cost = src->cost;
  line->flags = src->flags;
  line->layer = src->layer;
  // The low end is not part of the record; it lives only as the inner key.
  CNODE* root = enter2d(*slot, line, src->c, candidate->low);
  if (!enter2d_ok()) {
    // A refused entry leaves the slot's root as it was, and the record goes back to the pool since
    // no node owns it.
    blk_free(line_pool, line);
    return nullptr;
  }
  *slot = root;
  // enter2d hands back the root, so the inner node has to be looked up to get the handle callers
  // work with.
  return find2d(root, src->c, candidate->low);
}

void line_set_stops(CNODE* node, int entry_end) {
  if (!node) return;
  auto* line = line_of(node);
  // Must come before the kinds are overwritten, as they tell how the old handles are freed.
  free_line_stops(0, node, nullptr);
  expand_limit ends[2];
  // The limiters belong to the latest extent query, so this function has to follow the query that
  // measured this line, with no other one in between.
  trc_expand_limits(&ends[0], &ends[1]);
  int32_t positions[2] = {node->key, line->high};
  uint32_t* kinds[2] = {&line->low_stop, &line->high_stop};
  void** handles[2] = {&line->low_handle, &line->high_handle};
  for (int i = 0; i < 2; ++i) {
    const expand_limit& e = ends[i];
    if (e.cls == 0) continue;
    if (entry_end && positions[i] == line->entry) continue;
    if (e.cls == OBJ_TRC) {
      *kinds[i] = LINE_STOP_TRACE;
      *handles[i] = trc_handle_copy(trc_handle_new(), &e.trc);
    } else {
      *kinds[i] = static_cast<uint32_t>(e.cls);
      *handles[i] = pad_handle_copy(pad_handle_new(), &e.pad);
    }
  }
}

void free_stores() {
  via_points_forget();
  // Every layer, not only those with a routing direction: a line stored on
  // another layer must not be left behind for the next connection.
  for (auto& per_dir : roots) {
    for (CNODE*& root : per_dir) {
      if (!root) continue;
      // The stop handles go first: they are reached through the records, which free2d gives back
      // to the pool.
      walk2d(root, free_line_stops, nullptr);
      root = free2d(root, line_pool);
    }
  }
}

CNODE* find_store(int32_t c, int32_t pos, int dir, int layer, int side) {
  if (dir_index(dir) < 0) {
    not_implemented("find_store", __LINE__);
    return nullptr;
  }
  CNODE** slot = root_slot(dir, layer, side);
  if (!slot) return nullptr;
  CNODE* outer = cnode_find(*slot, c);
  if (!outer) return nullptr;
  auto* inner_root = static_cast<CNODE*>(outer->data);
  cnode_cursor cursor;
  CNODE* node = cnode_cursor_le(&cursor, inner_root, clamp_key(pos));
  while (node && line_of(node)->high < pos) node = step_down(&cursor, inner_root, node->key);
  return node;
}

CNODE* line_store_root(int dir, int layer, int side) {
  CNODE** slot = root_slot(dir, layer, side);
  return slot ? *slot : nullptr;
}

void line_store_reset() {
  // Only the roots are forgotten; no node, record or stop handle is given back here, which is the
  // work of free_stores.
  std::memset(roots, 0, sizeof roots);
  via_points_forget();
  search_memos_pause(false);
}

// ---- Geometry of stored lines ------------------------------------------------------

void line_ends(const CNODE* node, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  const line_rec* line = line_of(node);
  int dir = line_dir(line);
  line_frame_to_xy(dir, line->c, node->key, x1, y1);
  line_frame_to_xy(dir, line->c, line->high, x2, y2);
}

int32_t line_get_x(const line_rec* line, int32_t y) {
  switch (line_dir(line)) {
    case 2:
      return line->c;
    case 4:
      return line->c + y;
    case 8:
      return line->c - y;
    default:
      not_implemented("line_get_x", __LINE__);
      return NO_POINT;
  }
}

int32_t line_get_y(const line_rec* line, int32_t x) {
  switch (line_dir(line)) {
    case 1:
      return line->c;
    case 4:
      return x - line->c;
    case 8:
      return line->c - x;
    default:
      not_implemented("line_get_y", __LINE__);
      return NO_POINT;
  }
}

int32_t line_get_v(const line_rec* line, int32_t w) {
  // Follows from w - v = 2y and v + w = 2x. On the horizontal line y = 3, w = 10 gives v = 4, the
  // point (7, 3).
  switch (line_dir(line)) {
    case 1:
      return w - 2 * line->c;
    case 2:
      return 2 * line->c - w;
    case 4:
      return line->c;
    default:
      not_implemented("line_get_v", __LINE__);
      return NO_POINT;
  }
}

int32_t line_get_w(const line_rec* line, int32_t v) {
  switch (line_dir(line)) {
    case 1:
      return v + 2 * line->c;
    case 2:
      return 2 * line->c - v;
    case 8:
      return line->c;
    default:
      not_implemented("line_get_w", __LINE__);
      return NO_POINT;
  }
}

int32_t line_cross_pos(const line_rec* line, int32_t c2, int dir2) {
  int dir = line_dir(line);
  // Perpendicular directions swap the roles of c and position, so the other line's constant is
  // already the position here. A parallel dir2 takes this branch as well, and its result then
  // means nothing.
  if (diagonal(dir) == diagonal(dir2)) return c2;
  if (diagonal(dir)) {
    // An orthogonal line crossing a diagonal one: w (direction 4) or v
    // (direction 8) of the crossing.
    int32_t x, y;
    if (dir2 == 1) {
      y = c2;
      x = line_get_x(line, y);
    } else {
      x = c2;
      y = line_get_y(line, x);
    }
    // The direction 4 line with c = 2 meets the horizontal y = 5 at x = 7, which is position w =
    // 12.
    return dir == 4 ? x + y : x - y;
  }
  // A diagonal line crossing an orthogonal one: x (horizontal) or y
  // (vertical) of the crossing.
  if (dir2 == 4) {
    // Gets the missing rotated coordinate of the crossing, then turns the pair back into x or y.
    // On y = 3, the line v = 4 has w = 10 there, so the position is x = 7.
    int32_t w = line_get_w(line, c2);
    return dir == 1 ? (c2 + w) >> 1 : (w - c2) >> 1;
  }
  int32_t v = line_get_v(line, c2);
  return dir == 1 ? (c2 + v) >> 1 : (c2 - v) >> 1;
}

int line_conv_pnt(const line_rec* line, int32_t* a, int32_t* b, int dir2) {
  int dir = line_dir(line);
  if (dir == dir2 || dir_index(dir2) < 0) {
    not_implemented("line_conv_pnt", __LINE__);
    return 0;
  }
  // The position is copied first because *a is overwritten below, and *b is then computed from the
  // new *a.
  int32_t pos = *a, c = line->c;
  // The point's v and w for a diagonal line.
  int32_t v = dir == 4 ? c : pos, w = dir == 4 ? pos : c;
  // In each case *a becomes the constant of dir2 and the line's own equation supplies *b. The
  // point (7, 3) on the vertical x = 7, turned into direction 4, gives *a = 7 - 3 = 4 and *b = 2 x
  // 7 - 4 = 10.
  switch (dir2) {
    case 1:
      *a = diagonal(dir) ? (w - v) >> 1 : pos;
      *b = line_get_x(line, *a);
      break;
    case 2:
      *a = diagonal(dir) ? (v + w) >> 1 : pos;
      *b = line_get_y(line, *a);
      break;
    case 4:
      *a = dir == 1 ? pos - c : dir == 2 ? c - pos : pos;
      *b = line_get_w(line, *a);
      break;
    default:
      *a = diagonal(dir) ? pos : pos + c;
      *b = line_get_v(line, *a);
      break;
  }
  return 1;
}

int line_meet_pnt(const CNODE* a, const CNODE* b, int32_t* x, int32_t* y) {
  const line_rec* la = line_of(a);
  const line_rec* lb = line_of(b);
  int da = line_dir(la), db = line_dir(lb);
  if (da == db) {
    if (la->c != lb->c) return 0;
    int32_t pos = std::max(a->key, b->key);
    if (pos > la->high || pos > lb->high) return 0;
    return line_frame_to_xy(da, la->c, pos, x, y);
  }
  // Puts the orthogonal line first, so the mixed case has to be written only once. Nodes and
  // records are swapped together, because the range checks below use both.
  if (diagonal(da) && !diagonal(db)) {
    std::swap(a, b);
    std::swap(la, lb);
    std::swap(da, db);
  }
  // Now a is orthogonal or both are diagonal.
  int32_t px, py;
  if (!diagonal(da) && !diagonal(db)) {
    px = da == 2 ? la->c : lb->c;
    py = da == 1 ? la->c : lb->c;
  } else if (!diagonal(da)) {
    // From the diagonal's key: a board point whatever its ends are.
    if (da == 1) {
      py = la->c;
      px = line_get_x(lb, py);
    } else {
      px = la->c;
      py = line_get_y(lb, px);
    }
  } else {
    int32_t v = da == 4 ? la->c : lb->c;
    int32_t w = da == 8 ? la->c : lb->c;
    // Two diagonals whose keys differ in parity cross between board points.
    if ((int64_t{v} + w) & 1) return 0;
    px = (v + w) >> 1;
    py = (w - v) >> 1;
  }
  // So far the crossing is that of two endless lines; turning it back into each frame checks that
  // it lies on both stretches, ends included. The results are written only after both checks.
  int32_t c = 0, pos = 0;
  line_xy_to_frame(da, px, py, &c, &pos);
  if (pos < a->key || pos > la->high) return 0;
  line_xy_to_frame(db, px, py, &c, &pos);
  if (pos < b->key || pos > lb->high) return 0;
  *x = px;
  *y = py;
  return 1;
}

int32_t grid_round(int32_t a, int32_t g) {
  if (g <= 0) return a;
  // Works on the magnitude in 64 bits, which makes rounding symmetric about zero and keeps the
  // doubling from overflowing. For a = -15 and g = 10, (30 + 10) / 20 = 2, so the result is -20;
  // for a = 14, 38 / 20 = 1 gives 10. Doubling also avoids halving an odd g.
  int64_t m = a < 0 ? -static_cast<int64_t>(a) : a;
  int64_t q = (2 * m + g) / (2 * static_cast<int64_t>(g));
  int64_t r = q * g;
  return static_cast<int32_t>(a < 0 ? -r : r);
}

// ---- Scans ---------------------------------------------------------------------------

int scan_crossing_lines(const CNODE* node, int dir_mask, int side, line_cross_fn fn,
                        void* context) {
  int32_t x1, y1, x2, y2;
  line_ends(node, &x1, &y1, &x2, &y2);
  for (int k : {1, 2, 4, 8}) {
    if (!(dir_mask & k)) continue;
    int32_t c1 = 0, c2 = 0, p1 = 0, p2 = 0;
    line_xy_to_frame(k, x1, y1, &c1, &p1);
    line_xy_to_frame(k, x2, y2, &c2, &p2);
    // The ends of the line in frame k only narrow the search to a range of tracks and an upper
    // limit for low ends; line_meet_pnt makes the exact decision for each line in it.
    int32_t c_lo = std::min(c1, c2), c_hi = std::max(c1, c2), bound = std::max(p1, p2);
    for (int l = 1; l <= num_layers; ++l) {
      CNODE** slot = root_slot(k, l, side);
      if (!slot) continue;
      cnode_cursor cursor;
      CNODE* outer = cnode_cursor_le(&cursor, *slot, clamp_key(c_hi));
      while (outer && outer->key >= c_lo) {
        int32_t key = outer->key;
        // Shared by the two functions below: the test fills in the meeting point and the callback
        // receives it for the same line.
        int32_t mx = 0, my = 0;
        int go = walk_inner_down(
            outer, bound, [&](CNODE* n) { return line_meet_pnt(node, n, &mx, &my) != 0; },
            [&](CNODE* n) { return fn(n, mx, my, context) != 0; });
        if (!go) return 0;
        outer = step_down(&cursor, *slot, key);
      }
    }
  }
  return 1;
}

int scan_store_box_up(int dir, int32_t c_from, int32_t c_to, int32_t low, int32_t high, int layer,
                      int side, line_scan_fn fn, void* context) {
  return box_scan(dir, c_from, c_to, low, high, layer, side, fn, context, true);
}

int scan_store_box_down(int dir, int32_t c_from, int32_t c_to, int32_t low, int32_t high, int layer,
                        int side, line_scan_fn fn, void* context) {
  return box_scan(dir, c_from, c_to, low, high, layer, side, fn, context, false);
}

int scan_stretch_up(int32_t c_from, int32_t c_to, int32_t low, int32_t high, int d, int layer,
                    int side, line_scan_fn fn, void* context) {
  return stretch_scan(c_from, c_to, low, high, d, layer, side, fn, context, true);
}

int scan_stretch_down(int32_t c_from, int32_t c_to, int32_t low, int32_t high, int d, int layer,
                      int side, line_scan_fn fn, void* context) {
  return stretch_scan(c_from, c_to, low, high, d, layer, side, fn, context, false);
}

// ---- Extent of a new line --------------------------------------------------------

int in_route_window(int32_t x, int32_t y) {
  const route_rect& w = route_win;
  return x >= w.x1 && x <= w.x2 && y >= w.y1 && y <= w.y2 ? 1 : 0;
}

void line_extent(int dir, int layer, int32_t c, int32_t pos, int32_t* low, int32_t* high) {
  int32_t x, y;
  if (!line_frame_to_xy(dir, c, pos, &x, &y)) {
    *low = *high = pos;
    return;
  }
  // The window is tested first, so a point inside it gets the window's stretch whatever the layer
  // or its preferred direction.
  if (in_route_window(x, y)) {
    const route_rect& w = route_win;
    clip_to_rect(dir, c, w.x1, w.y1, w.x2, w.y2, low, high);
  } else if (route_win_layer != 0) {
    *low = *high = pos;
  } else if (layer >= 1 && layer <= 32 && layer_dir[layer - 1] == dir) {
    clip_to_rect(dir, c, board_min.x, board_min.y, board_max.x, board_max.y, low, high);
  } else {
    *low = pos - 120;
    *high = pos + 120;
  }
}

// ---- Via candidates -----------------------------------------------------------------

namespace {

// The via walk measures pads, copper, the outline and texts but not copper
// areas: the places whose via would reach into another net's area go.
via_pt* via_points_off_pours(via_pt* list, int dir, int layer_a, int layer_b) {
  const int type = via_mask_to_type(layer_bit(layer_a) | layer_bit(layer_b));
  // When no via type joins the two layers there is no shape to measure, and the list is returned
  // unfiltered.
  if (type < 0) return list;
  const int shape = via_default_shape(type);
  const uint32_t mask = via_type_to_mask(type);
  int32_t dx = 0, dy = 0;
  // With a via shift set, the copper areas are tested at the shifted place, while the candidates
  // in the list keep their own coordinates.
  if (via_shift_get()) via_shift_offset(via_shift_get(), &dx, &dy, shape);
  // Walking by the address of the link lets the first element be removed like any other.
  via_pt** link = &list;
  while (*link) {
    via_pt* v = *link;
    int32_t x = v->x, y = v->y;
    // For both diagonal directions the list holds v in x and w in y, so they are turned into board
    // coordinates for the test: (4, 10) becomes (7, 3).
    if (dir == 4 || dir == 8) x = (v->x + v->y) >> 1, y = (v->y - v->x) >> 1;
    if (route_pour_clear_via(x + dx, y + dy, autoroute_net, shape, 0, mask, type)) {
      link = &v->next;
      continue;
    }
    *link = v->next;
    // Cut off from the rest first, because via_pts_free would otherwise release the candidates
    // that follow.
    v->next = nullptr;
    via_pts_free(v);
  }
  return list;
}

}  // namespace

namespace {

// The via places found for one connection's search, by what the via walk
// is given: the search asks for the same places again and again (the
// lines crossing a line, the meeting of the trees, the backtrack), and the
// design does not change while it runs.
struct via_query {
  // Holds every value passed to via_expand. Whatever else shapes the result, such as the via shift
  // or the copper areas, is not part of the key, so a change to it calls for via_points_forget.
  int32_t fx, fy, lo, hi;
  int32_t step;
  uint32_t net;
  uint8_t dir, from, to;
  bool operator==(const via_query&) const = default;
};
struct via_query_hash {
  size_t operator()(const via_query& q) const {
    // Mixes the fields one by one, with the three byte-sized ones packed into a single word. The
    // unsigned product is meant to wrap, and equal hashes do no harm as the map compares all
    // fields.
    uint64_t h = 1469598103934665603ull;
    for (int64_t v : {int64_t{q.fx}, int64_t{q.fy}, int64_t{q.lo}, int64_t{q.hi}, int64_t{q.step},
                      int64_t{q.net}, int64_t{q.dir} << 16 | int64_t{q.from} << 8 | q.to})
      h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};
std::unordered_map<via_query, std::vector<std::pair<int32_t, int32_t>>, via_query_hash> via_memo;

// Builds a fresh pool list in the remembered order, so the caller can free it without touching the
// memo.
via_pt* list_of(const std::vector<std::pair<int32_t, int32_t>>& points) {
  via_pt* list = nullptr;
  via_pt** tail = &list;
  for (const auto& [x, y] : points) {
    auto* pt = static_cast<via_pt*>(blkget(via_pt_pool));
    pt->next = nullptr;
    pt->x = x;
    pt->y = y;
    *tail = pt;
    tail = &pt->next;
  }
  return list;
}

}  // namespace

// Holds just the explicit pause; code that uses the memos asks search_memos_paused, which also
// reports true outside a route run.
bool memos_paused = false;

void via_points_forget() {
  via_memo.clear();
  via_costs_forget();
}

void search_memos_pause(bool paused) { memos_paused = paused; }
// Only a route run keeps what it found: outside one nothing forgets it
// when the design changes.
bool search_memos_paused() { return memos_paused || !autoroute_active(); }

via_pt* line_via_points(const CNODE* node, int32_t pos, int layer) {
  if (!node) return nullptr;
  const line_rec* line = line_of(node);
  const int dir = line_dir(line);
  // The point of the line at the position, in the line's frame.
  int32_t fx, fy;
  // Gives (x, y) for horizontal and vertical lines and (v, w) for both diagonals, so directions 1
  // and 8 have the position first and 2 and 4 the constant.
  if (dir == 1 || dir == 8)
    fx = pos, fy = line->c;
  else
    fx = line->c, fy = pos;
  // Staying on the layer needs no via, so this comes before the option that forbids them.
  if (layer == line->layer) {
    via_pt* list = nullptr;
    via_pts_append(&list, fx, fy);
    return list;
  }
  const uint32_t opts = router_opts_get();
  if (opts & ROUTER_NO_VIAS) return nullptr;
  const int32_t step = (opts & ROUTER_FINE_STEP) ? route_step_get() : grid_size;
  const via_query q{fx,
                    fy,
                    node->key,
                    line->high,
                    step,
                    autoroute_net,
                    static_cast<uint8_t>(dir),
                    line->layer,
                    static_cast<uint8_t>(layer)};
  // Read once, so the same answer governs both the lookup and the filling below.
  const bool paused = search_memos_paused();
  if (!paused)
    if (auto hit = via_memo.find(q); hit != via_memo.end()) return list_of(hit->second);
  via_pt* list =
      via_expand(fx, fy, node->key, line->high, line->layer, layer, dir, autoroute_net, step);
  // Filtering comes before the list is remembered, so a later hit needs no second test against the
  // copper areas.
  if (list && (route_pours_on(line->layer) || route_pours_on(layer)))
    list = via_points_off_pours(list, dir, line->layer, layer);
  if (paused) return list;
  // The entry is created even for an empty list, so a place without any via candidate is not
  // searched again. The memo keeps only coordinates; the list itself goes to the caller.
  std::vector<std::pair<int32_t, int32_t>>& kept = via_memo[q];
  for (const via_pt* v = list; v; v = v->next) kept.emplace_back(v->x, v->y);
  return list;
}
