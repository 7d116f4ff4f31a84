#include "engine/db/dump.h"

#include <cinttypes>
#include <cstdio>

#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/cnode.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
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

void head(std::string* out, const trc_rec* r) {
  ADD(out, " net=%u code=%u flags=0x%02x", static_cast<unsigned>(r->net),
      static_cast<unsigned>(r->code), static_cast<unsigned>(r->flags));
}

void marks(std::string* out, const trc_rec* r) {
  if (r->sweep & TRC_MARK_DELETED) *out += " deleted";
  if (r->sweep & TRC_MARK_FREE) *out += " free";
}

void inner(std::string* out, int layer, int kind, int32_t a, const CNODE* n) {
  if (!n) return;
  inner(out, layer, kind, a, n->left);
  auto* s = static_cast<const trc_seg*>(n->data);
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

void outer(std::string* out, int layer, int kind, const CNODE* n) {
  if (!n) return;
  outer(out, layer, kind, n->left);
  inner(out, layer, kind, n->key, static_cast<const CNODE*>(n->data));
  outer(out, layer, kind, n->right);
}

void points(std::string* out, const gpoly* p) {
  *out += " pts=";
  if (!p) {
    *out += "none";
    return;
  }
  for (const gpnt* q = p->pnts; q; q = q->next) ADD(out, "(%d,%d)", q->x, q->y);
}

}  // namespace

std::string dump_copper(const dump_options& options) {
  std::string out;
  constexpr uint8_t kinds[4] = {TRC_HOR, TRC_VER, TRC_D45, TRC_D135};
  for (int layer = 1; layer < TRC_LAYERS; ++layer) {
    for (int t = 0; t < 4; ++t) outer(&out, layer, kinds[t], trc_trees[layer][t]);
    for (int li = 0; li < 3; ++li) {
      for (const trc_listed* r = trc_lists[layer][li].head; r; r = r->next) {
        if (r->sweep && !options.marked) continue;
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
  if (trc_size_tab)
    ADD(&out, "MAXTRC width=%d clearance=%d\n", trc_size_tab[TRC_MAX_WIDTH],
        trc_size_tab[TRC_MAX_CLEARANCE]);
  return out;
}

namespace {

std::string* pad_out = nullptr;

int dump_pad(pad_handle* h) {
  const pad_rec* p = h->pad;
  std::string& out = *pad_out;
  ADD(&out, "PAD (%d,%d) ", h->x, h->y);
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

std::string dump_pads() {
  std::string out;
  if (!pad_tree) return out;
  pad_out = &out;
  pad_walk(dump_pad, 0, 0);
  pad_out = nullptr;
  for (int c = 0; c < 256; ++c)
    if (pad_code_use[c] != 0) ADD(&out, "PADUSE %d %d\n", c, pad_code_use[c]);
  return out;
}

std::string dump_shapes() {
  std::string out;
  for (const shape_rec* s = shape_list; s; s = s->next) out += shape_dump(s);
  return out;
}

std::string dump_components() {
  std::string out;
  for (const cmp_rec* c = cmp_list; c; c = c->next) {
    ADD(&out, "CMP %s /%s shape=%s at=(%d,%d) rot=%d flags=0x%02x", c->name, c->alias,
        c->shape ? c->shape->name : "-", c->x, c->y, static_cast<int>(c->rotation),
        static_cast<unsigned>(c->flags));
    text_fields(&out, "name", c->name_text);
    text_fields(&out, "alias", c->alias_text);
    ADD(&out, " force=(%d,%d) place=%u,%u,%d,%g", c->force_x, c->force_y,
        static_cast<unsigned>(c->place_word1), static_cast<unsigned>(c->place_word2),
        c->place_long, c->place_real);
    for (const att_node* a = c->atts; a; a = a->next)
      ADD(&out, " %s=%s;", att_name(a), att_value(a));
    out += '\n';
  }
  return out;
}

std::string dump_design(const dump_options& options) {
  return dump_copper(options) + dump_pads() + dump_shapes() + dump_components();
}
