// The board generator: a design of a chosen size, the same for the same
// options on every machine, for tests, benchmarks, the sample design and the
// tool tools/boardgen. It makes two kinds of board.
//
// The plain board (the default) holds `components` parts on a grid of
// 600-unit cells: SMD two-pin chips, SOIC-8 and QFP-16 packages and
// four-pin through-hole connectors (their shapes, pad codes, drills and trace
// codes included). Signal nets join pins of neighbouring parts; most of their
// connections are routed (horizontal pieces on the top layer, vertical pieces
// on the bottom layer, vias between); the rest stay unrouted. Ground pins
// reach a ground pour (a copper polygon with its fill) through vias: on the
// bottom layer of a two-layer board, on layer 2 of a four-layer board, which
// also gets a supply pour on layer 3. Board texts name the design.
//
// The realistic board (`realistic`) is built as a design tool leaves a
// nearly finished board, so that it holds what real boards hold and passes
// the design-rule check. Its parts (two-pin chips, SOT-23, SOIC-8, SOIC-14,
// QFP-44 on a 0.635 mm pitch and 2 x 4 through-hole headers: about 7.5 pins a
// part; almost half of the small ones on the bottom side) sit on the same
// grid of cells. Signal nets join facing pins of nearby parts. A maze router
// on a 30-unit grid routes them on the outer layers (horizontal preferred on
// top, vertical at the bottom) keeping every clearance, with vias where it
// changes layer, corners cut at 45 degrees or rounded with arcs and some
// connections of one corner drawn as one any-angle piece; a few stay
// unrouted. On four layers ground (a net of thousands of pins on the large
// boards) and the supply reach their planes through a via beside each
// surface-mount pin; on two layers both are routed (first, as a designer
// would), each part's pin of the net chained to one of an earlier part. The
// layer stack of four layers is top, ground, supply, bottom (internal layers
// 1, 4, 3, 2). The pours are filled around the copper of other nets
// (engine/files/pour_fill.h): cut-outs at the clearance, thermal spokes to the
// pads of their net, islands without a pin or via of the net removed, each
// island stored as one contour of thousands to tens of thousands of points.
// Board texts stand on the outer copper layers, in cut-outs of the pours.
//
// Both kinds give every copper layer the router's preferred direction of a
// new design (layer_dirs_default: top horizontal, then alternating down the
// stack, bottom vertical), so that Route All works on them as they are.
#pragma once

#include <cstdint>

struct boardgen_options {
  int components = 60;  // BOARDGEN_MIN_COMPONENTS..BOARDGEN_MAX_COMPONENTS
  int layers = 2;       // 2 or 4
  uint64_t seed = 1;
  const char* name = "GEN";  // the design name (at most 20 characters, no blank)
  // The ground (and supply) pours. On the plain board they cover the whole
  // board without cut-outs, which suits the benchmarks; the sample design
  // leaves them out so that its parts and traces stay visible.
  bool pours = true;

  // ---- The realistic board (the options below apply to it only) ----
  bool realistic = false;
  // Pours on every copper layer (ground on the outer layers too), not only
  // ground on the bottom (two layers) or the ground and supply planes (four
  // layers).
  bool pour_every_layer = false;
  // Points per full circle of the pours' cut-outs (the round ends of traces,
  // the corners of pads and the rings around vias): 8 to 1024. Doubling it
  // about doubles the pours' points.
  int pour_arc_points = 16;
  // Side of one pour area in cells, 0 to 1000: each pour layer is covered by
  // squares of this many cells, 120 units apart, joined across each gap by a
  // strap of the pour's net where one keeps the clearance (0: one pour over
  // the whole board). Areas that reach no pin of their net are dropped.
  int pour_tile = 0;
  // Component values written with a decimal comma ("4,7K", "2,2U") as
  // European designs have them, instead of "4K7": in each resistor's and
  // capacitor's VALUE attribute, and in its value field where the component
  // store accepts the comma (otherwise that field keeps the "4K7" form and
  // the board is otherwise the same).
  bool comma_values = false;
  // Every connection routed (the sample design): a connection the generator
  // finds no way for is left out of the netlist, with the pins that only it
  // joined to their net (a net keeps its largest piece of two pins or more;
  // the board is made again without them until every connection left is
  // routed), so that the connectivity check finds nothing open. Without it
  // a few connections stay unrouted on purpose.
  bool complete = false;
};

constexpr int BOARDGEN_MIN_COMPONENTS = 1;
constexpr int BOARDGEN_MAX_COMPONENTS = 5000;

// What was made.
struct boardgen_result {
  int components = 0;
  int nets = 0;
  int connections = 0;  // pin-to-pin connections of the signal nets (realistic boards of two
                        // layers: of the supply and ground too)
  int routed = 0;       // of them, routed
  int vias = 0;
  int segments = 0;  // straight and any-angle pieces
  // The realistic board also counts:
  int pins = 0;         // component pads
  int ground_pins = 0;  // pins on the ground net
  int vectors = 0;      // any-angle pieces (among the segments)
  int arcs = 0;
  int texts = 0;              // board texts on copper layers
  int comma_values = 0;       // value fields holding a decimal comma
  int pours = 0;              // copper polygons
  int64_t pour_points = 0;    // points of their fill contours
  int64_t pour_failures = 0;  // polygon operations the fill gave up (0 expected)
};

// Replaces the current design (design_new) with a generated one; the engine
// must be started. Returns 0, or -1 for options out of range (nothing
// changed then). The design is left unmodified and unnamed.
int boardgen_build(const boardgen_options& options, boardgen_result* result = nullptr);
