// The board generator: a realistic design of a chosen size, the same for the
// same options on every machine, for tests, benchmarks, the sample design and
// the tool tools/boardgen.
//
// The board holds `components` parts on a grid of 600-unit cells: SMD
// two-pin chips, SOIC-8 and QFP-16 packages and four-pin through-hole
// connectors (their shapes, pad codes, drills and trace codes included).
// Signal nets join pins of neighbouring parts; most of their connections
// are routed (horizontal pieces on the top layer, vertical pieces on the
// bottom layer, vias between); the rest stay unrouted. Ground pins reach a
// ground pour (a copper polygon with its fill) through vias: on the bottom
// layer of a two-layer board, on layer 2 of a four-layer board, which also
// gets a supply pour on layer 3. Board texts name the design.
#pragma once

#include <cstdint>

struct boardgen_options {
  int components = 60;  // BOARDGEN_MIN_COMPONENTS..BOARDGEN_MAX_COMPONENTS
  int layers = 2;       // 2 or 4
  uint64_t seed = 1;
  const char* name = "GEN";  // the design name (at most 20 characters, no blank)
  // The ground (and supply) pours. They cover the whole board without
  // cut-outs, which suits the benchmarks; the sample design leaves them out
  // so that its parts and traces stay visible.
  bool pours = true;
};

constexpr int BOARDGEN_MIN_COMPONENTS = 1;
constexpr int BOARDGEN_MAX_COMPONENTS = 5000;

// What was made.
struct boardgen_result {
  int components = 0;
  int nets = 0;
  int connections = 0;  // pin-to-pin connections of the signal nets
  int routed = 0;       // of them, routed
  int vias = 0;
  int segments = 0;
};

// Replaces the current design (design_new) with a generated one; the engine
// must be started. Returns 0, or -1 for options out of range (nothing
// changed then). The design is left unmodified and unnamed.
int boardgen_build(const boardgen_options& options, boardgen_result* result = nullptr);
