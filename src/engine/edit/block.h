// The block: a set of components, free pads and vias, copper and board
// texts taken together so that the block commands (engine/ui/block_mode.h)
// move, turn, copy or delete them as one.
//
// Taking for a move or a delete removes the elements from their stores (the
// block's handles then own the records); taking for a copy makes copies that
// stay outside the stores. Either way the taken elements float: nothing but
// the block refers to them until they are put back (the end of block mode, a
// new selection, a save) or, for a deleted block, freed for good. Every
// change of the stores runs inside an edit record; a take that runs out of
// memory midway is rolled back through it, so the design is as before.
#pragma once

#include <cstdint>

#include "engine/db/objlist.h"

struct gpnt;
struct gpoly;

// The block: its copper, pads and texts, its components, outline and
// reference point.
struct block_rec {
  obj_list copper;  // OBJ_CLASS_TRC, OBJ_CLASS_PAD and OBJ_CLASS_TXT nodes
  obj_list cmps;    // OBJ_CLASS_CMP nodes (cmp_obj)
  gpoly* outline;   // null while no outline is defined
  int32_t ref_x, ref_y;
};

// What the elements were taken for.
enum : int { BLOCK_NONE = 0, BLOCK_MOVE = 1, BLOCK_COPY = 2, BLOCK_DELETE = 3 };

// Include flags.
enum : int {
  BLOCK_INCL_CMP = 1,
  BLOCK_INCL_COPPER = 2,  // traces with free pads and vias
  BLOCK_INCL_TEXT = 4,
  BLOCK_INCL_POLY = 8,
  BLOCK_INCL_GLUED = 16,
  BLOCK_INCL_DEFAULT = 239,
};

// The current block record (null while none exists).
block_rec* block_current();
int block_state_get();
void block_state_set(int state);

// The include flags: 1 components, 2 traces with free pads and vias, 4 board
// texts, 8 copper polygons, 16 glued components as well (default 239); the
// word is kept whole, so callers that edit some bits keep the others.
int block_incl_get();
void block_incl_set(int flags);

// Frees the current block: outline and both element lists (a deleted
// block's elements for good); state 0.
void block_free();
// Resets the block state: the drag state cleared; without a block the
// built-in record becomes current, empty, state 0; a kept (deleted) block
// gets state 3 when it has an outline, else 0.
void block_reset();
// 1 when a block exists, has an outline and is not empty; otherwise 0 with
// message 595 (no outline) or 596 (empty; the outline is hidden).
int block_defined();
// The same answer without a message and without touching the outline: what
// a menu's enabled state may ask at any time (the front end asks it while a
// block is being drawn, when block_defined's message would cover the
// prompt).
int block_usable();
// Draws / erases the block outline (XOR, "Mark color") when it exists and is
// not shown / shown already.
void block_outline_show();
void block_outline_hide();
// Makes the outline from a point list (consecutive repeats dropped) and the
// reference points its first point. Any earlier outline is freed.
void block_outline_set(const gpnt* points);

// Takes the elements the include flags choose inside the outline into the
// two lists for the operation (1 move, 2 copy, 3 delete). 1 when either list
// holds something; 0 when both are empty or memory ran out (the design is
// then as before and "Out of memory" was shown).
int block_collect(const gpoly* outline, obj_list* copper, obj_list* cmps, int include,
                  int operation);
// Takes copies like block_collect with BLOCK_COPY, but the copied
// components keep their names (a block read from a file, whose reader names
// them).
int block_collect_copies(const gpoly* outline, obj_list* copper, obj_list* cmps, int include);
// The current copy block has nets of its own (a block read from a file got
// new nets already): putting it back gives it no fresh nets. Until the block
// is freed.
void block_copy_nets_keep();
// Puts every element of a list back into its store and empties the list.
void block_put_back(obj_list* list);
// Frees every element of a list for good, then the list.
void block_list_free(obj_list* list);
// Puts a floating move or copy block back into the design and frees it (the
// end of block mode, a save). A deleted block is left alone. 1 when
// something was put back.
int block_put_all_back();

// Draws (mode 0) or erases (mode 2) every element of a list in place; the
// _hl form draws components highlighted.
void block_draw_list(obj_list list, int mode);
void block_draw_list_hl(obj_list list, int mode);
// Shows or hides the floating lists and redraws the view, so that what is
// drawn is what a redraw draws (elements overlapping other objects
// included).
void block_lists_show(bool on);
// The pending block after a redraw (not a deleted one); its components
// without pads for the bird's-eye view.
void block_redraw();
void block_redraw_cmps();

// ---- Moving -------------------------------------------------------------------------
// The rotation rule: (r + a) remainder a full turn, a negative rotation
// staying negative.
int32_t block_turn(int32_t rotation, int32_t angle);
// Moves every element of the list by (dx, dy), then turns it by the angle
// about (cx, cy). For floating elements only.
void obj_move_list(obj_list list, int32_t cx, int32_t cy, int32_t dx, int32_t dy, int32_t angle);
// 1 when the block may be put down with that move: every pin and pad
// position free in the pad tree (taken ones become conflict points) and
// everything inside the working area (else error 115 in a box).
int block_place_check(obj_list copper, obj_list cmps, int32_t cx, int32_t cy, int32_t dx,
                      int32_t dy, int32_t angle);
// Puts the block down at (x, y) turned by the angle: the elements, outline
// and reference point move; the block is drawn there.
void block_place(int32_t x, int32_t y, int32_t angle);
// Marks the design changed (mask OBJ_ALL) through an edit record of its
// own: a placement, an Undo or a confirmed delete of a block. Moving and
// turning floating elements changes no store (they are in none); the
// design changes when they are taken out and put back, each inside a
// record.
void block_changed_mark();
// The saved reference point (before the last placement) and the drag angle.
void block_saved_ref_get(int32_t* x, int32_t* y);
void block_saved_ref_set(int32_t x, int32_t y);
int32_t block_angle_get();
void block_angle_set(int32_t angle);

// ---- Copies -------------------------------------------------------------------------
// Leaves one copy of the floating copy block in the design (with fresh nets),
// then gives the floating components new names for the next copy. 1 done,
// 0 refused (a name would not fit: message box, nothing changed).
int block_drop_copy(obj_list copper, obj_list cmps);
// New names for the listed (floating) components: per prefix the highest
// number in the design and the list, plus one. 1, or 0 when a name would not
// fit the name field (nothing renamed, error shown).
int cmp_copy_rename(obj_list cmps);
// Fresh "$COPY$n" nets for the floating copy: one new net per source net.
void block_net_rename(obj_list copper, obj_list cmps);

// Sets (glue 1) or clears the glue mark of every listed (floating)
// component.
void block_glue_set(obj_list cmps, int glue);

// ---- Conflict points ------------------------------------------------------------------
void conflict_point_add(int32_t x, int32_t y);
// Draws (1) or erases (3) the marks of every conflict point.
void conflict_marks_draw(int mode);
void conflict_points_free();
int conflict_point_count();

// ---- Life -----------------------------------------------------------------------------
// Start-up: the redraw hooks, the conflict hook of the fit test and the save
// preparation (a floating block is put back before the design is written).
void block_register();
// The design is cleared: the block, a deleted one included, is freed
// without drawing, and none is current.
void block_design_clear();
// Back to the start state (tests, engine reset): the block freed, flags 239.
void block_module_reset();
// Test seam: the n-th allocation of the block's own records from now on
// fails (0: none fails).
void block_alloc_fail_at(int n);
