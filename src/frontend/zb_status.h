// The layer show/hide commands, the keys the view takes before the menus and
// the engine, and the status bar texts that follow the graphics cursor, the
// current layer and the engine mode.
//
// Layer codes: -1 the top layer, -2 the bottom layer, k (1..30) the k-th
// inner layer in stack order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QKeyEvent;

// 1 when the code names a layer of the design (its internal number lies in
// 1..layer_count), else 0.
int view_is_layer_present(int code);
// The layer's visibility (0 for a layer that is not present).
int view_is_layer_visible(int code);
// Flips the layer's visibility and redraws (view and bird's-eye) through
// the redraw function; a code of a missing layer does nothing.
void view_toggle_layer(int code, const std::function<void()>& redraw);

// What the view's keys act on.
struct zb_view_keys {
  // Whether the edit bar's input field has the focus (then no key is taken).
  std::function<bool()> edit_bar_focus;
  std::function<void(int32_t dx, int32_t dy)> move_cursor_by;
  std::function<void(int code)> toggle_layer;
  // A block command (32855 move, 32856 delete, 32857 copy).
  std::function<void(int id)> command;
  std::function<void()> origin_reset;
};
// The view's first look at a key press: true when the key was taken
// (arrows, digits, T and B without Ctrl; C, V, X and Q with Ctrl). A digit,
// T or B of a missing layer is taken and does nothing.
bool view_pretranslate_key(const QKeyEvent& event, const zb_view_keys& keys);

// The status bar panes that follow the cursor, the layers, the unit and the
// mode. A pane is rewritten only when its value changed.
class CStatusPanes {
 public:
  using PaneWriter = std::function<void(int pane, const std::string& text)>;
  // The trace bar's refreshes, called when the bar is shown.
  struct trace_bar {
    std::function<bool()> visible;
    std::function<void()> update_via_shift, update_draw_modes;
    std::function<void(bool refill)> update_trace_codes, update_via_codes;
    std::function<void()> update_layers;
  };

  explicit CStatusPanes(PaneWriter writer) : write_(std::move(writer)) {}
  void SetTraceBar(trace_bar bar) { bar_ = std::move(bar); }
  // Forgets what was shown (every pane is written at the next update).
  void Reset();
  // The update for the cursor at (x, y) in design units; in_shape_editor:
  // the coordinates are shown as they are (no board reference point).
  void UpdateStatusBar(int32_t x, int32_t y, bool in_shape_editor);
  // The idle pass: the engine's status text comes back to pane 0 when the
  // pane shows the idle message.
  void ShowIdleStatus(const std::string& pane0_now);

  static constexpr const char* kIdleMessage = "For Help, press F1";

 private:
  PaneWriter write_;
  trace_bar bar_;
  int64_t last_x_ = -1, last_y_ = -1, last_dist_ = -1;
  int64_t last_plane_ = -1, last_mode_ = -1, last_rel_ = -1, last_unit_ = -1;
  std::string last_layers_ = "-1";
};

// The whole part of sqrt(dx^2 + dy^2), in 64 bits (no overflow across the
// working area).
int64_t zb_distance(int64_t dx, int64_t dy);
