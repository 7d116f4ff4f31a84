// The clearance check of single objects and the error markers.
//
// Every segment that routing, dragging or the autorouter is about to store,
// every via about to be placed, every pad and every board text is checked
// against pads and vias, copper of other nets, the board outline (layer 33)
// and board texts, in stages in that order. A check either stops at the
// first violation (while the autorouter runs or a drag is in progress; for
// pads and texts when the caller does not collect) or collects markers at
// the places of the violations. The relations it uses are those of
// engine/db/trc_rel.h.
//
// The marker list is the module's store: each check frees the previous list
// first (taking markers off the screen when they are drawn), so one check's
// markers do not survive the next check. What a check works with lives on
// its own stack: its sweeps may run any other query (contact lists, pad
// sweeps) inside.
#pragma once

#include <cstdint>

struct pad_handle;
struct trc_handle;
struct txt_rec;

constexpr int DRC_MARKS_PER_BLOCK = 64;

// Result bits of the last drc_check_trc.
constexpr int DRC_PADS = 1;
constexpr int DRC_COPPER = 2;
constexpr int DRC_BOARD = 4;
constexpr int DRC_TEXTS = 8;

// inherit_net: the net routing takes over from touched pads of another net:
// -2 none yet, a net number, or -3 several.
constexpr int32_t INHERIT_NONE = -2;
constexpr int32_t INHERIT_SEVERAL = -3;
extern int32_t inherit_net;

struct drc_mark {
  drc_mark* next;
  int32_t x, y;
};

// ---- Checks (1 clear, 0 not) --------------------------------------------------------

// A temporary segment (flag bit 7) through drc_check_trc.
int drc_check_seg(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                  int code);
int drc_check_trc(const trc_handle* object);
// The result bits of the last drc_check_trc.
int drc_result_get();
// drc_check_trc, then the marker list goes to the caller (drc_marks_free);
// the module's list is empty afterwards.
drc_mark* drc_report_obj(const trc_handle* object);
// The same under the name the checks use.
inline drc_mark* drc_check_trc_marks(const trc_handle* object) { return drc_report_obj(object); }
// While the autorouter runs with route_mode bit 16, 0 when the position lies
// within a component's extent; otherwise a temporary via with the fields
// through drc_check_pad.
int drc_check_via(int32_t x, int32_t y, uint32_t net, int code, int16_t rot, uint32_t mask,
                  int via_type, int collect);
int drc_check_pad(const pad_handle* pad, int collect);
int drc_check_txt(const txt_rec* text, int collect);

// ---- Markers ------------------------------------------------------------------------

// A marker at the front unless one lies within 2 units in x and in y.
void drc_mark_add(int32_t x, int32_t y);
// The module's marker list (newest first).
const drc_mark* drc_marks();
// Draws every marker (XOR circles through the drawing hook) and sets the
// markers-drawn flag.
void drc_marks_draw();
// Takes drawn markers off the screen (drawing them again), clears the flag,
// frees the list.
void drc_marks_clear();
void drc_marks_free(drc_mark* list);
int drc_marks_drawn();
void drc_marks_init();
void drc_marks_exit();

// How the markers reach the screen: a circle of the radius in the colour
// with the raster-operation flags (1 draw with XOR, 3 take off), and the
// view's scale (design units per pixel). Null entries: nothing is drawn, a
// scale of 1.
struct drc_draw_hooks {
  void (*circle)(int32_t x, int32_t y, int32_t radius, int colour, int rop) = nullptr;
  double (*view_scale)() = nullptr;
};
drc_draw_hooks drc_draw_hooks_set(const drc_draw_hooks& hooks);
// The hooks in use (the batch check draws its error positions through them).
const drc_draw_hooks& drc_draw_hooks_get();
// The colour of the markers (15 at start).
extern int drc_mark_colour;

// 1 while a batch check (engine/checks/drc_batch.h) runs, from the opening
// of its report to the closing: the checks above then include copper
// polygons. The batch check sets it.
int drc_batch_running();
void drc_batch_running_set(int on);

// ---- Working area -------------------------------------------------------------------

// 1 when the object, moved by (dx, dy) and for a non-zero angle turned about
// (cx, cy), leaves the working area: copper by its end points (arcs and
// polygons by their box), a pad by its centre, a text by its box.
int trc_outside_area(const trc_handle* object, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
                     int32_t angle);
int pad_outside_area(const pad_handle* pad, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
                     int32_t angle);
int txt_outside_area(const txt_rec* text, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
                     int32_t angle);

// The box a clearance check gives a board text: the box of the text as the
// display draws it (centred on its reference point, at its layer's drawn
// angle, grown by half its stroke width; font_text_bbox).
void drc_text_box(const txt_rec* text, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);

// Back to the start state (tests): no markers, no pool, hooks cleared.
void drc_reset();
