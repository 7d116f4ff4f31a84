/*
 * Keeps one current net and moves component pads into it or out of it as the user picks points.
 * The current net, its remembered name and the trace code for new nets share one file-wide state.
 * A net has to become current, by creation or by name, before a pick loop does anything. The loop
 * hands each picked point to a step for one pad, which filters the pad, may ask the user and
 * passes the change to the netlist edit code.
 */
#include "engine/ui/netlist_mode.h"

#include <cstring>
#include <string>

#include "engine/db/nets.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pads.h"
#include "engine/edit/netlist_edit.h"
#include "engine/ui/modes.h"
#include "engine/ui/picks.h"
#include "engine/ui/point_input.h"
#include "engine/ui/trace_mode.h"
#include "host/errors.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/names.h"
#include "msg_ids.h"

namespace {

// The remembered name keeps what the user typed, up to this many characters.
constexpr size_t REMEMBERED_NAME_MAX = 43;
constexpr int KEY_F3 = 515;
constexpr int KEY_ESC = 27;

struct netlist_state {
  uint32_t net = NO_NET;
  std::string name;
  int new_code = 1;
};
netlist_state st;

// The point input takes Esc as a cancel, and a cancel is what ends pick_loop.
int f3_ends_pick(int) { return KEY_ESC; }

void remember(const char* name) {
  st.name = std::string(name ? name : "").substr(0, REMEMBERED_NAME_MAX);
}

enum class pick_mode { add, remove };

// One picked point: the pad under it, if it is one to change.
void pick_one(pick_mode mode, int32_t x, int32_t y) {
  pad_handle* h = pick_pad_at(x, y, 0);
  // A miss, or a handle without a component behind it, is passed over; the handle still has to be
  // freed on this way out.
  if (!h || !h->pad || !h->pad->cmp) {
    pad_handle_free(h);
    return;
  }
  const uint32_t pad_net = h->pad->net;
  const int32_t px = h->x, py = h->y;
  pad_handle_free(h);
  if (mode == pick_mode::add) {
    // A pad without a net joins at once; only a pad of another net brings the question, and any
    // answer but 'Y' leaves it there.
    if (pad_net == st.net) return;
    if (pad_net != NO_NET) {
      int answer = 'Y';
      ask_yes_no(message_text(MSG_MOVE_PAD_TO_NET), &answer);
      if (answer != 'Y') return;
    }
  } else if (pad_net != st.net) {
    return;
  }
  // The highlight marks the current net's pads: off while a pad changes
  // its net, so the marks stay in step with the net.
  net_highlight(NO_NET);
  // The edit gets the position from the pad's handle, since the picked point may be a little off
  // it.
  netlist_pin_net_set(px, py, mode == pick_mode::add ? st.net : NO_NET);
  net_highlight(st.net);
}

int pick_loop(pick_mode mode) {
  // The number is looked up as well as compared, so a current net that is no longer in the table
  // starts no loop.
  if (st.net == NO_NET || !net_by_number(st.net)) return 1;
  netlist_status(mode == pick_mode::add ? 1 : 2);
  hl_net = st.net;
  net_highlight(st.net);
  for (;;) {
    int32_t x = 0, y = 0;
    // MSG_NONE keeps the text of netlist_status standing: with a prompt, the point input would
    // overwrite it and clear the status after each point.
    if (get_point(MSG_NONE, &x, &y) == POINT_CANCEL) break;
    pick_one(mode, x, y);
  }
  hl_net = NO_NET;
  net_highlight(NO_NET);
  return 1;
}

}  // namespace

uint32_t netlist_current_net() { return st.net; }
const char* netlist_current_name() { return st.name.c_str(); }
int netlist_new_net_code() { return st.new_code; }

int netlist_mode_enter() {
  if (engine_mode == MODE_NET) return 1;
  if (engine_mode != MODE_NONE) return 0;
  engine_mode = MODE_NET;
  key_bind(KEY_F3, f3_ends_pick);
  std::string key = st.name;
  // The lookup decides only the trace code and the name; st.net is not touched by entering the
  // mode.
  const net_rec* r = key.empty() ? nullptr : net_by_name(key.data());
  if (r) {
    st.new_code = r->flags & NET_CODE_MASK;
  } else {
    st.new_code = 1;
    st.name.clear();
  }
  netlist_status(0);
  cmd_finish_set(netlist_mode_exit);
  return 1;
}

int netlist_mode_exit() {
  mode_finish_common();
  gfx_flush();
  return 1;
}

int netlist_create_net(const char* name, int code) {
  remember(name);
  // The code is kept in the NET_CODE_MASK bits of a net's flags, so a larger one would not fit.
  if (code < 0 || code > NET_CODE_MASK) code = 1;
  st.new_code = code;
  char normal[REMEMBERED_NAME_MAX + 1] = {};
  std::strncpy(normal, st.name.c_str(), REMEMBERED_NAME_MAX);
  name_normalize(normal);
  uint32_t number = NO_NET;
  switch (netlist_net_new(normal, code, &number)) {
    case NETLIST_NEW_DONE:
      // Only success replaces the typed name by the normalised one and changes the current net.
      st.net = number;
      st.name = normal;
      netlist_status(0);
      return 1;
    case NETLIST_NEW_TOO_MANY:
      show_error(ERR_TOO_MANY_NETS);
      return 0;
    case NETLIST_NEW_EXISTS:
      show_error(ERR_NET_EXISTS);
      st.name.clear();
      return 0;
    case NETLIST_NEW_BAD_NAME:
      show_error(ERR_NO_SUCH_NET);
      return 0;
    default:
      return 0;  // the net table has shown why
  }
}

int netlist_set_net(const char* name) {
  std::string key = name ? name : "";
  // Assigned before the check, so a failed lookup drops the current net while the remembered name
  // stays.
  st.net = net_num_by_name(key.data());
  if (st.net == NO_NET) return 0;
  remember(net_by_number(st.net)->name);
  netlist_status(0);
  return 1;
}

int netlist_pins_add() { return pick_loop(pick_mode::add); }
int netlist_pins_remove() { return pick_loop(pick_mode::remove); }

void netlist_status(int kind) {
  const net_rec* r = st.net != NO_NET ? net_by_number(st.net) : nullptr;
  const std::string name = r ? std::string(r->name) : st.name;
  if (kind == 0) {
    stat_clear_line0();
    stat_print_at(0, message_fmt(MSG_NET_LABEL, name).c_str());
    return;
  }
  const std::string text = kind == 1 ? message_fmt(MSG_ADD_PINS_TO_NET, name)
                                     : message_fmt(MSG_REMOVE_PINS_FROM_NET, name);
  const int bare = static_cast<int>(std::strlen(message_text_number(
      kind == 1 ? MSG_ADD_PINS_TO_NET.number : MSG_REMOVE_PINS_FROM_NET.number)));
  // With 80 columns, a message of 20 and a name of 6 characters the column is (80 + 2 - 20 - 6) /
  // 2 = 28.
  int col = (stat_cols() + 2 - bare - static_cast<int>(name.size())) / 2;
  if (col < 0) col = 0;
  stat_clear_line0();
  stat_print_color(col, 1, text.c_str());
}

void netlist_mode_reset() { st = netlist_state{}; }
