// Boards for the tests of the checks: a small technology, stand-in
// components, seeded random boards, and a reference for the connection
// lists: a union-find over the pads, vias and copper joined by the contact
// lists.
#pragma once

#include <cstdint>
#include <string>

#include "support/engine/board_builder.h"

struct cmp_rec;

namespace zt {

// Pad codes of check_tech.
constexpr int TH = 1;     // round through-hole 30/30/60, clearance 10, drill 15
constexpr int SMD = 2;    // rectangle 40/40/30, clearance 8
constexpr int VIA = 240;  // round via 20/20/40, clearance 6, drill 8

// The stores up with two layers, trace code 0 (20 wide, clearance 10) and
// code 1 (40 wide, clearance 15), and the pad codes above.
board_builder check_tech(int layers = 2);

// Distinct stand-in component pointers (0..7) that the pad store never reads.
cmp_rec* fake_cmp(int index = 0);

// A random board of nets 0..3 (net_new "N0".."N3"): pads (surface pads on
// one layer, through-hole pads, vias) and copper joining some of them with
// L-shaped traces, plus stray copper of random nets. For a seed divisible by
// 3, layer 2 is the plane of N0.
void random_conn_board(uint32_t seed, int pads, int traces);
// With `layer_changes`, the second leg of every other L-shaped trace lies on
// the other layer, joined to the first by a via of the net at the corner;
// every third trace has a via of its net beside its first leg (its centre
// 20 off the leg's line, between grid points), which a via placed on the
// leg would overlap, and of the others every third a via inside its first
// leg with a stub on the other layer.
void random_conn_board(uint32_t seed, int pads, int traces, bool layer_changes);

// Checks every net's connection list against the copper groups (a
// union-find over the contact lists): each kept connection has pads at both
// ends and joins two groups that copper does not join, at least groups - 1
// are kept, and together with the copper they join all pads of the net
// (plane nets: the plane counts as a group, and a plane connection joins its
// pad to it). A connection may join groups already joined by kept
// connections: the builder follows only the first kept connection at a pad.
// An empty text when all hold, else the first fault.
std::string check_lists_against_reference();

}  // namespace zt
