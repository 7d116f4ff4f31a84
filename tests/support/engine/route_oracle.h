// The autorouter's oracle: what must hold after any Route command (All, Net,
// Window, Component, Bus), checked by the batch design-rule check and a
// union-find over the copper, never by the router's own bookkeeping:
//
//   zt::route_board(options);                 // a routable board
//   const zt::route_snapshot before = zt::route_snapshot_now(dir);
//   run_a_route_command();
//   EXPECT_EQ(zt::route_faults(before, dir, autoroute_last_result().routed), "");
//
// and the boards it runs on: the realistic generated board of a few
// components (engine/files/boardgen.h: surface-mount rows, through-hole
// headers, parts turned and on the bottom side) with its copper taken away,
// on 2 or 4 layers, with or without its pours, with inner plane layers, on
// a grid of 60, 30 or 12.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/engine/edit_oracles.h"

namespace zt {

struct route_board_options {
  int components = 6;
  int layers = 2;  // 2 or 4
  uint64_t seed = 1;
  int32_t grid = 60;
  // Keep the pours (filled as the generator left them) with the copper and
  // vias of the nets that own one; everything else is taken away, and the
  // router routes around what stays.
  bool keep_pours = false;
  // Four layers: the inner layers become plane layers of the nets whose
  // pours they held, without routing directions (the router uses the outer
  // layers and vias through the planes).
  bool inner_planes = false;
  // A board of through-hole headers instead of the generated one (two
  // layers, the clearance check's technology, nets of two to four pins
  // across the headers).
  bool through_hole = false;
  // From 0 up: the outline becomes the box of every pad's copper grown by
  // this much, with an outline clearance of 0, so that the router's lines
  // along the board's edges run close to it.
  int32_t outline_margin = -1;
  // With outline_margin: a slot 80 wide cut into the board from its bottom
  // edge, in the widest gap between the pads of the lowest row, up to 100
  // above their centres (the outline is then no rectangle, and connections
  // across the gap must go round the slot).
  bool outline_slot = false;
};

// Makes the board (a new design): generated (or of through-hole headers),
// its copper and vias taken away as the options say, its outline drawn anew
// when they ask, the grid set and every copper layer given a routing
// direction (odd layers horizontal, even vertical) unless it is a plane.
// 0, or -1 when the generator refused the options.
int route_board(const route_board_options& options);

// The copper pieces no route may leave, one a line: an any-angle segment on
// a copper layer ("off 45 degrees"), and a stub: a straight piece shorter
// than the rests the joining of copper keeps (a grid step; one and a half
// in x + y or x - y for a diagonal) with an end that touches no other copper
// of its net and no pad or via ("loose end at (x, y)").
std::vector<std::string> stray_pieces();

// What the oracle compares with: the check's findings, the copper groups,
// the open connections counted by the union-find and the stray pieces.
struct route_snapshot {
  drc_findings drc;
  net_groups groups;
  int open = 0;
  std::vector<std::string> stray;
};
// The snapshot of the design now (the check's report written in `folder`).
route_snapshot route_snapshot_now(const std::string& folder);

// The open connections by the union-find of net_groups_now: for each net,
// the groups that hold a component pin, less one.
int open_pin_groups(const net_groups& groups);

// The copper off the board, one a line: every piece and via whose copper
// reaches beyond the board outline (the "BOARD" shape's lines) or lies
// wholly beyond it, measured here with the graph library's distances and a
// ray count of its own, not with the check's. Copper areas and arcs are not
// measured (the router lays neither); an outline with arcs measures its
// lines only. Empty when all lies on the board, or the design has no
// outline.
std::string copper_off_board();

// The faults of the design now against the snapshot taken before a Route
// command, one a line; empty when
//  - the batch check finds nothing it did not find before;
//  - no net has more copper groups than before and no two pads or vias that
//    were joined are apart;
//  - no copper lies off the board (copper_off_board);
//  - what the run reports routed is joined: `routed`, the count the run
//    reports (autoroute_last_result().routed), is at most the number of
//    open connections the union-find counts less than before;
//  - no stray piece (stray_pieces) is there that was not there before.
std::string route_faults(const route_snapshot& before, const std::string& folder, int routed);

// Route All as the front end's handler runs it, inside a command session:
// the router's mode entered, every connection routed, the command finished.
// Always 0 (the session's command result).
int route_all_command();

}  // namespace zt
