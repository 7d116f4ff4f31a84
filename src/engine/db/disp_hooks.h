// What the stores, the design files, the checks, the modes, point input and
// the display settings ask of the redraw pipeline and the shape editor, which
// sit above them and register their own functions here at start-up. Until
// they do, each entry has a safe default:
//
//   grid_shown()          0: the grid is not drawn
//   redraw()              a full redraw of the view (view_redraw)
//   redraw_or_zoom_full() a full redraw of the view (view_redraw)
//   zoom(mode)            the view's zoom: 0 whole board, 2 in, 3 out, 4 pan
//   origin_mark(show)     nothing (no origin mark is drawn)
//   layer_toggle(code, f) the layer's visibility flips (layer_visible_toggle)
//   always_show_smd()     0: the display item "Always show SMD" is off
#pragma once

#include <cstdint>

struct disp_hooks {
  int (*grid_shown)() = nullptr;
  void (*redraw)() = nullptr;
  void (*redraw_or_zoom_full)() = nullptr;
  int (*zoom)(int mode) = nullptr;
  void (*origin_mark)(int show) = nullptr;
  // Shows or hides the layer of a layer code; flag 1 draws or erases it at
  // once, 0 leaves the drawing to a later redraw.
  void (*layer_toggle)(int code, int flag) = nullptr;
  int (*always_show_smd)() = nullptr;
};
// Registers the hooks (null entries take the defaults).
void disp_hooks_set(const disp_hooks& hooks);
const disp_hooks& disp_hooks_get();

// The calls, each through its hook or its default.
int disp_grid_shown();
void disp_redraw();
void redraw_or_zoom_full();
void origin_mark_hide();
void origin_mark_show();
void layer_toggle_msg(int code, int flag);
int always_show_smd();
// The view's zoom (the modes of view_zoom) through the hook, else view_zoom.
int disp_zoom(int mode);

// Back to the defaults (tests call it between cases).
void disp_hooks_reset();
