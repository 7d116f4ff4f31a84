// Component editing without input: moving a component one step, renumbering,
// the placement aids (force vectors, histograms, move ratsnest) and the
// rotation used while placing.
#pragma once

#include <cstdint>
#include <vector>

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

// ---- The component edit steps below the mode ----

// Whether the nearest-pin rubber lines are shown while a component moves
// (set from the option when a move starts, flipped by F3).
extern int move_rats_on;
// The rotation text is on the status line after the component text, from
// this column; a move step blanks it.
extern int cmp_rotation_shown;
extern int cmp_status_col;

// The rotation of the middle button: 90 degrees clockwise, kept on its side
// (0..23039 on top, -23040..-1 on the bottom).
int32_t place_rotation_turned(int32_t rotation);
// The other side: 0 and -23040 swap, any other rotation is negated.
int32_t place_rotation_mirrored(int32_t rotation);

// Deletes the component with its pads on the edit record and logs it for
// back-annotation (kind 1, its name). 1 deleted, 0 not (not in the list).
int cmp_delete_cmd(cmp_rec* component);
// Flips the glued bit, drawing the component again. 1 done.
int cmp_glue_cmd(cmp_rec* component);

// ---- Placement aids ----

// Marks every histogram bar as not drawn (the redraw draws them anew).
void histo_reset();
// Frees the histogram cells (the board outline changed).
void histo_free();
// The histogram cells counted now: columns along x, rows along y, each the
// number of nets whose pin extent spans it (empty before the first count).
struct histo_cells {
  int32_t x0 = 0, y0 = 0;  // the board extent's low corner the cells start at
  std::vector<int> columns, rows;
};
histo_cells histo_counts();
// Draws the nearest-pin rubber lines of the component when none are shown,
// else erases them. 1 when they are shown afterwards.
int move_rats_toggle(cmp_rec* component);
// Whether the lines are drawn now.
int move_rats_shown();
// Around a redraw: off erases the lines shown (and remembers them), on
// draws them again for the same component.
void move_rats_overlay(int on);
// The lines drawn now, as (x1, y1, x2, y2) in drawing order.
struct move_rat_line {
  int32_t x1, y1, x2, y2;
};
std::vector<move_rat_line> move_rats_lines();

// The pins of the moving component's nets, kept from step to step: a step
// begins (the pins gathered again when anything but the component changed
// since the last step), rebuilds the pin extents of the component's nets
// from them, and ends.
void move_pins_step_begin(cmp_rec* component);
void move_pins_extents(cmp_rec* component, const std::vector<uint32_t>& nets);
void move_pins_step_end();

// Back to the start state (tests, engine reset): nothing shown, the option
// off, rotation 0, histograms freed. placement_aids_reset is the aids' part.
void component_edit_reset();
void placement_aids_reset();
