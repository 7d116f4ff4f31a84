#include "engine/files/boardgen.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/files/boardgen_real.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"

namespace {

using rng = boardgen_rng;

constexpr int32_t CELL = 600;    // one part per cell
constexpr int32_t MARGIN = 360;  // board edge to the first cell
constexpr int32_t STEP = 60;     // via offset from a pin
constexpr int PAD_CHIP = 101;    // SMD chip pad (101..103 are free in the default table)
constexpr int PAD_FINE = 102;    // SMD package pad
constexpr int PAD_HOLE = 103;    // through-hole pad
constexpr int PAD_VIA = PAD_CODE_VIA;
constexpr int CODE_SIGNAL = 1;
constexpr int CODE_POWER = 2;
constexpr int CODE_POUR = 3;
constexpr uint32_t TOP = 1;  // layer mask of layer 1

enum part_kind { CHIP, SOIC, QFP, CONN };

struct pin_def {
  int32_t x, y;
};

struct part_def {
  const char* shape;
  const char* value;
  int code;
  uint32_t layers;
  int32_t half_w, half_h;  // outline
  std::vector<pin_def> pins;
  int ground;  // pin index joined to ground, -1 none
  int supply;  // pin index joined to the supply, -1 none
};

std::vector<part_def> part_defs() {
  std::vector<part_def> defs(4);
  defs[CHIP] = {"CHIP0805", "R", PAD_CHIP, TOP, 100, 40, {{-60, 0}, {60, 0}}, -1, -1};
  defs[SOIC] = {"SOIC8", "IC", PAD_FINE, TOP, 120, 110, {}, 3, 7};
  for (int32_t x : {-90, -30, 30, 90}) defs[SOIC].pins.push_back({x, -150});
  for (int32_t x : {90, 30, -30, -90}) defs[SOIC].pins.push_back({x, 150});
  defs[QFP] = {"QFP16", "MCU", PAD_FINE, TOP, 170, 170, {}, 3, 11};
  for (int32_t v : {-90, -30, 30, 90}) defs[QFP].pins.push_back({v, -210});
  for (int32_t v : {-90, -30, 30, 90}) defs[QFP].pins.push_back({210, v});
  for (int32_t v : {90, 30, -30, -90}) defs[QFP].pins.push_back({v, 210});
  for (int32_t v : {90, 30, -30, -90}) defs[QFP].pins.push_back({-210, v});
  defs[CONN] = {"CONN4", "HDR", PAD_HOLE, LAYER_MASK_ALL, 240, 60, {}, 3, 0};
  for (int32_t x : {-180, -60, 60, 180}) defs[CONN].pins.push_back({x, 0});
  return defs;
}

void pad_row(int code, int group, int32_t x1, int32_t x2, int32_t y, int32_t corner, int32_t clr) {
  tech_set(code, group, TECH_X1, x1);
  tech_set(code, group, TECH_X2, x2);
  tech_set(code, group, TECH_Y, y);
  tech_set(code, group, TECH_CORNER, corner);
  tech_set(code, group, TECH_CLEARANCE, clr);
}

void define_technology() {
  const int32_t traces[][3] = {{CODE_SIGNAL, 15, 11}, {CODE_POWER, 24, 15}, {CODE_POUR, 30, 15}};
  for (const auto& t : traces) {
    trc_code_width_set(t[0], t[1]);
    trc_code_clearance_set(t[0], t[2]);
  }
  tech_changed();
  pad_row(PAD_CHIP, PAD_GROUP_TOP, 20, 20, 36, 0, 10);
  pad_row(PAD_FINE, PAD_GROUP_TOP, 24, 24, 16, 0, 8);
  for (int g = 0; g < PAD_GROUPS; ++g) {
    pad_row(PAD_HOLE, g, 30, 30, 60, 30, 10);
    pad_row(PAD_VIA, g, 24, 24, 48, 24, 11);
  }
  tech_set(PAD_HOLE, PAD_GROUP_TOP, TECH_DRILL, 36);
  tech_set(PAD_VIA, PAD_GROUP_TOP, TECH_DRILL, 28);
}

void outline_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  shape_work_point_add(x0, y0, false);
  shape_work_point_add(x1, y0, false);
  shape_work_point_add(x1, y1, false);
  shape_work_point_add(x0, y1, false);
  shape_work_point_add(x0, y0, false);
}

shape_rec* store_part_shape(const part_def& d) {
  shape_work_clear();
  for (size_t i = 0; i < d.pins.size(); ++i) {
    shape_pin pin{};
    pin.pad_code = static_cast<uint8_t>(d.code);
    pin.layers = d.layers;
    pin.x = d.pins[i].x;
    pin.y = d.pins[i].y;
    // QFP side pins lie across the package.
    if (d.code == PAD_FINE && (pin.x == 210 || pin.x == -210)) pin.rotation = ANGLE_90;
    const std::string name = std::to_string(i + 1);
    shape_work_pin_add(pin, name.c_str());
  }
  outline_box(-d.half_w, -d.half_h, d.half_w, d.half_h);
  shape_work_name_text = {0, -d.half_h - 60, 60, 50, 100, 0};
  shape_work_alias_text = {0, d.half_h + 20, 60, 50, 100, 0};
  shape_work_att_set("VALUE", d.value);
  return shape_store(d.shape);
}

struct pin_ref {
  cmp_rec* cmp;
  int pin;
  int32_t x, y;    // board position
  int32_t cx, cy;  // the part's centre
  bool hole;       // through-hole: on every layer
  bool taken;      // on a net already
};

struct part_ref {
  cmp_rec* cmp;
  int first_pin;  // index into the pin list
  int pin_count;
};

struct generator {
  rng r;
  boardgen_result out;
  int vertical_layer = 2;
  std::vector<pin_ref> pins;
  std::vector<part_ref> parts;
  int cols = 1, rows = 1;

  void set_net(pin_ref& p, uint32_t net) {
    if (pad_handle* h = cmp_pin_pad(p.cmp, p.pin)) {
      // A pin that had no net joins the net's pin extent there.
      pad_set_net(h, net, h->pad->mask);
      pad_handle_free(h);
    }
    p.taken = true;
  }

  bool via(int32_t x, int32_t y, uint32_t net) {
    if (!pad_new(x, y, nullptr, net, PAD_VIA, 0, 0, 0, LAYER_MASK_ALL, PAD_PIN_NONE)) return false;
    ++out.vias;
    return true;
  }

  void seg(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net, int code) {
    if (x1 == x2 && y1 == y2) return;
    if (trc_insert_seg(x1, y1, x2, y2, layer, net, code, 0)) ++out.segments;
  }

  // A pin to a plane: a via one step outward from the part's centre and a
  // top-layer stub to it (a through-hole pin reaches the plane itself).
  void to_plane(const pin_ref& p, uint32_t net) {
    if (p.hole) return;
    const int32_t dx = p.x - p.cx, dy = p.y - p.cy;
    int32_t vx = p.x, vy = p.y;
    if (std::abs(dx) >= std::abs(dy))
      vx += dx >= 0 ? STEP : -STEP;
    else
      vy += dy >= 0 ? STEP : -STEP;
    if (via(vx, vy, net)) seg(p.x, p.y, vx, vy, 1, net, CODE_POWER);
  }

  // A connection: on one row a top-layer piece; otherwise top, via, bottom
  // (vertical), via, top, turning half-way between the pins.
  void route(const pin_ref& a, const pin_ref& b, uint32_t net) {
    ++out.routed;
    if (a.y == b.y) {
      seg(a.x, a.y, b.x, b.y, 1, net, CODE_SIGNAL);
      return;
    }
    int32_t xm = (a.x + b.x) / 2;
    xm -= xm % 30;
    if (xm == a.x || xm == b.x) xm += 30;
    seg(a.x, a.y, xm, a.y, 1, net, CODE_SIGNAL);
    const bool v1 = via(xm, a.y, net);
    const bool v2 = via(xm, b.y, net);
    if (v1 && v2) seg(xm, a.y, xm, b.y, vertical_layer, net, CODE_SIGNAL);
    seg(xm, b.y, b.x, b.y, 1, net, CODE_SIGNAL);
  }

  // The free pin of a part nearest to (x, y), or -1.
  int nearest_free(int part, int32_t x, int32_t y) const {
    const part_ref& pr = parts[static_cast<size_t>(part)];
    int best = -1;
    int64_t best_d = 0;
    for (int i = pr.first_pin; i < pr.first_pin + pr.pin_count; ++i) {
      const pin_ref& p = pins[static_cast<size_t>(i)];
      if (p.taken) continue;
      const int64_t ddx = p.x - x, ddy = p.y - y;
      const int64_t d = ddx * ddx + ddy * ddy;
      if (best < 0 || d < best_d) best = i, best_d = d;
    }
    return best;
  }

  // A neighbour of part k (right or up), or -1.
  int neighbour(int k) {
    const int col = k % cols, row = k / cols;
    const int right = col + 1 < cols && k + 1 < static_cast<int>(parts.size()) ? k + 1 : -1;
    const int up = row + 1 < rows && k + cols < static_cast<int>(parts.size()) ? k + cols : -1;
    if (right >= 0 && up >= 0) return r.chance(65) ? right : up;
    return right >= 0 ? right : up;
  }
};

std::string name_of(const char* prefix, int n) { return prefix + std::to_string(n); }

}  // namespace

void boardgen_design_start(const boardgen_options& o) {
  design_life_new();
  design_name = o.name;
  // The values only a design file sets, as a new file would have them, so
  // that the board does not depend on the design loaded before.
  swap_level = 0;
  for (uint32_t& n : plane_net) n = NO_NET;
  router_opts_default();
  via_code_default = PAD_VIA;
  via_shift = 0;
  via_rotation = 0;
  drill_tolerance = 2;
  wave_direction = 'H';
  for (int32_t& w : wave_oversize) w = 0;
  // The layer stack as a design file gives it: the expression parsed and
  // its spans taken as the via types.
  num_layers = o.layers;
  layer_stack_default();
  via_spans_restore();
  // Each layer's routing direction, so that the router works on the board
  // as it is generated.
  layer_dirs_default();
}

int boardgen_build(const boardgen_options& o, boardgen_result* result) {
  if (o.components < BOARDGEN_MIN_COMPONENTS || o.components > BOARDGEN_MAX_COMPONENTS ||
      (o.layers != 2 && o.layers != 4) || !o.name || !o.name[0] || std::strlen(o.name) > 20 ||
      std::strchr(o.name, ' '))
    return -1;
  if (o.realistic &&
      (o.pour_arc_points < 8 || o.pour_arc_points > 1024 || o.pour_tile < 0 || o.pour_tile > 1000))
    return -1;
  boardgen_design_start(o);
  if (o.realistic) {
    boardgen_result made;
    // A complete board is made again without the connections that found no
    // way, until none is left over (each pass leaves out more, so it ends).
    std::vector<std::pair<int, int>> leave_out;
    for (int pass = 0;; ++pass) {
      if (pass > 0) boardgen_design_start(o);
      made = boardgen_result{};
      const size_t before = leave_out.size();
      boardgen_real_build(o, &made, o.complete ? &leave_out : nullptr);
      if (!o.complete || leave_out.size() == before || pass >= 16) break;
    }
    design_modified = 0;
    if (result) *result = made;
    return 0;
  }
  generator g;
  g.r.state = o.seed;
  g.vertical_layer = num_layers;
  define_technology();

  // Board: a grid about 1.4 times as wide as high, centred on the origin.
  g.cols = static_cast<int>(std::ceil(std::sqrt(o.components * 1.4)));
  g.rows = (o.components + g.cols - 1) / g.cols;
  const int32_t width = g.cols * CELL + 2 * MARGIN, height = g.rows * CELL + 2 * MARGIN;
  const int32_t x0 = -width / 2, y0 = -height / 2;
  shape_work_clear();
  outline_box(x0, y0, x0 + width, y0 + height);
  shape_store("BOARD");
  board_min = {x0, y0};
  board_max = {x0 + width, y0 + height};
  board_ref = board_min;

  const std::vector<part_def> defs = part_defs();
  shape_rec* shapes[4];
  for (int k = 0; k < 4; ++k) shapes[k] = store_part_shape(defs[static_cast<size_t>(k)]);

  // Parts, row by row.
  int counters[4] = {0, 0, 0, 0};
  int caps = 0;
  static const char* const values[] = {"10K", "4K7", "100R", "1K", "22K"};
  for (int k = 0; k < o.components; ++k) {
    const int pick = g.r.below(8);
    const part_kind kind = pick < 4 ? CHIP : pick < 6 ? SOIC : pick < 7 ? QFP : CONN;
    const int32_t cx = x0 + MARGIN + (k % g.cols) * CELL + CELL / 2;
    const int32_t cy = y0 + MARGIN + (k / g.cols) * CELL + CELL / 2;
    std::string name, alias;
    bool cap = false;
    switch (kind) {
      case CHIP:
        cap = g.r.chance(40);
        name = cap ? name_of("C", ++caps) : name_of("R", ++counters[CHIP]);
        alias = cap ? "100N" : values[g.r.below(5)];
        break;
      case SOIC:
      case QFP:
        name = name_of("U", ++counters[SOIC]);
        alias = kind == SOIC ? "LM358" : "MCU16";
        break;
      default:
        name = name_of("J", ++counters[CONN]);
        alias = "HDR4";
        break;
    }
    const int32_t rotation = kind == CHIP && g.r.chance(30) ? ANGLE_90 : 0;
    cmp_rec* c = cmp_new_from_shape(cx, cy, shapes[kind], name.c_str(), alias.c_str(), rotation, 0);
    if (!c) continue;
    cmp_att_from_shape(c, shapes[kind]);
    att_set(&c->atts, "VALUE", alias.c_str());
    part_ref pr{c, static_cast<int>(g.pins.size()), c->shape->pin_count};
    for (int i = 0; i < c->shape->pin_count; ++i) {
      pin_ref p{c, i, cx, cy, cx, cy, kind == CONN, false};
      if (pad_handle* h = cmp_pin_pad(c, i)) {
        p.x = h->x;
        p.y = h->y;
        pad_handle_free(h);
      }
      g.pins.push_back(p);
    }
    g.parts.push_back(pr);
    ++g.out.components;
    // Decoupling capacitors sit between the supply and ground.
    if (cap) {
      g.pins[static_cast<size_t>(pr.first_pin)].taken = true;
      g.pins[static_cast<size_t>(pr.first_pin + 1)].taken = true;
    }
  }

  // Ground and supply.
  const uint32_t gnd = net_new("GND", CODE_POWER);
  const uint32_t vcc = net_new("VCC", CODE_POWER);
  g.out.nets = 2;
  for (size_t k = 0; k < g.parts.size(); ++k) {
    const part_ref& pr = g.parts[k];
    const part_def* d = nullptr;
    for (const part_def& def : defs)
      if (std::strcmp(def.shape, pr.cmp->shape->name) == 0) d = &def;
    if (!d) continue;
    const bool cap = pr.cmp->name[0] == 'C';
    const int ground = cap ? 1 : d->ground;
    const int supply = cap ? 0 : d->supply;
    if (ground >= 0) {
      pin_ref& p = g.pins[static_cast<size_t>(pr.first_pin + ground)];
      g.set_net(p, gnd);
      g.to_plane(p, gnd);
    }
    if (supply >= 0) {
      pin_ref& p = g.pins[static_cast<size_t>(pr.first_pin + supply)];
      g.set_net(p, vcc);
      if (num_layers == 4) g.to_plane(p, vcc);
    }
  }

  // Signal nets between neighbours: two pins, some a third.
  int net_number = 0;
  for (int k = 0; k < static_cast<int>(g.parts.size()); ++k) {
    const part_ref pr = g.parts[static_cast<size_t>(k)];
    for (int i = pr.first_pin; i < pr.first_pin + pr.pin_count; ++i) {
      if (g.pins[static_cast<size_t>(i)].taken || !g.r.chance(60)) continue;
      const int n1 = g.neighbour(k);
      if (n1 < 0) break;
      const int j =
          g.nearest_free(n1, g.pins[static_cast<size_t>(i)].x, g.pins[static_cast<size_t>(i)].y);
      if (j < 0) continue;
      char name[16];
      std::snprintf(name, sizeof name, "N%05d", ++net_number);
      const uint32_t net = net_new(name, CODE_SIGNAL);
      if (net == NO_NET) break;
      ++g.out.nets;
      std::vector<int> members = {i, j};
      if (g.r.chance(15)) {
        const int n2 = g.neighbour(n1);
        const int m = n2 >= 0 ? g.nearest_free(n2, g.pins[static_cast<size_t>(j)].x,
                                               g.pins[static_cast<size_t>(j)].y)
                              : -1;
        if (m >= 0 && m != i && m != j) members.push_back(m);
      }
      for (int m : members) g.set_net(g.pins[static_cast<size_t>(m)], net);
      for (size_t m = 1; m < members.size(); ++m) {
        ++g.out.connections;
        if (g.r.chance(85))
          g.route(g.pins[static_cast<size_t>(members[m - 1])],
                  g.pins[static_cast<size_t>(members[m])], net);
      }
    }
  }

  // Pours: ground on the bottom (two layers) or on layer 2, supply on
  // layer 3 of four layers.
  auto pour = [&](int layer, uint32_t net) {
    const int32_t inset = 60;
    const int32_t ax = x0 + inset, ay = y0 + inset, bx = x0 + width - inset,
                  by = y0 + height - inset;
    auto rect = [&]() {
      gpnt* pts = nullptr;
      pnt_append(&pts, ax, ay);
      pnt_append(&pts, bx, ay);
      pnt_append(&pts, bx, by);
      pnt_append(&pts, ax, by);
      gpoly* p = poly_new(pts);
      pnt_free_list(&pts);
      poly_update_box(p);
      return p;
    };
    gpoly* outline = rect();
    glist* fill = nullptr;
    poly_list_append(&fill, rect());
    if (!trc_store_poly(outline, fill, layer, net, CODE_POUR, 0, 0, 20, 15, 1)) {
      poly_free(outline);
      poly_list_free(&fill);
    }
  };
  if (o.pours) {
    pour(num_layers == 4 ? 2 : num_layers, gnd);
    if (num_layers == 4) pour(3, vcc);
  }

  // Board texts in the lower margin, one after the other.
  int32_t text_x = x0 + 120;
  for (const std::string& s :
       {std::string(o.name), std::string("REV A"), std::to_string(g.out.components) + " PARTS"}) {
    txt_rec* t = txt_new();
    // A board text is placed by its centre.
    t->x = text_x + static_cast<int32_t>(s.size()) * TXT_DEFAULT_WIDTH / 2;
    t->y = y0 + 120;
    txt_set_text(t, s.c_str());  // every text here fits the field
    txt_insert(t);
    text_x += static_cast<int32_t>(s.size() + 2) * TXT_DEFAULT_WIDTH;
  }

  design_modified = 0;
  if (result) *result = g.out;
  return 0;
}
