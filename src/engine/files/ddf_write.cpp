#include "engine/files/ddf_write.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_records.h"
#include "engine/files/design_io.h"
#include "engine/files/shape_io.h"
#include "host/errors.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/safefile.h"
#include "libs/rtl/str.h"

namespace {

constexpr int REFUSED = DDF_WRITE_REFUSED;

// Appends formatted text. The formats hold only integer and text directives,
// which the C library writes the same in every locale.
#define PUT(out, ...)                                                                          \
  do {                                                                                         \
    char buffer_[512];                                                                         \
    const int n_ = std::snprintf(buffer_, sizeof buffer_, __VA_ARGS__);                        \
    if (n_ > 0) (out)->append(buffer_, std::min(static_cast<size_t>(n_), sizeof buffer_ - 1)); \
  } while (0)

#define TRY(expr)           \
  do {                      \
    const int r_ = (expr);  \
    if (r_ != 0) return r_; \
  } while (0)

bool in_range(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }
bool coord_ok(int64_t v) { return in_range(v, -WORLD_LIMIT, WORLD_LIMIT); }

// The text is quoted with its invisible bytes as escapes: those are most
// often what cannot be written.
int refuse_text(const char* what, const char* text) {
  show_error(ERR_SAVE_BAD_TEXT, std::string(what), str_printable(text ? text : ""));
  return REFUSED;
}

int refuse_value(const char* what, const std::string& which) {
  show_error(ERR_SAVE_BAD_VALUE, std::string(what), which);
  return REFUSED;
}

// A name field ended by a blank or a line end: 1..max characters, no blank
// and no control character.
bool name_ok(const char* s, size_t max) {
  const size_t n = std::strlen(s);
  if (n == 0 || n > max) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
    if (*p <= ' ' || *p == 127) return false;
  return true;
}

// A net number a record may carry: none, or one that has its net record.
bool net_ok(uint32_t net) { return net == NO_NET || net < net_count; }

std::string place(int32_t x, int32_t y) {
  return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

// ---- Header and technology ----------------------------------------------------------

int write_header(std::string* out) {
  if (!name_ok(design_name.c_str(), 20)) return refuse_text("design name", design_name.c_str());
  const char* stack = layer_stack_text;
  if (!name_ok(stack, LAYER_STACK_TEXT_SIZE - 1)) return refuse_text("layer stack", stack);
  if (res_ratio_num != res_ratio_den || !in_range(res_ratio_num, 1, 1000))
    return refuse_value("the design", "scale ratio");
  if (!layer_count_valid(num_layers) || !in_range(grid_size, 1, WORLD_LIMIT) ||
      !in_range(via_code_default, 0, PAD_CODES - 1) || !in_range(via_shift, 0, 4) ||
      !in_range(via_rotation, 0, 359) || route_step_get() > WORLD_LIMIT ||
      router_backup_time_get() > static_cast<uint32_t>(INT32_MAX))
    return refuse_value("the design", "header");
  for (const design_point& p : {board_min, board_max, board_ref})
    if (!coord_ok(p.x) || !coord_ok(p.y)) return refuse_value("the board", place(p.x, p.y));
  for (uint32_t n : plane_net)
    if (!net_ok(n)) return refuse_value("the power planes", "net " + std::to_string(n));
  // The loader moves a design whose header box is off the origin so that
  // the box is centred. When the "BOARD" shape gives the board's extent (its
  // record comes after the header and sets the extent again), the header
  // holds a box centred on the origin around it instead, so that the design
  // reads back where it is.
  design_point lo = board_min, hi = board_max;
  if (find_shape("BOARD")) {
    lo = {std::min(board_min.x, -board_max.x), std::min(board_min.y, -board_max.y)};
    hi = {std::max(board_max.x, -board_min.x), std::max(board_max.y, -board_min.y)};
  }
  PUT(out, "*P %s %d %d\n", design_name.c_str(), DDF_VERSION_MAJOR, DDF_VERSION_MINOR);
  PUT(out, "%d,%d,%d,%d,%d,%d,%d,%d %s\n", hi.x, hi.y, lo.x, lo.y, grid_size, swap_level,
      res_ratio_num, num_layers, stack);
  PUT(out, "%d,%d\n", board_ref.x, board_ref.y);
  PUT(out, "%d %d %d\n", via_code_default, via_shift, via_rotation);
  PUT(out, "%X %u %d\n", router_opts_get(), router_backup_time_get(), route_step_get());
  for (int i = 0; i < 32; ++i) PUT(out, i ? " %u" : "%u", static_cast<unsigned>(layer_dir[i]));
  *out += '\n';
  for (int i = 0; i < 32; ++i) PUT(out, i ? " %u" : "%u", static_cast<unsigned>(plane_net[i]));
  *out += '\n';
  return 0;
}

bool pad_row_zero(const pad_shape& p) {
  return !(p.x1 || p.x2 || p.y || p.corner || p.clearance || p.dcode_h || p.dcode_v ||
           p.thermal_h || p.thermal_v);
}

int write_tech(std::string* out) {
  if (!tech_tables_exist()) return 0;
  for (int c = 0; c < TRC_CODES; ++c) {
    const int32_t w = trc_code_width(c), clr = trc_code_clearance(c);
    if (!in_range(w, 0, WORLD_LIMIT) || !in_range(clr, 0, WORLD_LIMIT))
      return refuse_value("trace code", std::to_string(c));
    PUT(out, "*TT %d,%d,%d\n", c, w, clr);
  }
  for (int g = 0; g < PAD_GROUPS; ++g)
    for (int c = 0; c < PAD_CODES; ++c) {
      const pad_shape& p = pad_shape_get(g, c);
      if (pad_row_zero(p)) continue;
      for (int32_t v : {p.x1, p.x2, p.y, p.corner, p.clearance})
        if (!in_range(v, INT16_MIN, INT16_MAX)) {
          show_error(ERR_SAVE_PAD_SIZE, c, g, v);
          return REFUSED;
        }
      PUT(out, "*T%d %d,%d,%d,%d,%d,%d,%u,%u,%u,%u\n", g, c, p.x1, p.x2, p.y, p.corner, p.clearance,
          static_cast<unsigned>(p.dcode_h), static_cast<unsigned>(p.dcode_v),
          static_cast<unsigned>(p.thermal_h), static_cast<unsigned>(p.thermal_v));
    }
  for (int c = 0; c < PAD_CODES; ++c) {
    const int32_t d = drill_diameter(c);
    if (d == 0) continue;
    if (!in_range(d, 0, WORLD_LIMIT)) return refuse_value("drill of pad code", std::to_string(c));
    PUT(out, "*TD %d,%d\n", c, d);
  }
  const int32_t outline = trc_code_clearance(TRC_CODE_BOARD);
  // The direction is one character of a field ended by a blank, read back
  // in upper case: any other letter than H and V is kept (it works as H).
  const auto direction = static_cast<unsigned char>(wave_direction);
  if (!in_range(drill_tolerance, 0, WORLD_LIMIT) || !in_range(outline, 0, WORLD_LIMIT) ||
      !in_range(wave_oversize[PAD_GROUP_TOP], 0, WORLD_LIMIT) ||
      !in_range(wave_oversize[PAD_GROUP_BOTTOM], 0, WORLD_LIMIT) || direction <= ' ' ||
      direction == 26 || std::toupper(direction) != direction)
    return refuse_value("the technology", "board values");
  PUT(out, "*TC %d %d\n", drill_tolerance, outline);
  PUT(out, "*TP %X\n", padstack_mask);
  PUT(out, "*TS %c %d %d\n", wave_direction, wave_oversize[PAD_GROUP_TOP],
      wave_oversize[PAD_GROUP_BOTTOM]);
  return 0;
}

// ---- Shapes and components ---------------------------------------------------------

int write_shapes(std::string* out) {
  for (const shape_rec* s = shape_list; s; s = s->next) {
    std::string body;
    if (shape_text_form(s, &body) != 0) return refuse_text("shape", s->name);
    *out += "*S ";
    *out += s->name;
    *out += '\n';
    *out += body;
  }
  return 0;
}

int text_triple(std::string* out, const cmp_text& t, const char* owner) {
  if (!in_range(t.x, -SHAPE_COORD_LIMIT, SHAPE_COORD_LIMIT) ||
      !in_range(t.y, -SHAPE_COORD_LIMIT, SHAPE_COORD_LIMIT))
    return refuse_value("component", owner);
  PUT(out, ",%d,%d,%u,%u,%u,%u", t.x, t.y, static_cast<unsigned>(t.angle),
      static_cast<unsigned>(t.width), static_cast<unsigned>(t.height),
      static_cast<unsigned>(t.line));
  return 0;
}

// The shortest decimal text that reads back as the same number, in the C
// locale's form.
std::string real_text(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Whether the shape gives the key with this value.
bool shape_gives(const shape_rec* s, const char* key, const char* value) {
  const shape_attr* a = shape_attrs(s);
  for (int i = 0; i < s->attr_count; ++i)
    if (std::strcmp(a[i].key, key) == 0) return std::strcmp(a[i].value, value) == 0;
  return false;
}

bool force_ok(int32_t v) { return v == NO_POINT || coord_ok(v); }

int write_component(std::string* out, const cmp_rec* c) {
  if (!cmp_name_valid(c->name)) return refuse_text("component name", c->name);
  if (!cmp_alias_valid(c->alias)) return refuse_text("component alias", c->alias);
  if (!c->shape) return refuse_value("component", c->name);
  const double real = c->place_real;
  if (!coord_ok(c->x) || !coord_ok(c->y) || !in_range(c->rotation, -ANGLE_FULL, ANGLE_FULL) ||
      !force_ok(c->force_x) || !force_ok(c->force_y) || !std::isfinite(real) ||
      std::fabs(real) > std::numeric_limits<float>::max())
    return refuse_value("component", c->name);
  PUT(out, "*C %s /%s %s\n", c->name, c->alias, c->shape->name);
  PUT(out, "%d,%d,%d", c->x, c->y, static_cast<int>(c->rotation));
  TRY(text_triple(out, c->name_text, c->name));
  TRY(text_triple(out, c->alias_text, c->name));
  // The placement words are written second word first.
  PUT(out, "\n%d,%d,%u,%u,%d,", c->force_x, c->force_y, static_cast<unsigned>(c->place_word2),
      static_cast<unsigned>(c->place_word1), c->place_long);
  *out += real_text(real);
  PUT(out, ",%u\n", static_cast<unsigned>(c->flags));
  // One line per shape pin; a pin without its pad keeps the lines aligned.
  for (int pin = 0; pin < c->shape->pin_count; ++pin) {
    uint32_t net = NO_NET, mask = 0;
    if (pad_handle* h = cmp_pin_pad(c, pin)) {
      // Only the component's own pad: another pad at that place is not it.
      if (h->pad->cmp == c && h->pad->pin == pin) {
        net = h->pad->net;
        mask = h->pad->mask;
      }
      pad_handle_free(h);
    }
    if (!net_ok(net)) return refuse_value("component", c->name);
    PUT(out, "%u %X\n", static_cast<unsigned>(net), mask);
  }
  // Attributes: KEY=value pairs, the last ended by ';' (an empty list is a
  // line holding ';'). A pair the shape gives with the same value is left
  // out: reading the file copies the shape's pairs the component lacks, so
  // it comes back, also where the file could not hold it (an empty value
  // ends the list, a text starting with '*' is refused).
  std::vector<const att_node*> atts;
  for (const att_node* a = c->atts; a; a = a->next) {
    const char* key = att_name(a);
    const char* value = att_value(a);
    if (shape_gives(c->shape, key, value)) continue;
    bool upper = key[0] != '*';
    for (const char* p = key; *p; ++p)
      if (*p >= 'a' && *p <= 'z') upper = false;
    if (!upper || !att_name_valid(key)) return refuse_text("attribute", key);
    if (!att_value_valid(value) || value[0] == '\0' || value[0] == '*')
      return refuse_text("attribute value", (std::string(key) + "=" + value).c_str());
    atts.push_back(a);
  }
  if (atts.empty()) *out += ";\n";
  for (size_t i = 0; i < atts.size(); ++i) {
    *out += att_name(atts[i]);
    *out += '=';
    *out += att_value(atts[i]);
    *out += i + 1 < atts.size() ? "\n" : ";\n";
  }
  return 0;
}

// ---- Copper -------------------------------------------------------------------------

struct chain_writer {
  std::string* out;
  int layer;
  int kind;
  int result = 0;

  void inner(const CNODE* n, bool* first, int32_t a) {
    if (!n || result) return;
    inner(n->left, first, a);
    const auto* s = static_cast<const trc_seg*>(n->data);
    if (!net_ok(s->net)) {
      result = refuse_value("copper on layer", std::to_string(layer));
      return;
    }
    if (!*first) *out += '\n';
    *first = false;
    PUT(out, "%d %d %d %u %u %u", n->key, s->high, kind, static_cast<unsigned>(s->net),
        static_cast<unsigned>(s->code), static_cast<unsigned>(s->flags & TRC_VARIABLE));
    inner(n->right, first, a);
  }

  void outer(const CNODE* n) {
    if (!n || result) return;
    outer(n->left);
    if (n->data) {
      PUT(out, "*L %d %d\n", layer, n->key);
      bool first = true;
      inner(static_cast<const CNODE*>(n->data), &first, n->key);
      *out += ";\n";
    }
    outer(n->right);
  }
};

int count_points(const gpoly* p) {
  int n = 0;
  for (const gpnt* q = p ? p->pnts : nullptr; q; q = q->next) ++n;
  return n;
}

int write_contour(std::string* out, const gpoly* p, int layer) {
  bool first = true;
  for (const gpnt* q = p->pnts; q; q = q->next) {
    if (!coord_ok(q->x) || !coord_ok(q->y))
      return refuse_value("polygon on layer", std::to_string(layer));
    PUT(out, first ? "%d %d" : " %d %d", q->x, q->y);
    first = false;
  }
  return 0;
}

int write_poly(std::string* out, int layer, const trc_poly* p) {
  const std::string which = std::to_string(layer);
  if (count_points(p->outline) < 3 || !net_ok(p->net) || (p->code & 0x3F) >= TRC_CODES)
    return refuse_value("polygon on layer", which);
  PUT(out, "*LP %d %u %u %u %u %u %u %u\n", layer, static_cast<unsigned>(p->net),
      static_cast<unsigned>(p->fill_pattern), static_cast<unsigned>(p->fill_dist),
      static_cast<unsigned>(p->code & 0x3F), static_cast<unsigned>(p->min_clear),
      static_cast<unsigned>(p->thermal), static_cast<unsigned>(p->flags & TRC_FILE_FLAGS));
  TRY(write_contour(out, p->outline, layer));
  // The loader puts each fill contour at the front of the list: written
  // last-first, the list keeps its order.
  std::vector<const gpoly*> fill;
  for (const glist* g = p->fill; g; g = g->next)
    if (g->item && g->item->pnts) fill.push_back(g->item);
  for (auto it = fill.rbegin(); it != fill.rend(); ++it) {
    *out += ":\n";
    TRY(write_contour(out, *it, layer));
  }
  *out += ";\n";
  return 0;
}

bool layer_has_copper(int layer) {
  for (int t = 0; t < 4; ++t)
    if (trc_trees[layer][t]) return true;
  for (int li = 0; li < 3; ++li)
    for (const trc_listed* r = trc_lists[layer][li].head; r; r = r->next)
      if (!r->sweep) return true;
  return false;
}

int write_copper(std::string* out) {
  // Layer 33 holds the board outline's copy, made from the "BOARD" shape; it
  // is not written.
  for (int layer = 1; layer < LAYER_BOARD; ++layer) {
    if (!layer_has_copper(layer)) continue;
    if (layer > num_layers) return refuse_value("copper on layer", std::to_string(layer));
    constexpr uint8_t kinds[4] = {TRC_HOR, TRC_VER, TRC_D45, TRC_D135};
    for (int t = 0; t < 4; ++t) {
      chain_writer w{out, layer, kinds[t]};
      w.outer(trc_trees[layer][t]);
      if (w.result) return w.result;
    }
    for (const trc_listed* r = trc_lists[layer][TRC_LIST_VEC].head; r; r = r->next) {
      if (r->sweep) continue;
      const auto* v = static_cast<const trc_vec*>(r);
      if (!net_ok(v->net) || !coord_ok(v->x1) || !coord_ok(v->y1) || !coord_ok(v->x2) ||
          !coord_ok(v->y2))
        return refuse_value("segment on layer", std::to_string(layer));
      PUT(out, "*LV %d %d %d %d %d %u %u %u\n", layer, v->x1, v->y1, v->x2, v->y2,
          static_cast<unsigned>(v->net), static_cast<unsigned>(v->code),
          static_cast<unsigned>(v->flags & TRC_FILE_FLAGS));
    }
    for (const trc_listed* r = trc_lists[layer][TRC_LIST_ARC].head; r; r = r->next) {
      if (r->sweep) continue;
      const garc* a = static_cast<const trc_arc*>(r)->arc;
      if (!net_ok(r->net) || !a || !coord_ok(a->cx) || !coord_ok(a->cy) ||
          !in_range(a->r, 0, 2 * WORLD_LIMIT))
        return refuse_value("arc on layer", std::to_string(layer));
      PUT(out, "*LA %d %d %d %d %d %d %u %u %u\n", layer, a->cx, a->cy, a->r, a->start,
          a->end - a->start, static_cast<unsigned>(r->net), static_cast<unsigned>(r->code),
          static_cast<unsigned>(r->flags & TRC_FILE_FLAGS));
    }
    for (const trc_listed* r = trc_lists[layer][TRC_LIST_POLY].head; r; r = r->next) {
      if (r->sweep) continue;
      TRY(write_poly(out, layer, static_cast<const trc_poly*>(r)));
    }
  }
  return 0;
}

// ---- Vias, nets, texts ------------------------------------------------------------

int collect_via(pad_handle* h, void* vias) {
  if (!h->pad->cmp) static_cast<std::vector<pad_handle>*>(vias)->push_back(*h);
  return 0;
}

int write_vias(std::string* out) {
  std::vector<pad_handle> vias;
  if (pad_tree) pad_walk(collect_via, 0, 0, &vias);
  for (size_t i = 0; i < vias.size(); ++i) {
    const pad_handle& h = vias[i];
    const pad_rec* p = h.pad;
    const int shift = p->flags & PAD_SHIFT_MASK;
    if (!coord_ok(h.x) || !coord_ok(h.y) || !net_ok(p->net) || shift > 4 ||
        !in_range(p->rot, -ANGLE_FULL, ANGLE_FULL))
      return refuse_value("via", place(h.x, h.y));
    if (i == 0 || vias[i - 1].x != h.x) PUT(out, "*V %d\n", h.x);
    const bool last = i + 1 == vias.size() || vias[i + 1].x != h.x;
    PUT(out, "%d %u %u %X %d %d %u %u%s", h.y, static_cast<unsigned>(p->net),
        static_cast<unsigned>(p->code), p->mask, static_cast<int>(p->rot), shift,
        static_cast<unsigned>(p->via_type & PAD_VIA_TYPE_MASK),
        (p->via_type & PAD_CODE_LOCKED) ? 1u : 0u, last ? ";\n" : "\n");
  }
  return 0;
}

bool extent_ok(int32_t v) { return v == NO_POINT || coord_ok(v); }

int write_nets(std::string* out) {
  for (uint32_t n = 0; n < net_count; ++n) {
    const net_rec* r = net_by_number(n);
    if (!r) {
      // A number without its record: written as a nameless net, so that the
      // numbering of every later net stays.
      PUT(out, "*N \" 0 %d %d %d %d 0 0 0;\n", NO_POINT, NO_POINT, NO_POINT, NO_POINT);
      continue;
    }
    if (r->name[0] && !net_name_valid(r->name)) return refuse_text("net name", r->name);
    if (!extent_ok(r->min_x) || !extent_ok(r->max_x) || !extent_ok(r->min_y) ||
        !extent_ok(r->max_y))
      return refuse_value("net", std::to_string(n));
    // The name always starts with '"', which also writes an empty name.
    PUT(out, "*N \"%s %u %d %d %d %d %d %d %u;\n", r->name, static_cast<unsigned>(r->flags),
        r->min_x, r->max_x, r->min_y, r->max_y, r->sum_x, r->sum_y, static_cast<unsigned>(r->pins));
  }
  return 0;
}

// A board text reads back the same when it is not empty, starts and ends
// with no blank and holds no control character (a line end would end it,
// byte 26 the file).
bool board_text_ok(const char* s) {
  const size_t n = std::strlen(s);
  if (n == 0 || s[0] == ' ' || s[0] == '\t' || s[n - 1] == ' ' || s[n - 1] == '\t') return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
    if (*p < ' ' || *p == 127) return false;
  return true;
}

int write_texts(std::string* out) {
  std::vector<const txt_rec*> texts;
  for (const txt_rec* t = txt_list; t; t = t->next) texts.push_back(t);
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
    const txt_rec* t = *it;
    if (!board_text_ok(t->text)) return refuse_text("board text", t->text);
    if (!coord_ok(t->x) || !coord_ok(t->y) || !in_range(t->rot, -ANGLE_FULL, ANGLE_FULL) ||
        t->layer > LAYER_MAX)
      return refuse_value("board text", t->text);
    PUT(out, "*X %d %d %u %u %u %d %u ", t->x, t->y, static_cast<unsigned>(t->height),
        static_cast<unsigned>(t->width), static_cast<unsigned>(t->line), static_cast<int>(t->rot),
        static_cast<unsigned>(t->layer));
    *out += t->text;
    *out += '\n';
  }
  return 0;
}

}  // namespace

int ddf_save_design(const char* path) {
  switch (ddf_save(path)) {
    case DDF_WRITE_OK:
      return DESIGN_SAVE_OK;
    case DDF_WRITE_READ_ONLY:
      return DESIGN_SAVE_READ_ONLY;
    default:
      return DESIGN_SAVE_FAILED;
  }
}

int ddf_write_text(std::string* out) {
  out->clear();
  TRY(write_header(out));
  TRY(write_tech(out));
  TRY(write_shapes(out));
  for (const cmp_rec* c = cmp_list; c; c = c->next) TRY(write_component(out, c));
  TRY(write_copper(out));
  TRY(write_vias(out));
  TRY(write_nets(out));
  TRY(write_texts(out));
  return DDF_WRITE_OK;
}

int ddf_save(const char* path) {
  const std::string file = path ? path : "";
  std::string text;
  if (ddf_write_text(&text) != DDF_WRITE_OK) return DDF_WRITE_REFUSED;
  if (!file.empty() && !file_replace_check(file)) {
    // A read-only design stays as it is; it can be saved under another name.
    if (file_write_last_refusal() == write_refusal::read_only) {
      show_error(ERR_SAVE_READ_ONLY, file);
      return DDF_WRITE_READ_ONLY;
    }
    // A link of another user, or a name that is no regular file, is left
    // as it is; any other reason is the system's and shows below.
    if (show_write_refusal()) return DDF_WRITE_FAILED;
  }
  stat_print_at(0,
                message_fmt(MSG_SAVING_DESIGN, std::string(path_file_part(file.c_str()))).c_str());
  const bool ok = !file.empty() && file_replace(file, text);
  const int error = errno;
  stat_clear();
  if (!ok) {
    if (!show_write_refusal())
      show_error(ERR_SAVE_FAILED, file, std::string(std::strerror(error ? error : EIO)));
    return DDF_WRITE_FAILED;
  }
  return DDF_WRITE_OK;
}

void ddf_io_register() {
  // A service installed before start-up (a test's stand-in) stays.
  if (design_load_available() || design_save_available()) return;
  design_io_service service;
  service.load = ddf_load_design;
  service.save = ddf_save_design;
  design_io_set(service);
}
