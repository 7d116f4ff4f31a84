// Moving component texts: pick the nearest shown name or value text, drag it
// to new places and turn it by quarter turns. Offsets are stored in the
// component's own frame (turned back by the component's rotation), angles
// relative to the component.
#include "engine/ui/cmp_text_move.h"

#include <cstdint>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/units.h"
#include "engine/disp/cmp_draw.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/edit/cmp_text_edit.h"
#include "engine/ui/component_mode.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "host/crsh.h"
#include "host/errors.h"
#include "host/evq.h"
#include "host/font.h"
#include "host/gfx.h"
#include "host/status.h"
#include "libs/graph/trig.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/fmt.h"

namespace {

constexpr int kRopXor = 1;

struct drag_state {
  cmp_rec* component = nullptr;
  int which = CMP_TEXT_NAME;
  int angle = 0;  // the dragged text's angle relative to the component
  bool angle_changed = false;
  int32_t px = 0, py = 0;  // the point the texts are measured from
  // Squared distance of the best text so far (64-bit: no pick distance is
  // too far to be measured).
  int64_t best = INT64_MAX;
  int status_col = 0;
  int32_t box[4] = {0, 0, 0, 0};  // the last drawn box
  cmp_text_saved_cursor saved;
};
drag_state st;

const cmp_text& text_of(const cmp_rec* c, int which) {
  return which == CMP_TEXT_NAME ? c->name_text : c->alias_text;
}
const char* string_of(const cmp_rec* c, int which) {
  return which == CMP_TEXT_NAME ? c->name : c->alias;
}

// Whether the display shows the kind of text (the picking's test; drawing
// also needs the outlines on, cmp_text_shown).
bool kind_shown(int which) {
  return disp_flag(which == CMP_TEXT_NAME ? DISP_CMP_REFDES : DISP_CMP_VALUE) != 0;
}

void test_text(cmp_rec* c, int which) {
  if (!kind_shown(which)) return;
  const cmp_text& t = text_of(c, which);
  int32_t x = t.x, y = t.y;
  rotate_point(&x, &y, c->rotation);
  const int64_t dx = int64_t(x) + c->x - st.px;
  const int64_t dy = int64_t(y) + c->y - st.py;
  const int64_t d = dx * dx + dy * dy;
  if (d < st.best) {
    st.best = d;
    st.component = c;
    st.which = which;
  }
}

void place_at(int32_t x, int32_t y) {
  cmp_rec* c = st.component;
  int32_t ox = x - c->x, oy = y - c->y;
  rotate_point_inverse(&ox, &oy, c->rotation);
  const int angle = st.angle_changed ? st.angle : text_of(c, st.which).angle;
  cmp_text_place(c, st.which, ox, oy, angle);
  st.angle_changed = false;
}

// Takes the text's cursor graphics and its rubber line away when the drag
// installed them (st.saved is set exactly then): the command's end calls
// this after a drag ended it already, and removing the line a second time
// would be an unbalanced removal.
void cursor_remove() {
  if (st.saved.fn) {
    crsh_remove(cmp_text_crsh, 0);
    crsh_line_remove();
  }
  st.saved = {};
}

}  // namespace

void cmp_text_nearest(cmp_rec* c) {
  if (!c) return;
  test_text(c, CMP_TEXT_NAME);
  test_text(c, CMP_TEXT_ALIAS);
}

int cmp_text_rotate_key(int) {
  const int was = crsh_hide();
  st.angle = (st.angle + 5760) % ANGLE_FULL;
  st.angle_changed = true;
  cmp_text_orient_show();
  if (was) crsh_show();
  return 0;
}

void cmp_text_orient_show() {
  const int64_t degrees = (int64_t(st.angle) + 32) / 64;  // angle >= 0: floor
  const std::string text =
      str_format_string(st.which == CMP_TEXT_NAME ? "name orient %4d" : "alias orient %4d",
                        static_cast<int>(degrees));
  stat_print_at(st.status_col + 1, text.c_str());
}

int cmp_text_crsh(int32_t x, int32_t y, int mode) {
  const cmp_rec* c = st.component;
  if (!c) return 1;
  const cmp_text& t = text_of(c, st.which);
  const char* s = string_of(c, st.which);
  const int32_t angle = cmp_text_angle(c, st.angle);
  const int ghost = ghost_color_get();
  switch (mode) {
    case 0:
      font_text_extent(s, x, y, t.width, t.height, 0, angle, 4, &st.box[0], &st.box[1], &st.box[2],
                       &st.box[3]);
      draw_box(st.box[0], st.box[1], st.box[2], st.box[3], ghost, 0, 0, kRopXor);
      break;
    case 1:
      draw_box(st.box[0], st.box[1], st.box[2], st.box[3], ghost, 0, 0, kRopXor);
      break;
    case 2:
    case 3:
      draw_text(s, x, y, t.width, t.height, static_cast<int32_t>(int64_t(t.line) * t.height / 1000),
                ghost, 4, angle, kRopXor);
      break;
    default:
      break;
  }
  return 1;
}

int cmp_text_move(int given) {
  const keypre_handler previous = key_bind(KEY_MBUTTON, cmp_text_rotate_key);
  cmp_rec* const chosen = given ? st.component : nullptr;
  int result = 1;
  for (;;) {
    st.status_col = static_cast<int>(std::string(message_text(MSG_MOVE_TEXT_PICK)).size());
    int32_t x, y;
    last_point_get(&x, &y);
    if (get_point(MSG_MOVE_TEXT_PICK, &x, &y) == POINT_CANCEL) break;
    st.best = INT64_MAX;
    st.px = x;
    st.py = y;
    st.component = nullptr;
    if (chosen)
      cmp_text_nearest(chosen);
    else if (kind_shown(CMP_TEXT_NAME) || kind_shown(CMP_TEXT_ALIAS))
      for_each_component([](cmp_rec* c, void*) { cmp_text_nearest(c); }, nullptr);
    if (!st.component) {
      st.component = chosen;
      show_error(ERR_NO_TEXT_HERE);
      result = 0;
      break;
    }
    cmp_rec* c = st.component;
    const cmp_text& t = text_of(c, st.which);
    st.angle = t.angle;
    st.angle_changed = false;
    int32_t ax = t.x, ay = t.y;
    rotate_point(&ax, &ay, c->rotation);
    ax += c->x;
    ay += c->y;
    if (!chosen) cmp_highlight(c, 0);
    crsh_line_install_straight(ax, ay);
    crsh_install(cmp_text_crsh, ax, ay);
    st.saved = {cmp_text_crsh, ax, ay};
    stat_clear_line0();
    const std::string head = message_text(MSG_MOVING_COMPONENT_TEXT);
    stat_print_at(0, head.c_str());
    st.status_col = static_cast<int>(head.size());
    cmp_text_orient_show();
    for (;;) {
      if (get_point(MSG_NONE, &x, &y) == POINT_CANCEL) break;
      const int was = crsh_hide();
      place_at(x, y);
      if (was) crsh_show();
      crsh_set_anchor(x, y);
    }
    if (!chosen) cmp_unhighlight(c, 0);
    cursor_remove();
    stat_clear_line0();
  }
  cursor_remove();
  if (chosen) st.component = chosen;
  key_bind(KEY_MBUTTON, previous);
  return result;
}

int cmp_text_move_any() { return cmp_text_move(0); }

int cmp_text_move_of(cmp_rec* component) {
  if (!component) return 0;
  cmp_unhighlight(component, 1);
  cmp_highlight(component, 0);
  st.component = component;
  const int r = cmp_text_move(1);
  cmp_unhighlight(component, 0);
  cmp_highlight(component, 1);
  return r;
}

cmp_text_saved_cursor cmp_text_saved_cursor_get() { return st.saved; }
int cmp_text_angle_get() { return st.angle; }

void cmp_text_move_reset() { st = drag_state{}; }
