// The redraw pipeline: the view's paint handler calls redraw_view_rect with
// the device rectangle; redraw_region draws the window in a fixed order
// (origin mark, working-area frame, grid, board outline, pads, components,
// copper per layer, texts, ratsnest, markers, overlays) and polls the user
// break between steps. Also the selective net display, the one-layer redraws
// and the bird's-eye drawing.
#pragma once

#include <cstdint>
#include <vector>

// What the pipeline draws through other modules, each registered by its
// module when it exists; a null entry is skipped.
struct redraw_hooks {
  // The board outline (default: the "BOARD" shape's outline, or the board
  // extent's rectangle when there is none).
  void (*board_outline)() = nullptr;
  // Overlays that a running command shows (routing highlight, polygon being
  // edited, trace-mode overlays): taken off before a redraw and put back
  // after it, also after a break.
  void (*overlays_off)() = nullptr;
  void (*overlays_on)() = nullptr;
  // The ratsnest of the listed nets (null: all nets).
  void (*rats_draw)(const std::vector<uint32_t>* nets) = nullptr;
  void (*histo_reset)() = nullptr;
  void (*histo_update)() = nullptr;
  void (*histo_free)() = nullptr;
  // Batch design-rule markers and block conflict marks.
  void (*drc_marks_draw)() = nullptr;
  // Connectivity marks of all nets.
  void (*conn_marks_draw)() = nullptr;
  // The pending block, and the components of a pending block (bird's eye).
  void (*block_redraw)() = nullptr;
  void (*block_redraw_cmps)() = nullptr;
  void (*force_vec_update)() = nullptr;
  // The net before (dir 0) or after (dir 1) a net in name order, NO_NET when
  // none.
  uint32_t (*net_neighbour)(uint32_t net, int dir) = nullptr;
};
void redraw_hooks_set(const redraw_hooks& hooks);
const redraw_hooks& redraw_hooks_get();

// Overlays of further commands (a polygon being edited, a moving component's
// nearest-pin lines), each a pair taken off before a redraw and put back
// after it, like the hooks' pair: off in the reverse order of adding, after
// the hooks' own, and on in the order of adding, before the hooks' own.
// Adding a pair whose off function is already listed changes nothing, so a
// module may add its pair at every start-up. redraw_reset empties the list.
void redraw_overlay_add(void (*off)(), void (*on)());

// ---- Pipeline --------------------------------------------------------------------
// The device rectangle (pixels, x1 and y1 exclusive) to design units with
// the view's mapping, the clip window, then redraw_region.
void redraw_view_rect(int px0, int py0, int px1, int py1);
void redraw_region(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Draws the design again over a window (design units) of the view's
// surface, now: only the pixels of the window (one more all round) change,
// cleared and drawn as a full redraw draws them, the overlays of a running
// command, the cursor graphics, a pending block and a highlighted component
// included; then the changed pixels are shown (gfx_flush). No wait cursor,
// no break poll (a break the user gave stays for the command), and the
// window of the last full redraw is kept. Nothing without a view surface as
// the drawing target. What the edit record's end draws again.
void redraw_area(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The same over the whole of the view's surface: a full redraw made now,
// which keeps what a running command shows (its overlays, cursor graphics,
// a highlighted component). For a command that drew marks of its own
// through the surface and wants none of them left.
void redraw_area_view();
// How many times redraw_area (or redraw_area_view) drew (tests and
// benchmarks).
uint64_t redraw_area_count();
// Full repaint of the view: overlays off, surface cleared, repaint asked of
// the front end, flags remembered as drawn, overlays back.
void redraw_screen();
void redraw_request();
void view_redraw_request();
void redraw_clear();
// redraw_screen when the display items changed since the last full redraw
// or a redraw was requested; clears the request.
void disp_redraw_if_changed();
// zoom_full before the view painted once, else redraw_screen. Returns 1.
int redraw_or_zoom_full_run();
// View zoom to the whole board. Returns 1.
int zoom_full();
// The search margin of the copper in a redraw: 3 x the largest clearance,
// 0 when the widest trace is below 2 and "Visual clearance" is off.
int32_t redraw_margin();
// The window of the last redraw.
void redraw_last_window(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);

// ---- Marks -------------------------------------------------------------------------
// The origin mark at board_ref with the rop (0 draw, 2 erase).
void origin_mark_draw(int mode);
void world_frame_draw();

// ---- Selective net display ----------------------------------------------------------
void disp_net_select(uint32_t net);
void disp_flags_save();
int disp_net_show();
int disp_net_add();
void disp_net_push(int keep);
int disp_net_prev();
int disp_net_next();
void disp_net_step(int dir);
int disp_net_reset();
int disp_net_end();
int disp_net_active();
uint32_t disp_net_current();
// The nets shown, newest first (empty: no filter).
const std::vector<uint32_t>& disp_net_list();

// ---- Layers at once ----------------------------------------------------------------
// Shows or hides the layer of a layer code, with its status message; now set
// draws or erases its copper at once.
void layer_toggle_show(int code, int now);
void layer_draw_now(int layer);
void layer_erase_now(int layer);

// One copper layer for a printed page: the copper of the layer at stack
// position page - 1 and the pads and vias with copper on it, inside the box,
// through the current drawing device (the printer's drawing context). Pages
// outside the layer stack draw nothing. The view's window is left as it was.
// Its board texts go with it (and the silkscreen texts of the top or bottom
// side on those pages).
void plot_layer_draw(int page, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The board outline as the view draws it (the "BOARD" shape's lines and
// arcs, or the board extent without one), in the colour, without the
// clearance, through the current drawing device.
void plot_outline_draw(int colour);

// ---- Bird's eye ----------------------------------------------------------------------
void overview_draw(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Registers the pipeline with the host (the redraw callback), the display
// hooks of the modes and the stores' drawing hooks. Engine start-up runs it.
void disp_connect();
// Display items, draw modes and settings to their start-up values.
void disp_defaults();
// Back to the start state (tests call it between cases).
void redraw_reset();
