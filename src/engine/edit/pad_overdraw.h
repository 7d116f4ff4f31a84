// Pads and vias drawn again over changed copper.
//
// The display draws pads and vias last and opaque, over the copper. When an
// editing command erases or draws copper by XOR, the pads and vias lying over
// it are spoilt; they are drawn again over the area the copper took.
#pragma once

#include <cstdint>

struct trc_handle;

// Where a trace object lay: its box on its layer, widened by its half width
// and the reach of the layer's largest pad.
struct drawn_area {
  int box = 0;
  int layer = 0;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, margin = 0;
};

drawn_area drawn_area_of(const trc_handle* h);

// Draws every pad and via over the area again.
void pads_redraw(const drawn_area& a);
