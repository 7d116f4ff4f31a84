// Component editing without input: moving a component one step, renumbering,
// the placement aids (force vectors, histograms, move ratsnest) and the
// rotation used while placing.
//
// Declared here; the bodies come with the component commands themselves.
#pragma once

#include <cstdint>

struct cmp_rec;

// The rotation in 1/64 degree used while placing or moving (negative: the
// other side of the board).
extern int place_rotation;
// The front end's name for it.
inline int& cmp_place_angle = place_rotation;

// One move step: the component goes to (x, y) with place_rotation when its
// shape fits there (asking once to try one unit to the right); its traces are
// dragged along when `drag` is set. 1 moved, 0 not (drawn back unchanged).
int cmp_move_to(cmp_rec* component, int32_t x, int32_t y, int drag);
inline int cmp_place_at(cmp_rec* component, int32_t x, int32_t y, int relay) {
  return cmp_move_to(component, x, y, relay);
}

// Renumbers the components whose names match the wildcard mask, prefix by
// prefix, in position order from the corner (0 upper left, 1 lower left, 2
// upper right, 3 lower right) along the direction (0 horizontal, else
// vertical); each rename is logged for back-annotation. Returns 1.
int cmp_renumber(const char* mask, int direction, int corner);

// The "Ratsnest" option: rubber lines from a moving component's pins to the
// nearest pins of their nets.
int move_rats_get();
void move_rats_set(int on);

// The placement aids: while shown, recompute the force vectors and redraw
// those that moved; recount and redraw the connection histograms. Modules
// below the editing reach them through the redraw hooks.
void force_vec_update();
void histo_update();
