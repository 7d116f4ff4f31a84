// The pad and via store: every component pad and every via of the design is
// one pad_rec in one two-level point tree (the pad tree), keyed by the pad's
// centre. A via is a pad without a component; a shifted via is keyed at its
// shifted centre. At most one pad or via sits at a position.
//
// Finders and walks hand out pad_handle records that point at a stored
// record. Editing goes through remove, change and re-insert: pad_remove
// detaches the record, which then belongs to the handle (PAD_UNSTORED) until
// it is re-inserted or freed with the handle.
//
// While an edit record is open (engine/edit/edit_record.h), every insert,
// removal and field change (set_fields, set_shape, set_net, net_mask_set,
// flags_set) is recorded with its undo (engine/db/journal.h); a record freed
// with its handle meanwhile is kept until the record ends.
//
// The store counts the stored pads and vias of every pad code; a code's first
// use and last use drive the largest-used-size bookkeeping (pad_sizes.h).
#pragma once

#include <cstdint>

#include "engine/db/flag_bits.h"

struct CNODE;
struct blk_pool;
struct cmp_rec;

constexpr uint16_t PAD_TAG = 0x7EFD;
constexpr int PAD_RECS_PER_BLOCK = 51;
constexpr int PAD_HANDLES_PER_BLOCK = 51;
constexpr uint16_t PAD_PIN_NONE = 65535;  // the pin index of a via

// via_type byte: bits 0-4 the index into via_spans, bit 5 the pad code locked.
// flags byte: bits 0-2 the via shift code, bit 6 visited, bit 7 mark.
// Their constants and owners: engine/db/flag_bits.h.

struct pad_rec {
  cmp_rec* cmp;   // owning component; null for a via
  uint32_t net;   // NO_NET for none
  uint32_t mask;  // copper layers of the pad
  uint16_t pin;   // pin index in the component's shape; PAD_PIN_NONE for a via
  int16_t rot;    // rotation in 1/64 degree (negative: the other side)
  uint8_t code;   // pad code (PAD_CODE_VIA and up for vias)
  uint8_t via_type;
  uint8_t flags;
};

// Handle flag: the record is not in the tree and belongs to the handle.
constexpr uint8_t PAD_UNSTORED = 0x01;

struct pad_handle {
  uint16_t tag;  // PAD_TAG; DEAD_TAG once freed
  int32_t x;     // the tree key
  int32_t y;
  uint8_t flags;
  pad_rec* pad;
};

// The pools (null outside engine start..exit), the tree, the use counts and
// the handle pad_new fills.
extern blk_pool* pad_pool;
extern blk_pool* pad_handle_pool;
extern CNODE* pad_tree;
extern int32_t pad_code_use[256];
extern pad_handle pad_last;

// ---- Services of the component and shape stores and the net extents ----------------

// What the pad store asks of the component and shape stores. Every entry may
// be null: no pin names, every pin mask LAYER_MASK_ALL, no pin positions, no
// net-extent bookkeeping.
struct pad_services {
  // The pin-name list of the component's shape and its string count.
  const char* (*pin_names)(const cmp_rec* cmp, int* count) = nullptr;
  // The layer mask of pin `pin` of the component's shape.
  uint32_t (*pin_mask)(const cmp_rec* cmp, int pin) = nullptr;
  // The board position of pin `pin` (the component's position plus the pin's
  // offset turned with the component): 1, or 0 past the last pin.
  int (*pin_position)(const cmp_rec* cmp, int pin, int32_t* x, int32_t* y) = nullptr;
  // A pin position leaves / joins a net's pin extent.
  void (*net_extent_remove)(uint32_t net, int32_t x, int32_t y) = nullptr;
  void (*net_extent_add)(uint32_t net, int32_t x, int32_t y) = nullptr;
};
// Installs the services; returns the previous ones.
pad_services pad_services_set(const pad_services& services);

// ---- Store ---------------------------------------------------------------------------

// Create / destroy the record and handle pools (engine start and exit). The
// exit frees the tree's nodes and the records with their pool.
void pad_pools_init();
void pad_pools_exit();
// Frees the whole tree with its records; every use count becomes 0.
void pad_store_clear();

// A new pad or via at (x, y): pad_last, or null (the record freed) when the
// position is taken or lies beyond the tree's reach. A component pad (cmp not
// null) keeps pin, mask and gets via type 0 and flags 0; a via gets pin
// PAD_PIN_NONE, the shift code (bits 0-2) in its flags, the via type and the
// mask limited to its type's span (via_type_to_mask; a type that is not in
// the table keeps the mask, as a through via).
pad_handle* pad_new(int32_t x, int32_t y, cmp_rec* cmp, uint32_t net, int code, int16_t rot,
                    int shift, int via_type, uint32_t mask, int pin);
// Takes the handle's record out of the tree: 1, and the handle owns the
// record (PAD_UNSTORED); 0 when the tree holds no record, or another record,
// at the handle's position.
int pad_remove(pad_handle* handle);
// Puts the handle's record back at the handle's position: 1, or 0 when the
// position is taken (or the handle's record is stored already).
int pad_reinsert(pad_handle* handle);
// Moves a stored pad: 1 moved; 0 when it is not stored or (x, y) is taken, in
// which case it stays stored where it was.
int pad_move(pad_handle* handle, int32_t x, int32_t y);
// A new handle holding a new record: a copy of the handle's record with the
// component replaced. The record is not in the tree, so the handle owns it
// (PAD_UNSTORED) until pad_reinsert.
pad_handle* pad_dup(const pad_handle* handle, cmp_rec* cmp);
// Sets the handle's position and the record's code, rotation and mask (for a
// detached pad before re-insertion).
void pad_set_fields(pad_handle* handle, int32_t x, int32_t y, int code, int16_t rot, uint32_t mask);
// Gives the pad the code unless its code is locked. A stored pad moves its
// use count from the old code to the new one.
void pad_set_shape(pad_handle* handle, int code);
// Gives the pad a net. When the net changes, its position leaves the old
// net's pin extent (unless that was NO_NET) and joins the new net's (unless
// that is NO_NET); then pad_net_mask_set.
void pad_set_net(pad_handle* handle, uint32_t net, uint32_t mask);
// Sets the net; a component pad whose code has a drill hole (a through-hole
// pin) gets the shape pin's layer mask AND the given mask; other pads keep
// their mask.
void pad_net_mask_set(pad_handle* handle, uint32_t net, uint32_t mask);

// Sets the record's flags byte (the via shift code and the work marks of the
// commands). Marks set and cleared within one edit record cost an undo step
// each; the connection search's PAD_VISITED is written directly and never
// recorded.
void pad_flags_set(pad_handle* handle, uint8_t flags);

// A new handle (the caller frees it) for the pad at exactly (x, y), or null.
pad_handle* pad_at(int32_t x, int32_t y);
int pad_exists_at(int32_t x, int32_t y);
// A new handle for the pad at the position of the component's pin, or null
// past the last pin or when no pad is there.
pad_handle* cmp_pin_pad(const cmp_rec* cmp, int pin);
// The pin's name from the shape's pin-name list; null for a via, or a pin
// index at or past the list's count.
const char* pad_pin_name(const pad_handle* handle);
// Layer code of the first / last stack position of the via's type: position
// 0 gives -1, the last position -2, an inner position its own number. A type
// that is not in the table counts as the whole stack.
int via_top_layer_code(const pad_handle* handle);
int via_bottom_layer_code(const pad_handle* handle);

// Adds a component rotation to a pin angle (1/64 degree). A negative rotation
// is the other side of the board: 23040 is added to it, the mask's top and
// bottom bits are swapped, and a pin angle of 0 becomes 11520 and one of
// 11520 becomes 0. The angle becomes (rotation + angle) modulo 23040 (never
// negative); the result is the number of full turns, rounded down.
int pin_rotate_add(int32_t* angle, uint32_t* mask, int32_t rotation);
// The mask with bits 0 (top) and 1 (bottom) swapped.
uint32_t mask_swap_sides(uint32_t mask);
// 1 when both handles point at the same record; 0 when either is null.
int obj_same(const pad_handle* a, const pad_handle* b);

// ---- Handles -------------------------------------------------------------------------

// A handle with tag PAD_TAG, flags 0, no record, position (0, 0).
pad_handle* pad_handle_new();
// Frees the record too when the handle owns it (PAD_UNSTORED); stamps
// DEAD_TAG. Null is ignored.
void pad_handle_free(pad_handle* handle);
// Copies the whole handle; returns the destination.
pad_handle* pad_handle_copy(pad_handle* destination, const pad_handle* source);

// ---- Walks ---------------------------------------------------------------------------

// fn(handle, context) for every pad and via, x ascending; with zigzag the y
// order alternates per x column. The handle lives on the stack for that call.
// With the break test the user can end the walk (abort poll). fn must not
// insert into or remove from the pad tree (checked in debug builds); it may
// run any query or walk.
using pad_walk_fn = int (*)(pad_handle* handle, void* context);
void pad_walk(pad_walk_fn fn, int break_test, int zigzag, void* context);
void pad_for_each(pad_walk_fn fn, void* context);
void pad_for_each_interruptible(pad_walk_fn fn, void* context);
// The number of stored vias (pads of no component).
int pad_via_count();

// Changes of the pad tree so far (inserts and removals); walks use it to
// check that their callbacks leave the tree alone.
uint64_t pad_tree_generation();

// The store tells its watchers (the segment drag's final check, the edit
// record's redraw of what changed) of each pad or via it enters (change 1,
// after the entry), takes out (change 0, before the removal) or changes in
// place (change 2, before the change; pad_set_fields, pad_set_shape,
// pad_net_mask_set), the undo steps of a rollback that enter or take out
// included. At most four watchers at once; adding a listed one again
// changes nothing.
using pad_watch_fn = void (*)(const pad_handle* handle, int change);
void pad_watch_add(pad_watch_fn fn);
void pad_watch_remove(pad_watch_fn fn);

// Back to the start state (tests): the pools destroyed, counts 0, services
// cleared.
void pads_reset();
