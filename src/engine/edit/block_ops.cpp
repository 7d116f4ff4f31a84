// Moving and turning the floating block, the placement check and the putting
// down, leaving copies in the design with fresh component names and nets,
// and the conflict points of a refused placement.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/drc.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/disp/draw.h"
#include "engine/edit/block.h"
#include "engine/edit/block_internal.h"
#include "engine/edit/edit_record.h"
#include "host/backlog.h"
#include "host/crsh.h"
#include "host/errors.h"
#include "host/gfx.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/graph/trig.h"
#include "libs/rtl/names.h"

namespace {

// Moves and turns a floating block of components and copper, tests whether it would fit at a new
// place, and leaves renamed copies of it in the design. The move parameters sit in one shared
// record that both the check and the real move fill before they walk the lists, so the two use the
// same arithmetic. Dropping a copy first gives the block fresh nets, then stores duplicates, then
// renames the floating components for the next drop. Points where a placement collides are kept in
// a set and marked on screen by drawing that a second pass undoes.
constexpr int32_t kFullTurn = 23040;
constexpr int kRopXor = 1;

int32_t saved_x = 0, saved_y = 0;
int32_t drag_angle = 0;

// The shift dx, dy and the turn by angle about cx, cy. The centre is given in destination
// coordinates, because the shift is applied before the turn.
struct move_params {
  int32_t cx = 0, cy = 0, dx = 0, dy = 0, angle = 0;
};
move_params mp;

// Keeping each point once matters for the drawing as well: a point held twice would be drawn twice
// in exclusive-or mode and so vanish.
std::set<std::pair<int32_t, int32_t>> conflicts;
// Whether the marks are on the screen now. It has to follow the drawing exactly, since the same
// call both draws and erases.
bool marks_shown = false;

int pin_count(const cmp_rec* c) { return c && c->shape ? c->shape->pin_count : 0; }

void move_point(int32_t* x, int32_t* y) {
  *x += mp.dx;
  *y += mp.dy;
  // Turning after the shift keeps the reference point fixed. With the reference going from
  // (100,100) to (500,300), a point at (150,100) is shifted to (550,300) and only then turned
  // about (500,300).
  if (mp.angle != 0) rotate_point_about(mp.cx, mp.cy, x, y, mp.angle);
}

// The new position is worked out in locals and handed over with the rotation in one pad_set_fields
// call; code and mask pass through unchanged. Without a turn the stored rotation is kept as it is,
// not reduced.
void move_pad(pad_handle* h) {
  int32_t x = h->x, y = h->y;
  move_point(&x, &y);
  const int16_t rot =
      static_cast<int16_t>(mp.angle != 0 ? block_turn(h->pad->rot, mp.angle) : h->pad->rot);
  pad_set_fields(h, x, y, h->pad->code, rot, h->pad->mask);
}

// A straight piece from its moved ends: the kind follows the new direction
// (a quarter turn makes a horizontal piece vertical and D45 D135), the keys
// and the high end are those of that kind.
void move_straight(trc_handle* h) {
  int32_t x1, y1, x2, y2;
  if (!trc_seg_ends(h, &x1, &y1, &x2, &y2)) return;
  move_point(&x1, &y1);
  move_point(&x2, &y2);
  // The tests run in order, so a piece of zero length counts as vertical, and whatever fits none
  // of the first three becomes D135. Turns must therefore keep straight pieces on the horizontal,
  // vertical or diagonal directions. The differences are taken in 64 bits so that large
  // coordinates cannot overflow.
  const int kind = x1 == x2                               ? TRC_VER
                   : y1 == y2                             ? TRC_HOR
                   : int64_t{x1} - y1 == int64_t{x2} - y2 ? TRC_D45
                                                          : TRC_D135;
  int64_t line1, along1, line2, along2;
  trc_line_coords(kind, x1, y1, &line1, &along1);
  trc_line_coords(kind, x2, y2, &line2, &along2);
  h->kind = static_cast<uint8_t>((h->kind & TRC_UNSTORED) | kind);
  h->a = static_cast<int32_t>(line1);
  // A turn can reverse the ends, so low and high are chosen anew: ends at 0 and 100 along the line
  // that land at 0 and -100 give b = -100 and high = 0.
  h->b = static_cast<int32_t>(std::min(along1, along2));
  static_cast<trc_seg*>(h->rec)->high = static_cast<int32_t>(std::max(along1, along2));
}

void move_trc(trc_handle* h) {
  const int kind = h->kind & ~TRC_UNSTORED;
  switch (kind) {
    case TRC_HOR:
    case TRC_VER:
    case TRC_D45:
    case TRC_D135:
      move_straight(h);
      break;
    case TRC_VEC: {
      auto* v = static_cast<trc_vec*>(h->rec);
      move_point(&v->x1, &v->y1);
      move_point(&v->x2, &v->y2);
      // Keeps the ends ordered by x, then by y. A half turn about the origin takes (0,0)-(100,50)
      // to (0,0)-(-100,-50), which is swapped to (-100,-50)-(0,0).
      if (v->x1 > v->x2 || (v->x1 == v->x2 && v->y1 > v->y2)) {
        std::swap(v->x1, v->x2);
        std::swap(v->y1, v->y2);
      }
      break;
    }
    case TRC_ARC: {
      garc* a = static_cast<trc_arc*>(h->rec)->arc;
      int32_t cx = a->cx, cy = a->cy;
      move_point(&cx, &cy);
      const int32_t sweep = int32_t{a->end} - a->start;
      // Only the start angle turns; the sweep is passed on as it was. A start of 20000 turned by
      // 5760 gives 25760, which wraps to 2720.
      arc_set(a, cx, cy, a->r, (int32_t{a->start} + mp.angle) % kFullTurn, sweep);
      break;
    }
    case TRC_POLY: {
      auto* p = static_cast<trc_poly*>(h->rec);
      poly_transform(p->outline, mp.cx, mp.cy, mp.dx, mp.dy, mp.angle);
      // The fill gets the same transform as its outline, so the two stay aligned without the fill
      // being worked out again.
      poly_list_transform(p->fill, mp.cx, mp.cy, mp.dx, mp.dy, mp.angle);
      break;
    }
    default:
      stat_message("\r\nblock: bad copper kind %d", kind);
      break;
  }
}

void obj_move(obj_node* n) {
  switch (n->cls) {
    case OBJ_CLASS_PAD:
      move_pad(static_cast<pad_handle*>(n->object));
      break;
    case OBJ_CLASS_CMP: {
      auto* o = static_cast<cmp_obj*>(n->object);
      cmp_rec* c = o->cmp;
      move_point(&c->x, &c->y);
      if (mp.angle != 0) c->rotation = static_cast<int16_t>(block_turn(c->rotation, mp.angle));
      // The pads hold absolute positions of their own, so they must move along with the component.
      // Pins without a handle are skipped.
      for (int i = 0; i < pin_count(c); ++i)
        if (o->pins[i]) move_pad(o->pins[i]);
      break;
    }
    case OBJ_CLASS_TXT: {
      auto* t = static_cast<txt_rec*>(n->object);
      move_point(&t->x, &t->y);
      if (mp.angle != 0) t->rot = static_cast<int16_t>(block_turn(t->rot, mp.angle));
      break;
    }
    case OBJ_CLASS_TRC:
      move_trc(static_cast<trc_handle*>(n->object));
      break;
    case NO_OBJ:
      stat_message("\r\n_obj_move : type = NO_OBJ");
      break;
    default:
      stat_message("\r\n_obj_move : Bad type %d", static_cast<int>(n->cls));
      break;
  }
}

void mark_draw(int32_t x, int32_t y) {
  draw_circle(x, y, 7, 15, 0, 0, kRopXor);
  draw_circle(x, y, 4, 0, 0, 0, kRopXor);
}

// ---- Renaming --------------------------------------------------------------------------

struct name_parts {
  std::string prefix;
  long long number = 0;
};

// Splits a name into its text and trailing number, such as "R12" into "R" and 12. When the split
// fails, the whole name is the prefix and the number is 0, so the first new name made from it ends
// in 1.
name_parts split_name(const char* name) {
  char prefix[CMP_NAME_MAX + 2] = {}, suffix[CMP_NAME_MAX + 2] = {};
  name_parts p;
  if (name_split_digits(prefix, suffix, name) < 0) {
    p.prefix = name;
    return p;
  }
  p.prefix = prefix;
  p.number = std::atoll(suffix);
  return p;
}

const char kCopyPrefix[] = "$COPY$";

// Maps a source net to its fresh net, made when the net is first met and reused afterwards, so
// items that shared a net still share one. The flags of the first item met decide those of the new
// net. If net_new gives NO_NET, the entry stays open and the next item on that net tries again
// with the next number.
uint32_t copy_net(std::vector<uint32_t>& map, uint32_t net, long long* counter, uint8_t flags) {
  if (net == NO_NET || net >= map.size()) return NO_NET;
  if (map[net] == NO_NET) {
    ++*counter;
    const std::string name = kCopyPrefix + std::to_string(*counter);
    map[net] = net_new(name.c_str(), flags);
  }
  return map[net];
}

}  // namespace

// ---- Drag state ------------------------------------------------------------------------

void block_drag_state_clear() {
  saved_x = saved_y = 0;
  drag_angle = 0;
}
void block_saved_ref_get(int32_t* x, int32_t* y) {
  *x = saved_x;
  *y = saved_y;
}
void block_saved_ref_set(int32_t x, int32_t y) {
  saved_x = x;
  saved_y = y;
}
int32_t block_angle_get() { return drag_angle; }
void block_angle_set(int32_t angle) { drag_angle = angle; }

// ---- Moving ------------------------------------------------------------------------------

int32_t block_turn(int32_t r, int32_t a) {
  int32_t t = (r + a) % kFullTurn;
  if (r < 0 && t >= 0) t -= kFullTurn;
  return t;
}

void obj_move_list(obj_list list, int32_t cx, int32_t cy, int32_t dx, int32_t dy, int32_t angle) {
  mp = {cx, cy, dx, dy, angle};
  for (obj_node* n = list; n; n = n->next) obj_move(n);
}

// Returns 1 when the block fits and 0 with an error shown; nothing is moved, as the new positions
// are worked out in locals. Components go first, and copper is looked at only when they all fit.
int block_place_check(obj_list copper, obj_list cmps, int32_t cx, int32_t cy, int32_t dx,
                      int32_t dy, int32_t angle) {
  mp = {cx, cy, dx, dy, angle};
  conflict_marks_draw(3);
  conflict_points_free();
  bool ok = true;
  // The loop does not stop at the first misfit, so the conflict points of all the components are
  // gathered before the marks are drawn together.
  for (obj_node* n = cmps; n; n = n->next) {
    const cmp_rec* c = static_cast<const cmp_obj*>(n->object)->cmp;
    int32_t x = c->x, y = c->y;
    move_point(&x, &y);
    const int32_t rot = angle != 0 ? block_turn(c->rotation, angle) : c->rotation;
    if (!shp_fit_block(c->shape, x, y, rot)) ok = false;
  }
  // The set was emptied above, so any point in it now came from this check. A misfit without a
  // point falls through to the working area error at the end.
  if (!conflicts.empty()) {
    show_error_status(ERR_POSITION_TAKEN);
    conflict_marks_draw(1);
    return 0;
  }
  if (ok) {
    for (obj_node* n = copper; n && ok; n = n->next) {
      switch (n->cls) {
        case OBJ_CLASS_PAD: {
          const auto* h = static_cast<const pad_handle*>(n->object);
          int32_t x = h->x, y = h->y;
          move_point(&x, &y);
          if (pad_exists_at(x, y)) {
            conflict_point_add(x, y);
            show_error_status(ERR_POSITION_TAKEN);
            ok = false;
          } else if (pad_outside_area(h, cx, cy, dx, dy, angle)) {
            ok = false;
          }
          break;
        }
        case OBJ_CLASS_TRC:
          if (trc_outside_area(static_cast<const trc_handle*>(n->object), cx, cy, dx, dy, angle))
            ok = false;
          break;
        case OBJ_CLASS_TXT:
          if (txt_outside_area(static_cast<const txt_rec*>(n->object), cx, cy, dx, dy, angle))
            ok = false;
          break;
        default:
          break;
      }
    }
    if (!conflicts.empty()) {
      conflict_marks_draw(1);
      return 0;
    }
    if (ok) return 1;
  }
  show_error(ERR_OUTSIDE_WORKING_AREA);
  return 0;
}

void block_changed_mark() {
  edit_scope scope;
  design_changed(OBJ_ALL);
  scope.commit();
}

// The angle is a further turn, not an absolute one, so calling again with the same angle turns the
// block again. No fit is tested here; that is the job of block_place_check. With no shift and no
// turn the block is only shown and the design is not marked changed.
void block_place(int32_t x, int32_t y, int32_t angle) {
  block_rec* b = block_current();
  if (!b) return;
  if (x != b->ref_x || y != b->ref_y || angle != 0) {
    block_changed_mark();
    const int32_t dx = x - b->ref_x, dy = y - b->ref_y;
    obj_move_list(b->cmps, x, y, dx, dy, angle);
    obj_move_list(b->copper, x, y, dx, dy, angle);
    poly_transform(b->outline, x, y, dx, dy, angle);
    // The reference point is updated last, because the shift was measured from the old one; the
    // next placement starts from here.
    b->ref_x = x;
    b->ref_y = y;
  }
  block_lists_show(true);
  block_outline_show();
}

// ---- Copies --------------------------------------------------------------------------------

int block_drop_copy(obj_list copper, obj_list cmps) {
  edit_scope scope;
  // This must come before the duplication, so that the copies left behind carry the fresh nets.
  block_net_rename(copper, cmps);
  for (obj_node* n = copper; n; n = n->next) {
    switch (n->cls) {
      case OBJ_CLASS_PAD: {
        auto* src = static_cast<pad_handle*>(n->object);
        pad_handle* h = pad_dup(src, src->pad->cmp);
        pad_reinsert(h);
        pad_handle_free(h);
        break;
      }
      case OBJ_CLASS_TRC: {
        trc_handle* h = trc_dup(static_cast<trc_handle*>(n->object));
        if (!h) break;
        h->kind |= TRC_UNSTORED;
        trc_reinsert(h);
        trc_handle_free(h);
        break;
      }
      case OBJ_CLASS_TXT:
        block_text_link(txt_copy(static_cast<txt_rec*>(n->object)));
        break;
      default:
        break;
    }
  }
  // The components are linked in one pass over the component list, then
  // their pads stored.
  std::vector<std::pair<cmp_rec*, const cmp_obj*>> copies;
  for (obj_node* n = cmps; n; n = n->next) {
    const auto* o = static_cast<const cmp_obj*>(n->object);
    copies.emplace_back(cmp_copy(o->cmp), o);
  }
  std::vector<cmp_rec*> records;
  for (const auto& p : copies) records.push_back(p.first);
  cmp_link_many(records.data(), records.size());
  for (const auto& [c, o] : copies) {
    for (int i = 0; i < pin_count(c); ++i) {
      if (!o->pins[i]) continue;
      // The duplicate is made for the new component c, not for the floating one that owns the
      // source pad.
      pad_handle* h = pad_dup(o->pins[i], c);
      if (pad_reinsert(h)) net_extent_add(h->pad->net, h->x, h->y);
      pad_handle_free(h);
    }
  }
  scope.commit();
  // The copies already stored keep the names the block had; the floating components take the next
  // ones. A return of 0 means a new name did not fit, and the stored copies remain.
  return cmp_copy_rename(cmps);
}

// Numbers go on from the highest in use for each prefix, in the design or in the block so far.
// With R1 and R7 in the design, block components R3 and R4 become R8 and R9. The counter rises
// with each name, so the new names cannot repeat one another.
int cmp_copy_rename(obj_list cmps) {
  std::vector<std::pair<std::string, long long>> counters;
  // The reference returned points into the vector, and the next call may insert and make it
  // invalid; use it before asking for another prefix.
  auto counter_of = [&counters](const std::string& prefix) -> long long& {
    for (auto& c : counters)
      if (c.first == prefix) return c.second;
    counters.insert(counters.begin(), {prefix, 0});
    return counters.front().second;
  };
  for (const cmp_rec* c = cmp_list; c; c = c->next) {
    const name_parts p = split_name(c->name);
    long long& k = counter_of(p.prefix);
    if (p.number > k) k = p.number;
  }
  // Every new name is formed first: a name that does not fit refuses the
  // whole renaming (a shortened name could repeat another).
  std::vector<std::string> names;
  for (obj_node* n = cmps; n; n = n->next) {
    const cmp_rec* c = static_cast<const cmp_obj*>(n->object)->cmp;
    const name_parts p = split_name(c->name);
    long long& k = counter_of(p.prefix);
    if (p.number > k) k = p.number;
    ++k;
    std::string name = p.prefix + std::to_string(k);
    if (name.size() > static_cast<size_t>(CMP_NAME_MAX)) {
      show_error(ERR_TEXT_TOO_LONG, CMP_NAME_MAX);
      return 0;
    }
    names.push_back(std::move(name));
  }
  size_t i = 0;
  for (obj_node* n = cmps; n; n = n->next, ++i) {
    cmp_rec* c = static_cast<cmp_obj*>(n->object)->cmp;
    std::snprintf(c->name, sizeof c->name, "%s", names[i].c_str());
    backanno_log_entry(2, c->name, c->alias, c->shape ? c->shape->name : "");
  }
  return 1;
}

void block_net_rename(obj_list copper, obj_list cmps) {
  if (net_count == 0) return;
  long long counter = 0;
  // Finds the highest number among the nets named "$COPY$" plus digits. With "$COPY$3" and
  // "$COPY$12" present, the next net made is "$COPY$13"; a name like "$COPY$A5" has another prefix
  // and does not count.
  net_for_each(
      [](net_rec* r, uint32_t, void* context) {
        const size_t len = sizeof kCopyPrefix - 1;
        if (std::strncmp(r->name, kCopyPrefix, len) != 0) return;
        const name_parts p = split_name(r->name);
        if (p.prefix != kCopyPrefix) return;
        auto* k = static_cast<long long*>(context);
        if (p.number > *k) *k = p.number;
      },
      &counter);
  std::vector<uint32_t> map(net_count, NO_NET);
  auto pad_net = [&map, &counter](pad_handle* h) {
    const uint32_t src = h->pad->net;
    const net_rec* r = src != NO_NET ? net_by_number(src) : nullptr;
    h->pad->net = copy_net(map, src, &counter, r ? r->flags : 0);
  };
  for (obj_node* n = copper; n; n = n->next) {
    if (n->cls == OBJ_CLASS_TRC) {
      trc_rec* r = static_cast<trc_handle*>(n->object)->rec;
      // For a trace the flags offered for the new net are the low six bits of its code, whereas a
      // pad offers those of its old net's record.
      r->net = copy_net(map, r->net, &counter, static_cast<uint8_t>(r->code & 63));
    } else if (n->cls == OBJ_CLASS_PAD) {
      pad_net(static_cast<pad_handle*>(n->object));
    }
  }
  for (obj_node* n = cmps; n; n = n->next) {
    auto* o = static_cast<cmp_obj*>(n->object);
    for (int i = 0; i < pin_count(o->cmp); ++i) {
      pad_handle* h = o->pins[i];
      if (!h || h->pad->net == NO_NET) continue;
      pad_net(h);
      // Looked up again after the renaming, so the log gets the name of the new net.
      const net_rec* r = h->pad->net != NO_NET ? net_by_number(h->pad->net) : nullptr;
      const char* pin = pad_pin_name(h);
      backanno_log_entry(8, r ? r->name : "", o->cmp->name, pin ? pin : "");
    }
  }
}

void block_glue_set(obj_list cmps, int glue) {
  for (obj_node* n = cmps; n; n = n->next) {
    cmp_rec* c = static_cast<cmp_obj*>(n->object)->cmp;
    if (glue)
      c->flags |= CMP_GLUED;
    else
      c->flags &= static_cast<uint8_t>(~CMP_GLUED);
  }
  // The design is marked changed even when the list is empty or the flags already had the wanted
  // value.
  edit_scope scope;
  design_changed(OBJ_CMP);
  scope.commit();
}

// ---- Conflict points -----------------------------------------------------------------------

void conflict_point_add(int32_t x, int32_t y) {
  if (conflicts.insert({x, y}).second && marks_shown) mark_draw(x, y);
}

// Mode 1 shows the marks and any other value hides them. Both ways run the same exclusive-or
// drawing, so a call that asks for the present state must return early or it would flip the marks.
void conflict_marks_draw(int mode) {
  const bool on = mode == 1;
  if (on == marks_shown) return;
  for (const auto& p : conflicts) mark_draw(p.first, p.second);
  marks_shown = on;
  gfx_flush();
}

// For use when a repaint has wiped the marks: they are drawn again while the shown state stays as
// it is.
void conflict_marks_redraw() {
  if (!marks_shown) return;
  for (const auto& p : conflicts) mark_draw(p.first, p.second);
}

void conflict_points_free() {
  // The marks are erased while the points are still known; clearing the set first would leave them
  // on the screen.
  conflict_marks_draw(3);
  conflicts.clear();
}

void conflict_points_forget() {
  conflicts.clear();
  marks_shown = false;
}

int conflict_point_count() { return static_cast<int>(conflicts.size()); }
