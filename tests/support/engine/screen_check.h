// Screen consistency: the view's raster surface after a scripted command
// against a fresh full redraw of the same design.
//
// The display draws by XOR pairs and partial redraws, so a command that
// draws without erasing (or erases twice), or changes a store without
// redrawing what changed, leaves a surface that a full redraw would not
// make. Every interactive-command test ends with:
//
//   EXPECT_EQ(zt::screen_check(ui), "");
//
// The fresh redraw is a repaint of the view, as the front end's paint
// handler makes one: the surface cleared and the engine's redraw callback
// run over the whole view with the surface's own size and mapping. So the
// overlays a running command shows and the cursor graphics are drawn again
// as a repaint draws them (a check in mid-command compares them too), and
// afterwards the view holds the fresh redraw, with every display state as a
// repaint leaves it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRasterSurface;

namespace zt {

class scripted_host;

struct screen_diff {
  bool painted = false;  // the view had a surface to compare
  int width = 0, height = 0;
  int64_t differing = 0;  // pixels whose colour differs
  // The box of the differing pixels (pixel columns and rows, inclusive;
  // rows from the top); meaningful when differing > 0.
  int left = 0, top = 0, right = -1, bottom = -1;
  // The view's pixels and the fresh redraw's, as palette indexes (top row
  // first), and the palette of each.
  std::vector<uint8_t> view, fresh;
  std::vector<uint32_t> view_palette, fresh_palette;
};

// Copies the view's surface, repaints it, and compares the two by colour.
// The drawing target is put back; nothing is logged.
screen_diff screen_compare(scripted_host& ui);

struct screen_check_options {
  // Cursor graphics still installed after the command are a fault of their
  // own (a rubber band left behind); off for checks in mid-command. (A
  // repaint draws the cursor graphics' normal drawing, so a check in
  // mid-command belongs before the pointer rested long enough for the
  // fuller rest drawing.)
  bool command_ended = true;
  // When set, a mismatch writes "<name>.view.png", "<name>.fresh.png" and
  // "<name>.diff.png" (the view dimmed, differing pixels red) under
  // "screen_check/" in the working folder (the build tree's test folder).
  std::string image_name;
};

// An empty text when the surface matches a fresh redraw; otherwise what
// differs: "N pixel(s) differ from a fresh redraw in the box (l, t)-(r, b)
// [of w x h]", and which images were written. Also a fault: no painted view,
// or cursor graphics left installed after the command.
std::string screen_check(scripted_host& ui, const screen_check_options& options = {});

}  // namespace zt
