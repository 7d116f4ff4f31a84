#include "engine/router/autoroute.h"

#include <algorithm>
#include <utility>

#include "engine/checks/concheck.h"
#include "engine/checks/conn.h"
#include "engine/db/board_inside.h"
#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/route_scope.h"
#include "engine/db/router_opts.h"
#include "engine/db/tech.h"
#include "engine/disp/cmp_draw.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/disp/redraw.h"
#include "engine/edit/edit_follow.h"
#include "engine/edit/net_props.h"
#include "engine/router/route_profile.h"
#include "engine/router/via_expand.h"
#include "host/crsh.h"
#include "host/errors.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/pforce/clock.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/fmt.h"

int via_reduce_running = 0;
int via_reduce_more = 0;
int via_reduce_pass = 0;

namespace {

router_ui_hooks hooks;
route_passes_fn passes = route_passes_missing;
int saved_via_shift = 0;
autoroute_result last_result;
uint64_t run_count = 0;

constexpr int kNoNetHighlight = 65535;
constexpr uint32_t kConnAll = 65535;    // every net
constexpr uint32_t kConnScope = 65534;  // forced rebuild limited to the run's scope
constexpr int kRopXor = 1;
constexpr int kYes = 'Y';

int point(message_id<> prompt, int32_t* x, int32_t* y) {
  return hooks.get_point ? hooks.get_point(prompt, x, y) : 1;
}

void keys_default() {
  if (hooks.keys_reset) hooks.keys_reset();
}

int zoom(int (*fn)()) { return fn ? fn() : 0; }

void frame_draw(const route_rect& w) {
  draw_box(w.x1, w.y1, w.x2, w.y2, route_frame_color, 0, 0, kRopXor);
}

// The end of every Route command that ran: what the run drew of its own
// through the view's surface (the line of the connection in hand, the marks
// of connections it failed, in XOR) is not what a redraw draws, and the
// areas its edit records drew again in between have cut through it, so
// erasing it mark by mark cannot give the picture back. The whole view is
// drawn again instead, now, keeping what the command shows.
void view_restore() { redraw_area_view(); }

// The connections left in the lists of the run's scope (of the selected
// nets only while selected nets are routed: the other nets keep theirs).
int open_in_scope() {
  const bool selected_only = (route_mode & ROUTE_SCOPE_MASK) == 2;
  int n = 0;
  for (uint32_t i = 0; i <= net_count; ++i) {
    const net_rec* r = net_by_number(i);
    if (!r || (selected_only && !(r->flags & NET_SELECTED))) continue;
    for (const conn_rec* c = r->conn; c; c = c->next) ++n;
  }
  return n;
}

}  // namespace

void router_ui_hooks_set(const router_ui_hooks& h) { hooks = h; }
const router_ui_hooks& router_ui_hooks_get() { return hooks; }

// ---- Mode and keys --------------------------------------------------------------------

int autoroute_begin() { return router_mode_enter(); }

int router_mode_enter() {
  if (hooks.net_highlight) hooks.net_highlight(kNoNetHighlight);
  router_keys_bind();
  if (hooks.cmd_finish_set) hooks.cmd_finish_set(autoroute_mode_exit);
  route_profile_show(route_method_get());
  return 1;
}

void router_keys_bind() {
  if (!hooks.key_bind) return;
  hooks.key_bind(key_f(7), router_zoom_full_key);
  hooks.key_bind(key_f(8), router_zoom_in_key);
  hooks.key_bind(key_f(9), router_zoom_out_key);
  hooks.key_bind(key_f(10), router_zoom_pan_key);
}

int router_zoom_full_key(int) { return zoom(hooks.zoom_full_key); }
int router_zoom_in_key(int) { return zoom(hooks.zoom_in); }
int router_zoom_out_key(int) { return zoom(hooks.zoom_out); }
int router_zoom_pan_key(int) { return zoom(hooks.zoom_pan); }

int autoroute_mode_exit() {
  keys_default();
  stat_clear_row(0);
  gfx_flush();
  return 0;
}

// ---- Entries --------------------------------------------------------------------------

bool autoroute_dirs_check() {
  if (layer_dirs_any()) return true;
  show_error(ERR_NO_ROUTING_DIRECTION);
  return false;
}

int route_all() {
  if (!autoroute_dirs_check()) return 1;
  route_mode = 1;
  autoroute_run();
  view_restore();
  return 1;
}

int route_bus() {
  if (!autoroute_dirs_check()) return 1;
  route_mode = 33;
  autoroute_run();
  view_restore();
  return 1;
}

int route_marked_nets() {
  if (net_route_marked().empty() || !autoroute_dirs_check()) return 1;
  route_mode = 2;
  router_keys_bind();
  autoroute_run();
  net_route_marks_clear();
  view_restore();
  return 1;
}

int route_window_cmd() {
  if (route_method_get() == 'N') {
    show_error(ERR_VIA_REDUCTION_WINDOW);
    return 1;
  }
  if (!autoroute_dirs_check()) return 1;
  route_window = {0, 0, 0, 0};
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (point(MSG_ROUTE_WINDOW_FIRST_CORNER, &x1, &y1) != 1) {
    crsh_box_color_set(route_box_color);
    crsh_box_begin(x1, y1);
    if (point(MSG_ROUTE_WINDOW_SECOND_CORNER, &x2, &y2) != 1) {
      if (x1 > x2) std::swap(x1, x2);
      if (y1 > y2) std::swap(y1, y2);
      route_window = {x1, y1, x2, y2};
      crsh_hide();
      frame_draw(route_window);
      screen_update();
      route_mode = 4;
      autoroute_run();
      frame_draw(route_window);
      view_restore();
    }
    crsh_remove_all();
  }
  keys_default();
  return 1;
}

int route_component() {
  if (route_method_get() == 'N') {
    show_error(ERR_VIA_REDUCTION_COMPONENT);
    return 1;
  }
  if (!autoroute_dirs_check()) return 1;
  route_cmp = hooks.cmp_pick ? hooks.cmp_pick() : nullptr;
  if (!route_cmp) return 1;
  cmp_highlight(route_cmp, 0);
  route_mode = 8;
  autoroute_run();
  cmp_unhighlight(route_cmp, 0);
  route_cmp = nullptr;
  view_restore();
  gfx_flush();
  stat_clear();
  return 1;
}

// ---- The run --------------------------------------------------------------------------

void route_passes_set(route_passes_fn fn) { passes = fn ? fn : route_passes_missing; }
route_passes_fn route_passes_get() { return passes; }

int route_passes_missing(char) {
  stat_cprintf(0, 0, 0, "%s", message_text(MSG_ROUTER_NOT_BUILT));
  screen_update();
  return 0;
}

int autoroute_saved_via_shift() { return saved_via_shift; }

void autoroute_run() {
  wait_cursor_begin();
  abort_poll();  // a break request left over from before is dropped
  crsh_hide();
  stat_progress_begin();
  // Every connection is an edit record of its own: what they lay is drawn
  // in batches (at most every half second) instead of at each one's end.
  follow_redraw_hold(1);

  via_group_weight = via_groups_count();
  autoroute_flag = 1;
  pad_sweep_keep(1);  // the pad sweeps walk sorted arrays that follow the vias
  // The outline is measured once: the run does not change it.
  board_outline_keep(1);
  via_expand_texts_forget();

  // The stored code is kept whole (also when the grid refuses a shift now),
  // so that the run gives back exactly what it took.
  saved_via_shift = via_shift;
  if (!router_shift_get()) via_shift = 0;

  // Hugging needs a fine grid; the option itself stays as set.
  if (grid_size > 30) router_hugging_run_off();

  if (disp_flag(DISP_CONN_ERRORS)) {
    concheck_marks_erase(kNoNetHighlight);
    if ((route_mode & ROUTE_SCOPE_MASK) != 2) {
      disp_flag_set(DISP_CONN_ERRORS, 0);
      disp_flags_drawn();
    }
  }

  last_result = autoroute_result{};
  ++run_count;
  const int64_t start = clock_hundredths();
  const char method = route_method_get();
  if (method == 'N') {
    passes(method);
    last_result.open_before = last_result.open_after = open_in_scope();
  } else {
    route_profile_show('C');
    if (conn_build((route_mode & ROUTE_SCOPE_MASK) == 1 ? kConnAll : kConnScope) != 0) {
      last_result.open_before = open_in_scope();
      route_profile_show(method);
      stat_progress_step(0, 0);
      passes(method);
      last_result.open_after = open_in_scope();
      // The lists the passes kept drop a connection once it is routed; a
      // later pass could still part its copper. The result counts what a
      // fresh build finds open (kept as counted when that build is broken
      // off).
      conn_dirty = 1;
      if (conn_build((route_mode & ROUTE_SCOPE_MASK) == 1 ? kConnAll : kConnScope) != 0) {
        const int kept = last_result.open_after;
        last_result.open_after = open_in_scope();
        last_result.parted = std::max(0, last_result.open_after - kept);
      }
    }
  }
  last_result.routed = std::max(0, last_result.open_before - last_result.open_after);
  last_result.seconds = std::max<int64_t>(0, clock_hundredths() - start) / 100;

  key_flush();
  stat_progress_time();
  stat_append("  %s", message_fmt(MSG_ROUTING_RESULT, last_result.routed, last_result.open_before,
                                  last_result.open_after)
                          .c_str());
  via_shift = saved_via_shift;
  autoroute_flag = 0;
  pad_sweep_keep(0);
  board_outline_keep(0);
  via_expand_texts_forget();
  route_profile_show(method);
  follow_redraw_hold(0);
  wait_cursor_end();
}

// ---- The break question ---------------------------------------------------------------

const autoroute_result& autoroute_last_result() { return last_result; }
uint64_t autoroute_run_count() { return run_count; }

std::string autoroute_result_text() {
  const int64_t s = last_result.seconds;
  return std::string(message_text(MSG_ROUTING_TIME)) +
         str_format_string(" %2d:%02d:%02d  ", static_cast<int>(s / 3600),
                           static_cast<int>((s / 60) % 60), static_cast<int>(s % 60)) +
         message_fmt(MSG_ROUTING_RESULT, last_result.routed, last_result.open_before,
                     last_result.open_after);
}

void autoroute_result_show() {
  stat_clear_row(0);
  stat_print_at(0, autoroute_result_text().c_str());
}

int autoroute_break(int* stop_after, int* result) {
  if (!abort_poll()) return 1;
  last_result.stopped = true;
  int answer = kYes;
  ask_yes_no_msg(via_reduce_running ? MSG_STOP_VIA_REDUCTION : MSG_STOP_ROUTING, &answer);
  if (answer != kYes) {
    if (result) *result = 2;
    return 0;
  }
  stat_progress_show();
  route_profile_show(0);
  if (via_reduce_running)
    via_reduce_more = 0;
  else if (stop_after)
    *stop_after = 1;
  return 1;
}

void autoroute_reset() {
  passes = route_passes_missing;
  last_result = autoroute_result{};
  run_count = 0;
  saved_via_shift = 0;
  via_reduce_running = 0;
  via_reduce_more = 0;
  via_reduce_pass = 0;
}
