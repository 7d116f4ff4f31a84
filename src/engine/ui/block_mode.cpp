// Block mode and the block commands: the outline input, taking the elements
// in, dragging and turning the block, and the Move, Copy, Delete, Continue
// and Undo commands.
#include "engine/ui/block_mode.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/host_glue.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/units.h"
#include "engine/disp/cmp_draw.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/disp/redraw.h"
#include "engine/edit/block.h"
#include "engine/edit/edit_record.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "host/crsh.h"
#include "host/drw.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/graph/trig.h"
#include "libs/pelib/msgcat.h"

namespace {

constexpr int kRopXor = 1;
constexpr int kInputColour = 7;
constexpr int32_t kQuarterTurn = 5760;
constexpr int32_t kFullTurn = 23040;

// ---- Outline input -------------------------------------------------------------------

struct define_state {
  bool polygon = false;
  bool box_on = false, line_on = false;
  int32_t first_x = 0, first_y = 0, last_x = 0, last_y = 0;
  // Sides drawn so far (XOR, colour 7), erased when the input ends.
  std::vector<int32_t> sides;
};
define_state ds;

void side_draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  draw_line(x1, y1, x2, y2, 0, kInputColour, 0, 0, kRopXor);
}

void sides_erase() {
  const int was = crsh_hide();
  for (size_t i = 0; i + 3 < ds.sides.size(); i += 4)
    side_draw(ds.sides[i], ds.sides[i + 1], ds.sides[i + 2], ds.sides[i + 3]);
  ds.sides.clear();
  if (was) crsh_show();
  gfx_flush();
}

void rubber_off() {
  if (ds.box_on) crsh_box_remove();
  if (ds.line_on) crsh_line_remove();
  ds.box_on = ds.line_on = false;
}

int input_kind_key(int) {
  stat_clear_line0();
  const int was = crsh_hide();
  rubber_off();
  ds.polygon = !ds.polygon;
  if (ds.polygon) {
    crsh_line_install_straight(ds.last_x, ds.last_y);
    ds.line_on = true;
    stat_print(message_text(MSG_BLOCK_NEXT_POINT));
  } else {
    crsh_box_install(ds.first_x, ds.first_y);
    ds.box_on = true;
    stat_print(message_text(MSG_BLOCK_SECOND_CORNER));
  }
  if (was) crsh_show();
  return 0;
}

// ---- Dragging ------------------------------------------------------------------------

struct drag_draw {
  gpoly* outline = nullptr;  // the outline as last drawn
  std::vector<int32_t> boxes;
};
drag_draw dd;

void ghost_draw() {
  if (dd.outline) drw_poly_outline(dd.outline, 0, 0, 0, mark_color_get(), 0, 0, kRopXor);
  const int ghost = ghost_color_get();
  for (size_t i = 0; i + 3 < dd.boxes.size(); i += 4)
    draw_box(dd.boxes[i], dd.boxes[i + 1], dd.boxes[i + 2], dd.boxes[i + 3], ghost, 0, 0, kRopXor);
}

void ghost_forget() {
  if (dd.outline) poly_free(dd.outline);
  dd.outline = nullptr;
  dd.boxes.clear();
}

// ---- The block at the cursor ---------------------------------------------------------
//
// The normal drawing (mode 0, erased by 1) is the outline and a box per
// component, moved so that the reference point is at the cursor and turned
// about it by the drag angle. Once the cursor rests, the fuller drawing
// (mode 2, erased by 3) shows the outline and every element at its moved
// and turned place: components (outline, pins), then the copper list
// (copper, pads and vias, texts), each drawn only when its display item is
// on. Before each element the input is polled and the drawing stops when
// an event waits; the erase takes off exactly as many elements as were
// drawn. Everything is drawn in XOR, so erasing is drawing again.

// Elements shown by the last fuller drawing.
int rest_drawn = 0;

// The display switches that are off while the block is drawn at the cursor
// (component names and values, force vectors, pin-1 marks, drill marks,
// filled pads), restored when the drawing is done.
class quiet_display {
 public:
  quiet_display() {
    std::memcpy(flags_, disp_flags, sizeof flags_);
    drill_ = drill_mark_setting;
    filled_ = filled_pads;
    for (int item : {DISP_CMP_REFDES, DISP_CMP_VALUE, DISP_FORCE_VECTORS, DISP_PIN1_MARK})
      disp_flag_set(item, 0);
    drill_mark_setting = 0;
    filled_pads = 0;
  }
  ~quiet_display() {
    std::memcpy(disp_flags, flags_, sizeof flags_);
    drill_mark_setting = drill_;
    filled_pads = filled_;
  }
  quiet_display(const quiet_display&) = delete;
  quiet_display& operator=(const quiet_display&) = delete;

 private:
  uint8_t flags_[sizeof disp_flags];
  int drill_ = 0, filled_ = 0;
};

// The move of one drawing: offset first, then the turn about the cursor.
struct at_cursor {
  int32_t x, y, dx, dy, angle;
  void move(int32_t* px, int32_t* py) const {
    *px += dx;
    *py += dy;
    if (angle != 0) rotate_point_about(x, y, px, py, angle);
  }
  int32_t turn(int32_t r) const { return angle != 0 ? block_turn(r, angle) : r; }
};

void pad_at_cursor(const pad_handle* h, const at_cursor& m) {
  if (!h || !h->pad) return;
  const pad_rec* p = h->pad;
  int32_t px = h->x, py = h->y;
  m.move(&px, &py);
  pad_draw_at(px, py, p->net, p->code, p->pin, m.turn(p->rot), p->mask, 0, kRopXor,
              p->cmp == nullptr);
}

// One element of the block at the cursor (XOR).
void element_at_cursor(const obj_node* n, const at_cursor& m) {
  switch (n->cls) {
    case OBJ_CLASS_CMP: {
      const auto* o = static_cast<const cmp_obj*>(n->object);
      cmp_rec* c = o->cmp;
      if (disp_flag(DISP_CMP_OUTLINE)) {
        // The record floats (in no store): it is drawn from its own fields,
        // set to the moved place for the drawing and back at once.
        const int32_t ox = c->x, oy = c->y;
        const int16_t orot = c->rotation;
        int32_t cx = c->x, cy = c->y;
        m.move(&cx, &cy);
        c->x = cx;
        c->y = cy;
        c->rotation = static_cast<int16_t>(m.turn(orot));
        cmp_draw_mode(c, 0, kRopXor);
        c->x = ox;
        c->y = oy;
        c->rotation = orot;
      }
      if (disp_flag(DISP_CMP_PIN) && c->shape)
        for (int i = 0; i < c->shape->pin_count; ++i) pad_at_cursor(o->pins[i], m);
      break;
    }
    case OBJ_CLASS_PAD:
      if (disp_flag(DISP_VIA)) pad_at_cursor(static_cast<const pad_handle*>(n->object), m);
      break;
    case OBJ_CLASS_TRC:
      trc_draw_mode(static_cast<const trc_handle*>(n->object), m.x, m.y, m.dx, m.dy, m.angle, -2, 0,
                    0, 0, kRopXor);
      break;
    case OBJ_CLASS_TXT:
      if (disp_flag(DISP_TEXT)) {
        const auto* t = static_cast<const txt_rec*>(n->object);
        int32_t tx = t->x, ty = t->y;
        m.move(&tx, &ty);
        const int32_t line = static_cast<int32_t>(int64_t(t->height) * t->line / 1000);
        txt_draw_layer(t->text, tx, ty, t->width, t->height, line, t->layer, m.turn(t->rot),
                       kRopXor);
      }
      break;
    default:
      break;
  }
}

// Draws the elements at the cursor, components first: all of them until an
// input event waits (limit < 0), or the first `limit` (the erase). Returns
// how many were drawn.
int elements_at_cursor(const block_rec* b, const at_cursor& m, int limit) {
  int n = 0;
  for (obj_list list : {b->cmps, b->copper})
    for (const obj_node* e = list; e; e = e->next) {
      if (limit < 0 ? crsh_input_pending() != 0 : n >= limit) return n;
      element_at_cursor(e, m);
      ++n;
    }
  return n;
}

int block_crsh(int32_t x, int32_t y, int mode) {
  const block_rec* b = block_current();
  if (!b) return 0;
  const at_cursor m{x, y, x - b->ref_x, y - b->ref_y, block_angle_get()};
  switch (mode) {
    case 0:
      ghost_forget();
      if (b->outline) dd.outline = poly_transform(poly_copy(b->outline), x, y, m.dx, m.dy, m.angle);
      for (const obj_node* n = b->cmps; n; n = n->next) {
        const cmp_rec* c = static_cast<const cmp_obj*>(n->object)->cmp;
        int32_t x0, y0, x1, y1;
        shp_extent_rotated(c->shape, c->rotation, &x0, &y0, &x1, &y1);
        int32_t ax = x0 + c->x + m.dx, ay = y0 + c->y + m.dy, bx = x1 + c->x + m.dx,
                by = y1 + c->y + m.dy;
        if (m.angle != 0) {
          rotate_point_about(x, y, &ax, &ay, m.angle);
          rotate_point_about(x, y, &bx, &by, m.angle);
        }
        dd.boxes.insert(dd.boxes.end(), {ax, ay, bx, by});
      }
      ghost_draw();
      return 1;  // there is a fuller drawing
    case 1:
      ghost_draw();
      ghost_forget();
      return 1;
    case 2: {
      const quiet_display quiet;
      ghost_forget();
      if (b->outline) dd.outline = poly_transform(poly_copy(b->outline), x, y, m.dx, m.dy, m.angle);
      ghost_draw();
      rest_drawn = elements_at_cursor(b, m, -1);
      return 1;
    }
    case 3: {
      const quiet_display quiet;
      elements_at_cursor(b, m, rest_drawn);
      rest_drawn = 0;
      ghost_draw();
      ghost_forget();
      return 1;
    }
    default:
      return 0;
  }
}

int turn_key(int) {
  const int was = crsh_hide();
  block_angle_set((block_angle_get() + kQuarterTurn) % kFullTurn);
  if (was) crsh_show();
  return 0;
}

void both_lists(int mode) { block_lists_show(mode == 0); }

void placement_aids_update() {
  const redraw_hooks& rh = redraw_hooks_get();
  if (rh.force_vec_update) rh.force_vec_update();
  if (rh.histo_update) rh.histo_update();
}

// One round of the glue loops: 1 when a block was taken.
int glue_round(int glue) {
  block_reset();
  if (!block_select(BLOCK_INCL_CMP | BLOCK_INCL_GLUED, BLOCK_MOVE,
                    message_text(MSG_BLOCK_DRAW_OUTLINE)))
    return 0;
  block_rec* b = block_current();
  block_glue_set(b->cmps, glue);
  block_outline_hide();
  block_mode_exit();
  gfx_flush();
  return 1;
}

}  // namespace

// ---- Mode ----------------------------------------------------------------------------

int block_mode_enter() {
  if (engine_mode == MODE_BLOCK) return 1;
  if (engine_mode != MODE_NONE) return 0;
  engine_mode = MODE_BLOCK;
  block_reset();
  keys_reset();
  cmd_finish_set(block_mode_exit);
  return 1;
}

int block_mode_exit() {
  block_put_all_back();
  block_outline_hide();
  conflict_points_free();
  mode_finish_common();
  return 1;
}

gpnt* block_define() {
  ds = define_state{};
  int32_t x, y;
  last_point_get(&x, &y);
  if (get_point(MSG_BLOCK_FIRST_CORNER, &x, &y) == POINT_CANCEL) return nullptr;
  gpnt* list = nullptr;
  pnt_append(&list, x, y);
  int count = 1;
  ds.first_x = ds.last_x = x;
  ds.first_y = ds.last_y = y;
  const int old_colour = crsh_line_color_set(kInputColour);
  crsh_box_color_set(kInputColour);
  crsh_box_install(x, y);
  ds.box_on = true;
  const keypre_handler previous = key_bind(KEY_MBUTTON, input_kind_key);
  bool rectangle_done = false;
  for (;;) {
    const message_id<> prompt = !ds.polygon  ? MSG_BLOCK_SECOND_CORNER
                                : count == 1 ? MSG_BLOCK_NEXT_POINT
                                             : MSG_POLYGON_NEXT_POINT;
    int32_t nx = ds.last_x, ny = ds.last_y;
    if (get_bend_point_mode(prompt, &nx, &ny, 2, 0) == POINT_CANCEL) break;
    if (!ds.polygon) {
      pnt_free_list(&list);
      const int32_t x1 = ds.first_x, y1 = ds.first_y;
      pnt_append(&list, x1, y1);
      pnt_append(&list, x1, ny);
      pnt_append(&list, nx, ny);
      pnt_append(&list, nx, y1);
      count = 4;
      rectangle_done = true;
      break;
    }
    const int was = crsh_hide();
    side_draw(ds.last_x, ds.last_y, nx, ny);
    ds.sides.insert(ds.sides.end(), {ds.last_x, ds.last_y, nx, ny});
    if (was) crsh_show();
    pnt_append(&list, nx, ny);
    ++count;
    ds.last_x = nx;
    ds.last_y = ny;
    crsh_set_anchor(nx, ny);
  }
  key_bind(KEY_MBUTTON, previous);
  rubber_off();
  crsh_line_color_set(old_colour);
  crsh_set_cursor(ds.first_x, ds.first_y);
  sides_erase();
  const bool enough = ds.polygon ? count >= 3 : rectangle_done;
  if (!enough) pnt_free_list(&list);
  keys_reset();
  stat_clear_line0();
  return list;
}

int block_take(int include, int operation, const char* prompt) {
  block_rec* b = block_current();
  if (!b || !b->outline) return block_defined();
  const int was = crsh_hide();
  block_outline_hide();
  stat_print(prompt);
  block_state_set(operation);
  const int taken = block_collect(b->outline, &b->copper, &b->cmps, include, operation);
  block_outline_show();
  if (!taken) {
    block_free();
    key_bind(KEY_MBUTTON, nullptr);
    stat_clear_line0();
    if (was) crsh_show();
    return 0;
  }
  stat_clear_line0();
  if (was) crsh_show();
  return block_defined();
}

int block_select(int include, int operation, const char* prompt) {
  block_rec* b = block_current();
  if (b && block_state_get() != BLOCK_DELETE)
    block_put_all_back();
  else
    block_free();
  block_reset();
  gpnt* points = block_define();
  if (!points) return 0;
  block_outline_set(points);
  pnt_free_list(&points);
  block_outline_show();
  return block_take(include, operation, prompt);
}

int block_drag(int copy) {
  block_rec* b = block_current();
  if (!b) return 0;
  block_saved_ref_set(b->ref_x, b->ref_y);
  block_angle_set(0);
  const keypre_handler previous = key_bind(KEY_MBUTTON, turn_key);
  block_outline_hide();
  const int old_colour = crsh_line_color_set(mark_color_get());
  crsh_line_install_straight(b->ref_x, b->ref_y);
  crsh_install(block_crsh, b->ref_x, b->ref_y);
  int32_t x = b->ref_x, y = b->ref_y;
  bool accepted = false;
  for (;;) {
    if (get_bend_point_mode(MSG_BLOCK_NEW_POSITION, &x, &y, 2, 0) == POINT_CANCEL) break;
    if (block_place_check(b->copper, b->cmps, x, y, x - b->ref_x, y - b->ref_y,
                          block_angle_get())) {
      accepted = true;
      break;
    }
  }
  crsh_remove(block_crsh, 0);
  crsh_line_remove();
  crsh_line_color_set(old_colour);
  ghost_forget();
  if (!accepted) {
    if (copy) {
      block_free();
      redraw_screen();
    } else {
      both_lists(0);
      block_outline_show();
    }
    conflict_points_free();
  } else {
    conflict_points_free();
    block_place(x, y, block_angle_get());
  }
  key_bind(KEY_MBUTTON, previous);
  return accepted ? 1 : 0;
}

// ---- Commands ------------------------------------------------------------------------

namespace {

// A block command runs in one edit record: the take, the placements, the
// copies left and the put-backs it makes join it, so the command marks the
// design changed once (a memory shortage while taking still rolls back only
// the take).
template <typename F>
int in_one_record(F body) {
  edit_scope record;
  const int result = body();
  record.commit();
  return result;
}

int block_move_run();
int block_copy_run();
int block_delete_run();
int block_move_cmps_run();
int block_continue_run();
int block_undo_run();

}  // namespace

int block_move() { return in_one_record(block_move_run); }
int block_copy() { return in_one_record(block_copy_run); }
int block_delete() { return in_one_record(block_delete_run); }
int block_move_cmps() { return in_one_record(block_move_cmps_run); }
int block_continue() { return in_one_record(block_continue_run); }
int block_undo() { return in_one_record(block_undo_run); }
int block_glue() {
  return in_one_record([] { return glue_round(1); });
}
int block_unglue() {
  return in_one_record([] { return glue_round(0); });
}

namespace {
int block_move_run() {
  if (!block_select(block_incl_get(), BLOCK_MOVE, message_text(MSG_BLOCK_DRAW_OUTLINE))) return 1;
  wait_cursor_begin();
  block_outline_hide();
  both_lists(2);
  wait_cursor_end();
  block_drag(0);
  block_outline_hide();
  return 1;
}

int block_copy_run() {
  if (!block_select(block_incl_get(), BLOCK_COPY, message_text(MSG_BLOCK_DRAW_OUTLINE))) return 1;
  block_drag(1);
  block_outline_hide();
  return 1;
}

int block_delete_run() {
  if (!block_select(block_incl_get(), BLOCK_DELETE, message_text(MSG_DELETE_BLOCK_DRAW_OUTLINE)))
    return 1;
  block_rec* b = block_current();
  block_outline_hide();
  block_draw_list_hl(b->cmps, 0);
  stat_clear_line0();
  int answer = 'N';
  ask_yes_no_msg(MSG_DELETE_MARKED_ITEM, &answer);
  block_draw_list_hl(b->cmps, 2);
  if (answer == 'Y') {
    // Kept for Undo, not drawn.
    redraw_screen();
    block_changed_mark();
    return 1;
  }
  // No: everything goes back as it was (the elements were never erased).
  block_state_set(BLOCK_NONE);
  block_mode_exit();
  block_reset();
  return 1;
}

int block_move_cmps_run() {
  block_reset();
  if (!block_select(BLOCK_INCL_CMP, BLOCK_MOVE, message_text(MSG_BLOCK_DRAW_OUTLINE))) return 0;
  block_outline_hide();
  both_lists(2);
  block_drag(0);
  block_mode_exit();
  gfx_flush();
  return 1;
}

int block_continue_run() {
  if (!block_defined()) return 1;
  block_rec* b = block_current();
  switch (block_state_get()) {
    case BLOCK_MOVE: {
      const int was = crsh_hide();
      block_outline_hide();
      both_lists(2);
      if (was) crsh_show();
      block_drag(0);
      block_outline_hide();
      gfx_flush();
      break;
    }
    case BLOCK_COPY:
      stat_print(message_text(MSG_BLOCK_PUTTING_BACK));
      block_outline_hide();
      if (!block_drop_copy(b->copper, b->cmps)) break;
      placement_aids_update();
      redraw_screen();
      block_drag(1);
      block_outline_hide();
      gfx_flush();
      break;
    case BLOCK_DELETE:
      stat_print(message_text(MSG_BLOCK_DELETED));
      break;
    default:
      stat_print(message_text(MSG_NO_BLOCK));
      break;
  }
  return 1;
}

int block_undo_run() {
  if (!block_defined()) return 1;
  switch (block_state_get()) {
    case BLOCK_MOVE: {
      block_outline_hide();
      both_lists(2);
      int32_t sx, sy;
      block_saved_ref_get(&sx, &sy);
      block_place(sx, sy, (kFullTurn - block_angle_get()) % kFullTurn);
      // A second Undo finds nothing left to undo.
      block_angle_set(0);
      break;
    }
    case BLOCK_COPY:
      block_outline_hide();
      block_free();
      both_lists(2);
      break;
    case BLOCK_DELETE:
      block_state_set(BLOCK_NONE);
      both_lists(0);
      break;
    default:
      stat_print(message_text(MSG_NO_BLOCK));
      break;
  }
  block_changed_mark();
  return 1;
}

}  // namespace

namespace {
// The input lines are taken off before a redraw and drawn again after it.
bool sides_shown = true;
void sides_off() {
  if (!sides_shown || ds.sides.empty()) return;
  for (size_t i = 0; i + 3 < ds.sides.size(); i += 4)
    side_draw(ds.sides[i], ds.sides[i + 1], ds.sides[i + 2], ds.sides[i + 3]);
  sides_shown = false;
}
void sides_on() {
  if (sides_shown) return;
  sides_shown = true;
  for (size_t i = 0; i + 3 < ds.sides.size(); i += 4)
    side_draw(ds.sides[i], ds.sides[i + 1], ds.sides[i + 2], ds.sides[i + 3]);
}
}  // namespace

void block_mode_connect() { redraw_overlay_add(sides_off, sides_on); }

void block_mode_reset() {
  rest_drawn = 0;
  sides_shown = true;
  ds = define_state{};
  ghost_forget();
}
