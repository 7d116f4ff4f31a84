// One component move step, the rotation keys' arithmetic, deleting and
// gluing a component, on the edit record.
#include "engine/edit/component_edit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shp_geom.h"
#include "engine/edit/edit_record.h"
#include "host/backlog.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"

int place_rotation = 0;
int move_rats_on = 0;
int cmp_rotation_shown = 0;
int cmp_status_col = 0;

namespace {

constexpr int32_t kFullTurn = 23040;
constexpr int32_t kQuarterTurn = 5760;
// Status columns kept free at the right of the text area.
constexpr int kStatusRightColumns = 24;

// The View Items "Ratsnest" option: a moving component shows its lines to
// the nearest pins from the start (the settings may turn it off).
constexpr int kMoveRatsDefault = 1;
int move_rats_option = kMoveRatsDefault;

// Puts the taken pads back exactly as they were and ends the fit level and
// the step's record without a change (its end draws the pads' place
// again).
void refuse_step(cmp_rec* c, pad_array* saved, bool rats) {
  cmp_pads_make(c, saved, 0);
  cmp_pads_release(saved);
  edit_rollback();  // the fit level: nothing of it stays
  edit_rollback();  // the step
  if (rats) move_rats_toggle(c);
}

}  // namespace

int32_t place_rotation_turned(int32_t rotation) {
  int32_t r = rotation - kQuarterTurn;
  if (rotation >= 0) {
    if (r < 0) r += kFullTurn;
  } else if (r < -kFullTurn) {
    r += kFullTurn;
  }
  return r;
}

int32_t place_rotation_mirrored(int32_t rotation) {
  if (rotation == 0) return -kFullTurn;
  if (rotation == -kFullTurn) return 0;
  return -rotation;
}

int cmp_move_to(cmp_rec* component, int32_t x, int32_t y, int drag) {
  cmp_rec* c = component;
  if (!c || !c->shape) return 0;
  const bool rats = move_rats_shown() != 0;
  if (rats) move_rats_toggle(c);
  move_pins_step_begin(c);
  edit_begin();  // the step
  edit_begin();  // the fit test, with the pads out of the pad tree
  // Only this component's nets can need their pin extents rebuilt: that is
  // done for them alone once the pads are back (not for every net).
  net_extents_hold_begin();
  pad_array* saved = cmp_pads_take(c);
  std::vector<uint32_t> nets;
  for (const pad_handle* h : saved->pads)
    if (h && h->pad && h->pad->net != NO_NET) nets.push_back(h->pad->net);
  int32_t at_x = x;
  int fits = shp_fit_check(c->shape, x, y, place_rotation);
  if (!fits) {
    int answer = 'Y';
    ask_yes_no_msg(MSG_PLACE_TAKEN_TRY_RIGHT, &answer);
    if (answer == 'Y') {
      stat_clear_row(0);
      at_x = x + 1;
      fits = shp_fit_check(c->shape, at_x, y, place_rotation);
    }
  }
  if (!fits) {
    net_extent_refresh_pending = 0;  // the rollback restores the extents
    net_extents_hold_end();
    refuse_step(c, saved, rats);
    move_pins_step_end();
    return 0;
  }
  edit_commit();  // the fit level joins the step

  // The old pads as they stand, paired with the new ones by pin for the
  // traces that follow a dragged component.
  std::vector<pad_handle> old_pads;
  if (drag) {
    old_pads.resize(saved->pads.size());
    for (size_t i = 0; i < saved->pads.size(); ++i)
      if (saved->pads[i]) pad_handle_copy(&old_pads[i], saved->pads[i]);
  }
  cmp_journal(c);
  c->x = at_x;
  c->y = y;
  c->rotation = static_cast<int16_t>(place_rotation);
  design_changed(OBJ_CMP | OBJ_PAD);
  cmp_pads_make(c, saved, 1);
  if (net_extent_refresh_pending) {
    move_pins_extents(c, nets);
    net_extent_refresh_pending = 0;
  }
  net_extents_hold_end();
  if (drag) {
    pad_array* now = cmp_pads_collect(c);
    std::vector<pad_handle*> from(old_pads.size(), nullptr);
    for (size_t i = 0; i < old_pads.size(); ++i)
      if (saved->pads[i] && old_pads[i].pad) from[i] = &old_pads[i];
    const int count = static_cast<int>(std::min(from.size(), now->pads.size()));
    pads_relay_moved(from.data(), now->pads.data(), count);
    cmp_pads_release(now);
  }
  if (rats) move_rats_toggle(c);
  // The step's end draws it at its new place, and the placement aids
  // follow on the record.
  edit_commit();
  if (cmp_rotation_shown) {
    const int width = stat_cols() - kStatusRightColumns - cmp_status_col;
    if (width > 0) stat_fill(0, cmp_status_col, width, ' ');
    cmp_rotation_shown = 0;
  }
  move_pins_step_end();
  place_score_show();
  cmp_pads_release(saved);
  return 1;
}

int move_rats_get() { return move_rats_option; }

void move_rats_set(int on) {
  move_rats_option = on ? 1 : 0;
  move_rats_on = move_rats_option;
}

int cmp_delete_cmd(cmp_rec* component) {
  if (!component) return 0;
  char name[CMP_NAME_MAX + 1];
  std::memcpy(name, component->name, sizeof name);
  edit_scope scope;
  if (!cmp_delete(component)) return 0;
  design_changed(OBJ_CMP | OBJ_PAD);
  scope.commit();
  backanno_log_entry(1, name);
  return 1;
}

int cmp_glue_cmd(cmp_rec* component) {
  if (!component) return 0;
  edit_scope scope;
  cmp_journal(component);
  component->flags = static_cast<uint8_t>(component->flags ^ CMP_GLUED);
  design_changed(OBJ_CMP);
  scope.commit();
  return 1;
}

void component_edit_reset() {
  place_rotation = 0;
  move_rats_on = 0;
  move_rats_option = kMoveRatsDefault;
  cmp_rotation_shown = 0;
  cmp_status_col = 0;
  placement_aids_reset();
}
