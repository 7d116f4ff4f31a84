// Block move, copy and undo on the generated realistic board of 5,000
// components (2 layers, engine/files/boardgen.h, the seed of scripts/bench,
// without its pours). The block is the stripe at the board's top edge that
// holds 500 components, with the copper, vias, texts and polygons the
// default include flags take there; it goes to a free place the placement
// check accepts (found once, untimed).
//
// - Move: the take (every element out of its store), the placement check,
//   the move of every element and the putting back at the new place.
// - Copy: the take of a copy (with the new names), the placement check, the
//   move, and one copy left in the design with fresh nets.
// - Undo: a moved block (untimed) turned back to its old place and put back.
//
// Every iteration starts from the same board: a move is taken back untimed
// (the block at its new place moved back), a copy runs inside an outer edit
// record rolled back untimed. The label is a digest: the block's element
// counts and a hash of the sorted design dump after one more run (lines
// sorted, as the digests have always been, so they compare across
// versions), whether the board was as before afterwards (Move: after the
// untimed move back; Undo: after the undo) with its lines sorted, and
// whether it was exactly as before, list order included ("exact": a block
// put back returns every list record to its place).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/edit/block.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "gen_board.h"
#include "libs/graph/geom.h"
#include "libs/rtl/paths.h"

namespace {

using gen::fnv;

constexpr int BLOCK_COMPONENTS = 500;

struct board {
  gen::engine_board engine{gen::unpoured_board(5000, 2)};
  gpoly* outline = nullptr;
  gpoly* moved = nullptr;        // the outline at the block's new place
  int32_t ref_x = 0, ref_y = 0;  // the outline's first point
  int32_t dx = 0, dy = 0;        // the move that the placement check accepts
  bool placed = false;
  board() {
    // The stripe at the board's top edge with 500 components whose boxes
    // lie in it (the board fills the working area's width, not its height).
    std::vector<int32_t> bottom;
    int32_t x0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (const cmp_rec* c = cmp_list; c; c = c->next) {
      int32_t a, b, e, f;
      cmp_extent(c, &a, &b, &e, &f);
      bottom.push_back(b);
      x0 = std::min(x0, a);
      x1 = std::max(x1, e);
      y1 = std::max(y1, f);
    }
    std::sort(bottom.begin(), bottom.end(), [](int32_t a, int32_t b) { return a > b; });
    const int32_t y0 = bottom[BLOCK_COMPONENTS - 1];
    gpnt* pts = nullptr;
    pnt_append(&pts, x0, y0);
    pnt_append(&pts, x0, y1);
    pnt_append(&pts, x1, y1);
    pnt_append(&pts, x1, y0);
    outline = poly_new(pts);
    pnt_free_list(&pts);
    ref_x = x0;
    ref_y = y0;
    // A free place: the stripe moved up in steps, from just above the board,
    // until the check accepts it (inside the working area); its copy then
    // lands clear of its source and of the board.
    const int32_t g = grid_size > 0 ? grid_size : 1;
    edit_begin();
    obj_list copper = nullptr, cmps = nullptr;
    block_collect(outline, &copper, &cmps, BLOCK_INCL_DEFAULT, BLOCK_MOVE);
    for (int32_t step = (board_max.y - y0) / g * g + 10 * g; !placed && y1 + step < 26000;
         step += 10 * g) {
      if (block_place_check(copper, cmps, x0, y0 + step, 0, step, 0)) {
        dy = step;
        placed = true;
      }
    }
    conflict_points_free();
    block_put_back(&copper);
    block_put_back(&cmps);
    edit_rollback();
    moved = poly_transform(poly_copy(outline), x0, y0 + dy, 0, dy, 0);
  }
  ~board() {
    poly_free(outline);
    poly_free(moved);
  }
};

board& the_board() {
  static board b;
  return b;
}

struct counts {
  int cmps = 0, copper = 0;
};

counts count(obj_list copper, obj_list cmps) {
  counts c;
  for (const obj_node* n = copper; n; n = n->next) ++c.copper;
  for (const obj_node* n = cmps; n; n = n->next) ++c.cmps;
  return c;
}

// Takes the block at its new place back to where it was (the stores hold
// what they held; listed copper and texts in another list order).
void move_back(board& b) {
  obj_list copper = nullptr, cmps = nullptr;
  block_collect(b.moved, &copper, &cmps, BLOCK_INCL_DEFAULT, BLOCK_MOVE);
  obj_move_list(cmps, b.ref_x, b.ref_y, -b.dx, -b.dy, 0);
  obj_move_list(copper, b.ref_x, b.ref_y, -b.dx, -b.dy, 0);
  block_put_back(&copper);
  block_put_back(&cmps);
}

// The move: take, check, move, put back. Returns the counts.
counts move_once(board& b) {
  obj_list copper = nullptr, cmps = nullptr;
  block_collect(b.outline, &copper, &cmps, BLOCK_INCL_DEFAULT, BLOCK_MOVE);
  const counts c = count(copper, cmps);
  const int32_t cx = b.ref_x + b.dx, cy = b.ref_y + b.dy;
  if (block_place_check(copper, cmps, cx, cy, b.dx, b.dy, 0)) {
    obj_move_list(cmps, cx, cy, b.dx, b.dy, 0);
    obj_move_list(copper, cx, cy, b.dx, b.dy, 0);
  }
  block_put_back(&copper);
  block_put_back(&cmps);
  return c;
}

counts copy_once(board& b) {
  obj_list copper = nullptr, cmps = nullptr;
  block_collect(b.outline, &copper, &cmps, BLOCK_INCL_DEFAULT, BLOCK_COPY);
  const counts c = count(copper, cmps);
  const int32_t cx = b.ref_x + b.dx, cy = b.ref_y + b.dy;
  if (block_place_check(copper, cmps, cx, cy, b.dx, b.dy, 0)) {
    obj_move_list(cmps, cx, cy, b.dx, b.dy, 0);
    obj_move_list(copper, cx, cy, b.dx, b.dy, 0);
    block_drop_copy(copper, cmps);
  }
  block_list_free(&copper);
  block_list_free(&cmps);
  return c;
}

// The dump's lines sorted: the stores compared without their list order.
std::string sorted(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

void label(benchmark::State& state, const counts& c, const std::string& dump, const char* extra) {
  char text[160];
  std::snprintf(text, sizeof text, "cmps=%d copper=%d dump=%016llx%s", c.cmps, c.copper,
                static_cast<unsigned long long>(fnv(dump)), extra);
  state.SetLabel(text);
}

void BM_BlockMove500(benchmark::State& state) {
  board& b = the_board();
  if (!b.placed) {
    state.SkipWithError("no free place for the block");
    return;
  }
  const std::string raw_before = dump_design();
  const std::string before = sorted(raw_before);
  for (auto _ : state) {
    benchmark::DoNotOptimize(move_once(b));
    state.PauseTiming();
    move_back(b);
    state.ResumeTiming();
  }
  const counts c = move_once(b);
  const std::string dump = sorted(dump_design());
  move_back(b);
  const std::string raw_after = dump_design();
  std::string extra = sorted(raw_after) == before ? " back=1" : " back=0";
  extra += raw_after == raw_before ? " exact=1" : " exact=0";
  label(state, c, dump, extra.c_str());
}

void BM_BlockCopy500(benchmark::State& state) {
  board& b = the_board();
  if (!b.placed) {
    state.SkipWithError("no free place for the block");
    return;
  }
  for (auto _ : state) {
    edit_begin();
    benchmark::DoNotOptimize(copy_once(b));
    state.PauseTiming();
    edit_rollback();
    state.ResumeTiming();
  }
  edit_begin();
  const counts c = copy_once(b);
  const std::string dump = sorted(dump_design());
  edit_rollback();
  label(state, c, dump, "");
}

void BM_BlockUndo500(benchmark::State& state) {
  board& b = the_board();
  if (!b.placed) {
    state.SkipWithError("no free place for the block");
    return;
  }
  const std::string raw_before = dump_design();
  const std::string before = sorted(raw_before);
  counts c;
  std::string after;
  for (auto _ : state) {
    state.PauseTiming();
    edit_begin();
    obj_list copper = nullptr, cmps = nullptr;
    block_collect(b.outline, &copper, &cmps, BLOCK_INCL_DEFAULT, BLOCK_MOVE);
    c = count(copper, cmps);
    const int32_t cx = b.ref_x + b.dx, cy = b.ref_y + b.dy;
    obj_move_list(cmps, cx, cy, b.dx, b.dy, 0);
    obj_move_list(copper, cx, cy, b.dx, b.dy, 0);
    state.ResumeTiming();
    // The undo: back by the opposite offset, then into the stores.
    obj_move_list(cmps, b.ref_x, b.ref_y, -b.dx, -b.dy, 0);
    obj_move_list(copper, b.ref_x, b.ref_y, -b.dx, -b.dy, 0);
    block_put_back(&copper);
    block_put_back(&cmps);
    state.PauseTiming();
    edit_commit();
    after = dump_design();
    state.ResumeTiming();
  }
  // The stores hold what they held: lines sorted, and list order included.
  std::string extra = sorted(after) == before ? " same-as-before=1" : " same-as-before=0";
  extra += after == raw_before ? " exact=1" : " exact=0";
  label(state, c, sorted(after), extra.c_str());
}

}  // namespace

BENCHMARK(BM_BlockMove500)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockCopy500)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockUndo500)->Iterations(10)->Unit(benchmark::kMillisecond);
