// What follows a change of the design, done once by the edit record
// (engine/edit/edit_record.h) when its outermost level ends, from what the
// record saw change:
//
// - Derived values. The technology tables touched (OBJ_TECH): the used
//   sizes and search margins are computed again (tech_changed). Copper,
//   pads, components or nets: the connection lists and the ratsnest are
//   marked for a rebuild (the commit's design_changed, the rollback itself).
// - The placement aids. After a commit that changed components, pads or
//   nets, the force vectors and histograms follow, on the record itself.
// - The redraw. While the record is open, the copper, pad, component and
//   text stores tell the follow-up every record they enter, take out or
//   change (their watch lists); it keeps the box each record drew before the
//   change and draws after it. The end draws the union of those boxes again,
//   once, through the view's redraw of a window (redraw_area), which also
//   shows it. A change no box describes (the technology, the layers, the
//   shapes, the board outline), or connections changed while the ratsnest
//   is shown (its lines run anywhere), draws the whole view again instead.
//   Commands therefore draw only what is transient (rubber bands, cursor
//   graphics, marks while picking); what they store appears at the end of
//   their record. Nothing is collected without a view surface to draw on
//   (headless runs, benchmarks).
// - The bird's-eye picture. A change of the board outline, the components,
//   the shapes, the board texts or the layers asks the front end to draw it
//   again (birdseye_redraw).
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Called by the edit record ---------------------------------------------------

// The outermost level opened: the watches are set when there is a view.
void follow_open();
// A nested level opened: the mark its rollback goes back to.
size_t follow_mark();
// A nested level is rolled back to its mark (before its undo runs).
void follow_rollback_to(size_t mark);
// The outermost level is about to end (before the journal ends): the
// records changed in place are measured again, and before a commit
// (`committing`) the placement aids follow on the record.
void follow_prepare(bool committing);
// The outermost level ended with the mask of what it changed (committed or
// rolled back): the derived values and the redraw.
void follow_close(uint32_t mask, bool rolled_back);

// ---- Batched runs ----------------------------------------------------------------

// While held (1 holds, 0 releases; nested holds count), the ends of edit
// records collect what to draw and draw it at most every half second (on
// the engine's clock); the last release draws what is left. Runs that end
// many records in a row (the autorouter's connections) hold it.
void follow_redraw_hold(int on);

// ---- State -------------------------------------------------------------------------

struct follow_stats {
  uint64_t area_redraws = 0;            // ends that drew a window of the view
  uint64_t full_redraws = 0;            // ends that drew the whole view
  int32_t last_area[4] = {0, 0, 0, 0};  // the last window drawn (design units)
};
const follow_stats& follow_stats_get();

// Back to the start state (tests, engine reset, design clear): the watches
// taken off, nothing to draw, no hold.
void follow_reset();
