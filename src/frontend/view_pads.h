// Pads of the board as the view shows them: used by the programs and tests
// that drive the editor with the mouse (the guide's pictures, the program
// tests) to find places worth clicking.
#pragma once

#include "engine/db/pads.h"

class CSurfaceView;

struct view_pad_pair {
  pad_handle a{}, b{};
  bool found = false;
};

// Two component pads of one net on the top layer, on the grid (where a click
// lands after snapping), at least `margin` pixels inside the view and at
// least `dx` and `dy` pixels apart (room for a bend between them); found is
// false when the view shows no such pair.
view_pad_pair view_pads_of_one_net(CSurfaceView* view, int margin, int dx, int dy);
