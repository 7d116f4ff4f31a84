#include "engine/edit/cleanup_marks.h"

#include <algorithm>
#include <vector>

#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "engine/edit/edit_record.h"
#include "libs/rtl/basetypes.h"

namespace {

// The marked straight pieces of every layer.
std::vector<trc_handle> marked_straight() {
  std::vector<trc_handle> marked;
  trc_sweep_marked(
      -WORLD_LIMIT, -WORLD_LIMIT, WORLD_LIMIT, WORLD_LIMIT, 0, TRC_STRAIGHT,
      [](trc_handle* h, void* context) {
        if (h->rec->flags & TRC_AUTOROUTED) {
          trc_handle copy;
          trc_handle_copy(&copy, h);
          static_cast<std::vector<trc_handle>*>(context)->push_back(copy);
        }
        return TRC_GO_ON;
      },
      &marked);
  return marked;
}

// A straight piece as its line and the stretch of x (y for a vertical one)
// it covers: every whole t is a board point of the line.
struct straight_line {
  int kind = 0;
  int64_t c = 0;  // y, x, x - y or x + y
  int32_t t1 = 0, t2 = 0;

  void point(int64_t t, int32_t* x, int32_t* y) const { trc_line_point(kind, c, t, x, y); }
  // Twice the t of the point of the line nearest to (x, y).
  int64_t foot2(int32_t x, int32_t y) const {
    switch (kind) {
      case TRC_HOR:
        return 2 * int64_t{x};
      case TRC_VER:
        return 2 * int64_t{y};
      case TRC_D45:
        return int64_t{x} + y + c;
      default:
        return int64_t{x} - y + c;
    }
  }
};

int64_t floor_half(int64_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }
int64_t ceil_half(int64_t v) { return -floor_half(-v); }

// Whether anything of the piece's net besides the piece touches its line's
// point (x, y): copper of the layer, or a pad or via.
bool end_touches(const trc_handle* piece, int32_t x, int32_t y) {
  trc_handle* probe = trc_make_seg(x, y, x, y, piece->layer, piece->rec->net, piece->rec->code & 63,
                                   piece->rec->flags);
  if (!probe) return true;
  bool touches = false;
  contact_rec* copper = trc_contacts(probe);
  for (const contact_rec* c = copper; c && !touches; c = c->next)
    touches = c->trc->rec != piece->rec;
  contacts_free(copper);
  if (!touches) {
    contact_rec* pads = trc_pad_contacts(probe);
    touches = pads != nullptr;
    pad_contacts_free(pads);
  }
  trc_free_seg(probe);
  return touches;
}

// Whether the objects are one group by themselves: copper touching copper
// or a pad (pads do not join each other here).
bool joined_without(const std::vector<trc_handle*>& copper, const std::vector<pad_handle*>& pads) {
  const size_t n = copper.size() + pads.size();
  if (n <= 1) return true;
  std::vector<size_t> root(n);
  for (size_t i = 0; i < n; ++i) root[i] = i;
  const auto find = [&](size_t i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  for (size_t i = 0; i < copper.size(); ++i) {
    for (size_t j = i + 1; j < copper.size(); ++j)
      if (trc_overlap(copper[i], copper[j]) == 2) root[find(i)] = find(j);
    for (size_t j = 0; j < pads.size(); ++j)
      if (trc_pad_relation(copper[i], pads[j]) == 2) root[find(i)] = find(copper.size() + j);
  }
  for (size_t i = 1; i < n; ++i)
    if (find(i) != find(0)) return false;
  return true;
}

// Whether the piece is shorter than the rests the joining of copper keeps.
bool shorter_than_a_rest(const straight_line& l) {
  const bool diagonal = l.kind == TRC_D45 || l.kind == TRC_D135;
  const int64_t extent = (diagonal ? 2 : 1) * (int64_t{l.t2} - l.t1);
  return extent < (diagonal ? (3 * int64_t{grid_size} + 1) / 2 : int64_t{grid_size});
}

// One piece: 1 when it was taken out or shortened.
int loose_trim_one(const trc_handle* piece, bool may_drop) {
  straight_line l;
  l.kind = piece->kind & TRC_STRAIGHT;
  int32_t x1, y1, x2, y2;
  if (!trc_seg_ends(piece, &x1, &y1, &x2, &y2)) return 0;
  switch (l.kind) {
    case TRC_HOR:
      l.c = y1, l.t1 = std::min(x1, x2), l.t2 = std::max(x1, x2);
      break;
    case TRC_VER:
      l.c = x1, l.t1 = std::min(y1, y2), l.t2 = std::max(y1, y2);
      break;
    case TRC_D45:
      l.c = int64_t{x1} - y1, l.t1 = std::min(x1, x2), l.t2 = std::max(x1, x2);
      break;
    case TRC_D135:
      l.c = int64_t{x1} + y1, l.t1 = std::min(x1, x2), l.t2 = std::max(x1, x2);
      break;
    default:
      return 0;
  }
  int32_t ax, ay, bx, by;
  l.point(l.t1, &ax, &ay);
  l.point(l.t2, &bx, &by);
  const bool touches1 = end_touches(piece, ax, ay);
  const bool touches2 = end_touches(piece, bx, by);
  if (touches1 && touches2) return 0;

  // What touches the piece, and the stretch between the outermost points
  // where it does.
  std::vector<trc_handle*> copper;
  std::vector<pad_handle*> pads;
  int64_t lo = touches1 ? l.t1 : l.t2, hi = touches2 ? l.t2 : l.t1;
  contact_rec* cl = trc_contacts(piece);
  for (const contact_rec* c = cl; c; c = c->next) {
    if (c->trc->rec == piece->rec) continue;
    bool known = false;
    for (const trc_handle* h : copper) known = known || h->rec == c->trc->rec;
    if (!known) copper.push_back(trc_handle_copy(trc_handle_new(), c->trc));
    lo = std::min(lo, floor_half(l.foot2(c->x, c->y)));
    hi = std::max(hi, ceil_half(l.foot2(c->x, c->y)));
  }
  contacts_free(cl);
  contact_rec* pl = trc_pad_contacts(piece);
  for (const contact_rec* c = pl; c; c = c->next) {
    bool known = false;
    for (const pad_handle* p : pads) known = known || p->pad == c->pad->pad;
    if (!known) pads.push_back(pad_handle_copy(pad_handle_new(), c->pad));
    int32_t px, py;
    pad_contact_centre(c, l.kind, &px, &py);
    lo = std::min(lo, floor_half(l.foot2(px, py)));
    hi = std::max(hi, ceil_half(l.foot2(px, py)));
  }
  pad_contacts_free(pl);
  lo = std::max<int64_t>(lo, l.t1);
  hi = std::min<int64_t>(hi, l.t2);

  // A piece goes when what touches it is joined without it (one object or
  // none, or objects that touch each other).
  const bool drop = (may_drop || shorter_than_a_rest(l)) && joined_without(copper, pads);
  trc_handle* shorter = nullptr;
  if (!drop && (!copper.empty() || !pads.empty()) && lo < hi && (lo > l.t1 || hi < l.t2)) {
    int32_t sx1, sy1, sx2, sy2;
    l.point(lo, &sx1, &sy1);
    l.point(hi, &sx2, &sy2);
    shorter = trc_make_seg(sx1, sy1, sx2, sy2, piece->layer, piece->rec->net, piece->rec->code & 63,
                           piece->rec->flags);
    // Everything that touched the piece must touch the shorter one.
    bool keeps = shorter != nullptr;
    for (const trc_handle* h : copper) keeps = keeps && trc_overlap(shorter, h) == 2;
    for (const pad_handle* p : pads) keeps = keeps && trc_pad_relation(shorter, p) == 2;
    if (!keeps && shorter) {
      trc_free_seg(shorter);
      shorter = nullptr;
    }
  }
  for (trc_handle* h : copper) trc_handle_free(h);
  for (pad_handle* p : pads) pad_handle_free(p);
  if (!drop && !shorter) return 0;

  edit_scope edit;
  trc_handle* out = trc_handle_copy(trc_handle_new(), piece);
  out->kind &= static_cast<uint8_t>(~TRC_UNSTORED);
  bool done = trc_remove(out) == 1;
  if (done && shorter) {
    int32_t sx1, sy1, sx2, sy2;
    trc_seg_ends(shorter, &sx1, &sy1, &sx2, &sy2);
    done = trc_insert_seg(sx1, sy1, sx2, sy2, piece->layer, piece->rec->net, piece->rec->code & 63,
                          piece->rec->flags) != nullptr;
  }
  if (shorter) trc_free_seg(shorter);
  if (done) {
    edit.commit();
    trc_handle_free(out);  // its record stays readable until the record ends
    return 1;
  }
  if (out->kind & TRC_UNSTORED) {
    edit.rollback();  // puts the piece back: the handle lets go of it
    out->kind &= static_cast<uint8_t>(~TRC_UNSTORED);
  }
  trc_handle_free(out);
  return 0;
}

// Adds the Variable straight pieces of the object's net on its layer that
// touch it (and are not in the list yet) to the list.
void add_touching(const trc_handle* from, std::vector<trc_handle>* out) {
  struct near_ctx {
    const trc_handle* from;
    std::vector<trc_handle>* out;
  } k{from, out};
  int32_t x1, y1, x2, y2;
  if (!trc_seg_ends(from, &x1, &y1, &x2, &y2)) return;
  trc_sweep(
      x1, y1, x2, y2, 0, std::max(0, trc_max_width()), from->layer, TRC_STRAIGHT,
      [](trc_handle* h, void* context) {
        auto* k = static_cast<near_ctx*>(context);
        const trc_rec* r = h->rec;
        if (r == k->from->rec || r->net != k->from->rec->net || !(r->flags & TRC_VARIABLE))
          return TRC_GO_ON;
        for (const trc_handle& o : *k->out)
          if (o.rec == r) return TRC_GO_ON;
        if (trc_overlap(k->from, h) != 2) return TRC_GO_ON;
        trc_handle copy;
        trc_handle_copy(&copy, h);
        k->out->push_back(copy);
        return TRC_GO_ON;
      },
      &k);
}

// The pieces to look at: the marked straight pieces and those touching the
// laid pieces, then the Variable straight pieces of their nets that touch
// them (the laying of a path or a move may leave a piece it retraced, or one
// beside the moved one, with an end that nothing reaches any more).
std::vector<trc_handle> trim_candidates(const std::vector<route_laid_piece>* laid, uint32_t net) {
  std::vector<trc_handle> out;
  for (const trc_handle& h : marked_straight())
    if (net == NO_NET || h.rec->net == net) out.push_back(h);
  if (laid) {
    for (const route_laid_piece& p : *laid) {
      if (net != NO_NET && p.net != net) continue;
      trc_handle* seg = trc_make_seg(p.x1, p.y1, p.x2, p.y2, p.layer, p.net, p.code, TRC_VARIABLE);
      if (!seg) continue;
      add_touching(seg, &out);
      trc_free_seg(seg);
    }
  }
  const size_t base = out.size();
  for (size_t i = 0; i < base; ++i) {
    const trc_handle from = out[i];
    add_touching(&from, &out);
  }
  return out;
}

}  // namespace

int trc_route_loose_trim(const loose_trim_scope& scope) {
  int changed = 0;
  edit_scope edit;
  // A piece that goes may leave the one it hung on with a loose end: a few
  // rounds, each over the pieces as they are then.
  for (int round = 0; round < 8; ++round) {
    int now = 0;
    for (const trc_handle& h : trim_candidates(scope.laid, scope.net))
      now += loose_trim_one(&h, scope.drop);
    changed += now;
    if (!now) break;
  }
  edit.commit();
  return changed;
}

int trc_route_marks_clear(int kinds) {
  // The marked objects are gathered first: a flag change moves no record,
  // but the walk need not rely on that. The straight pieces are looked for
  // only in the boxes that hold the marked ones.
  std::vector<trc_handle> marked;
  const trc_walk_fn gather = [](trc_handle* h, void* context) {
    if (h->rec->flags & TRC_AUTOROUTED) {
      trc_handle copy;
      trc_handle_copy(&copy, h);
      static_cast<std::vector<trc_handle>*>(context)->push_back(copy);
    }
    return TRC_GO_ON;
  };
  // The boxes help only while they lie within the world that sweeps reach
  // (before the first clear they are the whole world): else every object
  // is looked at.
  bool boxed = true;
  for (int l = 1; l <= num_layers && l <= LAYER_MAX; ++l) {
    int32_t x1, y1, x2, y2;
    if (trc_marked_box(l, &x1, &y1, &x2, &y2) &&
        (x1 < -WORLD_LIMIT || y1 < -WORLD_LIMIT || x2 > WORLD_LIMIT || y2 > WORLD_LIMIT))
      boxed = false;
  }
  int rest = kinds;
  if (boxed && (kinds & TRC_STRAIGHT)) {
    trc_sweep_marked(-WORLD_LIMIT, -WORLD_LIMIT, WORLD_LIMIT, WORLD_LIMIT, 0, kinds & TRC_STRAIGHT,
                     gather, &marked);
    rest &= ~TRC_STRAIGHT;
  }
  if (rest) trc_for_each(0, rest, gather, &marked);
  if (!marked.empty()) {
    edit_scope edit;
    for (trc_handle& h : marked)
      trc_head_set(&h, h.rec->net, h.rec->code, h.rec->flags & ~TRC_AUTOROUTED);
    edit.commit();
  }
  // No straight piece of the layers walked carries the mark now.
  if ((kinds & TRC_STRAIGHT) == TRC_STRAIGHT)
    for (int l = 1; l <= num_layers && l <= LAYER_MAX; ++l) trc_marked_box_clear(l);
  return static_cast<int>(marked.size());
}
