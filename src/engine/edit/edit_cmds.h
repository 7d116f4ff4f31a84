// The commands of today that change the design, run on the edit record
// (edit_record.h): each opens a record, does its work through the stores'
// functions, and commits (the design is marked changed once, with the mask
// of what it touched) or rolls back (the design is as it was before).
//
// The work itself stays where it was (the component store, the technology
// files, the netlist and placement imports); these are the entries the menus
// and dialogs call.
#pragma once

#include <cstdint>

struct cmp_rec;
struct shape_rec;

// The component text sizes for every component (cmp_text_size_set): height,
// width and stroke width in per cent of the height. Always committed.
void cmp_text_size_cmd(int height, int width, int line_percent);

// Gives the component another shape, moved by (dx, dy) in its own frame
// (cmp_change_shape): 0 committed; -1 when the shape does not fit there,
// or names a pad code the design cannot define (shape_pad_codes_ready,
// shown), and nothing changed (rolled back).
int cmp_shape_change_cmd(cmp_rec* c, shape_rec* shape, int32_t dx, int32_t dy);
// The same at the first nearby offset where the shape fits
// (cmp_change_shape_near): 0 committed, -1 rolled back.
int cmp_shape_change_near_cmd(cmp_rec* c, shape_rec* shape);

// Reads the technology file: every part (part -1, tech_load_all) or one
// part (tech_load_part: a pad group, TECH_PART_DRILL or TECH_PART_TRACE).
// The tables' changes are recorded and rolled back when a read ended early
// (a bad record, a file that did not open, the user's break); the result is
// the reader's.
int tech_load_cmd(int part);

// The netlist import (net_import): committed when the import ran to its
// end; an import the user interrupts (Ctrl+Break or Esc), or of a file with
// a refused record or that is no netlist, is rolled back, so the design
// keeps its nets and copper as they were. The result is net_import's.
int net_import_cmd(int netlist);

// The netlist comparison (net_compare): the net flags it clears at its end
// (the selection, the router's marks) are one edit record, which marks the
// design changed when a flag was set; the comparison itself records nothing.
// The result is net_compare's.
int net_compare_cmd();

// The placement import (placement_import). Committed.
int placement_import_cmd();
