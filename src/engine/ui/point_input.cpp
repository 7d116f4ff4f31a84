/*
 * Reads points, texts and rubber-band lines and arcs in modal key loops. point_input_loop gathers
 * keys until one ends the round and turns it into a point; point_input adds the grid rounding and
 * the view check, and the other point questions and the two-step rubber_input build on it. The
 * routing angle, the switches, the last point and the rubber-band state are file-wide, because key
 * handlers and cursor callbacks get no context of their own. They outlast a call, so settings
 * changed for one input must be put back by whoever changed them.
 */
#include "engine/ui/point_input.h"

#include <cctype>
#include <cstring>

#include "engine/db/design.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/shape.h"
#include "engine/db/units.h"
#include "engine/edit/edit_record.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/modes.h"
#include "host/crsh.h"
#include "host/drw.h"
#include "host/errors.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/keypre.h"
#include "host/prompts.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/graph/trig.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"

namespace {

constexpr int XOR = 1;

int32_t last_x = 0;
int32_t last_y = 0;
int point_source = 1;
int layer_keys = 0;
int routing_angle = 1;
int any_angle = 0;
int snap_switch = 0;
// NO_POINT in win_x1 alone marks that no window is set; outside_view tests no other field for it.
int32_t win_x0 = 0, win_y0 = 0, win_x1 = NO_POINT, win_y1 = NO_POINT;

// The rubber-band input state.
struct rubber_state {
  // The start of the next line or arc; it moves to the far end when a piece is accepted.
  int32_t cur_x = 0, cur_y = 0;  // the current point
  int32_t cx = 0, cy = 0;        // the arc centre
  int32_t radius = 0;
  // The direction from the centre to the current point, where the arc begins.
  int32_t start = 0;
  int direction = 0;  // 0 counter-clockwise, 1 clockwise
  int mode = 0;       // 0 line, 1 arc
  int colour = 7;
  int snap = 0;
  int any_angle = 0;
  // Both records are made at the first rubber_input and reused by later calls until rubber_free.
  gseg* seg = nullptr;
  garc* arc = nullptr;
};
rubber_state rub;

int star_char(int) { return '*'; }

// Nearest grid point, halves away from zero.
int32_t snap_coord(int32_t v, int32_t g) {
  // With a grid of 10, 14 gives (14 + 5) / 10 * 10 = 10 and 15 gives 20; -15 gives (-15 - 5) / 10
  // * 10 = -20, as the division cuts toward zero. The 64-bit sum cannot overflow when half a step
  // is added near the ends of the int32 range.
  const int64_t h = g / 2;
  const int64_t s = v >= 1 ? static_cast<int64_t>(v) + h : static_cast<int64_t>(v) - h;
  return static_cast<int32_t>(s / g * g);
}

bool outside_view(int32_t x, int32_t y) {
  if (win_x1 == NO_POINT) return false;
  return x < win_x0 || x > win_x1 || y < win_y0 || y > win_y1;
}

// The answer to the last point, shown once after the next prompt.
std::string prompt_note;

void show_prompt(message_id<> prompt) {
  stat_clear_line0();
  const char* text = message_text(prompt);
  std::string line = text ? text : "";
  if (!prompt_note.empty()) line += "   " + prompt_note;
  stat_print_at(0, line.c_str());
}

// The layer keys: 'T' or 'B' asks for a letter, a digit for an inner layer
// number; the chosen layer is shown or hidden.
void layer_key(int key) {
  int code = 0;
  // The key goes back into the input, so the edit bar opened next reads it as if typed there.
  key_unget(key);
  if (key == 'T' || key == 'B') {
    char answer[2] = {static_cast<char>(key), 0};
    if (get_text(MSG_LAYER_TOP_OR_BOTTOM, prompt_text{answer}, 1, 0) == 1) return;
    const int c = std::toupper(static_cast<unsigned char>(answer[0]));
    code = c == 'T' ? LAYER_CODE_TOP : c == 'B' ? LAYER_CODE_BOTTOM : 0;
  } else {
    uint32_t n = 0;
    if (get_text(MSG_INNER_LAYER_NUMBER, &n, 10, 0) == 1) return;
    // Inner layers lie between the two outer ones: a four-layer board takes 1 and 2. Any other
    // number leaves code at 0, which changes nothing.
    if (n >= 1 && static_cast<int64_t>(n) <= num_layers - 2) code = static_cast<int>(n);
  }
  if (code == 0) return;
  if (always_show_smd()) {
    layer_toggle_msg(code, 1);
  } else {
    layer_toggle_msg(code, 0);
    redraw_or_zoom_full();
  }
}

// ---- Rubber graphics -------------------------------------------------------------------

// The arc from the centre through the current point to the direction of
// (x, y), as the accepted arc is built (snapping included).
void build_arc(int32_t x, int32_t y) {
  int32_t end = 0;
  pnt_dist_angle(rub.cx, rub.cy, x, y, nullptr, &end);
  // The sweep is brought into 1..ANGLE_FULL counter-clockwise and -ANGLE_FULL..-1 clockwise, so
  // equal directions give a full circle and not an empty arc. In degrees, from 90 to 30 the
  // difference is -60: counter-clockwise that becomes 300, clockwise it stays -60.
  int32_t sweep = (end - rub.start) % ANGLE_FULL;
  if (rub.direction == 0) {
    if (sweep < 1) sweep += ANGLE_FULL;
  } else if (sweep >= 0) {
    sweep -= ANGLE_FULL;
  }
  arc_set(rub.arc, rub.cx, rub.cy, rub.radius, rub.start, sweep);
  if (rub.snap) rubber_arc_snap(rub.arc);
}

void draw_arc_record(const garc* a) {
  drw_arc(a->cx, a->cy, a->r, a->start, a->end - a->start, 0, rub.colour, 0, 0, XOR);
}

// The circle around the cursor through the current point.
int rubber_circle(int32_t x, int32_t y, int mode) {
  if (mode > 1) return 0;
  const int32_t r = pnt_dist(x, y, rub.cur_x, rub.cur_y);
  drw_circle(x, y, r, rub.colour, 0, 0, XOR);
  return 0;
}

int rubber_arc(int32_t x, int32_t y, int mode) {
  if (mode > 1) return 0;
  // At the centre itself there is no direction to draw; rubber_input refuses the same point as an
  // arc end.
  if (x == rub.cx && y == rub.cy) return 0;
  build_arc(x, y);
  draw_arc_record(rub.arc);
  return 0;
}

// Sets up what follows the cursor in the first step, both at its start and after a change of mode.
// In arc mode the straight line to the cursor goes with the circle on which the arc would lie.
// Callbacks of the other mode must have been removed before.
void install_first_step() {
  if (rub.mode == 0) {
    rubber_line_start(rub.cur_x, rub.cur_y, rub.any_angle);
  } else {
    crsh_line_install_straight(rub.cur_x, rub.cur_y);
    crsh_install(rubber_circle, rub.cur_x, rub.cur_y);
    crsh_show();
  }
}

// Hides the old figure while its callbacks are still installed, then swaps them. The 0 returned is
// none of the keys that end a round, so the point input under way goes on.
int toggle_mode_key(int) {
  crsh_hide();
  crsh_remove_all();
  rub.mode = rub.mode ? 0 : 1;
  install_first_step();
  crsh_show();
  return 0;
}

// rubber_arc reads the direction at each drawing, so the arc has to be hidden before the change,
// while it can still be drawn the way it is on the screen.
int toggle_direction_key(int) {
  crsh_hide();
  rub.direction = rub.direction ? 0 : 1;
  crsh_show();
  return 0;
}

// A key of 0 stands for no key; rubber_input passes a null fn to release the keys when it ends.
void bind_toggle(int key1, int key2, keypre_handler fn) {
  if (key1) key_bind(key1, fn);
  if (key2) key_bind(key2, fn);
}

}  // namespace

// ---- Point input -----------------------------------------------------------------------------

int point_input_loop(message_id<> prompt, int32_t* x, int32_t* y, int bend) {
  if (prompt != MSG_NONE) show_prompt(prompt);
  // Cleared even when no prompt was shown, so an old note cannot turn up at a later question.
  prompt_note.clear();
  input_ptr_resume();
  if (bend) crsh_line_mode_set(routing_angle);
  // With its handler off, the keypad star arrives as its own key code and can end the round for
  // the coordinate dialog.
  key_bind(KEY_PAD_STAR, nullptr);

  int key = 0;
  for (;;) {
    key = key_get();
    if (key < 0) key = KEY_ESC;  // the wait was ended: a cancel
    if (key == KEY_ENTER || key == KEY_LBUTTON || key == KEY_ESC || key == KEY_PAD_STAR) break;
    if (key == KEY_SPACE && bend) {
      // Space steps 0, 1, 2, 0 when any angle is allowed, else 0, 1, 0.
      routing_angle = routing_angle == 0 ? 1 : (routing_angle == 1 && any_angle) ? 2 : 0;
      crsh_line_mode_set(routing_angle);
      continue;
    }
    if (layer_keys && key > 0 && key_class(key) == KEY_CLASS_CHAR) {
      const int c = std::toupper(key);
      if (c == 'T' || c == 'B' || (c >= '0' && c <= '9')) {
        layer_key(c);
        // Taken off again after the layer question, so that the star still opens the coordinate
        // dialog.
        key_bind(KEY_PAD_STAR, nullptr);
      }
    }
  }
  // Bound back before the dialog opens, so that a keypad star typed there or in later texts is a
  // plain '*'.
  key_bind(KEY_PAD_STAR, star_char);

  point_source = 1;
  int result = POINT_CANCEL;
  int32_t rx = *x;
  int32_t ry = *y;
  if (key == KEY_ENTER || key == KEY_LBUTTON) {
    if (bend && routing_angle != 2) {
      crsh_line_bend(&rx, &ry);
    } else {
      // One straight leg (or no rubber line): the cursor end is the point.
      int cx = 0;
      int cy = 0;
      cursor_pos_get(&cx, &cy);
      rx = cx;
      ry = cy;
    }
    result = POINT_CURSOR;
  } else if (key == KEY_PAD_STAR) {
    point_source = 0;
    int32_t tx = 0;
    int32_t ty = 0;
    result = get_point_typed(&tx, &ty);
    if (result == POINT_TYPED) {
      rx = tx;
      ry = ty;
      // Typed coordinates count from the board reference point, except while a shape is edited.
      // With the reference at (1000, 500), a typed (20, 30) becomes (1020, 530).
      if (!shape_edit_active) {
        rx = static_cast<int32_t>(static_cast<int64_t>(tx) + board_ref.x);
        ry = static_cast<int32_t>(static_cast<int64_t>(ty) + board_ref.y);
      }
    }
  }
  // Without a prompt of its own the round leaves the status text to the caller.
  if (prompt != MSG_NONE) stat_clear();
  if (result != POINT_CANCEL) {
    *x = rx;
    *y = ry;
    last_point_set(rx, ry);
  }
  return result;
}

int point_input(message_id<> prompt, int32_t* x, int32_t* y, int bend) {
  for (;;) {
    // Working on copies keeps the caller's values through a cancel, and each repeated question
    // starts from them again.
    int32_t px = *x;
    int32_t py = *y;
    const int r = point_input_loop(prompt, &px, &py, bend);
    if (r != POINT_CURSOR || !snap_switch || point_source == 0) {
      if (r != POINT_CANCEL) {
        *x = px;
        *y = py;
      }
      return r;
    }
    // A grid below 1 counts as 1, which avoids a division by zero and makes every point a grid
    // point.
    const int32_t g = grid_size >= 1 ? grid_size : 1;
    if (px % g != 0 || py % g != 0) {
      px = snap_coord(px, g);
      py = snap_coord(py, g);
      // Rounding moves a point by up to half a step on each axis, which can carry it over the edge
      // of the view it was picked in.
      if (outside_view(px, py)) {
        show_error(ERR_OUTSIDE_VIEW);
        continue;
      }
      // The round has stored the unrounded point; the last point has to match what the caller
      // gets.
      last_point_set(px, py);
    }
    *x = px;
    *y = py;
    return r;
  }
}

int get_point(message_id<> prompt, int32_t* x, int32_t* y) {
  input_cancel_set(0);
  return point_input(prompt, x, y, 0);
}

int get_next_point(message_id<> prompt, int32_t* x, int32_t* y) {
  return point_input(prompt, x, y, 0);
}

int get_bend_point(message_id<> prompt, int32_t* x, int32_t* y) {
  return point_input(prompt, x, y, 1);
}

int get_bend_point_mode(message_id<> prompt, int32_t* x, int32_t* y, int angle, int bend) {
  const int saved = routing_angle;
  routing_angle = angle;
  crsh_line_mode_set(angle);
  const int r = point_input(prompt, x, y, bend);
  // Put back after a cancel too; a change made with Space during the question is dropped with it.
  routing_angle = saved;
  crsh_line_mode_set(saved);
  return r;
}

int get_point_typed(int32_t* x, int32_t* y) {
  int tx = 0;
  int ty = 0;
  if (!coord_dialog(&tx, &ty)) return POINT_CANCEL;
  *x = tx;
  *y = ty;
  return POINT_TYPED;
}

void last_point_get(int32_t* x, int32_t* y) {
  *x = last_x;
  *y = last_y;
}
void last_point_set(int32_t x, int32_t y) {
  last_x = x;
  last_y = y;
}
int point_source_get() { return point_source; }
void layer_keys_enable(int on) { layer_keys = on ? 1 : 0; }

void rubber_line_start(int32_t x, int32_t y, int any) {
  any_angle = any ? 1 : 0;
  // An angle of 2 left from an earlier line would get round the limit, so it falls back to 0.
  if (!any_angle && routing_angle == 2) routing_angle = 0;
  crsh_line_install(x, y, routing_angle);
  crsh_show();
}

void routing_angle_set(int index) {
  if (index < 0 || index > 2) return;
  routing_angle = index;
  crsh_line_mode_set(routing_angle);
}
// get_bend_point_mode stores its angle unchecked, so a value out of range is read as 0 here.
int routing_angle_get() { return routing_angle >= 0 && routing_angle <= 2 ? routing_angle : 0; }

void point_snap_set(int on) { snap_switch = on ? 1 : 0; }
int point_snap_get() { return snap_switch; }
void view_win_set(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  win_x0 = x0;
  win_y0 = y0;
  win_x1 = x1;
  win_y1 = y1;
}

// ---- Text input ----------------------------------------------------------------------------

int get_text(message_id<> prompt, prompt_value value, int max_len, int keep_pointer) {
  const char* text = prompt != MSG_NONE ? message_text(prompt) : nullptr;
  return edit_bar_prompt(text, value, max_len, keep_pointer != 0);
}

void prompt_clear() { stat_fill(0, 0, stat_right_col(), ' '); }

// ---- Layer masks ---------------------------------------------------------------------------

char* layer_mask_text(uint32_t mask, char* buffer) {
  // An invalid layer count gives an empty text. On a four-layer board, a mask with the layers at
  // stack positions 0 and 3 gives +--+.
  const int n = layer_count_valid(num_layers) ? num_layers : 0;
  for (int p = 0; p < n; ++p) buffer[p] = (mask & layer_bit(layer_pos_to_num(p))) ? '+' : '-';
  buffer[n] = '\0';
  return buffer;
}

void layer_mask_parse(const char* text, uint32_t* mask) {
  uint32_t m = 0;
  // A null text gives an empty mask, and the limit of LAYER_MAX ends the scan of an overlong one.
  for (int p = 0; text != nullptr && text[p] != '\0' && p < LAYER_MAX; ++p) {
    if (text[p] != '+' || p >= num_layers) continue;
    m |= layer_bit(layer_pos_to_num(p));
  }
  *mask = m;
}

// ---- Rubber-band input -----------------------------------------------------------------

void rubber_arc_snap(garc* arc) {
  const int32_t g = grid_size >= 1 ? grid_size : 1;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  arc_end_pnts(arc, &x1, &y1, &x2, &y2);
  // An arc whose ends are on the grid already stays as it is, even if its centre is off the grid.
  if (x1 % g == 0 && y1 % g == 0 && x2 % g == 0 && y2 % g == 0) return;
  x1 = snap_coord(x1, g);
  y1 = snap_coord(y1, g);
  x2 = snap_coord(x2, g);
  y2 = snap_coord(y2, g);
  const int32_t r = arc->r;
  graph_init();
  // The ends have moved but the radius stays, so the centre must be found anew: a point at
  // distance r from both ends lies where the circles of radius r around them cross.
  gcirc* c1 = circ_new(x1, y1, r);
  gcirc* c2 = circ_new(x2, y2, r);
  int32_t ix1 = 0, iy1 = 0, ix2 = 0, iy2 = 0;
  const int n = circ_circ_intersect(c1, c2, &ix1, &iy1, &ix2, &iy2);
  circ_free(c1);
  circ_free(c2);
  int32_t cx = 0, cy = 0;
  if (n >= 2) {
    auto d2 = [arc](int32_t x, int32_t y) {
      const int64_t dx = static_cast<int64_t>(x) - arc->cx;
      const int64_t dy = static_cast<int64_t>(y) - arc->cy;
      return dx * dx + dy * dy;
    };
    // The two crossings lie on opposite sides of the line between the ends; the one nearer the old
    // centre keeps the arc bulging the same way. A tie takes the first.
    const bool second = d2(ix2, iy2) < d2(ix1, iy1);
    cx = second ? ix2 : ix1;
    cy = second ? iy2 : iy1;
  } else if (n == 1) {
    cx = ix1;
    cy = iy1;
  } else {
    // Without a crossing, as when the ends are more than two radii apart, the midpoint serves as
    // centre. Halves round up: 10 and 13 give 12.
    cx = static_cast<int32_t>((static_cast<int64_t>(x1) + x2 + 1) >> 1);
    cy = static_cast<int32_t>((static_cast<int64_t>(y1) + y2 + 1) >> 1);
  }
  int32_t a1 = 0, a2 = 0;
  pnt_dist_angle(cx, cy, x1, y1, nullptr, &a1);
  pnt_dist_angle(cx, cy, x2, y2, nullptr, &a2);
  int32_t sweep = (a2 - a1) % ANGLE_FULL;
  // Ends that give the same direction make a full turn, not an empty arc.
  if (sweep < 1) sweep += ANGLE_FULL;
  arc_set(arc, cx, cy, r, a1, sweep);
}

int rubber_input(int32_t x, int32_t y, int colour, int snap_arcs, int any, void** geometry,
                 int* mode, int resume, int key1, int key2) {
  graph_init();
  if (rub.seg == nullptr) rub.seg = seg_new(0, 0, 1, 0);
  if (rub.arc == nullptr) rub.arc = arc_new(0, 0, 1, 0, ANGLE_FULL);
  rub.cur_x = x;
  rub.cur_y = y;
  rub.snap = snap_arcs;
  rub.any_angle = any;
  rub.mode = *mode ? 1 : 0;
  const int old_colour = rubber_color_set(colour);
  *geometry = nullptr;

  // Resuming an arc goes straight to the end point with the centre, radius and start angle left by
  // an earlier call; they are not worked out again from (x, y). This holds for the first pass
  // only.
  bool skip_first = rub.mode == 1 && resume;
  int result = POINT_CANCEL;
  for (;;) {
    int32_t px = rub.cur_x;
    int32_t py = rub.cur_y;
    if (!skip_first) {
      // Bound in each pass, because the second step gives the same keys to the direction.
      bind_toggle(key1, key2, toggle_mode_key);
      install_first_step();
      // Line mode takes the bend of the two-leg line; the arc centre is the
      // cursor end of the straight line.
      const int r = rub.mode ? point_input(MSG_ARC_CENTRE_POINT, &px, &py, 0)
                             : get_bend_point(MSG_NONE, &px, &py);
      crsh_remove_all();
      if (r == POINT_CANCEL) {
        result = POINT_CANCEL;
        break;
      }
      // The current point itself would make a line without length or an arc without radius, so the
      // step is asked again.
      if (px == rub.cur_x && py == rub.cur_y) continue;
      // The mode is read after the input, since the toggle key may have changed it meanwhile.
      if (rub.mode == 0) {
        seg_set(rub.seg, rub.cur_x, rub.cur_y, px, py);
        rub.cur_x = px;
        rub.cur_y = py;
        *geometry = rub.seg;
        result = r;
        break;
      }
      rub.cx = px;
      rub.cy = py;
      pnt_dist_angle(rub.cx, rub.cy, rub.cur_x, rub.cur_y, &rub.radius, &rub.start);
    }
    skip_first = false;
    // The second step: the arc's end direction around the centre.
    bind_toggle(key1, key2, toggle_direction_key);
    crsh_line_install_straight(rub.cx, rub.cy);
    crsh_install(rubber_arc, rub.cx, rub.cy);
    crsh_show();
    int32_t ex = rub.cur_x;
    int32_t ey = rub.cur_y;
    const int r = point_input(MSG_ARC_END_POINT, &ex, &ey, 0);
    crsh_remove_all();
    // A cancel here goes back to the first step; only a cancel there ends the whole input.
    if (r == POINT_CANCEL || (ex == rub.cx && ey == rub.cy)) continue;
    // The same function drew the arc under the cursor, so the accepted arc is the one shown.
    build_arc(ex, ey);
    // The current point becomes the far end: the end reached from it.
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    arc_end_pnts(rub.arc, &x1, &y1, &x2, &y2);
    auto d2 = [](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
      const int64_t dx = static_cast<int64_t>(ax) - bx;
      const int64_t dy = static_cast<int64_t>(ay) - by;
      return dx * dx + dy * dy;
    };
    // Snapping may have moved both ends off the current point, so the nearer one counts as the
    // start and the other becomes the new current point.
    if (d2(x1, y1, rub.cur_x, rub.cur_y) <= d2(x2, y2, rub.cur_x, rub.cur_y)) {
      rub.cur_x = x2;
      rub.cur_y = y2;
    } else {
      rub.cur_x = x1;
      rub.cur_y = y1;
    }
    *geometry = rub.arc;
    // An arc reports this result even when its end was picked with the cursor; a line passes on
    // the result of its own point.
    result = POINT_TYPED;
    break;
  }
  // Cancelled and accepted inputs both come through here, so the keys and the colour do not stay
  // changed for the next command.
  bind_toggle(key1, key2, nullptr);
  rubber_color_set(old_colour);
  crsh_remove_all();
  *mode = rub.mode;
  return result;
}

void rubber_last_point(int32_t* x, int32_t* y) {
  *x = rub.cur_x;
  *y = rub.cur_y;
}

int rubber_color_set(int colour) {
  const int old = rub.colour;
  rub.colour = colour;
  // The cursor's own lines get the same colour as the circle and arc drawn here.
  crsh_line_color_set(colour);
  return old;
}

// ---- Set origin --------------------------------------------------------------------------

namespace {
void no_cursor_hook(int32_t, int32_t) {}
}  // namespace

int origin_set() {
  const bool numeric = numeric_cursor_get() != 0;
  // The empty hook covers the question only; it is removed below after a cancel as well.
  if (!numeric) crsh_set_cursor_hook(no_cursor_hook);
  int32_t x = board_ref.x;
  int32_t y = board_ref.y;
  const int r = get_point(MSG_PICK_NEW_ORIGIN, &x, &y);
  if (r != POINT_CANCEL) {
    crsh_hide();
    // The mark is hidden at the old reference point and shown at the new one, so board_ref may
    // change only between the two calls. A typed point was still counted from the old one.
    origin_mark_hide();
    board_ref = {x, y};
    origin_mark_show();
    edit_settings_changed();
    gfx_flush();
  }
  if (!numeric) {
    crsh_set_cursor_hook(nullptr);
    status_pos_clear();
  }
  return r != POINT_CANCEL ? 1 : 0;
}

void input_services_register() {
  // Read, changed and written back, so that the services set elsewhere are kept.
  prompt_services s = prompt_services_get();
  s.input_ptr_suspend = input_ptr_suspend;
  s.crsh_show = [] { crsh_show(); };
  prompt_services_set(s);
}

void prompt_note_set(const std::string& text) { prompt_note = text; }

void point_input_reset() {
  prompt_note.clear();
  last_x = last_y = 0;
  point_source = 1;
  layer_keys = 0;
  routing_angle = 1;
  any_angle = 0;
  snap_switch = 0;
  win_x0 = win_y0 = 0;
  win_x1 = win_y1 = NO_POINT;
  // The geometry pools are gone by now when the engine ran (its exit frees
  // the records first); a record left over is released with its pool.
  rub = rubber_state{};
}

void rubber_free() {
  if (rub.seg) seg_free(rub.seg);
  if (rub.arc) arc_free(rub.arc);
  // Null pointers make a second call do nothing and let the next rubber_input make new records.
  rub.seg = nullptr;
  rub.arc = nullptr;
}
