// The Components menu's commands that open the component dialogs (New,
// Change, Attributes, Search, List), the block glue commands, and the two
// Tools commands of the component dialogs (Renumber components, Resize
// component text).
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/db/objlist.h"
#include "engine/db/shp_geom.h"
#include "engine/disp/cmp_draw.h"
#include "engine/edit/block.h"
#include "engine/edit/component_edit.h"
#include "engine/edit/component_new.h"
#include "engine/ui/block_mode.h"
#include "engine/ui/component_mode.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "frontend/dlg_component.h"
#include "frontend/dlg_component2.h"
#include "frontend/zb_engine_cmds.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menus.h"
#include "host/backlog.h"
#include "host/errors.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "msg_ids.h"

namespace {

// The design-log entry of a renumbering.
constexpr int kLogRenumbered = 22;

// Where a new component goes: the fixed position (moved to the right until
// the shape fits when the user asks so), or a point the user gives with the
// shape's outline on the cursor. false when the user cancelled the point.
bool placement_point(const CCreateComponentDlg& dlg, const shape_rec* shape, int32_t* x,
                     int32_t* y) {
  if (dlg.FixedPosition()) {
    *x = board_ref.x + dlg.X();
    *y = board_ref.y + dlg.Y();
    if (!shp_fit_check(shape, *x, *y, place_rotation)) {
      int answer = 'N';
      ask_yes_no_msg(MSG_PLACE_TAKEN_TRY_RIGHT, &answer);
      if (answer == 'Y') {
        stat_clear_row(0);
        int32_t fit = *x;
        // No free place before the working area's edge: placed as given.
        if (cmp_fit_right(shape, *x, *y, place_rotation, &fit)) *x = fit;
      }
    }
    return true;
  }
  int32_t ax = 0, ay = 0;
  last_point_get(&ax, &ay);
  cmp_place_drag_begin(shape, ax, ay);
  cmp_place_prompt(dlg.Refdes().c_str());
  bool placed = false;
  for (;;) {
    if (get_point(MSG_NONE, x, y) == POINT_CANCEL) break;
    if (shp_fit_check(shape, *x, *y, place_rotation)) {
      placed = true;
      break;
    }
    int answer = 'N';
    ask_yes_no_msg(MSG_PLACE_TAKEN_TRY_RIGHT, &answer);
    if (answer == 'Y' && shp_fit_check(shape, *x + 1, *y, place_rotation)) {
      *x += 1;
      placed = true;
      break;
    }
  }
  cmp_place_drag_end();
  return placed;
}

// Components/New: the dialog again after each component placed, until it is
// cancelled or a placement point is cancelled.
QWidget* new_parent = nullptr;

int components_new_loop() {
  CCreateComponentDlg dlg(new_parent);
  while (dlg.DoModal() == ID_OK) {
    place_rotation = dlg.Rotation() * 64;
    shape_rec* shape = shp_find_or_load(dlg.ShapeName());
    if (!shape) {
      show_error(ERR_SHAPE_NOT_FOUND, error_report::box);
      continue;
    }
    int32_t x = 0, y = 0;
    if (!placement_point(dlg, shape, &x, &y)) {
      stat_clear();
      gfx_flush();
      break;
    }
    if (cmp_new_cmd(x, y, shape, dlg.Refdes().c_str(), dlg.Value().c_str(), place_rotation)) {
      CCreateComponentDlg::NextRefdes();
      birdseye_redraw();
    }
    gfx_flush();
  }
  return 1;
}

void components_new(QWidget* parent) {
  new_parent = parent;
  zb_run_mode_command(component_mode_enter, components_new_loop, component_mode_exit);
  new_parent = nullptr;
}

// Components/Change: one picked component after another.
void components_change(QWidget* parent) {
  while (cmp_rec* c = cmp_pick()) {
    CChangeComponentDlg dlg(c, parent);
    cmp_highlight(c, 1);
    stat_message("%s = %s", c->name, c->alias);
    for (;;) {
      if (dlg.DoModal() != CChangeComponentDlg::IDC_TEXT_POSITION) break;
      cmp_text_move_of(c);
      if (input_cancelled()) break;
    }
    cmp_unhighlight(c, 1);
    stat_clear();
    gfx_flush();
  }
}

// Components/Attributes: "Select >>" picks the component in the view and
// shows the dialog again.
void components_attributes(QWidget* parent) {
  CComponentAttributesDlg dlg(parent);
  while (dlg.DoModal() == CComponentAttributesDlg::IDC_SELECT) {
    cmp_rec* c = cmp_pick();
    if (!c) break;
    dlg.SetComponent(c);
  }
}

// One round of Block glue (glue 1) or unglue (0): the user draws an
// outline; the components inside, glued ones included, are put back in
// place with the block mode ended, then get the mark set or cleared on the
// edit record (each drawn again). 0 when no block was drawn.
int glue_round(int glue) {
  block_reset();
  if (!block_select(BLOCK_INCL_CMP | BLOCK_INCL_GLUED, BLOCK_MOVE,
                    message_text(MSG_BLOCK_DRAW_OUTLINE)))
    return 0;
  std::vector<cmp_rec*> cmps;
  if (const block_rec* b = block_current())
    for (const obj_node* n = b->cmps; n; n = n->next)
      cmps.push_back(static_cast<cmp_obj*>(n->object)->cmp);
  block_outline_hide();
  block_mode_exit();
  cmp_glue_set_cmd(cmps, glue);
  gfx_flush();
  return 1;
}

// Block glue / unglue: one outline after another until the user draws
// none; block mode ends after the last.
void block_glue_loop(int glue) {
  if (!block_mode_enter()) return;  // another mode runs
  while (glue_round(glue) && block_mode_enter()) {
  }
  if (cmd_finish_get() == block_mode_exit) cmd_finish_call();
  gfx_flush();
}

}  // namespace

void zb_menu_components_install(CMainFrame& frame) {
  CommandDispatcher& d = frame.Dispatcher();
  QWidget* parent = &frame;
  d.SetHandler(32821, [parent] { components_new(parent); });
  d.SetHandler(32824, [parent] { components_change(parent); });
  d.SetHandler(32969, [parent] { components_attributes(parent); });
  d.SetHandler(32974, [parent] {
    CSearchComponentDlg dlg(parent);
    dlg.DoModal();
  });
  d.SetHandler(33000, [parent] {
    CComponentListDlg dlg(parent);
    dlg.DoModal();
  });
  d.SetHandler(32828, [] { block_glue_loop(1); });
  d.SetHandler(32900, [] { block_glue_loop(0); });
  // Tools.
  d.SetHandler(32794, [&frame, parent] {
    CComponentRenumberDlg dlg(parent);
    if (dlg.DoModal() == ID_OK) design_log_entry(kLogRenumbered);
    frame.RedrawView(0);
  });
  d.SetHandler(33023, [parent] {
    CComponentTextSizeDlg dlg(parent);
    dlg.DoModal();
  });
}
