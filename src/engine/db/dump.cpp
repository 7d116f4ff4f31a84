/*
 * Writes each design store as plain text by walking it in a repeatable order and appending
 * formatted pieces to one string. Copper goes from the two-level segment trees (outer, then inner)
 * to the vector, arc and polygon lists, while pads and nets arrive through callbacks that get the
 * output string as their void pointer. Functions whose pool, index or table may not exist yet test
 * for it first and then return an empty text or leave the line out. dump_design joins the
 * sections; the clearance markers stay apart in dump_markers. Since results are compared as text,
 * changing a format, a separator or the order of a walk changes the outcome of every comparison
 * with a text saved earlier.
 */
#include "engine/db/dump.h"

#include <cinttypes>
#include <cstdio>

#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "libs/graph/geom.h"

namespace {

// Appends a formatted piece (the formats are the literals below).
#define ADD(out, ...)                                    \
  do {                                                   \
    char buffer_[256];                                   \
    std::snprintf(buffer_, sizeof buffer_, __VA_ARGS__); \
    *(out) += buffer_;                                   \
  } while (0)

// The leading space lets this follow any geometry text directly. It takes the common base record,
// so tree segments and list records end in the same three fields.
void head(std::string* out, const trc_rec* r) {
  ADD(out, " net=%u code=%u flags=0x%02x", static_cast<unsigned>(r->net),
      static_cast<unsigned>(r->code), static_cast<unsigned>(r->flags));
}

// The two marks are tested separately, so a record carrying both shows " deleted free".
// dump_copper calls this only when the marked option is set.
void marks(std::string* out, const trc_rec* r) {
  if (r->sweep & TRC_MARK_DELETED) *out += " deleted";
  if (r->sweep & TRC_MARK_FREE) *out += " free";
}

// In-order walk of one inner tree: left subtree, node, right subtree, which gives ascending low
// ends. The node's key is the low end and its data the segment holding the high end, so neither
// the layer, the kind nor the constant coordinate a is in the node; they are handed down from
// outer.
void inner(std::string* out, int layer, int kind, int32_t a, const CNODE* n) {
  if (!n) return;
  inner(out, layer, kind, a, n->left);
  auto* s = static_cast<const trc_seg*>(n->data);
  // A temporary handle is assembled from the tree position because trc_seg_ends works on handles.
  // Its fields must agree with the place in the tree, or the printed end points would not belong
  // to the segment.
  trc_handle h{};
  h.tag = TRC_TAG;
  h.kind = static_cast<uint8_t>(kind);
  h.layer = static_cast<uint32_t>(layer);
  h.a = a;
  h.b = n->key;
  h.rec = const_cast<trc_seg*>(s);
  int32_t x1, y1, x2, y2;
  trc_seg_ends(&h, &x1, &y1, &x2, &y2);
  switch (kind) {
    case TRC_HOR:
      ADD(out, "L%d HOR y=%d x=%d..%d", layer, a, n->key, s->high);
      break;
    case TRC_VER:
      ADD(out, "L%d VER x=%d y=%d..%d", layer, a, n->key, s->high);
      break;
    // For diagonals the stored values are the sum and difference coordinates, so the real end
    // points are printed beside them. Horizontal and vertical lines need no such pair, as their
    // stored values already are x and y.
    case TRC_D45:
      ADD(out, "L%d D45 d=%d s=%d..%d (%d,%d)-(%d,%d)", layer, a, n->key, s->high, x1, y1, x2, y2);
      break;
    default:
      ADD(out, "L%d D135 s=%d d=%d..%d (%d,%d)-(%d,%d)", layer, a, n->key, s->high, x1, y1, x2, y2);
      break;
  }
  head(out, s);
  *out += '\n';
  inner(out, layer, kind, a, n->right);
}

// Walks the tree of constant coordinates in order. Each node's key is one such coordinate and its
// data is the root of the inner tree with the segments lying on it.
void outer(std::string* out, int layer, int kind, const CNODE* n) {
  if (!n) return;
  outer(out, layer, kind, n->left);
  inner(out, layer, kind, n->key, static_cast<const CNODE*>(n->data));
  outer(out, layer, kind, n->right);
}

void points(std::string* out, const gpoly* p) {
  *out += " pts=";
  // A polygon without an outline prints "pts=none", which keeps it distinct from an outline with
  // an empty point list, printed as "pts=" alone.
  if (!p) {
    *out += "none";
    return;
  }
  for (const gpnt* q = p->pnts; q; q = q->next) ADD(out, "(%d,%d)", q->x, q->y);
}

}  // namespace

std::string dump_copper(const dump_options& options) {
  std::string out;
  // The position in this array is also the second index into trc_trees, so its order has to match
  // the order of the trees there.
  constexpr uint8_t kinds[4] = {TRC_HOR, TRC_VER, TRC_D45, TRC_D135};
  for (int layer = 1; layer < TRC_LAYERS; ++layer) {
    for (int t = 0; t < 4; ++t) outer(&out, layer, kinds[t], trc_trees[layer][t]);
    for (int li = 0; li < 3; ++li) {
      for (const trc_listed* r = trc_lists[layer][li].head; r; r = r->next) {
        // A non-zero sweep value means the record is still linked but marked; without the option
        // it must not show up as live copper.
        if (r->sweep && !options.marked) continue;
        // The list a record hangs in decides its type: the casts below rely on the list index
        // alone, with no check of the record itself.
        if (li == TRC_LIST_VEC) {
          auto* v = static_cast<const trc_vec*>(r);
          ADD(&out, "L%d VEC (%d,%d)-(%d,%d)", layer, v->x1, v->y1, v->x2, v->y2);
        } else if (li == TRC_LIST_ARC) {
          const garc* a = static_cast<const trc_arc*>(r)->arc;
          ADD(&out, "L%d ARC c=(%d,%d) r=%d a=%d..%d", layer, a->cx, a->cy, a->r, a->start, a->end);
        } else {
          auto* p = static_cast<const trc_poly*>(r);
          ADD(&out, "L%d POLY", layer);
          points(&out, p->outline);
          // Only the number of fill contours is written, not their points, so two fills with equal
          // counts look alike in the dump.
          int contours = 0;
          for (const glist* g = p->fill; g; g = g->next) ++contours;
          ADD(&out, " fill=%d pat=%u dist=%u clr=%u th=%u", contours,
              static_cast<unsigned>(p->fill_pattern), static_cast<unsigned>(p->fill_dist),
              static_cast<unsigned>(p->min_clear), static_cast<unsigned>(p->thermal));
        }
        head(&out, r);
        if (options.marked) marks(&out, r);
        out += '\n';
      }
    }
  }
  for (int c = 0; c < 32; ++c)
    if (trc_code_use[c] != 0) ADD(&out, "USE %d %d\n", c, trc_code_use[c]);
  if (tech_tables_exist())
    ADD(&out, "MAXTRC width=%d clearance=%d\n", trc_max_width(), trc_max_clearance());
  return out;
}

namespace {

int dump_pad(pad_handle* h, void* context) {
  const pad_rec* p = h->pad;
  std::string& out = *static_cast<std::string*>(context);
  ADD(&out, "PAD (%d,%d) ", h->x, h->y);
  // A pad record without a component is a via and has no pin number to print.
  if (p->cmp)
    ADD(&out, "cmp=%s pin=%u", p->cmp->name, static_cast<unsigned>(p->pin));
  else
    out += "via";
  ADD(&out, " net=%u code=%u mask=%08X rot=%d type=%u flags=0x%02x\n",
      static_cast<unsigned>(p->net), static_cast<unsigned>(p->code), p->mask,
      static_cast<int>(p->rot), static_cast<unsigned>(p->via_type),
      static_cast<unsigned>(p->flags));
  return 0;
}

void text_fields(std::string* out, const char* label, const cmp_text& t) {
  ADD(out, " %s=(%d,%d) a=%u h=%u w=%u l=%u", label, t.x, t.y, static_cast<unsigned>(t.angle),
      static_cast<unsigned>(t.height), static_cast<unsigned>(t.width),
      static_cast<unsigned>(t.line));
}

}  // namespace

// Without a pad tree the text is empty, and the usage counts are left out as well.
std::string dump_pads() {
  std::string out;
  if (!pad_tree) return out;
  pad_walk(dump_pad, 0, 0, &out);
  for (int c = 0; c < 256; ++c)
    if (pad_code_use[c] != 0) ADD(&out, "PADUSE %d %d\n", c, pad_code_use[c]);
  return out;
}

std::string dump_header() {
  std::string out;
  // Joined directly instead of through ADD, so the name is not bound by the size of that macro's
  // buffer; the same goes for the layer stack text.
  out += "DESIGN name=" + design_name + "\n";
  ADD(&out, "BOARD (%d,%d)-(%d,%d) ref=(%d,%d)\n", board_min.x, board_min.y, board_max.x,
      board_max.y, board_ref.x, board_ref.y);
  ADD(&out, "GRID %d swap=%d res=%d/%d\n", grid_size, swap_level, res_ratio_num, res_ratio_den);
  ADD(&out, "LAYERS %d stack=", num_layers);
  out += layer_stack_text;
  out += " spans=";
  // The table ends at the first LAYER_SPAN_END entry or when it is full. The comma is written
  // before every span but the first: spans 1 to 2 and 2 to 3 give "1-2,2-3".
  for (int i = 0; i < VIA_TYPES && via_spans[i].from != LAYER_SPAN_END; ++i)
    ADD(&out, "%s%u-%u", i ? "," : "", static_cast<unsigned>(via_spans[i].from),
        static_cast<unsigned>(via_spans[i].to));
  out += '\n';
  ADD(&out, "VIADEF code=%d shift=%d rot=%d\n", via_code_default, via_shift, via_rotation);
  ADD(&out, "ROUTER opts=0x%02x backup=%u step=%d\n", static_cast<unsigned>(router_opts_get()),
      static_cast<unsigned>(router_backup_time_get()), route_step_get());
  out += "LAYERDIR";
  for (uint8_t d : layer_dir) ADD(&out, " %u", static_cast<unsigned>(d));
  out += "\nPLANES";
  for (uint32_t n : plane_net) ADD(&out, " %u", static_cast<unsigned>(n));
  out += '\n';
  return out;
}

// Empty while the technology tables do not exist, because the rows below are read from them.
std::string dump_tech() {
  std::string out;
  if (!tech_tables_exist()) return out;
  for (int c = 0; c < TRC_CODES; ++c)
    if (trc_code_width(c) || trc_code_clearance(c))
      ADD(&out, "TRC %d width=%d clearance=%d\n", c, trc_code_width(c), trc_code_clearance(c));
  for (int g = 0; g < PAD_GROUPS; ++g)
    for (int c = 0; c < PAD_CODES; ++c) {
      const pad_shape& p = pad_shape_get(g, c);
      // One non-zero field is enough to print the row, so a new field of pad_shape has to be added
      // both to this test and to the format.
      if (p.x1 || p.x2 || p.y || p.corner || p.clearance || p.dcode_h || p.dcode_v || p.thermal_h ||
          p.thermal_v)
        ADD(&out, "PADSHAPE %d/%d x1=%d x2=%d y=%d corner=%d clr=%d d=%u,%u th=%u,%u\n", g, c, p.x1,
            p.x2, p.y, p.corner, p.clearance, static_cast<unsigned>(p.dcode_h),
            static_cast<unsigned>(p.dcode_v), static_cast<unsigned>(p.thermal_h),
            static_cast<unsigned>(p.thermal_v));
    }
  for (int c = 0; c < PAD_CODES; ++c)
    if (drill_diameter(c) || drill_radius(c))
      ADD(&out, "DRILL %d dia=%d rad=%d\n", c, drill_diameter(c), drill_radius(c));
  // A wave direction of zero is printed as '-'. Written with %c it would put a null character in
  // the buffer, and the append would stop there, losing the two oversizes and the line end.
  ADD(&out, "BOARDVALUES tol=%d outline=%d mask=0x%08x wave=%c,%d,%d\n", drill_tolerance,
      trc_code_clearance(TRC_CODE_BOARD), static_cast<unsigned>(padstack_mask),
      wave_direction ? wave_direction : '-', wave_oversize[PAD_GROUP_TOP],
      wave_oversize[PAD_GROUP_BOTTOM]);
  return out;
}

namespace {

void dump_one_net(net_rec* r, uint32_t number, void* out) {
  ADD(static_cast<std::string*>(out),
      "NET %u name=\"%s\" flags=0x%02x ext=(%d,%d)-(%d,%d) sum=(%d,%d) pins=%u\n",
      static_cast<unsigned>(number), r->name, static_cast<unsigned>(r->flags), r->min_x, r->min_y,
      r->max_x, r->max_y, r->sum_x, r->sum_y, static_cast<unsigned>(r->pins));
}

}  // namespace

// Without the net index there is nothing to walk and the text stays empty.
std::string dump_nets() {
  std::string out;
  if (net_index) net_for_each(dump_one_net, &out);
  return out;
}

std::string dump_texts() {
  std::string out;
  for (const txt_rec* t = txt_list; t; t = t->next)
    ADD(&out, "TEXT (%d,%d) h=%u w=%u line=%u rot=%d layer=%u \"%s\"\n", t->x, t->y,
        static_cast<unsigned>(t->height), static_cast<unsigned>(t->width),
        static_cast<unsigned>(t->line), static_cast<int>(t->rot), static_cast<unsigned>(t->layer),
        t->text);
  return out;
}

std::string dump_shapes() {
  std::string out;
  for (const shape_rec* s = shape_list; s; s = s->next) out += shape_dump(s);
  return out;
}

// One line is built up in several pieces per component, and the newline is added only after the
// last attribute. A component without a shape prints "-" so that the field is still present.
std::string dump_components() {
  std::string out;
  for (const cmp_rec* c = cmp_list; c; c = c->next) {
    ADD(&out, "CMP %s /%s shape=%s at=(%d,%d) rot=%d flags=0x%02x", c->name, c->alias,
        c->shape ? c->shape->name : "-", c->x, c->y, static_cast<int>(c->rotation),
        static_cast<unsigned>(c->flags));
    text_fields(&out, "name", c->name_text);
    text_fields(&out, "alias", c->alias_text);
    ADD(&out, " force=(%d,%d) place=%u,%u,%d,%g", c->force_x, c->force_y,
        static_cast<unsigned>(c->place_word1), static_cast<unsigned>(c->place_word2), c->place_long,
        c->place_real);
    // Each attribute ends with its own semicolon, the last one included, so a component without
    // attributes adds nothing here.
    for (const att_node* a = c->atts; a; a = a->next)
      ADD(&out, " %s=%s;", att_name(a), att_value(a));
    out += '\n';
  }
  return out;
}

// The options reach only the copper section; the other sections have no marked form.
std::string dump_design(const dump_options& options) {
  return dump_header() + dump_tech() + dump_copper(options) + dump_pads() + dump_shapes() +
         dump_components() + dump_nets() + dump_texts();
}

// The total is counted while the markers are printed, so the state line comes last and appears
// even for an empty list, with count=0.
std::string dump_markers() {
  std::string out;
  int n = 0;
  for (const drc_mark* m = drc_marks(); m; m = m->next, ++n)
    ADD(&out, "MARK (%d,%d)\n", m->x, m->y);
  ADD(&out, "MARKS count=%d drawn=%d result=%d inherit=%d\n", n, drc_marks_drawn(),
      drc_result_get(), inherit_net);
  return out;
}
