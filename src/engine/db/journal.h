// The change journal of the design stores: while an edit record is open
// (engine/edit/edit_record.h), every store records what its functions change
// (an insert, a removal, a field change with the old bytes) as one undo
// step, so that the record can be rolled back to the state it began with.
//
// The stores call the journal; nothing else does. Every entry point is a
// cheap no-op while no record is open (one test of a flag), so start-up,
// clearing and loading, which run outside any record, pay nothing.
//
// Rules the stores keep:
// - An undo step restores exactly what its change changed. Steps run in
//   reverse order, so each one finds the stores as they were just after its
//   change (list neighbours, tree keys, counts).
// - A record taken out of a store while the journal runs is noted
//   (journal_note_removed). When such a record is freed before the record
//   ends, the free is deferred (journal_defer_free): the record keeps its
//   address and its bytes, so the undo steps of its removal and of its
//   earlier field changes can put it back. The commit frees it; the
//   rollback puts it back into its store instead.
// - A record that the journal never saw taken out of a store (built outside
//   the store, or detached before the record began) is freed at once: no
//   undo step refers to it.
// - Field changes are recorded only for records that are stored or noted as
//   removed, so no undo step writes into freed memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace journal_detail {
extern bool recording;
}  // namespace journal_detail

// True while an edit record is open and its changes are being recorded
// (false while a rollback replays the undo steps).
inline bool journal_on() { return journal_detail::recording; }

// One undo step with the change-mask bits (OBJ_* of engine/db/nets.h) of
// what its change touched. Nothing while the journal is off.
void journal_undo(uint32_t mask, std::function<void()> undo);
// Records the `size` bytes at `address` as they are now; the rollback writes
// them back. For fields of records that stay allocated until the record
// ends (stored records, records noted as removed, tables).
void journal_bytes(uint32_t mask, void* address, size_t size);
// Adds mask bits without an undo step (a change whose undo is another
// step, state that is derived and rebuilt, or a design_changed call made
// inside the record). Mask 0 still counts as a change of settings.
void journal_touch(uint32_t mask);

// A store takes `record` out of its tree or list while the journal runs:
// called before the removal's undo step is recorded, so that a nested
// rollback to a mark forgets exactly the removals made after the mark.
void journal_note_removed(const void* record);
// Whether `record` was taken out of a store since the journal opened.
bool journal_removed(const void* record);
// A store frees `record`: while the journal runs and the record was noted as
// removed, the free is deferred (release runs at the commit) and the answer
// is true; otherwise false and the caller frees it now.
bool journal_defer_free(const void* record, std::function<void()> release);

// A number that changes every time the journal opens: a store that records
// a whole table once per record keeps the number it last recorded under.
uint64_t journal_serial();

// ---- Used by the edit record (engine/edit) ---------------------------------------------

// Opens the journal (empty). Refused (false) while it is open already.
bool journal_open();
// Ends the journal keeping every change: the deferred frees run; returns the
// mask of what was recorded, and *changed (when given) tells whether
// anything was recorded or touched at all (a change of settings has mask 0).
uint32_t journal_commit(bool* changed = nullptr);
// Ends the journal undoing every change in reverse order (the undo steps run
// with the journal off); deferred frees are dropped, since their records are
// back in their stores. Returns the mask of what was undone.
uint32_t journal_rollback();
// A point of the open journal that a nested command can roll back to.
struct journal_mark {
  size_t steps = 0;
  size_t deferred = 0;
  uint32_t mask = 0;
  bool touched = false;
};
journal_mark journal_mark_get();
// Undoes, in reverse order, every step recorded after the mark; the journal
// stays open with the steps before it. Deferred frees noted after the mark
// are dropped (their records are back), and so are the removal notes.
void journal_rollback_to(const journal_mark& mark);
// Steps recorded so far, and their mask.
size_t journal_steps();
uint32_t journal_mask();
// Whether anything was recorded or touched since the journal opened.
bool journal_touched();

// Back to the start state (tests): an open journal is dropped without its
// undo steps or deferred frees running.
void journal_reset();
