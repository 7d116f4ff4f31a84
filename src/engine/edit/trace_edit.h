// Trace editing: storing segments with joining, the free extent of a
// segment, pushing a segment to the other active layer, cutting copper by
// net and area, chamfering corners, the Modify traces selection, the copper
// statistics and the padstack layer switches.
//
// Where the front end and the autorouter call a service by another name than
// the one it is defined under here, the other name is a thin alias declared
// beside it (docs/ARCHITECTURE.md, "Names of the editing services").
//
// Declared here; the bodies come with the editing commands themselves.
#pragma once

#include <cstdint>

struct garc;

// ---- Joining and free extent -------------------------------------------------------

// Adds the segment (x1, y1)-(x2, y2) on the layer with the net, trace code
// and trace flags, joined with the collinear pieces of the same net and code
// at its ends; it is drawn when the outermost edit record ends (`draw` asks
// for nothing more); `jog` allows the jog form. 1 when
// stored, 0 when not. A segment of zero length adds nothing and answers 1.
int trc_join_add(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net, int code,
                 int flags, int draw, int jog);

// The free extent around (x, y) of a track of the net and code laid as the
// straight segment (*x1, *y1)-(*x2, *y2): 1 when one was found (the four end
// coordinates replaced by it), 0 when the point is not on the segment, the
// segment is not horizontal, vertical or diagonal, or nothing is free (the
// coordinates then hold the clipped input). Copper of the net itself does not
// block; with ANY_NET every copper object blocks, the board outline included.
// `check_only` tests without narrowing.
int trc_expand(int32_t x, int32_t y, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2, int layer,
               uint32_t net, int code, int check_only);

// ---- Layer push -----------------------------------------------------------------------

// Pushes the straight segment at (x, y) on the layer to the other active
// routing layer, with the vias that takes: 1 pushed, 0 not.
int trc_layer_push(int32_t x, int32_t y, int layer);

// ---- Cutting ---------------------------------------------------------------------------

// Removes the copper of the net (ANY_NET: every net) whose trace code matches
// `code` (255 any) and whose Variable bit matches `type` (0 or 128, 255 any)
// on the layers of the mask, inside (`inside` set) or outside the window
// (x1, y1)-(x2, y2), or everywhere when x1 is NO_POINT; copper crossing the
// window's edge is cut there. Then marks the design changed (copper) and
// removes the vias of the net that connect nothing.
void trc_cut_area(uint32_t net, int code, int type, uint32_t layer_mask, int32_t x1, int32_t y1,
                  int32_t x2, int32_t y2, int inside);

// ---- Chamfer ---------------------------------------------------------------------------

// The chamfer size in design units chosen in the Chamfer corners dialog; 0
// until it is first set (the chamfer then uses the grid size).
extern int32_t chamfer_distance;

// Chamfers trace corners on every layer, pass after pass until a pass
// changes nothing, showing the elapsed time. Returns 1.
int trc_chamfer();

// ---- Copper statistics -------------------------------------------------------------------

// The length of an arc in design units, rounded to the nearest unit.
int64_t arc_length(const garc* arc);
inline int64_t garc_length(const garc* arc) { return arc_length(arc); }

// Over every layer, the lengths of the net's copper by kind (horizontal,
// vertical, diagonal, any-angle, arc; design units) and its polygon count.
void trc_net_stats(uint32_t net, int64_t* horizontal, int64_t* vertical, int64_t* diagonal,
                   int64_t* any_angle, int64_t* arc, int32_t* polygons);
inline void net_trace_lengths(uint32_t net, int64_t* horizontal, int64_t* vertical,
                              int64_t* diagonal, int64_t* any_angle, int64_t* arc,
                              int32_t* polygons) {
  trc_net_stats(net, horizontal, vertical, diagonal, any_angle, arc, polygons);
}

// The total copper length of one layer and its polygon count.
void trc_layer_stats(int layer, int64_t* total, int32_t* polygons);

// Writes a length in design units as inches with two decimals into buffer
// (at least 24 bytes) and returns it.
char* trc_length_text(int64_t length, char* buffer);

// ---- Modify traces selection --------------------------------------------------------------

// The selection filters, kept for the whole run of the program: net (ANY_NET
// every net, NO_NET copper without a net), trace code (255 any), type (0,
// 128, 255 any), layer mask (bit L - 1 for layer L).
void trc_sel_set_net(uint32_t net);
void trc_sel_set_code(int code);
void trc_sel_set_type(int type);
void trc_sel_set_layers(uint32_t mask);
uint32_t trc_sel_net_get();
int trc_sel_code_get();
int trc_sel_type_get();
uint32_t trc_sel_layers_get();
// The new values trc_sel_apply writes: type 0 or 128, a trace code.
void trc_sel_new_type_set(int type);
void trc_sel_new_code_set(int code);
int trc_sel_new_type_get();
int trc_sel_new_code_get();

// Writes the new type and/or the new code into every selected trace (erased
// and drawn again) and marks the design changed (copper).
void trc_sel_apply(int change_type, int change_code);
// Selection set to the net, any code, any type, all layers; the new code and
// type stored; then trc_sel_apply(1, 1).
void trc_net_modify(uint32_t net, int code, int type);
inline void trc_net_change(uint32_t net, int code, int type) { trc_net_modify(net, code, type); }

// Shows the selection summary and toggles the selection marks.
void trc_sel_mark();
// Takes the selection marks off when they are shown.
void trc_sel_unmark();

// ---- Padstack layers -------------------------------------------------------------------------

// Whether the padstack switches change component pads (drilled ones only)
// and vias.
void padstack_sel_set(int pads, int vias);
// Add (enable) or remove (disable) the top, inner or bottom layers of every
// selected pad and via: a pad gets only layers it may have; a layer on which
// it is connected is kept. Marks the design changed (pads). Return 1.
int padstack_enable_top();
int padstack_disable_top();
int padstack_enable_inner();
int padstack_disable_inner();
int padstack_enable_bottom();
int padstack_disable_bottom();
