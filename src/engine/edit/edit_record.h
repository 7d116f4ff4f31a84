// The edit record of a command: the one change path of the design.
//
// A command that changes the design opens a record (edit_begin or, better,
// an edit_scope), changes the stores only through their own functions, and
// ends with edit_commit when it succeeds or edit_rollback when it is
// refused, cancelled or fails midway. While the record is open, the stores
// of copper, pads and vias, components, texts and nets (and the technology
// tables and plane nets) record every insert, removal and field change in
// the change journal (engine/db/journal.h).
//
// - The rollback undoes every recorded change in reverse order: the
//   canonical dump (engine/db/dump.h) equals the one before the record,
//   list order included, and the trees, use counts and pin extents are as
//   they were. The connection lists are marked for a rebuild (a command may
//   have built them on its way) without marking the design changed, and the
//   view is redrawn when anything was undone.
// - The commit is the one place that marks the design changed during a
//   command: once, with the mask of what was recorded or touched (OBJ_TRC
//   with copper, OBJ_PAD with pads and vias, ...); design_changed calls made
//   inside the record only add to that mask. The mark sets conn_dirty for
//   copper, pads, components and nets, so the connection lists and the
//   ratsnest follow, and tells the front end's document. Commands draw their
//   own changes (XOR pairs), so the commit does not redraw.
// - Nesting: a begin inside an open record joins it (a nested level). A
//   nested commit keeps its changes in the outer record and marks nothing;
//   a nested rollback undoes only the changes made since its own begin, and
//   the outer command goes on. Only the outermost commit marks the design
//   changed.
// - Handles and pointers a command holds to records it inserted are invalid
//   after a rollback; records it removed are back in their stores. A command
//   frees its own handles before it ends its record.
// - Start-up, clearing and loading run outside any record: the stores then
//   record nothing and pay one test of a flag per change.
#pragma once

#include <cstdint>

// Opens a record, or a nested level of the open one. Returns the new depth
// (1 for the outermost).
int edit_begin();
// Ends the innermost level keeping its changes. The outermost commit
// releases the records freed during the command and, when anything was
// recorded or touched, marks the design changed once with the mask. Returns
// the mask recorded so far (the whole record's at the outermost level); 0
// without an open record.
uint32_t edit_commit();
// Ends the innermost level undoing its changes (see above). Returns the mask
// of what was undone; 0 without an open record.
uint32_t edit_rollback();

// A command changed settings or header values that no store records (the
// origin, the design factor): the design is marked changed through the
// record, mask 0: inside an open record the change joins it, else a record
// of its own is opened and committed at once.
void edit_settings_changed();

// The depth of the open record (0: none).
int edit_depth();
// Whether a record is open.
bool edit_active();

// What the last outermost commit did, for tests and the status line.
struct edit_stats {
  uint64_t commits = 0;     // outermost commits
  uint64_t rollbacks = 0;   // rollbacks at any level
  uint64_t marks = 0;       // commits that marked the design changed
  uint32_t last_mask = 0;   // the mask of the last commit that marked
  uint64_t last_steps = 0;  // undo steps of the last outermost commit or rollback
};
const edit_stats& edit_stats_get();

// One level of the edit record for the life of a C++ scope: opened at
// construction, rolled back by the destructor unless commit or rollback ran
// (an exception, an early return or a refusal all roll back).
class edit_scope {
 public:
  edit_scope();
  ~edit_scope();
  edit_scope(const edit_scope&) = delete;
  edit_scope& operator=(const edit_scope&) = delete;
  // Commit / roll back this level now (once; later calls do nothing and
  // return 0).
  uint32_t commit();
  uint32_t rollback();
  bool done() const { return done_; }

 private:
  int depth_;
  bool done_ = false;
};

// Back to the start state (tests, engine reset, design clear): an open
// record is dropped without undoing (the stores are being emptied or
// destroyed) and the counters cleared.
void edit_record_reset();
