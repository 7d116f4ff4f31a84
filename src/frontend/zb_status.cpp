/*
 * Turns layer codes into visibility changes, view keys into callbacks, and the engine's state into
 * status bar texts. The layer functions share one code check, which the key handler also uses
 * before it passes on a toggle. CStatusPanes compares fresh engine values with the last ones it
 * wrote and sends only the differences to its pane writer. A unit change overrides that comparison
 * for the coordinates and the distance, since the same number then reads differently.
 */
#include "frontend/zb_status.h"

#include <QKeyEvent>
#include <algorithm>
#include <cmath>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/units.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "host/status.h"
#include "libs/rtl/basetypes.h"

namespace {

// Returns 0 for codes such as 0, -3 or 31 without asking the layer table; 0 lies below the first
// layer and so fails the presence test.
int layer_number(int code) {
  // Only the codes of the layer commands; anything else names no layer.
  if (code != -1 && code != -2 && (code < 1 || code > 30)) return 0;
  return layer_code_to_num(code);
}

}  // namespace

int view_is_layer_present(int code) {
  const int n = layer_number(code);
  return n >= 1 && n <= layer_count() ? 1 : 0;
}

// The presence test comes first so that the visibility lookup only gets numbers within
// 1..layer_count().
int view_is_layer_visible(int code) {
  if (!view_is_layer_present(code)) return 0;
  return layer_visible_get(layer_number(code));
}

void view_toggle_layer(int code, const std::function<void()>& redraw) {
  if (!view_is_layer_present(code)) return;
  layer_visible_toggle(layer_number(code));
  if (redraw) redraw();
}

// Each callback may be empty; its key still counts as taken, so it does not go on to the menus or
// the engine.
bool view_pretranslate_key(const QKeyEvent& e, const zb_view_keys& keys) {
  if (e.type() != QEvent::KeyPress) return false;
  if (keys.edit_bar_focus && keys.edit_bar_focus()) return false;
  // Keypad digits and arrows carry an extra modifier; without it they act like the main keys.
  const Qt::KeyboardModifiers mods = e.modifiers() & ~Qt::KeypadModifier;
  const int k = e.key();
  if (mods == Qt::ControlModifier) {
    switch (k) {
      case Qt::Key_C:
        if (keys.command) keys.command(32857);
        return true;
      case Qt::Key_V:
        if (keys.command) keys.command(32855);
        return true;
      case Qt::Key_X:
        if (keys.command) keys.command(32856);
        return true;
      case Qt::Key_Q:
        if (keys.origin_reset) keys.origin_reset();
        return true;
      default:
        return false;
    }
  }
  // Shift alone passes through, so Shift+T still toggles the top layer, while Ctrl+Shift+C is left
  // to others.
  if ((mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) return false;
  // A grid of zero or less would make the arrows stand still or run backwards, so the step is then
  // 1.
  const int32_t g = cursor_grid > 0 ? cursor_grid : 1;
  auto step = [&keys](int32_t dx, int32_t dy) {
    if (keys.move_cursor_by) keys.move_cursor_by(dx, dy);
    return true;
  };
  auto toggle = [&keys](int code) {
    if (view_is_layer_present(code) && keys.toggle_layer) keys.toggle_layer(code);
    return true;
  };
  switch (k) {
    case Qt::Key_Left:
      return step(-g, 0);
    case Qt::Key_Right:
      return step(g, 0);
    case Qt::Key_Up:
      return step(0, g);
    case Qt::Key_Down:
      return step(0, -g);
    case Qt::Key_T:
      return toggle(-1);
    case Qt::Key_B:
      return toggle(-2);
    default:
      break;
  }
  // The digit is the inner layer's code: Key_3 gives 3, and the 0 key stands for the tenth.
  if (k >= Qt::Key_1 && k <= Qt::Key_9) return toggle(k - Qt::Key_0);
  if (k == Qt::Key_0) return toggle(10);
  return false;
}

// Large sums lose low bits when converted to double, so the root is only a first guess that
// integer steps correct. For (1, 2) the sum is 5, the guess 2, and it stays because 4 <= 5 < 9.
int64_t zb_distance(int64_t dx, int64_t dy) {
  const int64_t s = dx * dx + dy * dy;
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(s)));
  // Exact whole part of the root whatever the rounding of the double.
  while (r > 0 && r * r > s) --r;
  while ((r + 1) * (r + 1) <= s) ++r;
  return r;
}

// The unit of -1 makes the next update see a unit change, which rewrites the coordinates even if
// one happens to be -1. The layer text needs a marker other than empty, because empty is a real
// value there.
void CStatusPanes::Reset() {
  last_x_ = last_y_ = last_dist_ = -1;
  last_plane_ = last_mode_ = last_rel_ = last_unit_ = -1;
  last_layers_ = "-1";
}

void CStatusPanes::UpdateStatusBar(int32_t cx, int32_t cy, bool in_shape_editor) {
  const int unit = board_unit_get();
  // Taken once, before last_unit_ is updated near the end, so that all the steps between see the
  // same answer.
  const bool unit_changed = unit != last_unit_;
  // 1. The trace bar.
  if (bar_.visible && bar_.visible()) {
    if (bar_.update_via_shift) bar_.update_via_shift();
    if (bar_.update_draw_modes) bar_.update_draw_modes();
    if (bar_.update_trace_codes) bar_.update_trace_codes(unit_changed);
    if (bar_.update_via_codes) bar_.update_via_codes(unit_changed);
  }
  // 2. The plane net of the current layer.
  const int cur = cur_layer;
  // plane_net is indexed from 0 for layers 1..32; any other current layer counts as having no
  // plane net.
  const int64_t plane = cur >= 1 && cur <= 32 ? int64_t{plane_net[cur - 1]} : int64_t{NO_NET};
  if (plane != last_plane_) {
    last_plane_ = plane;
    const net_rec* net = plane == NO_NET ? nullptr : net_by_number(static_cast<uint32_t>(plane));
    write_(3, net ? "[" + std::string(net->name) + "]" : std::string("[-]"));
  }
  // 3. The layers.
  std::string layers;
  if (engine_mode == MODE_TEXT) {
    layers = layer_name(cur_layer);
  } else if (engine_mode <= MODE_NET) {
    // The current layer, then the other active layer in brackets.
    const int l1 = route_layer1_get(), l2 = route_layer2_get();
    // With routing layers 1 and 2, current layer 2 gives 1 in the brackets; a current layer that
    // is neither also gives the first.
    const int other = cur_layer == l1 ? l2 : l1;
    layers = layer_name(cur_layer) + " (" + layer_name(other) + ")";
  }
  if (layers != last_layers_) {
    last_layers_ = layers;
    write_(5, layers);
    if (bar_.visible && bar_.visible() && bar_.update_layers) bar_.update_layers();
  }
  // 4. Relative mode.
  if (relative_mode != last_rel_) {
    last_rel_ = relative_mode;
    write_(7, relative_mode ? "R" : " ");
  }
  // 5. Coordinates and distance, in 64 bits.
  int64_t x = cx, y = cy, dist = 0;
  // Relative mode wins over the shape editor flag. With the last point at (100, 200) and the
  // cursor at (103, 204), the panes get 3 and 4 and the distance is 5.
  if (relative_mode) {
    int32_t rx = 0, ry = 0;
    last_point_get(&rx, &ry);
    x -= rx;
    y -= ry;
    dist = zb_distance(x, y);
  } else if (!in_shape_editor) {
    x -= board_ref.x;
    y -= board_ref.y;
  }
  auto coord = [](int64_t v) {
    if (!numeric_cursor_get()) return std::string();
    char buf[COORD_TEXT_SIZE];
    // A 64-bit difference can exceed what coord_to_text takes, so it is held to the 32-bit limits.
    const int32_t c = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    return std::string(coord_to_text(c, buf, 1));
  };
  // 6.
  if (x != last_x_ || unit_changed) {
    last_x_ = x;
    write_(8, coord(x));
  }
  if (y != last_y_ || unit_changed) {
    last_y_ = y;
    write_(9, coord(y));
  }
  // 7.
  if (dist != last_dist_ || unit_changed) {
    last_dist_ = dist;
    std::string t;
    if (relative_mode) {
      char buf[COORD_TEXT_SIZE];
      const int32_t d = static_cast<int32_t>(std::min<int64_t>(dist, INT32_MAX));
      t = std::string("Dist : ") + coord_to_text(d, buf, 1);
    }
    write_(11, t);
  }
  // 8.
  if (unit_changed) {
    last_unit_ = unit;
    write_(13, unit == 1 ? "[inch]" : unit == 2 ? "[mm]" : "[dbu]");
  }
  // 9.
  if (engine_mode != last_mode_) {
    last_mode_ = engine_mode;
    static const char* const kModes[] = {"", "TRACE", "COMP", "BLOCK", "TEXT", "SHAPE", "NET"};
    // The range test guards the table index; a mode outside 1..6 blanks the pane.
    write_(1, engine_mode >= 1 && engine_mode <= 6 ? kModes[engine_mode] : "");
  }
}

void CStatusPanes::ShowIdleStatus(const std::string& pane0_now) {
  std::string t = stat_text();
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // A pane 0 showing anything but the idle message is left alone, and a blank engine text leaves
  // the idle message standing.
  if (!t.empty() && pane0_now == kIdleMessage) write_(0, t);
}
