// The trace edit commands: Traces Move (the pick-and-move loop that routing
// also falls back to, the segment drag and the via move with its shift key),
// Traces Delete (one object chosen by two points, with its stubs), Traces
// Layer push and the Object status command.
//
// Every change goes through engine/edit, whose services each run in one
// edit record (one per accepted step): a step the lower layers refuse leaves
// the design as it was, and its rollback redraws what it had drawn.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/flag_bits.h"
#include "engine/db/host_glue.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/drag.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/trace_cmds_edit.h"
#include "engine/edit/trace_edit.h"
#include "engine/edit/via_edit.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "engine/ui/route.h"
#include "engine/ui/trace_mode.h"
#include "host/crsh.h"
#include "host/errors.h"
#include "host/evq.h"
#include "host/status.h"
#include "libs/graph/isect.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"

namespace {

// Every copper kind a pick may hit except polygons.
constexpr int kPickKinds = TRC_STRAIGHT | TRC_VEC | TRC_ARC;

// The via being moved (null when none), read by the Ctrl+F5 handler.
pad_handle* moving_via = nullptr;

int32_t near_radius() { return (grid_size + 1) / 2; }

int copper_kind(const trc_handle* t) { return t->kind & ~TRC_UNSTORED; }

// Nothing to pick on the current layer: the answer goes to the status line
// (with a beep) and stays there beside the prompt for the next point, which
// is asked at once.
void nothing_here(error_id<> id) {
  show_error_status(id);
  prompt_note_set(error_fmt(id));
}

// Whether the handle's record is still the one stored at its position.
bool via_stored(const pad_handle* via, const pad_rec* rec) {
  if (!via || !rec) return false;
  pad_handle* p = pad_at(via->x, via->y);
  const bool stored = p && p->pad == rec;
  pad_handle_free(p);
  return stored;
}

// The kind that lies across a straight kind (0 for the others).
int kind_across(int kind) {
  switch (kind) {
    case TRC_HOR:
      return TRC_VER;
    case TRC_VER:
      return TRC_HOR;
    case TRC_D45:
      return TRC_D135;
    case TRC_D135:
      return TRC_D45;
    default:
      return 0;
  }
}

// The copper area of the layer under the point: the last one in list order
// whose copper (its fill; the outline while it is not poured) holds it.
struct area_find {
  int32_t x, y;
  trc_handle found{};
  bool any = false;
};

int area_visit(trc_handle* h, void* context) {
  auto* f = static_cast<area_find*>(context);
  const auto* p = static_cast<const trc_poly*>(h->rec);
  if (!p->outline) return TRC_GO_ON;
  const int in = p->fill ? pnt_in_poly_list(f->x, f->y, p->outline, p->fill)
                         : pnt_in_poly(f->x, f->y, p->outline);
  if (in) {
    f->found = *h;
    f->any = true;
  }
  return TRC_GO_ON;
}

// What the delete of one pick takes: the object to delete directly (a new
// handle, or null) or the search along the two points, and the stubs.
struct delete_plan {
  trc_handle* direct = nullptr;
  int search = 0;  // 0: no search (nothing to delete unless direct)
  int stub = 0;
};

delete_plan delete_plan_for(trc_handle* t, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t radius) {
  delete_plan plan;
  if (x1 == x2 && y1 == y2) {
    plan.direct = t;
    plan.stub = kind_across(copper_kind(t));
    return plan;
  }
  if (x1 == x2) {
    plan.search = TRC_VER;
    plan.stub = TRC_HOR;
  } else if (y1 == y2) {
    plan.search = TRC_HOR;
    plan.stub = TRC_VER;
  } else if (int64_t{x1} - y1 == int64_t{x2} - y2) {
    plan.search = TRC_D45;
    plan.stub = TRC_D135;
  } else if (int64_t{x1} + y1 == int64_t{x2} + y2) {
    plan.search = TRC_D135;
    plan.stub = TRC_D45;
  } else {
    trc_handle* u = trc_pick(x2, y2, radius, grid_size, cur_layer, kPickKinds);
    if (u && u->rec == t->rec) {
      plan.direct = t;
    } else if (u) {
      plan.search = TRC_VEC;
    }
    trc_handle_free(u);
  }
  return plan;
}

}  // namespace

// ---- Move ---------------------------------------------------------------------------------

int trace_move() {
  layer_keys_enable(1);
  trace_hl_key_bind();
  route_pick_move();
  trace_hl_key_unbind();
  layer_keys_enable(0);
  route_highlight_reset();
  return 1;
}

int route_pick_move() {
  const int zoom_state = view_zoom_state_set(3);
  stat_refresh();
  layer_keys_bind();
  int32_t x = 0, y = 0;
  if (get_point(MSG_MOVE_PICK_SEGMENT_OR_VIA, &x, &y) == POINT_CANCEL) {
    layer_keys_unbind();
    view_zoom_state_set(zoom_state);
    return 0;
  }
  for (;;) {
    layer_keys_unbind();
    pad_handle* p = pad_find_near(x, y, search_margin, cur_layer);
    if (p && p->pad && !p->pad->cmp) {
      hl_net = route_net = p->pad->net;
      net_highlight(hl_net);
      route_highlight_set(1);
      crsh_line_install_straight(x, y);
      stat_print_at(0, message_fmt(MSG_MOVING_VIA).c_str());
      via_move_loop(p, cur_layer);
      crsh_remove_all();
    } else {
      trc_handle* t = trc_find_near(x, y, near_radius(), cur_layer, kPickKinds);
      if (!t) {
        nothing_here(ERR_NO_SEGMENT_HERE);
      } else if (copper_kind(t) == TRC_VEC) {
        show_error(ERR_ANY_ANGLE_DRAG);
        stat_refresh();
      } else if (copper_kind(t) == TRC_ARC) {
        show_error(ERR_ARC_DRAG);
        stat_refresh();
      } else {
        route_net = t->rec->net;
        crsh_line_install_straight(x, y);
        stat_print_at(0, message_fmt(MSG_DRAGGING_TRACE_SEGMENT).c_str());
        hl_net = route_net;
        net_highlight(hl_net);
        route_highlight_set(1);
        trc_handle_free(t);
        t = nullptr;
        seg_drag_loop(x, y);
        crsh_remove_all();
      }
      trc_handle_free(t);
    }
    pad_handle_free(p);
    stat_refresh();
    layer_keys_bind();
    if (get_point(MSG_MOVE_PICK_SEGMENT_OR_VIA, &x, &y) == POINT_CANCEL) break;
  }
  layer_keys_unbind();
  view_zoom_state_set(zoom_state);
  return 1;
}

int seg_drag_loop(int32_t x0, int32_t y0) {
  int32_t x = x0, y = y0;
  while (get_point(MSG_NONE, &x, &y) != POINT_CANCEL) {
    const int shown = crsh_hide();
    bool go_on = true;
    // The drag is one edit record of its own (marking the design changed
    // when it commits, redrawing when it rolls back).
    if (trc_drag(x0, y0, x, y, cur_layer)) {
      copper_touched = 1;
      trc_handle* t = trc_find_near(x, y, near_radius(), cur_layer, kPickKinds);
      if (t) {
        x0 = x;
        y0 = y;
        crsh_set_anchor(x, y);
      } else {
        go_on = false;
      }
      trc_handle_free(t);
    } else {
      stat_clear_row(1);
      show_error_status(ERR_POSITION_TAKEN);
    }
    if (shown) crsh_show();
    if (!go_on) break;
  }
  return 1;
}

int via_move_loop(pad_handle* via, int layer) {
  (void)layer;  // the via's traces follow on every layer of its mask
  if (!via || !via->pad) return 1;
  const pad_rec* rec = via->pad;
  moving_via = via;
  // Ctrl+F5 and the remembered via are put back however the loop is left.
  struct shift_key_frame {
    keypre_handler previous = key_bind(KEY_CTRL_F5, via_move_shift_key);
    ~shift_key_frame() {
      key_bind(KEY_CTRL_F5, previous);
      moving_via = nullptr;
    }
  } frame;
  int32_t x = via->x, y = via->y;
  while (via_stored(via, rec) && get_point(MSG_NONE, &x, &y) != POINT_CANCEL) {
    const int shown = crsh_hide();
    // The drag is one edit record of its own; a via merged into another
    // one leaves the store, which ends the loop.
    if (via_drag(via, x, y)) {
      copper_touched = 1;
      if (via_stored(via, rec)) crsh_set_anchor(x, y);
    } else {
      show_error_status(ERR_POSITION_TAKEN);
    }
    if (shown) crsh_show();
  }
  crsh_remove_all();
  return 1;
}

int via_move_shift_key(int) {
  pad_handle* via = moving_via;
  if (!via_shift_allowed() || !via || !via->pad || !via_stored(via, via->pad)) return 0;
  key_bind(KEY_CTRL_F5, nullptr);
  const int32_t remembered = via_shift;
  const int own = via->pad->flags & PAD_SHIFT_MASK;
  via_shift = own;
  if (via_shift_choose() && via_shift != own) {
    const int shown = crsh_hide();
    const int r = via_shift_change(via, via_shift);
    if (r == 1) copper_touched = 1;
    if (r == 0) show_error(ERR_VIA_SHIFT_CLEARANCE);
    if (shown) crsh_show();
  }
  via_shift = remembered;
  input_ptr_resume();
  key_bind(KEY_CTRL_F5, via_move_shift_key);
  return 0;
}

// ---- Delete ---------------------------------------------------------------------------------

int trace_delete() {
  for (;;) {
    stat_refresh();
    layer_keys_bind();
    int32_t x1 = 0, y1 = 0;
    if (get_point(MSG_DELETE_TRACE_FIRST_POINT, &x1, &y1) == POINT_CANCEL) {
      layer_keys_unbind();
      break;
    }
    layer_keys_unbind();
    const int32_t radius = std::max<int32_t>((trc_max_width() + 1) / 2, grid_size);
    trc_handle* t = trc_pick(x1, y1, radius, grid_size, cur_layer, kPickKinds);
    if (!t) {
      nothing_here(ERR_NO_TRACE_HERE);
      continue;
    }
    crsh_line_install_straight(x1, y1);
    int32_t x2 = x1, y2 = y1;
    if (get_point(MSG_DELETE_TRACE_SECOND_POINT, &x2, &y2) == POINT_CANCEL) {
      trc_handle_free(t);
      crsh_remove_all();
      continue;
    }
    const delete_plan plan = delete_plan_for(t, x1, y1, x2, y2, radius);
    trc_handle* victim = plan.direct;
    if (!victim) {
      trc_handle_free(t);
      t = nullptr;
      if (plan.search) {
        victim = trc_find_line(x1, y1, x2, y2, grid_size, cur_layer, plan.search);
        if (!victim) victim = trc_find_line(x1, y1, x2, y2, grid_size, cur_layer, TRC_ARC);
      }
    }
    if (victim) {
      const int shown = crsh_hide();
      // An arc or a vector found along the line has no stubs to clean.
      const int stub = (copper_kind(victim) & TRC_STRAIGHT) ? plan.stub : 0;
      trc_delete_object(victim, stub);
      if (shown) crsh_show();
    }
    if (victim != t) trc_handle_free(victim);
    trc_handle_free(t);
    crsh_remove_all();
  }
  return 1;
}

// ---- Layer push -----------------------------------------------------------------------------

int trace_layer_push() {
  layer_keys_bind();
  stat_refresh();
  int32_t x = 0, y = 0;
  while (get_point(MSG_LAYER_PUSH_PICK, &x, &y) != POINT_CANCEL) {
    trc_handle* t = trc_find_near(x, y, near_radius(), cur_layer, kPickKinds);
    if (!t) {
      nothing_here(ERR_NO_TRACE_HERE);
    } else if (copper_kind(t) == TRC_VEC) {
      show_error(ERR_ANY_ANGLE_LAYER_CHANGE);
      stat_refresh();
    } else if (copper_kind(t) == TRC_ARC) {
      show_error(ERR_ARC_LAYER_CHANGE);
      stat_refresh();
    } else {
      wait_cursor_begin();
      const int shown = crsh_hide();
      // The push is one edit record of its own.
      if (trc_layer_push(x, y, cur_layer)) {
        copper_touched = 1;
      } else {
        show_error_status(ERR_POSITION_TAKEN);
      }
      if (shown) crsh_show();
      wait_cursor_end();
    }
    trc_handle_free(t);
    stat_refresh();
  }
  layer_keys_unbind();
  return 1;
}

// ---- Object status ----------------------------------------------------------------------------

int item_info() {
  for (;;) {
    stat_refresh();
    layer_keys_bind();
    int32_t x = 0, y = 0;
    if (get_point(MSG_OBJECT_STATUS_PICK, &x, &y) == POINT_CANCEL) {
      layer_keys_unbind();
      break;
    }
    layer_keys_unbind();
    const int shown = crsh_hide();
    pad_handle* p = pad_find_near(x, y, search_margin, 0);
    trc_handle* t = trc_find_near(x, y, near_radius(), cur_layer, kPickKinds);
    cmp_rec* c = cmp_at(x, y);
    area_find area{x, y};
    trc_for_each(cur_layer, TRC_POLY, area_visit, &area);

    enum { NONE, COMPONENT, AREA, TRACE, PAD } what = NONE;
    bool cancelled = false;
    if (area.any && c) {
      const int choice = choose_info_object("Component", "Polygon");
      if (choice == 1) {
        what = COMPONENT;
      } else if (choice == 2) {
        what = AREA;
      } else {
        cancelled = true;  // nothing at all is shown
      }
    } else if (area.any) {
      what = AREA;
    } else if (c) {
      what = COMPONENT;
    }
    if (!cancelled) {
      if (t) what = TRACE;
      if (p) what = PAD;
    }
    switch (cancelled ? NONE : what) {
      case NONE:
        if (!cancelled) show_error_text("Item not found", error_report::box);
        break;
      case COMPONENT:
        component_info_dialog(c);
        break;
      case AREA:
        polygon_info_dialog(static_cast<trc_poly*>(area.found.rec));
        break;
      case TRACE:
        trace_info_dialog(t);
        break;
      case PAD:
        if (p->pad->cmp) {
          pad_info_dialog(p);
        } else {
          via_info_dialog(p);
        }
        break;
    }
    pad_handle_free(p);
    trc_handle_free(t);
    if (shown) crsh_show();
  }
  return 1;
}
