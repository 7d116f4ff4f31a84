// The shape editor's Edit Move, Change and Delete on the object under the
// point, and the moving and changing of the name and alias texts.
#include <cstdint>
#include <cstring>

#include "engine/db/host_glue.h"
#include "engine/db/units.h"
#include "engine/disp/draw.h"
#include "engine/edit/shape_editor.h"
#include "engine/edit/shape_editor_ops.h"
#include "engine/edit/shape_pins.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "engine/ui/shape_mode.h"
#include "host/crsh.h"
#include "host/errors.h"
#include "host/evq.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"

namespace {

// Runs the Edit Move, Change and Delete loops: a picked point goes to shape_obj_at, and the kind
// it reports chooses the handler. Pads, arcs and outline points are handed on, while name and
// alias texts are handled here. A text move works on the copy in ts, which the cursor function
// draws, the middle button turns, and each accepted point writes back to the shape. The state in
// dc serves text and pad drags alike, so one drag runs at a time, and shape_drag_begin needs a
// matching shape_drag_end to give the zoom keys back.
constexpr int kRopXor = 1;
constexpr int kAllKinds =
    SHAPE_OBJ_ARC | SHAPE_OBJ_VERTEX | SHAPE_OBJ_PAD | SHAPE_OBJ_NAME | SHAPE_OBJ_ALIAS;
// Text sizes keep to what the shape's stored text fields and files hold.
constexpr int kTextSizeMax = 32767;
// The line width of a text is stored in 8 bits, in tens through the dialog.
constexpr int kTextLineMax = 250;

// The text being moved: its working values, and the last box drawn.
struct text_state {
  int which = SHAPE_TEXT_NAME;
  shape_work_text work{};
  int32_t box[4] = {0, 0, 0, 0};
};
text_state ts;

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// An angle a quarter turn clockwise; a text on the bottom (negative angle)
// stays on the bottom.
int quarter_turn_clockwise(int angle) {
  // The sign carries the side, so upright on the bottom is -23040 and not 0. On the top 0 becomes
  // -5760 and then 17280; on the bottom -17280 reaches 0 and is put back to -23040.
  const bool bottom = angle < 0;
  int a = (angle - 5760) % ANGLE_FULL;
  if (bottom) {
    if (a >= 0) a -= ANGLE_FULL;
  } else if (a < 0) {
    a += ANGLE_FULL;
  }
  return a;
}

// Cursor function of a text drag, drawing in XOR so that the same drawing made twice disappears.
// Mode 0 draws the box at the cursor and keeps it in ts.box, mode 1 repeats that kept box to take
// it off, and modes 2 and 3 draw the text itself.
int text_crsh(int32_t x, int32_t y, int mode) {
  const shape_work_text& t = ts.work;
  const int ghost = ghost_color_get();
  const char* s = shape_text_string(ts.which);
  switch (mode) {
    case 0: {
      shape_work_text at = t;
      at.x = x;
      at.y = y;
      shape_text_box(ts.which, at, ts.box);
      draw_box(ts.box[0], ts.box[1], ts.box[2], ts.box[3], ghost, 0, 0, kRopXor);
      break;
    }
    case 1:
      draw_box(ts.box[0], ts.box[1], ts.box[2], ts.box[3], ghost, 0, 0, kRopXor);
      break;
    case 2:
    case 3:
      draw_text(s, x, y, t.width, t.height, static_cast<int32_t>(int64_t(t.line) * t.height / 1000),
                ghost, 4, t.angle, kRopXor);
      break;
    default:
      break;
  }
  return 1;
}

int text_rotate_key(int) {
  // The cursor is hidden before the angle changes, because an XOR drawing made at the old angle is
  // not erased by one at the new angle.
  const int was = crsh_hide();
  ts.work.angle = quarter_turn_clockwise(ts.work.angle);
  if (was) crsh_show();
  return 0;
}

// Returns 0 when there is no work area. A turn changes only ts.work, so it reaches the shape with
// the next accepted point; cancelling first leaves the stored angle as it was.
int text_move(int which) {
  if (!shape_work_pads) return 0;
  ts.which = which;
  // ts has to be filled before the drag begins, since text_crsh reads the text and its values from
  // there.
  ts.work = shape_text_of(which);
  const keypre_handler previous = key_bind(KEY_MBUTTON, text_rotate_key);
  shape_drag_begin(text_crsh, ts.work.x, ts.work.y);
  const message_id<> prompt =
      which == SHAPE_TEXT_NAME ? MSG_NAME_TEXT_NEW_POSITION : MSG_VALUE_TEXT_NEW_POSITION;
  int32_t x = ts.work.x, y = ts.work.y;
  for (;;) {
    if (get_point(prompt, &x, &y) == POINT_CANCEL) break;
    const int was = crsh_hide();
    shape_work_text& t = shape_text_of(which);
    t = ts.work;
    t.x = x;
    t.y = y;
    ts.work = t;
    shape_view_refresh();
    shape_edit_modified = 1;
    birdseye_redraw();
    // The rubber line and any later zoom start from the position just stored.
    shape_drag_anchor(x, y);
    if (was) crsh_show();
  }
  key_bind(KEY_MBUTTON, previous);
  shape_drag_end();
  return 1;
}

int text_change(int which) {
  if (!shape_work_pads) return 0;
  // Edits go to a copy, so a cancelled dialog leaves the shape's text untouched.
  shape_work_text w = shape_text_of(which);
  int height = w.height, width = w.width, line = w.line / 10, angle = w.angle;
  if (!shape_text_dialog(shape_text_string(which), &height, &width, &line, &angle)) return 0;
  w.height = clamp(height, 0, kTextSizeMax);
  w.width = clamp(width, 0, kTextSizeMax);
  // The dialog works in tenths of the stored value: 12 is stored as 120, and 30 is limited to 25
  // and stored as 250, which still fits in 8 bits.
  w.line = clamp(line, 0, kTextLineMax / 10) * 10;
  // The angle as the 16-bit field keeps it: within one turn either way.
  w.angle = angle % ANGLE_FULL;
  shape_text_of(which) = w;
  shape_view_refresh();
  shape_edit_modified = 1;
  return 1;
}

// The running drag's cursor function and anchor, and the zoom keys bound
// before it.
struct drag_cursor {
  crshfunc fn = nullptr;
  int32_t x = 0, y = 0;
  // Entry i holds the handler that F7 + i had before the drag.
  keypre_handler keys[4] = {};
};
drag_cursor dc;

// The cursor graphics come off before the view changes, as XOR drawings made at the old scale
// could not be erased at the new one. They return at the anchor in dc, not at the last cursor
// position.
int drag_zoom(int which) {
  crsh_remove_all();
  switch (which) {
    case 0:
      zoom_full_key();
      break;
    case 1:
      zoom_in();
      break;
    case 2:
      zoom_out();
      break;
    default:
      zoom_pan();
      break;
  }
  if (dc.fn) {
    crsh_line_install_straight(dc.x, dc.y);
    crsh_install(dc.fn, dc.x, dc.y);
  }
  return 0;
}
int drag_zoom_full(int) { return drag_zoom(0); }
int drag_zoom_in(int) { return drag_zoom(1); }
int drag_zoom_out(int) { return drag_zoom(2); }
int drag_zoom_pan(int) { return drag_zoom(3); }

// The x of a vertex also carries the pen-up flag, which is cleared to get the plain coordinate.
int32_t vertex_x(const shape_vertex* v) { return v->x & ~SHAPE_PEN_UP; }

bool temporary_copy() {
  return shp_edit_name[0] && std::strcmp(shp_edit_name, shape_work_name) != 0;
}

void redraw_view() {
  view_zoom(5);
  birdseye_redraw();
}

}  // namespace

void shape_drag_begin(crshfunc fn, int32_t x, int32_t y) {
  // A drag still running is ended first; otherwise its own zoom handlers would be saved as the
  // earlier bindings and the real ones lost.
  if (dc.fn) shape_drag_end();
  dc.fn = fn;
  dc.x = x;
  dc.y = y;
  const keypre_handler keys[4] = {drag_zoom_full, drag_zoom_in, drag_zoom_out, drag_zoom_pan};
  for (int i = 0; i < 4; ++i) dc.keys[i] = key_bind(key_f(7 + i), keys[i]);
  crsh_line_install_straight(x, y);
  crsh_install(fn, x, y);
}

void shape_drag_anchor(int32_t x, int32_t y) {
  dc.x = x;
  dc.y = y;
  crsh_set_anchor(x, y);
}

void shape_drag_end() {
  if (!dc.fn) return;
  crsh_remove(dc.fn, 0);
  crsh_line_remove();
  for (int i = 0; i < 4; ++i) key_bind(key_f(7 + i), dc.keys[i]);
  // Clearing fn makes a second call do nothing.
  dc = drag_cursor{};
}

void shape_text_draw(int which) { shape_work_text_draw(which); }

void shape_text_mark(int which, int on) { shape_text_box_mark(which, on); }

int shape_name_move() { return text_move(SHAPE_TEXT_NAME); }
int shape_alias_move() { return text_move(SHAPE_TEXT_ALIAS); }
int shape_name_change() { return text_change(SHAPE_TEXT_NAME); }
int shape_alias_change() { return text_change(SHAPE_TEXT_ALIAS); }

int shape_move_cmd() {
  for (;;) {
    int32_t x, y;
    last_point_get(&x, &y);
    if (get_point(MSG_MOVE_PICK_OBJECT, &x, &y) == POINT_CANCEL) break;
    int kind = 0;
    void* obj = shape_obj_at(x, y, kAllKinds, &kind);
    stat_clear_line0();
    // A miss just asks for another point here, whereas Change and Delete report an error and end.
    if (!obj) continue;
    switch (kind) {
      case SHAPE_OBJ_ARC:
        shape_arc_move(static_cast<shape_arc*>(obj), x, y);
        break;
      case SHAPE_OBJ_VERTEX: {
        const auto* v = static_cast<const shape_vertex*>(obj);
        // The vertex is passed on by its own coordinates, not the picked point, which may lie
        // beside it.
        shape_vertex_move(vertex_x(v), v->y);
        break;
      }
      case SHAPE_OBJ_PAD:
        shape_pin_move(static_cast<shape_pin*>(obj));
        break;
      case SHAPE_OBJ_NAME:
        shape_name_move();
        break;
      case SHAPE_OBJ_ALIAS:
        shape_alias_move();
        break;
      default:
        break;
    }
    redraw_view();
  }
  return 1;
}

int shape_change_cmd() {
  for (;;) {
    int32_t x, y;
    last_point_get(&x, &y);
    if (get_point(MSG_CHANGE_PICK_PAD_OR_TEXT, &x, &y) == POINT_CANCEL) break;
    int kind = 0;
    void* obj = shape_obj_at(x, y, SHAPE_OBJ_PAD | SHAPE_OBJ_NAME | SHAPE_OBJ_ALIAS, &kind);
    if (!obj) {
      show_error(ERR_NOTHING_TO_CHANGE);
      break;
    }
    switch (kind) {
      case SHAPE_OBJ_PAD:
        shape_pin_change(static_cast<shape_pin*>(obj));
        break;
      case SHAPE_OBJ_NAME:
        shape_name_change();
        break;
      case SHAPE_OBJ_ALIAS:
        shape_alias_change();
        break;
      default:
        break;
    }
    redraw_view();
  }
  return 1;
}

int shape_delete_obj_cmd() {
  for (;;) {
    int32_t x, y;
    last_point_get(&x, &y);
    if (get_point(MSG_DELETE_PICK_OBJECT, &x, &y) == POINT_CANCEL) break;
    int kind = 0;
    // Name and alias are left out of the mask, so this command cannot pick them.
    void* obj = shape_obj_at(x, y, SHAPE_OBJ_ARC | SHAPE_OBJ_VERTEX | SHAPE_OBJ_PAD, &kind);
    if (!obj) {
      show_error(ERR_NOTHING_TO_CHANGE);
      break;
    }
    const int was = crsh_hide();
    stat_clear_line0();
    switch (kind) {
      case SHAPE_OBJ_ARC:
        shape_arc_delete(static_cast<shape_arc*>(obj));
        break;
      case SHAPE_OBJ_VERTEX: {
        const auto* v = static_cast<const shape_vertex*>(obj);
        shape_vertex_delete(vertex_x(v), v->y);
        break;
      }
      case SHAPE_OBJ_PAD:
        // Printed after the status line was cleared and before the pad's delete question, so it
        // can be read while the user decides.
        if (temporary_copy()) stat_print(message_text(MSG_DELETING_SHAPE_COPY_PAD));
        shape_pin_delete(static_cast<shape_pin*>(obj));
        break;
      default:
        break;
    }
    if (was) crsh_show();
    redraw_view();
  }
  return 1;
}

// Clears the state only: saved key bindings are dropped without being restored, so a running drag
// has to be ended with shape_drag_end first.
void shape_objects_reset() {
  ts = text_state{};
  dc = drag_cursor{};
}
