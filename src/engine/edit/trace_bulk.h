// The bulk trace tools' own services beside the declared ones of
// trace_edit.h: the selection test and its summary, the net-name buffer of
// Delete single net, deleting open trace ends, the chamfer grid and its list
// texts, and the module resets.
#pragma once

#include <cstdint>
#include <string>

struct trc_handle;

// 1 when the copper object matches the Modify traces selection (layer mask,
// net, trace code, type).
int trc_sel_matches(const trc_handle* h);
// The selection summary as the status line shows it.
std::string trc_sel_summary();
// The name of the net last chosen in Delete single net (41 bytes).
char* trc_sel_net_name();
// 1 while the selection marks are shown.
int trc_sel_marks_shown();

// 1 when the last trc_cut_area removed or cut copper or removed a via.
int trc_cut_changed();

// The six figures of trc_net_stats for one net.
struct trc_stats {
  int64_t horizontal = 0, vertical = 0, diagonal = 0, any_angle = 0, arc = 0;
  int32_t polygons = 0;
};
// trc_net_stats of the nets 0..count-1 into out[0..count-1] in one pass
// over the copper (copper of other nets is left out).
void trc_net_stats_all(uint32_t count, trc_stats* out);

// Removes the open ends of traces inside (`inside` set) or outside the
// window (x1, y1)-(x2, y2), or everywhere when x1 is NO_POINT, pass after
// pass until a pass changes nothing or the user aborts; the vias that
// connect nothing are removed before and after every pass. Marks the design
// changed (copper and pads).
void trc_open_ends_area(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int inside);

// The chamfer size the chamfer uses: chamfer_distance, or the grid size
// while that is 0.
int32_t chamfer_grid();
// A list entry of the Chamfer corners dialog: factor x grid in mil, rounded
// ("%d mil"), into buffer (at least 16 bytes).
char* chamfer_mil_text(int factor, int32_t grid, char* buffer);
// factor x grid x 10 / 12 rounded to the nearest mil (halves up).
int32_t chamfer_mils(int factor, int32_t grid);

// Back to the start state (tests): filters, new values, switches, marks
// flag and net name; the chamfer distance 0.
void trc_modify_state_reset();
void chamfer_reset();
