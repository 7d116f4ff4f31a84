// The shape editor as a mode: entering and leaving it, the view swap
// between the design and the edited shape, choosing and opening a shape,
// finishing it (storing, the temporary copy and the components using it),
// deleting shapes, the origin, and the outline commands (lines, arcs, moving
// and deleting points and arcs).
#include "engine/ui/shape_mode.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/db/nets.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/shape_editor.h"
#include "engine/edit/shape_editor_ops.h"
#include "engine/edit/shape_pins.h"
#include "engine/files/shplib.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "engine/ui/shape_mode_ops.h"
#include "host/backend.h"
#include "host/crsh.h"
#include "host/errors.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "host/raster.h"
#include "host/shell_hooks.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/graph/trig.h"
#include "libs/rtl/names.h"
#include "libs/rtl/str.h"

namespace {

// Arc angles are counted in 64ths of a degree: 360 * 64 = 23040 for a full circle, so a quarter is
// 5760 and a half 11520.
constexpr int32_t TURN_FULL = 23040;
constexpr int32_t TURN_QUARTER = 5760;
constexpr int32_t TURN_HALF = 11520;
constexpr int ROP_XOR = 1;
// The design's mark for the objects of the editor's changed-on-exit mask:
// shapes, pads, the board outline and the bits 4, 8 and 16.
constexpr uint32_t SHAPE_EXIT_MASK = OBJ_SHP | OBJ_PAD | OBJ_BOARD | 4 | 8 | 16;

// ---- The view swap ----

struct saved_view_rec {
  // Set between shape_view_swap(1) and shape_view_swap(2). It keeps a second swap in from saving
  // the editor's view over the design's.
  bool in_force = false;
  // Whether a surface existed when the view was saved; without one, scale and origin below hold
  // only defaults and are not put back.
  bool had_surface = false;
  int32_t surface_scale = 100;
  raster_point surface_origin{0, 0};
  int32_t scale = 16, x0 = 0, y0 = 0;
  // An x1 of NO_POINT means there is no window to put back, and the computed one stays.
  view_window_rec win{0, 0, NO_POINT, 0};
  int32_t grid = 60;
  int visual_grid = 120;
  uint8_t flags[3] = {};
  int unit = 0;
  int layer1 = 1, layer2 = 1;
  // The design's redraw callback, replaced by shape_view_redraw_rect while the editor's view is in
  // force.
  redraw_fn redraw = nullptr;
};
// The single slot for the design's view, so swaps cannot nest.
saved_view_rec saved_view;

// The editor's own view settings, kept from one use to the next (unit -1:
// the design's unit at the first use).
int32_t editor_grid = 30;
int editor_visual_grid = 120;
int editor_unit = -1;

// The crsh state found by shape_mode_enter, put back by shape_mode_exit.
int saved_cursor_state = 0;
// The rubber colour from before the editor took the mark colour; -1 means nothing to put back.
int saved_rubber_colour = -1;
// True while no_cursor_hook is installed by shape_edit. Both finishing a shape and leaving the
// mode test it, so the hook is removed once.
bool cursor_hook_installed = false;
// A shape is open (between shape_edit and shape_edit_finish).
bool shape_open = false;

// The cursor graphics of a running move, put back after a zoom.
crshfunc move_cursor = nullptr;
// Whether the running move also has a straight line from the anchor: true for arcs, false for
// outline points.
bool move_line = false;
int32_t move_anchor_x = 0, move_anchor_y = 0;

// An empty hook, installed while a shape is open if the numeric cursor is off.
void no_cursor_hook(int32_t, int32_t) {}

// Anything but 'Y' counts as no, so a default of 'N' refuses when the question leaves the answer
// untouched.
bool yes(message_id<> question, int default_answer) {
  int answer = default_answer;
  ask_yes_no_msg(question, &answer);
  return answer == 'Y';
}

// Clears the pen-up flag, which is stored inside a point's x. Coordinates pass through here before
// they are compared or drawn.
int32_t even(int32_t v) { return v & ~SHAPE_PEN_UP; }

// The editor's view drawn again at once (outside a paint of the view).
void editor_redraw() { shape_view_refresh(); }

// The design's view drawn into the view's surface as its paint handler draws
// it, so that what is shown after leaving the editor is the design.
void design_repaint() {
  // Does nothing while the view is being painted, or when there is no surface, no callback or no
  // height to draw on.
  CRasterSurface* s = host_view().view_surface();
  const redraw_fn redraw = redraw_callback();
  if (!s || !redraw || host_view().view_painting() || s->Height() <= 0) return;
  // The current drawing target is noted before switching to the view, so that the last line can
  // hand it back to whoever was drawing.
  const gfx_device_state before = gfx_device;
  gfx_target_view();
  gfx_clear();
  redraw(0, 0, s->Width(), s->Height());
  gfx_flush();
  gfx_set_target(before.kind, before.context, before.surface);
}

// Cursor graphics are taken off before the zoom because they were drawn at the old scale. A
// running move then gets its line and ghost back at the same anchor; with no move running nothing
// is installed.
int zoom_then(int (*zoom)()) {
  crsh_remove_all();
  zoom();
  if (move_line) crsh_line_install_straight(move_anchor_x, move_anchor_y);
  if (move_cursor) crsh_install(move_cursor, move_anchor_x, move_anchor_y);
  return 0;
}

int zoom_whole_shape() {
  crsh_hide();
  view_zoom_full();
  crsh_show();
  return 0;
}

// The work-area vertex a caller names by its position: the point there
// (the pen-up bit aside), else the nearest within half a grid.
int vertex_at(int32_t x, int32_t y) {
  // An exact hit goes before the nearest-point search, so a close neighbour cannot be taken
  // instead. Where several points share a position, the lowest index wins.
  for (int i = 0; i < shape_work_point_count; ++i)
    if (even(shape_work_points[i].x) == even(x) && shape_work_points[i].y == y) return i;
  return shape_vertex_near(x, y);
}

// ---- Moving an outline point: two rubber lines from its neighbours ----

int moving_vertex = -1;

// Draws by XOR, so a second call with the same position takes the lines off again. It reads
// moving_vertex, which must be set before this function is installed as the cursor.
int vertex_rubber(int32_t x, int32_t y, int mode) {
  if (mode > 1 || moving_vertex < 0 || moving_vertex >= shape_work_point_count) return 0;
  const shape_vertex* p = shape_work_points;
  const int i = moving_vertex;
  const int colour = silk_top_color_get();
  // The pen-up flag on a point means that no line leads to it from the point before. The line into
  // the moving point therefore depends on its own flag, and the line out of it on the next point's
  // flag.
  if (i > 0 && !(p[i].x & SHAPE_PEN_UP))
    draw_line(even(p[i - 1].x), p[i - 1].y, x, y, 0, colour, 0, 0, ROP_XOR);
  if (i + 1 < shape_work_point_count && !(p[i + 1].x & SHAPE_PEN_UP))
    draw_line(even(p[i + 1].x), p[i + 1].y, x, y, 0, colour, 0, 0, ROP_XOR);
  return 0;
}

// ---- Moving an arc: it hangs on the cursor by its start point ----

int moving_arc = -1;
// The turn added to the moving arc's start angle, kept apart from the stored arc until the arc is
// placed.
int32_t arc_turn = 0;

// The start angle with the pending turn, brought into 0..23039. For example 20000 + 5760 = 25760
// gives 2720; the remainder of a negative sum is negative in C++, hence the added full turn.
int32_t turned_start(const shape_arc& a) {
  int32_t s = (int32_t(a.start) + arc_turn) % TURN_FULL;
  if (s < 0) s += TURN_FULL;
  return s;
}

// The centre of the moving arc when its start point is at (x, y).
void arc_centre_for(const shape_arc& a, int32_t x, int32_t y, int32_t* cx, int32_t* cy) {
  // Seen from the start point, the centre lies one radius away in the opposite direction, so half
  // a turn is taken off the start angle.
  pnt_on_circle(x, y, a.r, turned_start(a) - TURN_HALF, cx, cy);
}

// Shows the arc as it would be placed, turn included, without touching the stored arc. Drawn by
// XOR like vertex_rubber.
int arc_ghost(int32_t x, int32_t y, int mode) {
  if (mode > 1 || moving_arc < 0 || moving_arc >= shape_work_arc_count) return 0;
  const shape_arc& a = shape_work_arcs[moving_arc];
  int32_t cx = 0, cy = 0;
  arc_centre_for(a, x, y, &cx, &cy);
  draw_arc(cx, cy, a.r, turned_start(a), a.sweep, 0, ghost_color_get(), 0, 0, ROP_XOR);
  return 0;
}

// The ghost is hidden before the angle changes: XOR can only erase it with the angle it was drawn
// with.
int arc_turn_by(int32_t step) {
  crsh_hide();
  // Stays in 0..23039 for steps either way: from 0, a step of -5760 gives 17280.
  arc_turn = ((arc_turn + step) % TURN_FULL + TURN_FULL) % TURN_FULL;
  crsh_show();
  return 0;
}
int arc_turn_minus_key(int) { return arc_turn_by(-TURN_QUARTER); }
int arc_turn_plus_key(int) { return arc_turn_by(TURN_QUARTER); }

void status_clear() { stat_clear_row(0); }

}  // namespace

// ---- View swap and zoom keys -------------------------------------------------------

int shape_view_in_force() { return saved_view.in_force ? 1 : 0; }

// With 1 saves the design's view and puts the editor's in force, with 2 does the reverse. A call
// that finds the wanted view already in force, or any other value, changes nothing.
void shape_view_swap(int which) {
  if (which == 1) {
    if (saved_view.in_force) return;
    saved_view_rec& v = saved_view;
    if (CRasterSurface* s = host_view().view_surface()) {
      v.had_surface = true;
      v.surface_scale = s->Scale();
      v.surface_origin = s->Origin();
    } else {
      v.had_surface = false;
    }
    v.scale = view_scale;
    v.x0 = view_x0;
    v.y0 = view_y0;
    v.win = view_win;
    v.grid = grid_size;
    v.visual_grid = visual_grid_get();
    std::memcpy(v.flags, disp_flags, sizeof v.flags);
    v.unit = board_unit_get();
    v.layer1 = layer_visible_get(1);
    v.layer2 = layer_visible_get(2);
    // Both layers are made visible for the editor; the design's own choice was saved just above.
    layer_visible_set(1, 1);
    layer_visible_set(2, 1);
    // Only the first use takes over the design's unit; later uses keep the unit last set in the
    // editor.
    if (editor_unit < 0) editor_unit = v.unit;
    visual_grid_set(editor_visual_grid);
    grid_size = editor_grid > 0 ? editor_grid : 30;
    board_unit_set(editor_unit);
    cursor_grid_set(grid_size);
    shape_zoom_keys_bind();
    // Setting the callback returns the one it replaces, which is kept for the way back.
    v.redraw = redraw_callback_set(shape_view_redraw_rect);
    v.in_force = true;
    return;
  }
  if (which != 2 || !saved_view.in_force) return;
  saved_view_rec& v = saved_view;
  crsh_remove_all();
  crsh_hide();
  // The design's callback has to be back before design_repaint below, which draws through whatever
  // callback is set.
  redraw_callback_set(v.redraw);
  // The editor's grid, visual grid and unit are read out before the design's values overwrite
  // them; in the other order the editor would reopen with the design's settings.
  editor_grid = grid_size;
  editor_visual_grid = visual_grid_get();
  editor_unit = board_unit_get();
  grid_size = v.grid;
  visual_grid_set(v.visual_grid);
  std::memcpy(disp_flags, v.flags, sizeof v.flags);
  board_unit_set(v.unit);
  layer_visible_set(1, v.layer1);
  layer_visible_set(2, v.layer2);
  cursor_grid_set(grid_size);
  // The surface may have come or gone since the swap, so it must exist now and have existed then.
  if (CRasterSurface* s = host_view().view_surface(); s && v.had_surface) {
    s->SetScale(v.surface_scale);
    s->SetOrigin(v.surface_origin);
  }
  view_scale = v.scale;
  view_origin_set(v.x0, v.y0);
  view_window_compute();
  // Replaces the window just computed with the exact one saved, unless none was saved.
  view_win = v.win.x1 == NO_POINT ? view_win : v.win;
  keys_reset();
  if (saved_rubber_colour >= 0) rubber_color_set(saved_rubber_colour);
  saved_rubber_colour = -1;
  v.in_force = false;
  design_repaint();
  crsh_show();
}

int shape_zoom_full_key(int) { return zoom_then(zoom_whole_shape); }
int shape_zoom_in_key(int) { return zoom_then(zoom_in); }
int shape_zoom_out_key(int) { return zoom_then(zoom_out); }
int shape_zoom_pan_key(int) { return zoom_then(zoom_pan); }

void shape_zoom_keys_bind() {
  key_bind(key_f(7), shape_zoom_full_key);
  key_bind(key_f(8), shape_zoom_in_key);
  key_bind(key_f(9), shape_zoom_out_key);
  key_bind(key_f(10), shape_zoom_pan_key);
}

// ---- The mode --------------------------------------------------------------------------

int shape_mode_enter() {
  // Already in the mode counts as success and leaves an open shape as it is; the clearing below
  // happens only on a real entry. Any other running mode refuses.
  if (engine_mode == MODE_SHAPE) return 1;
  if (engine_mode != MODE_NONE) return 0;
  engine_mode = MODE_SHAPE;
  shape_work_clear();
  shape_work_name_text.angle = 0;
  shape_work_alias_text.angle = 0;
  shape_session = shape_edit_session{};
  shape_open = false;
  shape_edit_active = 1;
  saved_cursor_state = crsh_state_get();
  crsh_state_set(0);
  // Until a shape is opened, ending the command just leaves the mode; shape_edit replaces this
  // with shape_editor_close.
  cmd_finish_set(shape_mode_exit);
  return 1;
}

int shape_mode_exit() {
  if (engine_mode == MODE_SHAPE) {
    // Left without finishing the open shape: nothing is stored, and a
    // temporary copy that nothing uses does not stay behind.
    if (shape_open && shape_session.temp_copy) shape_free_unused(find_shape(shape_work_name));
    // shape_edit_finish normally takes the hook off; this covers leaving with the shape still
    // open.
    if (cursor_hook_installed) {
      crsh_set_cursor_hook(nullptr);
      cursor_hook_installed = false;
    }
    // The design is marked changed only if a shape was opened during this stay in the mode, all
    // within one edit record.
    if (shape_session.opened) {
      edit_scope record;
      design_changed(SHAPE_EXIT_MASK);
      record.commit();
    }
    shape_edit_active = 0;
    shape_work_free();
    crsh_state_set(saved_cursor_state);
    shape_open = false;
    shape_session = shape_edit_session{};
    shp_edit_name[0] = 0;
    engine_mode = MODE_NONE;
    mode_finish_common();
  }
  // Outside the mode test, so the design's view comes back even if the mode has already ended.
  shape_view_swap(2);
  return 1;
}

// Finishing comes first because it stores from the work area, which leaving the mode frees.
int shape_editor_close() {
  shape_edit_finish();
  shape_mode_exit();
  return 1;
}

// Opens the named shape in the work area, or starts an empty one if the name is unknown, entering
// the mode first if needed. Returns 0 for an empty name or when another mode is running.
int shape_edit(const char* name) {
  if (!name || !*name) return 0;
  if (engine_mode != MODE_SHAPE && shape_mode_enter() == 0) return 0;
  shape_session.origin_dx = shape_session.origin_dy = 0;
  shape_work_alloc();
  if (const shape_rec* s = find_shape(name))
    shape_edit_load(s);
  else
    shape_work_new(name);
  str_copy(shape_work_name, name);
  // Cleared after loading, so that only edits made from here on make shape_edit_finish store the
  // shape.
  shape_edit_modified = 0;
  shape_line_cur = shape_line_first = -1;
  shape_pin_defaults();
  if (!numeric_cursor_get()) {
    crsh_set_cursor_hook(no_cursor_hook);
    cursor_hook_installed = true;
  }
  shape_session.opened = 1;
  shape_open = true;
  // The name as the user sees it: a temporary copy's suffix cut off.
  str_copy(shp_edit_name, name);
  if (shape_session.temp_copy)
    if (char* bang = std::strrchr(shp_edit_name, '!')) *bang = 0;
  // Noted before the swap. When a second shape is opened with the editor's view still in force,
  // the rubber colour is already the editor's and must not be saved as the design's.
  const bool swapped = !shape_view_in_force();
  shape_view_swap(1);
  const int old_rubber = rubber_color_set(mark_color_get());
  if (swapped) saved_rubber_colour = old_rubber;
  view_zoom_full();
  editor_redraw();
  // From now on ending the command finishes the open shape before leaving, instead of dropping the
  // edits.
  cmd_finish_set(shape_editor_close);
  return 1;
}

namespace {

// Opens the chosen shape (steps after the choice): a temporary copy is made
// and stored when the flags ask for one. 1 opened, 0 refused.
int open_chosen(const char* name) {
  // The original's name is kept because shape_edit_finish settles the temporary copy against it.
  str_copy(shape_session.source, name);
  std::string open_name = name;
  if (shape_session.temp_copy) {
    // An empty result means the temporary name would be too long. The session flags are then
    // cleared, so the refused copy does not affect the next choice.
    const std::string temp = shape_temp_name(name);
    if (temp.empty()) {
      show_error_text(shape_temp_name_too_long_text().c_str(), error_report::box);
      shape_session.temp_copy = shape_session.chosen_in_use = 0;
      shape_session.picked[0] = 0;
      return 0;
    }
    // The work area serves as the copier: the original is loaded, stored under the temporary name,
    // and shape_edit then finds it in memory by that name.
    if (const shape_rec* src = find_shape(name)) shape_edit_load(src);
    shape_editor_store(temp.c_str());
    open_name = temp;
  }
  shape_edit(open_name.c_str());
  status_clear();
  return 1;
}

// A shape chosen by its name: loaded from the libraries when not in memory,
// edited as a copy when components use it. 1 opened, 0 refused.
int open_named(const char* typed) {
  char name[SHAPE_NAME_MAX + 1];
  str_copy(name, typed);
  name_normalize(name);
  if (!name[0]) return 0;
  if (!shape_name_valid(name)) {
    show_error_text((std::string("Not a valid shape name: ") + name).c_str(), error_report::box);
    return 0;
  }
  if (find_shape(name)) {
    // Setting chosen_in_use as well makes finishing change every component without asking which.
    if (cmp_by_shape(name)) shape_session.temp_copy = shape_session.chosen_in_use = 1;
  } else {
    // The result is not needed: a shape that is still not in memory makes shape_edit start a new
    // one of that name.
    shp_find_or_load(name);
  }
  return open_chosen(name);
}

void flags_clear() {
  shape_session.temp_copy = shape_session.chosen_in_use = 0;
  shape_session.picked[0] = 0;
}

// The libraries' "edit this shape" (shp_edit_by_name): the editor opens on
// it as Shapes Edit with its name typed would.
void edit_load_hook(shape_rec* shape) {
  // An open shape is finished before the flags are cleared, as finishing still needs them to
  // settle its temporary copy.
  if (!shape || shape_mode_enter() == 0) return;
  if (shape_open) shape_edit_finish();
  flags_clear();
  const std::string name = shape->name;
  open_named(name.c_str());
}

}  // namespace

int shape_edit_prompt() {
  // A shape still open is finished before the next is chosen.
  if (shape_open) shape_edit_finish();
  prompt_list_set(PROMPT_LIST_SHAPES);
  flags_clear();
  char name[SHAPE_NAME_MAX + 1] = "";
  const int r =
      get_text(MSG_SHAPE_TO_EDIT, prompt_text{name, text_start::empty}, SHAPE_NAME_MAX, 1);
  if (r == 1) {
    status_clear();
    return 0;
  }
  // 513 means a component is taken by position rather than by name: the one nearest the cursor
  // gives the shape.
  if (r != 513) return open_named(name);
  int x = 0, y = 0;
  cursor_pos_get(&x, &y);
  const cmp_rec* c = cmp_nearest(x, y);
  if (!c || !c->shape) return 0;
  // The component is remembered while chosen_in_use stays 0, so finishing asks whether to change
  // every component or only this one.
  str_copy(shape_session.picked, c->name);
  str_copy(name, c->shape->name);
  shape_session.temp_copy = 1;
  return open_chosen(name);
}

// Ends the edit of the open shape. An unchanged shape is not stored; a changed one is, and a
// temporary copy is then settled into the design or discarded as the user answers. With no shape
// open it only clears the choice flags.
int shape_edit_finish() {
  if (!shape_open) {
    shape_session.temp_copy = shape_session.chosen_in_use = 0;
    shape_session.picked[0] = 0;
    return 0;
  }
  shape_open = false;
  if (cursor_hook_installed) {
    crsh_set_cursor_hook(nullptr);
    cursor_hook_installed = false;
    status_pos_clear();
  }
  crsh_remove_all();
  const bool temp = shape_session.temp_copy != 0;
  // A copy of the name, so the calls below do not depend on the work area's buffer.
  const std::string work = shape_work_name;
  if (shape_edit_modified) {
    shape_editor_store(work.c_str());
    if (temp) {
      // The edits were stored only under the temporary name, so answering no discards them by
      // freeing that copy and the original stays as it was.
      if (!yes(MSG_STORE_CHANGED_SHAPE, 'N')) {
        shape_free_unused(find_shape(work.c_str()));
      } else if (shape_session.chosen_in_use || yes(MSG_CHANGE_EVERY_COMPONENT, 'N')) {
        // -2: the refused pad codes were named already.
        if (shape_settle_all(shape_session.source, work.c_str(), shape_session.origin_dx,
                             shape_session.origin_dy) == -1)
          show_error(ERR_POSITION_TAKEN);
      } else if (shape_settle_picked(shape_session.picked, work.c_str(), shape_session.origin_dx,
                                     shape_session.origin_dy) == -1) {
        show_error(ERR_POSITION_TAKEN);
      }
    }
  } else if (temp) {
    // Nothing was edited, so the temporary copy has no further use.
    shape_free_unused(find_shape(work.c_str()));
  }
  shape_session.temp_copy = shape_session.chosen_in_use = 0;
  shape_session.picked[0] = 0;
  shape_session.origin_dx = shape_session.origin_dy = 0;
  shape_edit_modified = 0;
  // The mode outlives the shape, so ending the command goes back to plain leaving; outside the
  // mode the setting is left alone.
  if (engine_mode == MODE_SHAPE) cmd_finish_set(shape_mode_exit);
  editor_redraw();
  return 0;
}

int shape_delete_cmd() {
  prompt_list_set(PROMPT_LIST_UNUSED_SHAPES);
  char name[SHAPE_NAME_MAX + 1] = "";
  if (get_text(MSG_SHAPE_TO_DELETE, prompt_text{name, text_start::empty}, SHAPE_NAME_MAX, 0) == 1)
    return 0;
  name_normalize(name);
  // An empty entry opens the shape chooser instead; leaving that without a choice ends the
  // command.
  if (!name[0]) {
    const shape_rec* s = shp_choose_find(0);
    if (!s) return 1;
    str_copy(name, s->name);
  }
  const int r = shape_delete_named(name);
  if (r == -69)
    show_error(ERR_SHAPE_IN_USE_OR_BOARD);
  else if (r == -3)
    show_error(ERR_SHAPE_NOT_FOUND);
  return 1;
}

// Cancelling the prompt leaves the shape untouched. After a move the view is zoomed to the whole
// shape again.
int shape_origin_set() {
  int32_t x = 0, y = 0;
  if (get_next_point(MSG_PICK_NEW_SHAPE_ORIGIN, &x, &y) == POINT_CANCEL) return 1;
  shape_origin_move(&x, &y);
  status_clear();
  view_zoom_full();
  editor_redraw();
  return 1;
}

// ---- Outline lines and arcs -----------------------------------------------------------

int shape_rubber_input(int32_t x, int32_t y, int kind) {
  // Passed by address to the input, which may switch between line (0) and arc (1); the value after
  // the call decides how the piece is stored.
  int mode = kind ? 1 : 0;
  x = even(x);
  y = even(y);
  for (;;) {
    void* geometry = nullptr;
    const int r = rubber_input(x, y, silk_top_color_get(), 0, 0, &geometry, &mode, 0, KEY_MBUTTON,
                               key_shift_f(3));
    if (r == POINT_CANCEL || !geometry) break;
    int32_t ex = 0, ey = 0;
    rubber_last_point(&ex, &ey);
    if (mode == 0) {
      if (shape_segment_add(x, y, ex, ey) != 0) break;
    } else {
      const garc* a = static_cast<const garc*>(geometry);
      // The arc is stored by its sweep rather than its end angle: start 5760 and end 11520 give a
      // sweep of 5760.
      if (shape_arc_add(a->cx, a->cy, a->r, a->start, int32_t(a->end) - a->start) != 0) {
        show_error(ERR_TOO_MANY_ARCS);
        break;
      }
    }
    x = even(ex);
    y = even(ey);
    birdseye_redraw();
  }
  return 1;
}

int shape_line_cmd() {
  for (;;) {
    int32_t x = 0, y = 0;
    cursor_pos_get(&x, &y);
    if (get_next_point(MSG_OUTLINE_START_POINT, &x, &y) == POINT_CANCEL) break;
    // A nonzero result rejects the start point and the prompt comes again. The point goes in by
    // address, so the chain begins at the position handed back.
    if (shape_line_start(&x, &y) == 0) shape_rubber_input(x, y, 0);
  }
  // Tidying waits until all chains are drawn.
  shape_outline_tidy();
  editor_redraw();
  return 1;
}

int shape_arc_cmd() {
  for (;;) {
    int32_t x = 0, y = 0;
    cursor_pos_get(&x, &y);
    if (get_next_point(MSG_OUTLINE_START_POINT, &x, &y) == POINT_CANCEL) break;
    // Checked before drawing starts, so the user does not draw an arc that cannot be stored.
    if (shape_work_arc_count >= SHAPE_MAX_ARCS) {
      show_error(ERR_TOO_MANY_ARCS);
      continue;
    }
    shape_rubber_input(x, y, 1);
  }
  return 1;
}

// ---- Moving and deleting outline points and arcs -------------------------------------

int shape_vertex_move(int32_t x, int32_t y) {
  shape_work_alloc();
  const int i = vertex_at(x, y);
  if (i < 0) return 0;
  // Set before the cursor function is installed, since vertex_rubber draws nothing without a valid
  // index.
  moving_vertex = i;
  move_cursor = vertex_rubber;
  move_line = false;
  move_anchor_x = even(shape_work_points[i].x);
  move_anchor_y = shape_work_points[i].y;
  crsh_install(vertex_rubber, move_anchor_x, move_anchor_y);
  int changed = 0;
  for (;;) {
    int32_t px = even(shape_work_points[i].x), py = shape_work_points[i].y;
    if (get_next_point(MSG_NEW_POSITION, &px, &py) == POINT_CANCEL) break;
    shape_vertex_set(i, px, py);
    editor_redraw();
    changed = 1;
  }
  crsh_remove(vertex_rubber, 0);
  // Cleared so that a later zoom does not bring the rubber lines back.
  move_cursor = nullptr;
  moving_vertex = -1;
  shape_zoom_keys_bind();
  return changed;
}

int shape_vertex_delete(int32_t x, int32_t y) {
  shape_work_alloc();
  const int i = vertex_at(x, y);
  if (i < 0) return 0;
  // The point stays marked while the question is open, and the mark comes off before the answer is
  // acted on, as removal changes what the index refers to.
  shp_vertex_mark(&shape_work_points[i], 1);
  const bool sure = yes(MSG_DELETE_MARKED_ITEM, 'N');
  shp_vertex_mark(&shape_work_points[i], 0);
  if (!sure) return 0;
  shape_vertex_remove(i);
  shape_outline_tidy();
  shape_edit_modified = 1;
  editor_redraw();
  return 1;
}

// Moves an arc by its start point, with the middle button and F5 turning it by a quarter either
// way. Like the point move it repeats until cancelled and returns whether anything was placed.
int shape_arc_move(shape_arc* arc, int32_t, int32_t) {
  const int i = shape_arc_index(arc);
  if (i < 0) return 0;
  moving_arc = i;
  arc_turn = 0;
  int32_t sx = 0, sy = 0;
  // The start point becomes the anchor, so the ghost first appears exactly over the arc.
  pnt_on_circle(arc->cx, arc->cy, arc->r, arc->start, &sx, &sy);
  key_bind(KEY_MBUTTON, arc_turn_minus_key);
  key_bind(key_f(5), arc_turn_plus_key);
  move_cursor = arc_ghost;
  move_line = true;
  move_anchor_x = sx;
  move_anchor_y = sy;
  crsh_line_install_straight(sx, sy);
  crsh_install(arc_ghost, sx, sy);
  int changed = 0;
  for (;;) {
    int32_t px = move_anchor_x, py = move_anchor_y;
    if (get_next_point(MSG_ARC_NEW_POSITION, &px, &py) == POINT_CANCEL) break;
    shape_arc& a = shape_work_arcs[i];
    int32_t cx = 0, cy = 0;
    // The centre is worked out while the turn is still pending. Once a.start includes the turn,
    // arc_turn has to go to 0, or the next ghost would be turned twice.
    arc_centre_for(a, px, py, &cx, &cy);
    crsh_hide();
    // The angle is below 23040 after turned_start, so it fits 16 bits.
    a.start = static_cast<int16_t>(turned_start(a));
    a.cx = cx;
    a.cy = cy;
    arc_turn = 0;
    shape_edit_modified = 1;
    editor_redraw();
    // The next placement, and a zoom in between, start from where the arc now is.
    move_anchor_x = px;
    move_anchor_y = py;
    crsh_set_anchor(px, py);
    crsh_show();
    changed = 1;
  }
  crsh_remove_all();
  move_cursor = nullptr;
  move_line = false;
  moving_arc = -1;
  arc_turn = 0;
  // The turning keys belong to this move only and are released with it.
  key_bind(KEY_MBUTTON, nullptr);
  key_bind(key_f(5), nullptr);
  shape_zoom_keys_bind();
  return changed;
}

// Marks the arc while asking, as for outline points; returns 1 only if it was removed.
int shape_arc_delete(shape_arc* arc) {
  const int i = shape_arc_index(arc);
  if (i < 0) return 0;
  shp_arc_mark(arc, 1);
  const bool sure = yes(MSG_DELETE_MARKED_ITEM, 'N');
  shp_arc_mark(arc, 0);
  if (!sure) return 0;
  shape_arc_remove(i);
  editor_redraw();
  return 1;
}

namespace {
// Walks the shapes in memory for the prompt lists, telling for each whether it is in use.
void list_shapes(void (*fn)(const char* name, bool in_use, void* context), void* context) {
  for (const shape_rec* s = shape_list; s; s = s->next) fn(s->name, shape_in_use(s) != 0, context);
}
}  // namespace

void shape_mode_connect() {
  // Read, changed in one place and written back, so the other prompt services stay connected.
  prompt_services p = prompt_services_get();
  p.for_each_shape = list_shapes;
  prompt_services_set(p);
  shplib_hooks h;
  h.edit_load = edit_load_hook;
  shplib_hooks_set(h);
}

// Puts the variables back to their starting values. A saved design view is forgotten here, not
// restored; shape_view_swap(2) does that.
void shape_mode_reset() {
  saved_view = saved_view_rec{};
  editor_grid = 30;
  editor_visual_grid = 120;
  editor_unit = -1;
  saved_cursor_state = 0;
  saved_rubber_colour = -1;
  cursor_hook_installed = false;
  shape_open = false;
  move_cursor = nullptr;
  move_line = false;
  moving_vertex = moving_arc = -1;
  arc_turn = 0;
  shape_editor_reset();
}
