// The autorouter's mark (TRC_AUTOROUTED) of copper: cutting back the loose
// ends of the marked pieces, and clearing the mark, which the router calls
// when its clean-up of a connection's copper is over, so that later
// clean-ups leave that copper alone.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/rtl/basetypes.h"

// Clears the mark of every stored copper object of the kinds (a mask of
// TRC_HOR ... TRC_POLY) on every layer, each in the open edit record (one of
// its own when none is open). Returns the number of objects changed.
int trc_route_marks_clear(int kinds);

// A straight piece the router laid: its ends, layer, net and trace code.
struct route_laid_piece {
  int32_t x1, y1, x2, y2;
  int layer;
  uint32_t net;
  int code;
};

// What trc_route_loose_trim looks at and may do.
struct loose_trim_scope {
  // Only pieces of this net (NO_NET: of every net).
  uint32_t net = NO_NET;
  // Whether a piece that joins one object or none may go (else pieces are
  // only shortened, and only one shorter than the rests the joining of
  // copper keeps may go: a grid step, one and a half in x + y or x - y for
  // a diagonal).
  bool drop = true;
  // Pieces laid without the router's mark (a bus connection's), or null.
  const std::vector<route_laid_piece>* laid = nullptr;
};

// Cuts back loose ends: an end of a straight piece that touches no other
// copper of the piece's net and no pad or via (what the moves of the
// clean-up leave behind: the stub of a run moved off its old line, a piece
// whose neighbour moved away). The pieces looked at are the marked straight
// pieces, the Variable ones that touch the laid pieces, and the Variable
// pieces of their nets that touch either (the laying of a path may leave a
// piece it retraced with an end that nothing reaches any more). A piece
// whose other contacts are joined without it (one object, or none) goes
// (when the scope allows); any other is shortened to the stretch between
// the outermost points where something touches it, when every object that
// touched it still does. Nothing is ever parted and no copper is added.
// Repeated while a round changed something, in the open edit record (one of
// its own when none is open). Returns the number of pieces changed.
int trc_route_loose_trim(const loose_trim_scope& scope);
