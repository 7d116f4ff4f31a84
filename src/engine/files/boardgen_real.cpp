#include "engine/files/boardgen_real.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <vector>

#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/files/pour_fill.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"

namespace {

using rng = boardgen_rng;

// ---- Technology --------------------------------------------------------------------------
//
// Everything sits on a grid of G units: part centres, pins and the router's
// nodes. With traces 10 and 12 wide and a clearance of 10, two traces on
// neighbouring nodes, a trace beside a via and two 45-degree pieces of
// neighbouring tracks all keep the clearance.

constexpr int32_t G = 30;
constexpr int32_t CELL = 600;       // one part per cell
constexpr int32_t MARGIN = 360;     // board edge to the first cell
constexpr int32_t EDGE_KEEP = 60;   // no copper nearer the board edge
constexpr int32_t POUR_INSET = 30;  // the pours' outlines from the board edge
constexpr int32_t TILE_GAP = 120;   // between neighbouring pour areas
constexpr int32_t CLEAR = 10;       // trace and pad clearance
constexpr int32_t W_SIGNAL = 10;
constexpr int32_t W_POWER = 12;
constexpr int32_t HW_MAX = W_POWER / 2;
constexpr int32_t W_POUR = 8;
constexpr int32_t POUR_CLEAR = 12;
constexpr int32_t VIA_R = 13;        // via pad radius
constexpr int32_t CHAMFER = 15;      // a corner is cut this far along each leg
constexpr int32_t VECTOR_KEEP = 46;  // nodes kept free around an any-angle piece
constexpr int VIA_COST = 150;        // of a route's layer change, against 10 a step
constexpr int CROWD_COST = 8;        // of a step beside copper of another net
constexpr int UNDER_PERCENT = 45;    // of the small parts on the bottom side

constexpr int PAD_CHIP = 110;  // codes 101..159 are free in the default table
constexpr int PAD_SOT = 111;
constexpr int PAD_SOIC = 112;
constexpr int PAD_QFP = 113;
constexpr int PAD_HOLE = 114;
constexpr int PAD_VIA = PAD_CODE_VIA;
constexpr int CODE_SIGNAL = 1;
constexpr int CODE_POWER = 2;
constexpr int CODE_POUR = 3;
constexpr uint32_t TOP = 1;  // layer mask of layer 1

void pad_row(int code, int group, int32_t x1, int32_t x2, int32_t y, int32_t corner) {
  tech_set(code, group, TECH_X1, x1);
  tech_set(code, group, TECH_X2, x2);
  tech_set(code, group, TECH_Y, y);
  tech_set(code, group, TECH_CORNER, corner);
  tech_set(code, group, TECH_CLEARANCE, CLEAR);
}

void define_technology() {
  const int32_t traces[][3] = {
      {CODE_SIGNAL, W_SIGNAL, CLEAR}, {CODE_POWER, W_POWER, CLEAR}, {CODE_POUR, W_POUR, CLEAR}};
  for (const auto& t : traces) {
    trc_code_width_set(t[0], t[1]);
    trc_code_clearance_set(t[0], t[2]);
  }
  // The board-outline clearance stays below the pours' distance from the
  // edge (their outline less half their stroke), so the outline check
  // passes.
  trc_code_clearance_set(TRC_CODE_BOARD, POUR_INSET - W_POUR);
  tech_changed();
  pad_row(PAD_CHIP, PAD_GROUP_TOP, 15, 15, 40, 0);
  pad_row(PAD_SOT, PAD_GROUP_TOP, 12, 12, 30, 0);
  pad_row(PAD_SOIC, PAD_GROUP_TOP, 12, 12, 60, 0);
  pad_row(PAD_QFP, PAD_GROUP_TOP, 8, 8, 50, 0);
  for (int g = 0; g < PAD_GROUPS; ++g) {
    pad_row(PAD_HOLE, g, 30, 30, 60, 30);
    pad_row(PAD_VIA, g, VIA_R, VIA_R, 2 * VIA_R, VIA_R);
  }
  tech_set(PAD_HOLE, PAD_GROUP_TOP, TECH_DRILL, 36);
  tech_set(PAD_VIA, PAD_GROUP_TOP, TECH_DRILL, 12);
}

// ---- Parts -------------------------------------------------------------------------------

enum part_kind { CHIP, SOT23, SOIC8, SOIC14, QFP44, HDR8, KINDS };

struct pin_def {
  int32_t x, y;
  int16_t rot;
};

struct part_def {
  const char* shape;
  int code;
  uint32_t layers;
  int32_t half_w, half_h;  // outline
  std::vector<pin_def> pins;
  std::vector<int> ground, supply;  // pin indexes
};

std::vector<part_def> part_defs() {
  std::vector<part_def> d(KINDS);
  d[CHIP] = {"R0805", PAD_CHIP, TOP, 100, 45, {{-60, 0, 0}, {60, 0, 0}}, {}, {}};
  d[SOT23] = {"SOT23", PAD_SOT, TOP, 70, 90, {{-30, -60, 0}, {30, -60, 0}, {0, 60, 0}}, {1}, {}};
  d[SOIC8] = {"SO8", PAD_SOIC, TOP, 120, 110, {}, {3}, {7}};
  for (int32_t x : {-90, -30, 30, 90}) d[SOIC8].pins.push_back({x, -150, 0});
  for (int32_t x : {90, 30, -30, -90}) d[SOIC8].pins.push_back({x, 150, 0});
  d[SOIC14] = {"SO14", PAD_SOIC, TOP, 210, 110, {}, {6}, {13}};
  for (int32_t x = -180; x <= 180; x += 60) d[SOIC14].pins.push_back({x, -150, 0});
  for (int32_t x = 180; x >= -180; x -= 60) d[SOIC14].pins.push_back({x, 150, 0});
  d[QFP44] = {"QFP44", PAD_QFP, TOP, 170, 170, {}, {10, 32}, {21, 43}};
  for (int32_t v = -150; v <= 150; v += G) d[QFP44].pins.push_back({v, -210, 0});
  for (int32_t v = -150; v <= 150; v += G) d[QFP44].pins.push_back({210, v, ANGLE_90});
  for (int32_t v = 150; v >= -150; v -= G) d[QFP44].pins.push_back({v, 210, 0});
  for (int32_t v = 150; v >= -150; v -= G) d[QFP44].pins.push_back({-210, v, ANGLE_90});
  d[HDR8] = {"HDR2X4", PAD_HOLE, LAYER_MASK_ALL, 240, 120, {}, {7}, {0}};
  for (int32_t x : {-180, -60, 60, 180}) d[HDR8].pins.push_back({x, -60, 0});
  for (int32_t x : {180, 60, -60, -180}) d[HDR8].pins.push_back({x, 60, 0});
  return d;
}

void outline_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  shape_work_point_add(x0, y0, false);
  shape_work_point_add(x1, y0, false);
  shape_work_point_add(x1, y1, false);
  shape_work_point_add(x0, y1, false);
  shape_work_point_add(x0, y0, false);
}

shape_rec* store_part_shape(const part_def& d, const char* value) {
  shape_work_clear();
  for (size_t i = 0; i < d.pins.size(); ++i) {
    shape_pin pin{};
    pin.pad_code = static_cast<uint8_t>(d.code);
    pin.layers = d.layers;
    pin.x = d.pins[i].x;
    pin.y = d.pins[i].y;
    pin.rotation = d.pins[i].rot;
    const std::string name = std::to_string(i + 1);
    shape_work_pin_add(pin, name.c_str());
  }
  outline_box(-d.half_w, -d.half_h, d.half_w, d.half_h);
  shape_work_name_text = {0, -d.half_h - 60, 60, 50, 100, 0};
  shape_work_alias_text = {0, d.half_h + 20, 60, 50, 100, 0};
  shape_work_att_set("VALUE", value);
  return shape_store(d.shape);
}

struct pin_ref {
  cmp_rec* cmp;
  int pin;
  int32_t x, y;
  bool hole;     // drilled: on every layer
  bool under;    // a surface pin on the bottom side
  uint32_t net;  // NO_NET until joined
};

struct part_ref {
  cmp_rec* cmp;
  part_kind kind;
  int first_pin;
  int pin_count;
};

// ---- The routing grid ----------------------------------------------------------------------

constexpr int32_t FREE = -1;
constexpr int32_t BLOCKED = -2;

// Per node and routing layer (0 the top layer, 1 the bottom one) the net that
// may use it: FREE, BLOCKED (near copper of two nets or of no net), or a net
// (its copper is there, or near). Per node whether a via may stand there.
struct grid {
  int32_t x0 = 0, y0 = 0;  // node (0, 0)
  int nx = 0, ny = 0;
  std::vector<int32_t> own[2];
  std::vector<uint8_t> via_ok;

  int index(int ix, int iy) const { return iy * nx + ix; }
  int32_t xof(int n) const { return x0 + (n % nx) * G; }
  int32_t yof(int n) const { return y0 + (n / nx) * G; }
  // The node at a point on the grid, or -1.
  int at(int32_t x, int32_t y) const {
    const int64_t ix = (int64_t{x} - x0) / G, iy = (int64_t{y} - y0) / G;
    if ((int64_t{x} - x0) % G || (int64_t{y} - y0) % G || ix < 0 || iy < 0 || ix >= nx || iy >= ny)
      return -1;
    return static_cast<int>(iy * nx + ix);
  }
  bool usable(int layer, int n, int32_t net) const {
    const int32_t o = own[layer][static_cast<size_t>(n)];
    return o == FREE || o == net;
  }
  void claim(int layer, int n, int32_t net) {
    int32_t& o = own[layer][static_cast<size_t>(n)];
    if (o == FREE || o == net)
      o = net;
    else
      o = BLOCKED;
  }
  // Visits the nodes within the box grown by reach.
  template <class F>
  void nodes_near(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t reach, F f) const {
    const int64_t ix1 = std::max<int64_t>(0, (x1 - reach - x0 + G - 1) / G);
    const int64_t iy1 = std::max<int64_t>(0, (y1 - reach - y0 + G - 1) / G);
    const int64_t ix2 = std::min<int64_t>(nx - 1, (x2 + reach - x0) / G);
    const int64_t iy2 = std::min<int64_t>(ny - 1, (y2 + reach - y0) / G);
    for (int64_t iy = iy1; iy <= iy2; ++iy)
      for (int64_t ix = ix1; ix <= ix2; ++ix) {
        const int64_t x = x0 + ix * G, y = y0 + iy * G;
        const int64_t dx = x < x1 ? x1 - x : (x > x2 ? x - x2 : 0);
        const int64_t dy = y < y1 ? y1 - y : (y > y2 ? y - y2 : 0);
        if (dx * dx + dy * dy < reach * reach) f(static_cast<int>(iy * nx + ix));
      }
  }
};

// A step of a route: a node on a routing layer.
struct step {
  int node;
  int layer;
};

// A* over (node, layer, incoming direction) inside a window of the grid.
// Steps cost 10, 4 more against the layer's preferred direction (horizontal
// on top, vertical at the bottom), a bend 12 and a via VIA_COST, so that
// routes run straight and change layers rarely. Ties go to the state queued first.
class router {
 public:
  explicit router(grid& g) : g_(g) {}

  // A route for the net from any of the sources to any of the targets, or
  // (with targets empty) to the nearest node where a via may stand; within
  // the sources' and targets' box grown by `pad` nodes, on the layers
  // allowed (bit 0 top, bit 1 bottom).
  bool route(int32_t net, const std::vector<step>& sources, const std::vector<step>& targets,
             int pad, int layers, std::vector<step>* path) {
    path->clear();
    if (sources.empty()) return false;
    int ix1 = g_.nx, iy1 = g_.ny, ix2 = -1, iy2 = -1;
    auto grow = [&](int n) {
      ix1 = std::min(ix1, n % g_.nx);
      iy1 = std::min(iy1, n / g_.nx);
      ix2 = std::max(ix2, n % g_.nx);
      iy2 = std::max(iy2, n / g_.nx);
    };
    for (const step& s : sources) grow(s.node);
    for (const step& s : targets) grow(s.node);
    wx1_ = std::max(0, ix1 - pad);
    wy1_ = std::max(0, iy1 - pad);
    wx_ = std::min(g_.nx - 1, ix2 + pad) - wx1_ + 1;
    wy_ = std::min(g_.ny - 1, iy2 + pad) - wy1_ + 1;
    const size_t states = static_cast<size_t>(wx_) * wy_ * 2 * 5;
    cost_.assign(states, INT32_MAX);
    parent_.assign(states, -1);
    target_.assign(static_cast<size_t>(wx_) * wy_ * 2, 0);
    for (const step& t : targets) target_[static_cast<size_t>(cell_of(t.node, t.layer))] = 1;
    const bool to_via = targets.empty();
    std::priority_queue<entry> open;
    uint32_t seq = 0;
    for (const step& s : sources) {
      if (!(layers & (1 << s.layer))) continue;
      const int st = state_of(s.node, s.layer, 4);
      cost_[static_cast<size_t>(st)] = 0;
      open.push({heuristic(s.node, targets), seq++, st, 0});
    }
    int found = -1;
    while (!open.empty()) {
      const entry e = open.top();
      open.pop();
      const int st = e.state;
      const int c = cost_[static_cast<size_t>(st)];
      if (e.g != c) continue;  // a stale entry
      const int node = node_of(st), layer = layer_of(st), dir = st % 5;
      if (to_via ? parent_[static_cast<size_t>(st)] >= 0 && via_fits(node, net)
                 : target_[static_cast<size_t>(cell_of(node, layer))] != 0) {
        found = st;
        break;
      }
      const int ix = node % g_.nx, iy = node / g_.nx;
      static const int DX[4] = {1, 0, -1, 0}, DY[4] = {0, 1, 0, -1};
      for (int d = 0; d < 4; ++d) {
        const int jx = ix + DX[d], jy = iy + DY[d];
        if (jx < wx1_ || jy < wy1_ || jx >= wx1_ + wx_ || jy >= wy1_ + wy_) continue;
        const int m = g_.index(jx, jy);
        if (!g_.usable(layer, m, net)) continue;
        int add = 10 + crowd(layer, jx, jy, net);
        if ((d % 2 == 0) != (layer == 0)) add += 4;
        if (dir != 4 && dir != d) add += 12;
        relax(st, state_of(m, layer, d), c + add, targets, &open, &seq);
      }
      // A via to the other layer.
      if (!to_via && layers == 3 && via_fits(node, net))
        relax(st, state_of(node, 1 - layer, 4), c + VIA_COST, targets, &open, &seq);
    }
    if (found < 0) return false;
    for (int st = found; st >= 0; st = parent_[static_cast<size_t>(st)])
      path->push_back({node_of(st), layer_of(st)});
    std::reverse(path->begin(), path->end());
    return true;
  }

  // A via of the net may stand at the node: no pad, via or text too near and
  // both routing layers free for the net.
  bool via_fits(int node, int32_t net) const {
    return g_.via_ok[static_cast<size_t>(node)] && g_.usable(0, node, net) &&
           g_.usable(1, node, net);
  }

 private:
  struct entry {
    int f;
    uint32_t seq;
    int state;
    int g;
    bool operator<(const entry& o) const { return f != o.f ? f > o.f : seq > o.seq; }
  };
  grid& g_;
  int wx1_ = 0, wy1_ = 0, wx_ = 0, wy_ = 0;
  std::vector<int> cost_, parent_;
  std::vector<uint8_t> target_;

  // Extra cost of a node beside copper of another net, so that routes keep
  // a track free along pins and other routes where they can.
  int crowd(int layer, int x, int y, int32_t net) const {
    static const int DX[4] = {1, 0, -1, 0}, DY[4] = {0, 1, 0, -1};
    for (int d = 0; d < 4; ++d) {
      const int jx = x + DX[d], jy = y + DY[d];
      if (jx < 0 || jy < 0 || jx >= g_.nx || jy >= g_.ny) continue;
      const int32_t o = g_.own[layer][static_cast<size_t>(g_.index(jx, jy))];
      if (o != FREE && o != net) return CROWD_COST;
    }
    return 0;
  }

  int cell_of(int node, int layer) const {
    const int ix = node % g_.nx - wx1_, iy = node / g_.nx - wy1_;
    return (layer * wy_ + iy) * wx_ + ix;
  }
  int state_of(int node, int layer, int dir) const { return cell_of(node, layer) * 5 + dir; }
  int node_of(int st) const {
    const int cell = st / 5;
    const int ix = cell % wx_, iy = (cell / wx_) % wy_;
    return g_.index(ix + wx1_, iy + wy1_);
  }
  int layer_of(int st) const { return st / 5 / (wx_ * wy_); }
  int heuristic(int node, const std::vector<step>& targets) const {
    int best = 0;
    bool first = true;
    for (const step& t : targets) {
      const int h =
          10 * (std::abs(node % g_.nx - t.node % g_.nx) + std::abs(node / g_.nx - t.node / g_.nx));
      if (first || h < best) best = h, first = false;
    }
    return best;
  }
  void relax(int from, int to, int c, const std::vector<step>& targets,
             std::priority_queue<entry>* open, uint32_t* seq) {
    if (c >= cost_[static_cast<size_t>(to)]) return;
    cost_[static_cast<size_t>(to)] = c;
    parent_[static_cast<size_t>(to)] = from;
    open->push({c + heuristic(node_of(to), targets), (*seq)++, to, c});
  }
};

// ---- The board -----------------------------------------------------------------------------

struct connection {
  int a, b;  // pin indexes
  uint32_t net;
  int code;
  int64_t length;
};

struct builder {
  const boardgen_options& o;
  boardgen_result& out;
  rng r;
  grid g;
  router rt{g};
  std::vector<pin_ref> pins;
  std::vector<part_ref> parts;
  int cols = 1, rows = 1;
  int32_t bx0 = 0, by0 = 0, width = 0, height = 0;
  uint32_t gnd = NO_NET, vcc = NO_NET;

  builder(const boardgen_options& options, boardgen_result& result)
      : o(options), out(result), r{options.seed} {}

  // The routing layers are the outer ones, top and bottom.
  static int layer_number(int routing_layer) {
    return routing_layer == 0 ? LAYER_TOP : LAYER_BOTTOM;
  }

  void place_parts();
  void make_nets(std::vector<connection>* conns);
  void leave_out(std::vector<connection>* conns, const std::vector<std::pair<int, int>>& pairs);
  bool joined(const pin_ref& a, const pin_ref& b) const;
  void make_texts();
  void block_grid();
  void fanout(const pin_ref& p);
  bool route_connection(const connection& c);
  void emit(const std::vector<step>& path, uint32_t net, int code);
  void emit_run(const std::vector<step>& run, uint32_t net, int code);
  void make_pours();
};

void builder::place_parts() {
  cols = static_cast<int>(std::ceil(std::sqrt(o.components * 1.4)));
  rows = (o.components + cols - 1) / cols;
  width = cols * CELL + 2 * MARGIN;
  height = rows * CELL + 2 * MARGIN;
  bx0 = -width / 2;
  by0 = -height / 2;
  shape_work_clear();
  outline_box(bx0, by0, bx0 + width, by0 + height);
  shape_store("BOARD");
  board_min = {bx0, by0};
  board_max = {bx0 + width, by0 + height};
  board_ref = board_min;

  const std::vector<part_def> defs = part_defs();
  static const char* const KIND_VALUES[KINDS] = {"10K",    "BC847", "LM358",
                                                 "74HC00", "MCU44", "HDR2X4"};
  shape_rec* shapes[KINDS];
  for (int k = 0; k < KINDS; ++k)
    shapes[k] = store_part_shape(defs[static_cast<size_t>(k)], KIND_VALUES[k]);

  static const char* const RES[] = {"10K", "4K7", "100R", "1K", "22K", "2K2", "1K5", "47R"};
  static const char* const RES_COMMA[] = {"10K", "4,7K", "100R", "1K",
                                          "22K", "2,2K", "1,5K", "47R"};
  static const char* const CAP[] = {"100N", "10U", "4U7", "1N", "2U2"};
  static const char* const CAP_COMMA[] = {"100N", "10U", "4,7U", "1N", "2,2U"};
  int counters[KINDS + 1] = {};
  for (int k = 0; k < o.components; ++k) {
    const int pick = r.below(100);
    const part_kind kind = pick < 42   ? CHIP
                           : pick < 54 ? SOT23
                           : pick < 71 ? SOIC8
                           : pick < 83 ? SOIC14
                           : pick < 89 ? QFP44
                                       : HDR8;
    const int32_t cx = bx0 + MARGIN + (k % cols) * CELL + CELL / 2;
    const int32_t cy = by0 + MARGIN + (k / cols) * CELL + CELL / 2;
    std::string name, alias = KIND_VALUES[kind], value = alias;
    bool cap = false;
    if (kind == CHIP) {
      cap = r.chance(40);
      const int v = r.below(cap ? 5 : 8);
      name = (cap ? "C" : "R") + std::to_string(++counters[cap ? KINDS : CHIP]);
      alias = cap ? CAP[v] : RES[v];
      value = o.comma_values ? (cap ? CAP_COMMA[v] : RES_COMMA[v]) : alias;
    } else {
      // The integrated circuits of every package share the "U" numbers:
      // component names are unique.
      const char* prefix = kind == SOT23 ? "Q" : kind == HDR8 ? "J" : "U";
      const int counter = kind == SOIC14 || kind == QFP44 ? SOIC8 : kind;
      name = prefix + std::to_string(++counters[counter]);
    }
    int32_t rotation = 0;
    if (kind == CHIP && r.chance(30)) rotation = ANGLE_90;
    if ((kind == SOIC8 || kind == SOIC14 || kind == SOT23) && r.chance(20)) rotation = ANGLE_180;
    // A third of the chips sit on the bottom side (a negative rotation:
    // mirrored, their pads on the bottom layer).
    const bool under = kind != QFP44 && kind != HDR8 && r.chance(UNDER_PERCENT);
    if (under) rotation = rotation == 0 ? -ANGLE_FULL : -rotation;
    // The value goes into the component's value field when the component
    // store takes it there (one with a comma may be refused), and into its
    // VALUE attribute.
    cmp_rec* c = cmp_new_from_shape(cx, cy, shapes[kind], name.c_str(), value.c_str(), rotation, 0);
    if (c && value.find(',') != std::string::npos) ++out.comma_values;
    if (!c && value != alias)
      c = cmp_new_from_shape(cx, cy, shapes[kind], name.c_str(), alias.c_str(), rotation, 0);
    if (!c) continue;
    cmp_att_from_shape(c, shapes[kind]);
    att_set(&c->atts, "VALUE", value.c_str());
    part_ref pr{c, kind, static_cast<int>(pins.size()), c->shape->pin_count};
    for (int i = 0; i < c->shape->pin_count; ++i) {
      pin_ref p{c, i, cx, cy, kind == HDR8, under, NO_NET};
      if (pad_handle* h = cmp_pin_pad(c, i)) {
        p.x = h->x;
        p.y = h->y;
        pad_handle_free(h);
      }
      pins.push_back(p);
      ++out.pins;
    }
    parts.push_back(pr);
    ++out.components;
  }
}

void set_net(pin_ref& p, uint32_t net) {
  if (pad_handle* h = cmp_pin_pad(p.cmp, p.pin)) {
    pad_set_net(h, net, h->pad->mask);
    pad_handle_free(h);
  }
  p.net = net;
}

void builder::make_nets(std::vector<connection>* conns) {
  gnd = net_new("GND", CODE_POWER);
  vcc = net_new("VCC", CODE_POWER);
  out.nets = 2;
  const std::vector<part_def> defs = part_defs();
  auto length = [this](int a, int b) {
    const pin_ref& p = pins[static_cast<size_t>(a)];
    const pin_ref& q = pins[static_cast<size_t>(b)];
    return std::llabs(int64_t{p.x} - q.x) + std::llabs(int64_t{p.y} - q.y);
  };
  // Ground and supply pins; on two layers the supply pins are chained to
  // the supply pin of the part before in the row or in the column.
  // On two layers the supply and ground are routed as well: each part's
  // pins of the net are chained to its first one, and that to the first pin
  // of the net on the last part before it in its row that has one, else in
  // its column, else anywhere; so the chain reaches every pin of the net.
  struct chain_state {
    std::vector<int> first;  // per part: its first pin of the net, -1
    std::vector<int> row_last, col_last;
    int last = -1;
  };
  chain_state supply_chain{std::vector<int>(parts.size(), -1), std::vector<int>(rows, -1),
                           std::vector<int>(cols, -1)};
  chain_state ground_chain = supply_chain;
  auto chain = [&](chain_state& ch, size_t k, int pin, uint32_t net) {
    if (o.layers == 4) return;
    if (ch.first[k] >= 0) {
      conns->push_back({ch.first[k], pin, net, CODE_POWER, length(ch.first[k], pin)});
      return;
    }
    ch.first[k] = pin;
    const int row = static_cast<int>(k) / cols, col = static_cast<int>(k) % cols;
    const int before =
        ch.row_last[static_cast<size_t>(row)] >= 0   ? ch.row_last[static_cast<size_t>(row)]
        : ch.col_last[static_cast<size_t>(col)] >= 0 ? ch.col_last[static_cast<size_t>(col)]
                                                     : ch.last;
    if (before >= 0) conns->push_back({before, pin, net, CODE_POWER, length(before, pin)});
    ch.row_last[static_cast<size_t>(row)] = ch.col_last[static_cast<size_t>(col)] = ch.last = pin;
  };
  for (size_t k = 0; k < parts.size(); ++k) {
    const part_ref& pr = parts[k];
    const part_def& d = defs[pr.kind];
    const bool cap = pr.cmp->name[0] == 'C';
    // Capacitors sit between the supply and ground; resistors carry signals.
    std::vector<int> ground = d.ground, supply = d.supply;
    if (cap) ground = {1}, supply = {0};
    for (int i : ground) {
      const int pin = pr.first_pin + i;
      set_net(pins[static_cast<size_t>(pin)], gnd);
      ++out.ground_pins;
      chain(ground_chain, k, pin, gnd);
    }
    for (int i : supply) {
      const int pin = pr.first_pin + i;
      set_net(pins[static_cast<size_t>(pin)], vcc);
      chain(supply_chain, k, pin, vcc);
    }
  }

  // Signal nets: a free pin with a free pin of a neighbouring part (right
  // or up, now and then two cells away), some with a third pin.
  auto free_pin = [this](int i) { return pins[static_cast<size_t>(i)].net == NO_NET; };
  auto nearest_free = [&](int part, int32_t x, int32_t y) {
    const part_ref& pr = parts[static_cast<size_t>(part)];
    int best = -1;
    int64_t best_d = 0;
    for (int i = pr.first_pin; i < pr.first_pin + pr.pin_count; ++i) {
      if (!free_pin(i)) continue;
      const pin_ref& p = pins[static_cast<size_t>(i)];
      const int64_t dx = p.x - x, dy = p.y - y;
      const int64_t dd = dx * dx + dy * dy;
      if (best < 0 || dd < best_d) best = i, best_d = dd;
    }
    return best;
  };
  const int n = static_cast<int>(parts.size());
  // A part around part k that still has a free pin: one of the eight next
  // to it, or of those two or three cells away; failing those, the first
  // one with a free pin in the rings up to four cells away. -1 when none.
  auto has_free = [&](int m) {
    const part_ref& pr = parts[static_cast<size_t>(m)];
    for (int i = pr.first_pin; i < pr.first_pin + pr.pin_count; ++i)
      if (free_pin(i)) return true;
    return false;
  };
  auto neighbour = [&](int k) {
    const int col = k % cols, row = k / cols;
    static const int DC[8] = {1, 1, 0, -1, -1, -1, 0, 1}, DR[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    auto at = [&](int c, int w) {
      if (c < 0 || w < 0 || c >= cols || w >= rows) return -1;
      const int m = w * cols + c;
      return m < n && m != k ? m : -1;
    };
    for (int tries = 0; tries < 6; ++tries) {
      const int roll = r.below(100);
      const int reach = roll < 75 ? 1 : roll < 95 ? 2 : 3;
      const int dir = r.below(8);
      const int m = at(col + reach * DC[dir], row + reach * DR[dir]);
      if (m >= 0 && has_free(m)) return m;
    }
    for (int reach = 1; reach <= 4; ++reach)
      for (int dr = -reach; dr <= reach; ++dr)
        for (int dc = -reach; dc <= reach; ++dc) {
          if (std::max(std::abs(dr), std::abs(dc)) != reach) continue;
          const int m = at(col + dc, row + dr);
          if (m >= 0 && has_free(m)) return m;
        }
    return -1;
  };
  int net_number = 0;
  for (int k = 0; k < n; ++k) {
    const part_ref pr = parts[static_cast<size_t>(k)];
    // As many nets as the part has pins: each joins the part's free pin
    // nearest to a neighbour with that neighbour's free pin nearest to it,
    // so that connections face each other as a placement would have them.
    for (int t = 0; t < pr.pin_count; ++t) {
      if (!r.chance(95)) continue;
      const int n1 = neighbour(k);
      if (n1 < 0) continue;
      const cmp_rec* other = parts[static_cast<size_t>(n1)].cmp;
      const int i = nearest_free(k, other->x, other->y);
      if (i < 0) break;
      const pin_ref& pi = pins[static_cast<size_t>(i)];
      const int j = nearest_free(n1, pi.x, pi.y);
      if (j < 0) continue;
      char name[16];
      std::snprintf(name, sizeof name, "N%05d", ++net_number);
      const uint32_t net = net_new(name, CODE_SIGNAL);
      if (net == NO_NET) break;
      ++out.nets;
      std::vector<int> members = {i, j};
      if (r.chance(25)) {
        const int n2 = neighbour(n1);
        const pin_ref& pj = pins[static_cast<size_t>(j)];
        const int m = n2 >= 0 ? nearest_free(n2, pj.x, pj.y) : -1;
        if (m >= 0 && m != i && m != j) members.push_back(m);
      }
      for (int m : members) set_net(pins[static_cast<size_t>(m)], net);
      for (size_t m = 1; m < members.size(); ++m)
        conns->push_back(
            {members[m - 1], members[m], net, CODE_SIGNAL, length(members[m - 1], members[m])});
    }
  }
}

// Takes the listed connections out. A net that lost one keeps only its
// largest piece (pins joined by the connections left, two pins at least;
// the first such piece on ties): its other pins and their connections leave
// the net, and a net left with no pin is deleted.
void builder::leave_out(std::vector<connection>* conns,
                        const std::vector<std::pair<int, int>>& pairs) {
  std::set<std::pair<int, int>> gone(pairs.begin(), pairs.end());
  std::set<uint32_t> touched;
  std::vector<connection> kept;
  for (const connection& c : *conns) {
    if (gone.count({c.a, c.b}))
      touched.insert(c.net);
    else
      kept.push_back(c);
  }
  if (touched.empty()) return;
  // The pieces of the touched nets.
  std::vector<int> parent(pins.size());
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<int>(i);
  auto find = [&](int i) {
    while (parent[static_cast<size_t>(i)] != i)
      i = parent[static_cast<size_t>(i)] =
          parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
    return i;
  };
  for (const connection& c : kept)
    if (touched.count(c.net)) parent[static_cast<size_t>(find(c.a))] = find(c.b);
  std::map<int, int> size;  // piece root -> pins
  for (size_t i = 0; i < pins.size(); ++i)
    if (touched.count(pins[i].net)) ++size[find(static_cast<int>(i))];
  std::map<uint32_t, int> best;  // net -> root of its largest piece
  for (size_t i = 0; i < pins.size(); ++i) {
    if (!touched.count(pins[i].net)) continue;
    const int root = find(static_cast<int>(i));
    auto it = best.find(pins[i].net);
    if (it == best.end() || size[root] > size[it->second]) best[pins[i].net] = root;
  }
  for (size_t i = 0; i < pins.size(); ++i) {
    pin_ref& p = pins[i];
    if (!touched.count(p.net)) continue;
    const int root = find(static_cast<int>(i));
    if (root != best[p.net] || size[root] < 2) set_net(p, NO_NET);
  }
  // A net left without pins goes: a netlist cannot name an empty net, so the
  // board and its own netlist would differ.
  std::set<uint32_t> kept_nets;
  for (const pin_ref& p : pins)
    if (touched.count(p.net)) kept_nets.insert(p.net);
  for (uint32_t net : touched)
    if (!kept_nets.count(net)) net_delete(net);
  conns->clear();
  for (const connection& c : kept)
    if (pins[static_cast<size_t>(c.a)].net == c.net && pins[static_cast<size_t>(c.b)].net == c.net)
      conns->push_back(c);
}

// Whether the copper joins the two pins as the connectivity check follows
// it: from a pad to the copper touching it on each of its layers, from
// copper to the pads and the copper touching it.
bool builder::joined(const pin_ref& a, const pin_ref& b) const {
  pad_handle* pa = cmp_pin_pad(a.cmp, a.pin);
  pad_handle* pb = cmp_pin_pad(b.cmp, b.pin);
  const pad_rec* target = pb ? pb->pad : nullptr;
  pad_handle_free(pb);
  if (!pa || !target) {
    pad_handle_free(pa);
    return false;
  }
  std::set<const void*> seen{pa->pad};
  std::vector<pad_handle> pads{*pa};
  std::vector<trc_handle> copper;
  pad_handle_free(pa);
  bool found = false;
  while (!found && (!pads.empty() || !copper.empty())) {
    if (!pads.empty()) {
      const pad_handle p = pads.back();
      pads.pop_back();
      for (int l = 1; l <= num_layers && l <= 32; ++l) {
        if (!(p.pad->mask & layer_bit(l))) continue;
        contact_rec* list = pad_contacts(&p, TRC_ALL, l);
        for (const contact_rec* c = list; c; c = c->next)
          if (seen.insert(c->trc->rec).second) copper.push_back(*c->trc);
        contacts_free(list);
      }
      continue;
    }
    const trc_handle t = copper.back();
    copper.pop_back();
    contact_rec* list = trc_pad_contacts(&t);
    for (const contact_rec* c = list; c; c = c->next) {
      if (c->pad->pad == target) found = true;
      if (seen.insert(c->pad->pad).second) pads.push_back(*c->pad);
    }
    pad_contacts_free(list);
    list = trc_contacts(&t);
    for (const contact_rec* c = list; c; c = c->next)
      if (seen.insert(c->trc->rec).second) copper.push_back(*c->trc);
    contacts_free(list);
  }
  return found;
}

void builder::make_texts() {
  const std::string texts[] = {std::string(o.name), "REV A",
                               std::to_string(out.components) + " PARTS", "GND PLANE"};
  int32_t x = bx0 + 240;
  for (size_t i = 0; i < std::size(texts); ++i) {
    const std::string& s = texts[i];
    const int32_t len = static_cast<int32_t>(s.size()) * TXT_DEFAULT_WIDTH;
    if (x + len + 240 > bx0 + width) break;
    txt_rec* t = txt_new();
    t->x = x + len / 2;  // placed by its centre
    t->y = by0 + 180;
    t->layer = static_cast<uint8_t>(i + 1 == std::size(texts) ? LAYER_BOTTOM : LAYER_TOP);
    txt_set_text(t, s.c_str());
    txt_insert(t);
    ++out.texts;
    x += len + 3 * TXT_DEFAULT_WIDTH;
  }
}

// Marks what the routes must keep away from: the board edge, every pad (for
// traces of other nets, and for vias of every net) and the board texts.
void builder::block_grid() {
  g.x0 = bx0;
  g.y0 = by0;
  g.nx = width / G + 1;
  g.ny = height / G + 1;
  const size_t nodes = static_cast<size_t>(g.nx) * g.ny;
  for (auto& v : g.own) v.assign(nodes, FREE);
  g.via_ok.assign(nodes, 1);
  for (int n = 0; n < static_cast<int>(nodes); ++n) {
    const int32_t x = g.xof(n), y = g.yof(n);
    if (x < bx0 + EDGE_KEEP || x > bx0 + width - EDGE_KEEP || y < by0 + EDGE_KEEP ||
        y > by0 + height - EDGE_KEEP) {
      g.own[0][static_cast<size_t>(n)] = g.own[1][static_cast<size_t>(n)] = BLOCKED;
      g.via_ok[static_cast<size_t>(n)] = 0;
    }
  }
  std::vector<pad_handle> all;
  pad_for_each(
      [](pad_handle* h, void* sink) {
        static_cast<std::vector<pad_handle>*>(sink)->push_back(*h);
        return 0;
      },
      &all);
  for (const pad_handle& h : all) {
    const int32_t net = h.pad->net == NO_NET ? BLOCKED : static_cast<int32_t>(h.pad->net);
    for (int l = 0; l < 2; ++l) {
      const int layer = layer_number(l);
      if (!pad_on_layer(h.pad, layer, 1)) continue;
      int32_t x1, y1, x2, y2, corner = 0, clear = 0;
      pad_rect(&h, layer, &x1, &y1, &x2, &y2, &corner, &clear);
      g.nodes_near(x1, y1, x2, y2, int64_t{corner} + HW_MAX + std::max(clear, CLEAR) + 1,
                   [&](int n) { g.claim(l, n, net); });
    }
    int32_t x1, y1, x2, y2, corner = 0, clear = 0;
    pad_extent(&h, &x1, &y1, &x2, &y2, &corner, &clear);
    g.nodes_near(x1, y1, x2, y2, int64_t{corner} + VIA_R + std::max(clear, CLEAR) + 1,
                 [&](int n) { g.via_ok[static_cast<size_t>(n)] = 0; });
  }
  // Every surface pin of a net keeps its way out: the two nodes beyond it,
  // away from its part's centre, are its net's, so that no route of another
  // net walls it in.
  for (const pin_ref& p : pins) {
    if (p.hole || p.net == NO_NET) continue;
    const int n = g.at(p.x, p.y);
    if (n < 0) continue;
    const int64_t dx = int64_t{p.x} - p.cmp->x, dy = int64_t{p.y} - p.cmp->y;
    const int32_t ux = std::llabs(dx) >= std::llabs(dy) ? (dx >= 0 ? 1 : -1) : 0;
    const int32_t uy = ux != 0 ? 0 : (dy >= 0 ? 1 : -1);
    for (int k = 1; k <= 2; ++k) {
      const int m = g.at(p.x + k * G * ux, p.y + k * G * uy);
      if (m >= 0 && g.own[p.under ? 1 : 0][static_cast<size_t>(m)] == FREE)
        g.own[p.under ? 1 : 0][static_cast<size_t>(m)] = static_cast<int32_t>(p.net);
    }
  }
  for (txt_rec* t = txt_list; t; t = t->next) {
    int32_t x1, y1, x2, y2;
    drc_text_box(t, &x1, &y1, &x2, &y2);
    const int64_t hx = std::max(std::llabs(int64_t{x1} - t->x), std::llabs(int64_t{x2} - t->x));
    const int64_t hy = std::max(std::llabs(int64_t{y1} - t->y), std::llabs(int64_t{y2} - t->y));
    for (int l = 0; l < 2; ++l) {
      if (layer_number(l) != t->layer) continue;
      g.nodes_near(t->x - hx, t->y - hy, t->x + hx, t->y + hy, HW_MAX + CLEAR + G,
                   [&](int n) { g.own[l][static_cast<size_t>(n)] = BLOCKED; });
    }
    g.nodes_near(t->x - hx, t->y - hy, t->x + hx, t->y + hy, VIA_R + CLEAR + G,
                 [&](int n) { g.via_ok[static_cast<size_t>(n)] = 0; });
  }
}

// The node and routing layers of a pin.
std::vector<step> pin_steps(const grid& g, const pin_ref& p) {
  const int n = g.at(p.x, p.y);
  if (n < 0) return {};
  if (p.hole) return {{n, 0}, {n, 1}};
  return {{n, p.under ? 1 : 0}};
}

// A surface-mount pin of a plane net: a short stub on the top layer to the
// nearest place for a via, and the via.
void builder::fanout(const pin_ref& p) {
  std::vector<step> path;
  const std::vector<step> from = pin_steps(g, p);
  if (from.empty()) return;
  if (!rt.route(static_cast<int32_t>(p.net), from, {}, 4, p.under ? 2 : 1, &path)) return;
  emit(path, p.net, CODE_POWER);
  const int v = path.back().node;
  // The via and its keep-out: no via of any net within a pad's clearance.
  if (pad_new(g.xof(v), g.yof(v), nullptr, p.net, PAD_VIA, 0, 0, 0, LAYER_MASK_ALL, PAD_PIN_NONE)) {
    ++out.vias;
    g.claim(1 - path.back().layer, v, static_cast<int32_t>(p.net));
    const int32_t x = g.xof(v), y = g.yof(v);
    g.nodes_near(x, y, x, y, 2 * VIA_R + CLEAR + 1,
                 [&](int n) { g.via_ok[static_cast<size_t>(n)] = 0; });
  }
}

bool builder::route_connection(const connection& c) {
  const pin_ref& a = pins[static_cast<size_t>(c.a)];
  const pin_ref& b = pins[static_cast<size_t>(c.b)];
  const std::vector<step> from = pin_steps(g, a), to = pin_steps(g, b);
  if (from.empty() || to.empty()) return false;
  std::vector<step> path;
  const int32_t net = static_cast<int32_t>(c.net);
  // On one layer when the pins share one and a route there is not much
  // longer, else with vias.
  int shared = 0;
  for (const step& f : from)
    for (const step& t : to)
      if (f.layer == t.layer) shared |= 1 << f.layer;
  bool done = false;
  for (int l = 0; l < 2 && !done; ++l)
    if (shared & (1 << l)) done = rt.route(net, from, to, 8, 1 << l, &path);
  // The supply and ground, whose open connections cost the most, get a
  // wider search still.
  if (!done && !rt.route(net, from, to, 6, 3, &path) && !rt.route(net, from, to, 20, 3, &path) &&
      (c.code != CODE_POWER || !rt.route(net, from, to, 60, 3, &path)))
    return false;
  emit(path, c.net, c.code);
  return true;
}

// Stores a route: its runs on each layer and a via wherever it changes layer.
void builder::emit(const std::vector<step>& path, uint32_t net, int code) {
  const int32_t n32 = static_cast<int32_t>(net);
  for (const step& s : path) g.claim(s.layer, s.node, n32);
  size_t start = 0;
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i].layer == path[i - 1].layer) continue;
    emit_run(std::vector<step>(path.begin() + static_cast<std::ptrdiff_t>(start),
                               path.begin() + static_cast<std::ptrdiff_t>(i)),
             net, code);
    if (i < path.size()) {
      const int v = path[i].node;
      const int32_t x = g.xof(v), y = g.yof(v);
      if (pad_new(x, y, nullptr, net, PAD_VIA, 0, 0, 0, LAYER_MASK_ALL, PAD_PIN_NONE)) ++out.vias;
      g.nodes_near(x, y, x, y, 2 * VIA_R + CLEAR + 1,
                   [&](int n) { g.via_ok[static_cast<size_t>(n)] = 0; });
    }
    start = i;
  }
}

// One layer's part of a route: straight pieces between its corners, each
// corner cut at 45 degrees or rounded with an arc where the node inside the
// corner is free (so nothing of another net comes near), or the whole run
// replaced by one any-angle piece when it has one corner and nothing comes
// near that piece.
void builder::emit_run(const std::vector<step>& run, uint32_t net, int code) {
  if (run.size() < 2) return;
  const int l = run.front().layer;
  const int layer = layer_number(l);
  const int32_t n32 = static_cast<int32_t>(net);
  struct corner {
    int32_t x, y;
  };
  std::vector<corner> pts;
  for (size_t i = 0; i < run.size(); ++i) {
    const corner c{g.xof(run[i].node), g.yof(run[i].node)};
    if (pts.size() >= 2) {
      const corner& p = pts[pts.size() - 2];
      const corner& q = pts.back();
      if ((int64_t{q.x} - p.x) * (int64_t{c.y} - q.y) ==
          (int64_t{q.y} - p.y) * (int64_t{c.x} - q.x)) {
        pts.back() = c;  // straight on
        continue;
      }
    }
    pts.push_back(c);
  }
  auto seg = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x1 == x2 && y1 == y2) return;
    const int kind_vec =
        x1 != x2 && y1 != y2 && std::llabs(int64_t{x2} - x1) != std::llabs(int64_t{y2} - y1);
    if (trc_insert_seg(x1, y1, x2, y2, layer, net, code, 0)) {
      ++out.segments;
      if (kind_vec) ++out.vectors;
    }
  };

  // One corner: an any-angle piece from end to end.
  if (pts.size() == 3 && l == 0 && code == CODE_SIGNAL && r.chance(30)) {
    const corner& a = pts[0];
    const corner& b = pts[2];
    bool clear = true;
    std::vector<int> near;
    const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
    const int64_t len2 = dx * dx + dy * dy;
    g.nodes_near(
        std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), VECTOR_KEEP,
        [&](int n) {
          // Distance from the node to the piece.
          const int64_t px = g.xof(n) - int64_t{a.x}, py = g.yof(n) - int64_t{a.y};
          const int64_t t = std::clamp<int64_t>(px * dx + py * dy, 0, len2);
          const int64_t ex = px * len2 - t * dx, ey = py * len2 - t * dy;
          // (ex, ey) / len2 is the offset; compare squared.
          const __int128 d2 = static_cast<__int128>(ex) * ex + static_cast<__int128>(ey) * ey;
          const __int128 lim = static_cast<__int128>(VECTOR_KEEP) * VECTOR_KEEP * len2 * len2;
          if (d2 >= lim) return;
          near.push_back(n);
          if (!g.usable(l, n, n32)) clear = false;
        });
    if (clear && drc_check_seg(a.x, a.y, b.x, b.y, layer, net, code)) {
      for (int n : near) g.claim(l, n, n32);
      seg(a.x, a.y, b.x, b.y);
      return;
    }
  }

  int32_t px = pts[0].x, py = pts[0].y;
  for (size_t i = 1; i + 1 < pts.size(); ++i) {
    const corner& k = pts[i];
    const int32_t ix = (k.x > pts[i - 1].x) - (k.x < pts[i - 1].x);
    const int32_t iy = (k.y > pts[i - 1].y) - (k.y < pts[i - 1].y);
    const int32_t ox = (pts[i + 1].x > k.x) - (pts[i + 1].x < k.x);
    const int32_t oy = (pts[i + 1].y > k.y) - (pts[i + 1].y < k.y);
    const int inner = g.at(k.x - G * ix + G * ox, k.y - G * iy + G * oy);
    if (inner < 0 || !g.usable(l, inner, n32)) {
      seg(px, py, k.x, k.y);
      px = k.x, py = k.y;
      continue;
    }
    g.claim(l, inner, n32);
    const int32_t ax = k.x - CHAMFER * ix, ay = k.y - CHAMFER * iy;
    const int32_t bx = k.x + CHAMFER * ox, by = k.y + CHAMFER * oy;
    seg(px, py, ax, ay);
    if (r.chance(15)) {
      // A quarter circle from a to b about the point inside the corner.
      const int32_t cx = ax + CHAMFER * ox, cy = ay + CHAMFER * oy;
      auto angle_of = [](int32_t dx, int32_t dy) {
        return dx > 0 ? 0 : dy > 0 ? ANGLE_90 : dx < 0 ? ANGLE_180 : ANGLE_270;
      };
      const int32_t from = angle_of(ax - cx, ay - cy);
      const bool left = ix * oy - iy * ox > 0;  // a left turn runs counter-clockwise
      garc* arc = arc_new(cx, cy, CHAMFER, from, left ? ANGLE_90 : -ANGLE_90);
      if (trc_store_arc(arc, layer, net, code, 0)) ++out.arcs;
      arc_free(arc);
    } else {
      seg(ax, ay, bx, by);
    }
    px = bx, py = by;
  }
  seg(px, py, pts.back().x, pts.back().y);
}

void builder::make_pours() {
  struct pour_layer {
    int layer;
    uint32_t net;
  };
  std::vector<pour_layer> layers;
  // Four layers: ground on the first inner layer (internal number 4) and
  // the supply on the second (3), the stack top, ground, supply, bottom.
  if (o.pour_every_layer) layers.push_back({LAYER_TOP, gnd});
  if (o.layers == 4) {
    layers.push_back({4, gnd});
    layers.push_back({3, vcc});
  }
  if (o.pour_every_layer || o.layers == 2) layers.push_back({LAYER_BOTTOM, gnd});
  // The areas: the whole board, or squares of pour_tile cells with a gap
  // between neighbours (their borders run between the cells' parts), joined
  // across each gap by a strap of the pour's net where one fits.
  const int32_t ax1 = bx0 + POUR_INSET, ay1 = by0 + POUR_INSET;
  const int32_t ax2 = bx0 + width - POUR_INSET, ay2 = by0 + height - POUR_INSET;
  struct area {
    int32_t x1, y1, x2, y2;
  };
  std::vector<area> areas;
  if (o.pour_tile <= 0) {
    areas.push_back({ax1, ay1, ax2, ay2});
  } else {
    const int tx = (cols + o.pour_tile - 1) / o.pour_tile;
    const int ty = (rows + o.pour_tile - 1) / o.pour_tile;
    const int32_t side = o.pour_tile * CELL;
    auto border = [&](int k, int32_t origin) { return origin + MARGIN + k * side; };
    for (int j = 0; j < ty; ++j)
      for (int i = 0; i < tx; ++i)
        areas.push_back({i == 0 ? ax1 : border(i, bx0) + TILE_GAP / 2,
                         j == 0 ? ay1 : border(j, by0) + TILE_GAP / 2,
                         i + 1 == tx ? ax2 : border(i + 1, bx0) - TILE_GAP / 2,
                         j + 1 == ty ? ay2 : border(j + 1, by0) - TILE_GAP / 2});
    for (const pour_layer& pl : layers) {
      // A strap across the gap at the grid line nearest the middle of the
      // border that keeps the clearance.
      auto strap = [&](bool across_x, int32_t at, int32_t lo, int32_t hi) {
        const int32_t mid = lo + (hi - lo) / 2 / G * G;
        for (int32_t k = 0; k < (hi - lo) / 2; k += G) {
          for (int32_t pos : {mid + k, mid - k}) {
            if (pos <= lo || pos >= hi) continue;
            const int32_t a = at - TILE_GAP, b = at + TILE_GAP;
            const bool ok = across_x ? drc_check_seg(a, pos, b, pos, pl.layer, pl.net, CODE_POWER)
                                     : drc_check_seg(pos, a, pos, b, pl.layer, pl.net, CODE_POWER);
            if (!ok) continue;
            const bool stored =
                across_x
                    ? trc_insert_seg(a, pos, b, pos, pl.layer, pl.net, CODE_POWER, 0) != nullptr
                    : trc_insert_seg(pos, a, pos, b, pl.layer, pl.net, CODE_POWER, 0) != nullptr;
            if (stored) ++out.segments;
            return;
          }
        }
      };
      for (int j = 0; j < ty; ++j)
        for (int i = 0; i < tx; ++i) {
          const area& t = areas[static_cast<size_t>(j * tx + i)];
          if (i + 1 < tx) strap(true, border(i + 1, bx0), t.y1 + 2 * G, t.y2 - 2 * G);
          if (j + 1 < ty) strap(false, border(j + 1, by0), t.x1 + 2 * G, t.x2 - 2 * G);
        }
    }
  }
  for (const pour_layer& pl : layers) {
    for (const area& a : areas) {
      gpnt* pts = nullptr;
      gpnt* tail = pnt_insert(&pts, nullptr, a.x1, a.y1);
      tail = pnt_insert(&pts, tail, a.x2, a.y1);
      tail = pnt_insert(&pts, tail, a.x2, a.y2);
      pnt_insert(&pts, tail, a.x1, a.y2);
      gpoly* outline = poly_new(pts);
      pnt_free_list(&pts);
      pour_fill_params p;
      p.layer = pl.layer;
      p.net = pl.net;
      p.code = CODE_POUR;
      p.min_clear = POUR_CLEAR;
      p.thermal = 6;
      p.arc_points = o.pour_arc_points;
      pour_fill_stats st;
      glist* fill = pour_fill_build(outline, p, &st);
      out.pour_failures += st.failures;
      if (!fill ||
          !trc_store_poly(outline, fill, pl.layer, pl.net, CODE_POUR, 0, 0, 20, POUR_CLEAR, 6)) {
        poly_free(outline);
        poly_list_free(&fill);
        continue;
      }
      ++out.pours;
      out.pour_points += st.points;
    }
  }
}

}  // namespace

void boardgen_real_build(const boardgen_options& o, boardgen_result* result,
                         std::vector<std::pair<int, int>>* leave_out) {
  boardgen_result made;
  builder b(o, made);
  define_technology();
  b.place_parts();
  std::vector<connection> conns;
  b.make_nets(&conns);
  if (leave_out && !leave_out->empty()) b.leave_out(&conns, *leave_out);
  b.make_texts();
  b.block_grid();

  // On four layers the ground and supply pins of surface-mount parts reach
  // their planes through a via beside the pin (on two layers both nets are
  // routed).
  for (const pin_ref& p : b.pins)
    if (o.layers == 4 && !p.hole && (p.net == b.gnd || p.net == b.vcc)) b.fanout(p);
  // The connections: the supply and ground first (as a designer routes
  // them), then the signals, each group shortest first; a few signal
  // connections stay unrouted, as on a board still being finished.
  std::stable_sort(conns.begin(), conns.end(), [](const connection& x, const connection& y) {
    if ((x.code == CODE_POWER) != (y.code == CODE_POWER)) return x.code == CODE_POWER;
    return x.length < y.length;
  });
  for (const connection& c : conns) {
    ++made.connections;
    if (!leave_out && c.code != CODE_POWER && b.r.chance(3)) continue;
    if (b.route_connection(c)) ++made.routed;
  }
  // A complete board leaves out, for the next pass, every connection whose
  // pins the copper does not join (one that found no way, or whose way the
  // connectivity check does not follow).
  if (leave_out)
    for (const connection& c : conns)
      if (!b.joined(b.pins[static_cast<size_t>(c.a)], b.pins[static_cast<size_t>(c.b)]))
        leave_out->emplace_back(c.a, c.b);
  if (o.pours) b.make_pours();
  *result = made;
}
