// Oracles for the geometry commands: what must hold of the design after any
// successful edit, checked on whole boards (the seeded random boards of
// support/engine/random_board.h) without restating the command:
//
//   zt::drc_findings before = zt::drc_findings_now(dir.path());
//   zt::net_groups groups = zt::net_groups_now();
//   run_the_command();
//   EXPECT_EQ(zt::new_violations(before, zt::drc_findings_now(dir.path())), "");
//   EXPECT_EQ(zt::connectivity_loss(groups, zt::net_groups_now()), "");
//   EXPECT_EQ(zt::joinable_pairs(), "");
//
// Each returns an empty text when it holds and otherwise names what broke
// it, one finding a line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/db/pads.h"
#include "engine/db/trc.h"

namespace zt {

// ---- The stores' objects ---------------------------------------------------------

// Every copper object of the store, in the store's walk order.
std::vector<trc_handle> all_copper();
// Every pad and via (empty while the pad store is not set up).
std::vector<pad_handle> all_pads();

// ---- Clearance before and after ---------------------------------------------------

// What the batch design-rule check reports: each failing object as
// "<section>: <report line>" (the section is "Errors in layer <name>" or
// "Errors in pins"), sorted, a finding as often as it is reported.
struct drc_findings {
  std::vector<std::string> items;
  int passed = 0;      // the check's result: 1 passed, 0 errors or not run
  std::string report;  // the whole report text
};

// Runs the batch check of every net with its report written in `folder`
// (the design's path and the disk-space query are set for the run and put
// back), and reads the findings. The check's display items, error positions
// and markers are put back as they were; its status texts and beeps reach
// the installed back end. Needs the message files open. A run that writes
// no report is a test failure.
drc_findings drc_findings_now(const std::string& folder);

// The findings of `after` that `before` does not hold (counted: a finding
// reported twice after and once before is new once), one a line; empty
// when there are none.
std::string new_violations(const drc_findings& before, const drc_findings& after);

// new_violations, leaving out a finding of a straight piece that lies on the
// line of a piece reported before (same finding text up to the piece) and
// overlaps it: a piece a command shortened, or joined with a collinear piece
// of its net, is reported again with new ends. Horizontal and vertical
// pieces always; 45-degree pieces too when `diagonals` is set. With
// `count_repeats` a finding reported once before and twice after counts as
// new the second time (each earlier finding excuses one later one).
std::string new_violations_off_old_lines(const drc_findings& before, const drc_findings& after,
                                         bool diagonals, bool count_repeats = false);

// ---- Connectivity -----------------------------------------------------------------

// The copper, pads and vias of each net in connected groups: a union-find
// over the engine's contact lists (trc_contacts: copper of the net touching
// copper; trc_pad_contacts: pads and vias touching copper) and the plane
// layers (a pad on a layer that is its net's plane joins the plane). Objects
// without a net (NO_NET, ANY_NET) and the board outline's copy take no part;
// a copper polygon is one object, whatever islands its fill has.
struct net_groups {
  // The number of groups of each net that has objects.
  std::map<uint32_t, int> groups;
  // Each pad and via ("(x, y) code c net n"), with the group it lies in
  // (numbered per board), for the pairs that were joined.
  std::map<std::string, int> pad_group;
  std::map<std::string, uint32_t> pad_net;
  // The number of groups of each net that hold a component pad or the
  // net's plane (a net whose pins are all joined has 1).
  std::map<uint32_t, int> pin_groups;
};
net_groups net_groups_now();

// Where `after` is connected worse than `before`: a net with more groups,
// or two pads or vias (present in both) that were in one group and are not
// any more, one a line; empty when every net is connected as well or
// better.
std::string connectivity_loss(const net_groups& before, const net_groups& after);

// ---- Joinable pieces --------------------------------------------------------------

// Pairs of copper pieces that adding a segment with joining would have made
// one, one pair a line: the same layer, net and trace code, and
//  - two straight segments of one direction on one line whose spans touch
//    or overlap (end to end, or one over the other);
//  - two any-angle segments on one line, of one direction, where one holds
//    both ends of the other, or that meet end to end with the same
//    displacement.
// Empty when there are none.
std::string joinable_pairs();

// ---- Vias ------------------------------------------------------------------------

// Pairs of vias of one net whose copper overlaps on a layer both have (a
// via laid over another instead of joining or widening it), one a line:
// "(x1,y1) and (x2,y2) of net n on layer l". Empty when there are none.
std::string overlapping_vias();
// Vias connected on fewer than two of their layers (copper or the plane of
// their net), one a line: "(x,y) of net n".
std::string lone_layer_vias();
// The lines of `after` that `before` does not hold (counted), one a line.
std::string new_lines(const std::string& before, const std::string& after);

}  // namespace zt
