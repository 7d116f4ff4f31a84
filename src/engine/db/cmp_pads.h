// Component pads (made in the pad store from the shape's pins, with the layer
// rules of surface and drilled pins), the nets' pin extents kept in step with
// them, and the placement score built on those extents.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct cmp_rec;
struct pad_handle;

// The pads of one component, one entry per pin of its shape in pin order;
// null where the pin has no pad of that component.
struct pad_array {
  std::vector<pad_handle*> pads;
};

// Registers what the pad store asks of the components and shapes (pin names,
// pin layer masks and positions, the net extents).
void cmp_pad_services_register();

// Mode 0: puts the saved pads back as they were (cmp_pads_restore). Otherwise
// makes a pad for every pin: with a saved array the saved pad of that pin
// (keeping its net) is moved to the pin, else a new pad without a net. Each
// stored pad joins its net's pin extent.
void cmp_pads_make(cmp_rec* c, pad_array* saved, int mode);
// Takes every pad of c out of the pad store and its net's pin extent (the
// array's handles own the records), then refreshes the extents.
pad_array* cmp_pads_take(cmp_rec* c);
// The handles of c's pads, left in the store.
pad_array* cmp_pads_collect(cmp_rec* c);
// Every handle put back into the pad store.
void cmp_pads_restore(pad_array* pads);
// Frees every handle (with its record when it owns one) and the array.
void cmp_pads_release(pad_array* pads);
// Takes every pad of c out (and out of its net's pin extent) and frees it.
void cmp_pads_delete(cmp_rec* c);

// Re-lays the traces attached at the old pads' positions to the new pads'
// positions where they can be (the via drag registers the two functions; by
// default nothing is re-laid).
struct pad_relay_hooks {
  int (*test)(const pad_handle* from, const pad_handle* to, int layer) = nullptr;
  void (*relay)(const pad_handle* from, const pad_handle* to, int layer) = nullptr;
};
void pad_relay_hooks_set(const pad_relay_hooks& hooks);
void pads_relay_moved(pad_handle* const* old_pads, pad_handle* const* new_pads, int count);

// ---- Net pin extents ----

// A pin position joins / leaves its net's extent (only a net with a record,
// and only positions within the board extent). Removing a position on the
// extent's edge sets net_extent_refresh_pending.
void net_extent_add(uint32_t net, int32_t x, int32_t y);
void net_extent_remove(uint32_t net, int32_t x, int32_t y);
// Every net's extent rebuilt from the component pads in the store.
void net_extents_recompute();
// The extents of the listed nets only, rebuilt the same way (a command that
// knows which nets' pins moved; NO_NET and unknown numbers are skipped).
void net_extents_recompute_nets(const std::vector<uint32_t>& nets);
// The extent of one net rebuilt from the positions of all its component
// pads, which the caller keeps (a command with its own per-net list of pads):
// the extent net_extents_recompute would give the net.
void net_extent_rebuild(uint32_t net, const std::vector<std::pair<int32_t, int32_t>>& pins);
// net_extents_recompute when a removal asked for it (not while held).
void net_extents_refresh();
// Holds the refresh during a bulk removal (deleting every component), so
// that the extents are rebuilt once at the end instead of after each
// component; the result is the same. Holds nest; the last end refreshes.
void net_extents_hold_begin();
void net_extents_hold_end();
extern int net_extent_refresh_pending;
extern uint64_t net_extent_recomputes;

// The sum over nets with pins of their extents' width + height.
int64_t place_score();
// One net's part of it (0 for a net without pins or without a record).
int64_t place_score_of_net(uint32_t net);
// Shows the score and its change against the previous one in status row 0.
void place_score_show();
extern int64_t place_score_previous;

// Back to the start state (tests).
void cmp_pads_reset();
