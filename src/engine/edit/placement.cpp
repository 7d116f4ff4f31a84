// The placement aids: force vectors (where a component's connections pull
// it), the connection histograms beside the board, and the nearest-pin
// rubber lines shown while a component moves.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/db/units.h"
#include "engine/disp/cmp_draw.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/disp/rats.h"
#include "engine/edit/component_edit.h"
#include "engine/edit/edit_record.h"
#include "host/pump.h"
#include "libs/rtl/basetypes.h"

namespace {

// ---- Force vectors ----

struct force_sum {
  int64_t x = 0, y = 0, count = 0;
};

// ---- Histograms ----

constexpr int32_t kCell = 240;
constexpr int32_t kBarGap = 300;  // bars start this far beyond the board edge
constexpr int32_t kBarStep = 40;  // bar length per net

struct histo_cell {
  int drawn = 0;
  int current = 0;
};

struct histo_state {
  bool allocated = false;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::vector<histo_cell> columns, rows;
};
histo_state histo;

// The board extent the cells are laid over: the board outline's, or the
// board area when the design has no outline shape.
void board_extent(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  if (const shape_rec* board = find_shape("BOARD")) {
    shp_extent_rotated(board, 0, x0, y0, x1, y1);
    return;
  }
  *x0 = board_min.x;
  *y0 = board_min.y;
  *x1 = board_max.x;
  *y1 = board_max.y;
}

int cells_over(int32_t lo, int32_t hi) {
  const int64_t n = (int64_t(hi) - lo) / kCell + 1;
  return static_cast<int>(std::clamp<int64_t>(n, 1, 1 << 20));
}

// The cell index of an offset, toward zero, limited to 0..n (a net whose
// pins lie beside the board counts only in the cells over the board).
int cell_of(int64_t offset, int n) {
  return static_cast<int>(std::clamp<int64_t>(offset / kCell, 0, n));
}

void histo_alloc() {
  if (histo.allocated) return;
  board_extent(&histo.x0, &histo.y0, &histo.x1, &histo.y1);
  histo.columns.assign(static_cast<size_t>(cells_over(histo.x0, histo.x1)), histo_cell{});
  histo.rows.assign(static_cast<size_t>(cells_over(histo.y0, histo.y1)), histo_cell{});
  histo.allocated = true;
}

void histo_count() {
  for (histo_cell& c : histo.columns) c.current = 0;
  for (histo_cell& c : histo.rows) c.current = 0;
  const int nc = static_cast<int>(histo.columns.size());
  const int nr = static_cast<int>(histo.rows.size());
  for (uint32_t n = 0; n < net_count; ++n) {
    const net_rec* r = net_by_number(n);
    if (!r || r->min_x == NO_POINT || r->max_x == NO_POINT || r->min_y == NO_POINT ||
        r->max_y == NO_POINT)
      continue;
    const int c0 = cell_of(int64_t(r->min_x) - histo.x0, nc);
    const int c1 = cell_of(int64_t(r->max_x) - histo.x0, nc);
    for (int i = c0; i < c1; ++i) histo.columns[static_cast<size_t>(i)].current++;
    const int r0 = cell_of(int64_t(r->min_y) - histo.y0, nr);
    const int r1 = cell_of(int64_t(r->max_y) - histo.y0, nr);
    for (int i = r0; i < r1; ++i) histo.rows[static_cast<size_t>(i)].current++;
  }
}

int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A bar of `count` nets: columns above the board's top edge, rows beside
// its right edge. Nothing for 0.
void bar_draw(bool column, int i, int count, int rop) {
  if (count <= 0) return;
  const int64_t from = int64_t(column ? histo.x0 : histo.y0) + 120 + int64_t(kCell) * i;
  const int64_t base = int64_t(column ? histo.y1 : histo.x1) + kBarGap;
  const int64_t tip = base + int64_t(kBarStep) * count;
  const int r = rop | draw_mode_xor(DM_HISTOGRAM);
  if (column)
    draw_box(clamp32(from), clamp32(base), clamp32(from + kCell), clamp32(tip),
             rats_nest_color_get(), 0, 1, r);
  else
    draw_box(clamp32(base), clamp32(from), clamp32(tip), clamp32(from + kCell),
             rats_nest_color_get(), 0, 1, r);
}

void bars_update(bool column, std::vector<histo_cell>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    histo_cell& c = cells[i];
    if (c.drawn == c.current) continue;
    bar_draw(column, static_cast<int>(i), c.drawn, 2);
    c.drawn = c.current;
    bar_draw(column, static_cast<int>(i), c.drawn, 0);
  }
}

// ---- The pins of a moving component's nets ----

// For the component a move step moves: the pins of other components on its
// nets, by net, in the pad walk's order. Only the moving component changes
// while it moves, so the cache stays right from step to step as long as
// nothing else changed the pad tree or ran a command in between (the tree's
// generation and the edit record's counters are as the last step left them).
struct pin_point {
  int32_t x, y;
};
struct net_pins_cache {
  cmp_rec* c = nullptr;
  uint64_t generation = 0, commits = 0, rollbacks = 0;
  bool valid = false;
  bool trusted = false;  // inside a step that checked it at its start
  std::vector<std::vector<pin_point>*> by_net;
  std::vector<std::vector<pin_point>> lists;
};
net_pins_cache pins_cache;

void pins_cache_build(cmp_rec* c) {
  net_pins_cache& k = pins_cache;
  k.by_net.clear();
  k.lists.clear();
  std::vector<uint32_t> nets;
  pad_array* own = cmp_pads_collect(c);
  for (const pad_handle* h : own->pads)
    if (h && h->pad && h->pad->net != NO_NET) nets.push_back(h->pad->net);
  cmp_pads_release(own);
  std::sort(nets.begin(), nets.end());
  nets.erase(std::unique(nets.begin(), nets.end()), nets.end());
  k.lists.resize(nets.size());
  if (!nets.empty()) k.by_net.assign(size_t{nets.back()} + 1, nullptr);
  for (size_t i = 0; i < nets.size(); ++i) k.by_net[nets[i]] = &k.lists[i];
  if (!nets.empty()) {
    struct walk {
      cmp_rec* c;
      net_pins_cache* k;
    } w{c, &k};
    pad_for_each(
        [](pad_handle* h, void* context) {
          const auto* w = static_cast<const walk*>(context);
          const pad_rec* pad = h->pad;
          if (!pad || !pad->cmp || pad->cmp == w->c || pad->net >= w->k->by_net.size()) return 0;
          if (std::vector<pin_point>* list = w->k->by_net[pad->net]) list->push_back({h->x, h->y});
          return 0;
        },
        &w);
  }
  k.c = c;
  k.valid = true;
}

const std::vector<pin_point>* pins_of_net(uint32_t net) {
  const net_pins_cache& k = pins_cache;
  return net < k.by_net.size() ? k.by_net[net] : nullptr;
}

// ---- Nearest-pin rubber lines ----

struct move_rat {
  int64_t best = INT64_MAX;  // squared distance of the nearest pad found
  int32_t from_x = NO_POINT, from_y = NO_POINT;
  int32_t to_x = NO_POINT, to_y = NO_POINT;
  int first_pin = -1;  // the pin that made the record
};

struct rats_state {
  bool shown = false;
  cmp_rec* owner = nullptr;
  std::map<uint32_t, move_rat> nets;
  std::vector<move_rat_line> lines;
};
rats_state rats;

struct pin_pad {
  int pin;
  int32_t x, y;
  uint32_t net;
};

std::vector<pin_pad> pins_with_nets(cmp_rec* c) {
  std::vector<pin_pad> out;
  pad_array* pads = cmp_pads_collect(c);
  for (size_t n = 0; n < pads->pads.size(); ++n) {
    const pad_handle* h = pads->pads[n];
    if (!h || !h->pad || h->pad->net == NO_NET) continue;
    out.push_back({static_cast<int>(n), h->x, h->y, h->pad->net});
  }
  cmp_pads_release(pads);
  return out;
}

// Always in XOR: the lines come and go with every move step over whatever
// lies beneath them, which a solid erase would wipe out.
int rats_rop(int base) { return base | 1; }

void rats_draw(cmp_rec* c) {
  rats.nets.clear();
  rats.lines.clear();
  const std::vector<pin_pad> pins = pins_with_nets(c);
  for (const pin_pad& p : pins) {
    auto [it, made] = rats.nets.try_emplace(p.net);
    if (made) {
      it->second.from_x = p.x;
      it->second.from_y = p.y;
      it->second.first_pin = p.pin;
    }
  }
  if (!rats.nets.empty() && pins_cache.trusted && pins_cache.c == c) {
    // The same nearest pads as the walk below finds, from the step's pins.
    for (auto& [net, r] : rats.nets) {
      const std::vector<pin_point>* pins = pins_of_net(net);
      if (!pins) continue;
      for (const pin_point& p : *pins) {
        const int64_t dx = int64_t(p.x) - r.from_x, dy = int64_t(p.y) - r.from_y;
        const int64_t d = dx * dx + dy * dy;
        if (d < r.best) {
          r.best = d;
          r.to_x = p.x;
          r.to_y = p.y;
        }
      }
    }
  } else if (!rats.nets.empty()) {
    // The records by net number, for one look-up per pad of the walk.
    struct walk {
      cmp_rec* c;
      std::vector<move_rat*> by_net;
    } w{c, {}};
    for (auto& [net, r] : rats.nets) {
      if (net >= w.by_net.size()) w.by_net.resize(size_t{net} + 1, nullptr);
      w.by_net[net] = &r;
    }
    pad_for_each(
        [](pad_handle* h, void* context) {
          const auto* w = static_cast<const walk*>(context);
          const pad_rec* pad = h->pad;
          if (!pad || !pad->cmp || pad->cmp == w->c || pad->net >= w->by_net.size()) return 0;
          move_rat* found = w->by_net[pad->net];
          if (!found) return 0;
          move_rat& r = *found;
          const int64_t dx = int64_t(h->x) - r.from_x, dy = int64_t(h->y) - r.from_y;
          const int64_t d = dx * dx + dy * dy;
          if (d < r.best) {
            r.best = d;
            r.to_x = h->x;
            r.to_y = h->y;
          }
          return 0;
        },
        &w);
  }
  for (const pin_pad& p : pins) {
    move_rat& r = rats.nets[p.net];
    if (r.to_x != NO_POINT) {
      rat_line_draw(p.x, p.y, r.to_x, r.to_y, rats_rop(0));
      rats.lines.push_back({p.x, p.y, r.to_x, r.to_y});
    }
    if (p.pin == r.first_pin) {
      r.from_x = r.to_x;
      r.from_y = r.to_y;
    }
    r.to_x = p.x;
    r.to_y = p.y;
  }
  rats.shown = true;
  rats.owner = c;
}

// Retraces the lines drawn: the first pin of a net to its nearest pad, each
// further pin to the pin before it.
void rats_erase() {
  if (rats.owner) {
    for (const pin_pad& p : pins_with_nets(rats.owner)) {
      auto it = rats.nets.find(p.net);
      if (it == rats.nets.end()) continue;
      move_rat& r = it->second;
      if (r.from_x != NO_POINT) rat_line_draw(p.x, p.y, r.from_x, r.from_y, rats_rop(2));
      r.from_x = p.x;
      r.from_y = p.y;
    }
  }
  rats.nets.clear();
  rats.lines.clear();
  rats.shown = false;
  rats.owner = nullptr;
}

}  // namespace

void force_vec_update() {
  if (!disp_flag(DISP_FORCE_VECTORS)) return;
  std::unordered_map<const cmp_rec*, force_sum> sums;
  sums.reserve(static_cast<size_t>(cmp_count()) * 2);
  for (const cmp_rec* c = cmp_list; c; c = c->next) {
    int32_t px = 0, py = 0;
    shp_pad_centroid(c->shape, c->rotation, &px, &py);
    force_sum& s = sums[c];
    s.x = int64_t(c->x) + px;
    s.y = int64_t(c->y) + py;
    s.count = 1;
  }
  pad_for_each(
      [](pad_handle* h, void* context) {
        const pad_rec* pad = h->pad;
        if (!pad || !pad->cmp || pad->net == NO_NET) return 0;
        const net_rec* net = net_by_number(pad->net);
        if (!net || net->pins == 0) return 0;
        if (net->min_x < h->x && h->x < net->max_x && net->min_y < h->y && h->y < net->max_y)
          return 0;
        auto* all = static_cast<std::unordered_map<const cmp_rec*, force_sum>*>(context);
        auto it = all->find(pad->cmp);
        if (it == all->end()) return 0;
        it->second.x += net->sum_x / net->pins;
        it->second.y += net->sum_y / net->pins;
        it->second.count++;
        return 0;
      },
      &sums);
  for (cmp_rec* c = cmp_list; c; c = c->next) {
    if (abort_poll()) break;
    const force_sum& s = sums[c];
    const int32_t ex = clamp32(s.x / s.count), ey = clamp32(s.y / s.count);
    if (ex == c->force_x && ey == c->force_y) continue;
    cmp_force_vec_draw(c, 2);
    cmp_journal(c);
    c->force_x = ex;
    c->force_y = ey;
    cmp_force_vec_draw(c, 0);
  }
}

void histo_update() {
  if (!disp_flag(DISP_HISTOGRAMS)) return;
  histo_alloc();
  histo_count();
  bars_update(true, histo.columns);
  bars_update(false, histo.rows);
}

void histo_reset() {
  for (histo_cell& c : histo.columns) c.drawn = 0;
  for (histo_cell& c : histo.rows) c.drawn = 0;
}

void histo_free() { histo = histo_state{}; }

histo_cells histo_counts() {
  histo_cells out;
  out.x0 = histo.x0;
  out.y0 = histo.y0;
  for (const histo_cell& c : histo.columns) out.columns.push_back(c.current);
  for (const histo_cell& c : histo.rows) out.rows.push_back(c.current);
  return out;
}

int move_rats_toggle(cmp_rec* component) {
  if (rats.shown)
    rats_erase();
  else if (component)
    rats_draw(component);
  return rats.shown ? 1 : 0;
}

int move_rats_shown() { return rats.shown ? 1 : 0; }

namespace {
cmp_rec* rats_hidden_of = nullptr;
}

void move_rats_overlay(int on) {
  if (!on) {
    if (!rats.shown) return;
    rats_hidden_of = rats.owner;
    rats_erase();
  } else if (rats_hidden_of) {
    cmp_rec* c = rats_hidden_of;
    rats_hidden_of = nullptr;
    rats_draw(c);
  }
}

std::vector<move_rat_line> move_rats_lines() { return rats.lines; }

void move_pins_step_begin(cmp_rec* component) {
  net_pins_cache& k = pins_cache;
  const edit_stats& e = edit_stats_get();
  if (!k.valid || k.c != component || k.generation != pad_tree_generation() ||
      k.commits != e.commits || k.rollbacks != e.rollbacks)
    pins_cache_build(component);
  k.trusted = true;
}

void move_pins_step_end() {
  net_pins_cache& k = pins_cache;
  if (!k.trusted) return;
  k.trusted = false;
  const edit_stats& e = edit_stats_get();
  k.generation = pad_tree_generation();
  k.commits = e.commits;
  k.rollbacks = e.rollbacks;
}

void move_pins_extents(cmp_rec* component, const std::vector<uint32_t>& nets) {
  net_pins_cache& k = pins_cache;
  if (!k.trusted || k.c != component) {
    net_extents_recompute_nets(nets);
    return;
  }
  // As the full rebuild does it: each net's extent reset, then every
  // component pin of the net added (the moving component's at its new place).
  std::vector<uint32_t> done;
  for (uint32_t n : nets) {
    if (std::find(done.begin(), done.end(), n) != done.end()) continue;
    done.push_back(n);
    net_rec* r = net_by_number(n);
    if (!r) continue;
    net_journal(r);
    r->min_x = r->min_y = WORLD_LIMIT;
    r->max_x = r->max_y = -WORLD_LIMIT;
    r->sum_x = r->sum_y = 0;
    r->pins = 0;
    if (const std::vector<pin_point>* pins = pins_of_net(n))
      for (const pin_point& p : *pins) net_extent_add(n, p.x, p.y);
  }
  pad_array* own = cmp_pads_collect(component);
  for (const pad_handle* h : own->pads)
    if (h && h->pad && std::find(done.begin(), done.end(), h->pad->net) != done.end())
      net_extent_add(h->pad->net, h->x, h->y);
  cmp_pads_release(own);
}

void placement_aids_reset() {
  pins_cache = net_pins_cache{};
  histo = histo_state{};
  rats = rats_state{};
  rats_hidden_of = nullptr;
}
