/*
 * Fills the design stores with a test board computed from the component count alone. The shapes
 * are built first, because the components are created from them; the nets and traces follow,
 * because they need the pads of placed components. The outline is sized from the same grid as the
 * components. Each shape goes through the single shared work shape: cleared, filled, then stored
 * under a name, so two shapes cannot be built at once.
 */
#include "engine/files/display_board.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "libs/graph/geom.h"

namespace {

struct pin_def {
  int code;
  int32_t x, y;
  uint32_t layers;
};

void make_shape(const char* name, const std::vector<pin_def>& pins, int32_t hx, int32_t hy,
                bool notch) {
  shape_work_clear();
  int n = 0;
  for (const pin_def& p : pins) {
    shape_pin pin{};
    pin.pad_code = static_cast<uint8_t>(p.code);
    pin.layers = p.layers;
    pin.x = p.x;
    pin.y = p.y;
    // Counts before use, so the pins are named from "1" while their indexes start at 0.
    shape_work_pin_add(pin, std::to_string(++n).c_str());
  }
  // The flag starts a new line; the fifth point repeats the first to close the rectangle.
  shape_work_point_add(-hx, -hy, true);
  shape_work_point_add(hx, -hy, false);
  shape_work_point_add(hx, hy, false);
  shape_work_point_add(-hx, hy, false);
  shape_work_point_add(-hx, -hy, false);
  // Angles are in 1/64 degree: a half turn (11520) from -90 degrees (-5760), centred on the left
  // edge.
  if (notch) shape_work_arc_add(shape_arc{-hx, 0, 30, -5760, 11520});
  shape_work_name_text = {-hx, hy + 20, 48, 40, 120, 0};
  shape_work_alias_text = {-hx, -hy - 70, 40, 34, 100, 0};
  shape_store(name);
}

void make_board_outline(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  shape_work_clear();
  shape_work_point_add(x0, y0, true);
  shape_work_point_add(x1, y0, false);
  // This point and the next cut the upper right corner off diagonally, 300 units along each side.
  shape_work_point_add(x1, y1 - 300, false);
  shape_work_point_add(x1 - 300, y1, false);
  shape_work_point_add(x0, y1, false);
  shape_work_point_add(x0, y0, false);
  shape_store("BOARD");
}

gpoly* rect_poly(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  gpnt* pts = nullptr;
  pnt_append(&pts, x0, y0);
  pnt_append(&pts, x1, y0);
  pnt_append(&pts, x1, y1);
  pnt_append(&pts, x0, y1);
  gpoly* p = poly_new(pts);
  // The points only serve to build the polygon and are freed here; the polygon goes to the caller.
  pnt_free_list(&pts);
  poly_update_box(p);
  return p;
}

void add_text(const char* s, int32_t x, int32_t y, int layer, int16_t rot, uint16_t h) {
  txt_rec* t = txt_new();
  txt_set_text(t, s);
  t->x = x;
  t->y = y;
  t->layer = static_cast<uint8_t>(layer);
  t->rot = rot;
  t->height = h;
  // Five sixths of the height in whole numbers: 120 gives 100, and 100 gives 83.
  t->width = static_cast<uint16_t>(h * 5 / 6);
  t->line = 120;
  txt_insert(t);
}

}  // namespace

void display_board_build(int components) {
  const uint32_t all = 0xFFFFFFFFu;
  make_shape("DIP8",
             {{9, -180, -180, all},
              {1, -60, -180, all},
              {1, 60, -180, all},
              {1, 180, -180, all},
              {1, 180, 180, all},
              {1, 60, 180, all},
              {1, -60, 180, all},
              {1, -180, 180, all}},
             250, 110, true);
  make_shape("SO8",
             {{51, -90, -130, 1},
              {51, -30, -130, 1},
              {51, 30, -130, 1},
              {51, 90, -130, 1},
              {51, 90, 130, 1},
              {51, 30, 130, 1},
              {51, -30, 130, 1},
              {51, -90, 130, 1}},
             130, 80, true);
  make_shape("R0805", {{36, -60, 0, 1}, {36, 60, 0, 1}}, 110, 50, false);
  make_shape("CONN3", {{11, -120, 0, all}, {184, 0, 0, all}, {2, 120, 0, all}}, 190, 70, false);

  const char* const shapes[] = {"DIP8", "SO8", "R0805", "CONN3"};
  // In 1/64 degree, negative on the bottom side: 0, 90, bottom unturned, 180, 45, bottom 90, 270
  // and bottom 270.
  const int32_t rotations[] = {0, 5760, -23040, 11520, 2880, -5760, 17280, -17280};
  // Wider than high, and within the working area up to 5,000 components.
  const int32_t pitch = components > 1000 ? 600 : 720;
  // The lower bound of 1 keeps the row division defined for zero components. For 100 components
  // the root is 12.6, giving 13 columns and 8 rows; for 5,000 the upper bound cuts 90 columns to
  // 83.
  const int cols =
      std::clamp(static_cast<int>(std::ceil(std::sqrt(components * 1.6))), 1, 50000 / pitch);
  const int rows = (components + cols - 1) / cols;
  // Centres the grid on the origin; components sit half a pitch inside their cells.
  const int32_t x0 = -(cols * pitch) / 2, y0 = -(rows * pitch) / 2;
  make_board_outline(x0 - 300, y0 - 300, x0 + cols * pitch + 300, y0 + rows * pitch + 300);

  std::vector<cmp_rec*> cmps;
  for (int i = 0; i < components; ++i) {
    const int32_t x = x0 + (i % cols) * pitch + pitch / 2;
    const int32_t y = y0 + (i / cols) * pitch + pitch / 2;
    // The same remainder picks the shape and the name's letter, so a DIP8 is always a "U" and a
    // CONN3 a "J".
    shape_rec* s = find_shape(shapes[i % 4]);
    const std::string name = std::string(1, "USRJ"[i % 4]) + std::to_string(i + 1);
    const std::string alias = "V" + std::to_string((i * 7) % 100);
    // Adding i / 4 shifts the rotation each round of four shapes, so every shape meets all eight
    // within 32 components; with i alone a DIP8 would only get the first and fifth. Every eleventh
    // component is glued.
    cmp_rec* c = cmp_new_from_shape(x, y, s, name.c_str(), alias.c_str(),
                                    rotations[(i / 4 + i) % 8], i % 11 == 10 ? CMP_GLUED : 0);
    if (c) cmps.push_back(c);
  }

  // Nets: pin 0 of each component to pin 1 of the next, routed as an L on
  // alternating sides with a via at the bend.
  uint32_t last_net = NO_NET;
  // Written as i + 1 because size() - 1 would wrap around on an empty list.
  for (size_t i = 0; i + 1 < cmps.size(); ++i) {
    const std::string name = "N" + std::to_string(i + 1);
    const uint32_t net = net_new(name.c_str(), 0);
    // Ends as the last net made. With fewer than two components the loop does not run, and the
    // copper below is stored with NO_NET.
    last_net = net;
    pad_handle* a = cmp_pin_pad(cmps[i], 0);
    pad_handle* b = cmp_pin_pad(cmps[i + 1], 1);
    if (a && b) {
      pad_set_net(a, net, a->pad->mask);
      pad_set_net(b, net, b->pad->mask);
      // Layer 1 is used only when both pads have bit 0 in their masks, otherwise layer 2.
      const int layer = (a->pad->mask & 1u) && (b->pad->mask & 1u) ? 1 : 2;
      const int code = 1 + static_cast<int>(i % 3);
      // The bend takes b's x and a's y, so the first leg runs horizontally and the second
      // vertically.
      const int32_t bx = b->x, by = a->y;
      trc_insert_seg(a->x, a->y, bx, by, layer, net, code, 0);
      // On odd steps a trace begun on layer 1 changes to layer 2 at the bend, where the via below
      // joins the legs.
      trc_insert_seg(bx, by, b->x, b->y, layer == 1 && i % 2 ? 2 : layer, net, code, 0);
      if (i % 2) pad_new(bx, by, nullptr, net, PAD_CODE_VIA, 0, 0, 0, all, PAD_PIN_NONE);
    }
    // Freed one by one, since either handle may be null while the other is not.
    if (a) pad_handle_free(a);
    if (b) pad_handle_free(b);
  }

  // An any-angle trace, an arc and a poured copper area in the lower-left
  // cell's corner, on the last net.
  const int32_t cx = x0 + 60, cy = y0 + 60;
  trc_store_vec(cx, cy, cx + 500, cy + 170, 1, last_net, 4, 0);
  // Sweeps 8640 / 64 = 135 degrees; the arc is still ours after storing and is freed below.
  garc* arc = arc_new(cx + 250, cy + 250, 180, 0, 8640);
  trc_store_arc(arc, 1, last_net, 3, 0);
  arc_free(arc);
  glist* fill = nullptr;
  // The fill and the outline are two separate polygons of the same rectangle.
  poly_list_append(&fill, rect_poly(x0 - 250, y0 - 250, x0 + 2 * pitch, y0 - 60));
  trc_store_poly(rect_poly(x0 - 250, y0 - 250, x0 + 2 * pitch, y0 - 60), fill, 2, last_net, 1, 0, 3,
                 40, 10, 1);

  add_text("TOP SILK", x0, y0 + rows * pitch + 60, 0, 0, 120);
  // Also on layer 0 like the text before it; the rotation of -23040 is what sets it apart.
  add_text("BOTTOM", x0 + 1500, y0 + rows * pitch + 60, 0, -23040, 120);
  add_text("COPPER 1", x0 + 3000, y0 + rows * pitch + 60, 1, 0, 100);
  add_text("COPPER 2", x0 + 4500, y0 + rows * pitch + 60, 2, 0, 100);
}
