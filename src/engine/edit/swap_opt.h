// The automatic swap run: shortens the board's connections without picks.
// First whole gates are exchanged between components of one part type (or
// inside one component for internal gates), judged by the gates' force
// vectors (from the centre of a gate's pins toward where its nets pull) and
// kept only when the placement score (engine/db/cmp_pads.h) does not get
// worse; then interchangeable pins inside gates are exchanged when that
// brings them nearer to the nearest pads of their nets. Each exchange is one
// pin or gate swap of engine/edit/swap.h (an edit record and a
// back-annotation entry); a gate exchange that made the score worse is
// exchanged back at once. The user break ends a run at its next poll; the
// exchanges made stay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/files/swap_data.h"

// The gate phase: up to `iterations` rounds while a round gains, each of
// three passes whose targets are the nets' centres, halfway between those
// and the nearest pads, and the nearest pads. Types with internal gates take
// part at swap levels 3 and 4 only. Returns the decrease of the placement
// score.
int64_t gate_swap_optimise(const swap_types& types, uint32_t iterations);
// What the pin phase shows while it works on a component: every pin that
// may be exchanged with another of the component (each once), with a line to
// the nearest other pad of its net and a mark. The view draws them (the swap
// command's pin list, engine/ui/swap_cmd.h); without one nothing is drawn.
struct swap_pin_shown {
  uint32_t net = 0;
  int32_t x = 0, y = 0;            // the pin
  int32_t near_x = 0, near_y = 0;  // the nearest other pad of its net, else the pin
};
struct swap_pin_view {
  // A component's pins: what was shown taken off, these drawn with marks.
  void (*show)(const std::vector<swap_pin_shown>& pins) = nullptr;
  // The same pins after an exchange (nets and nearest pads moved): their
  // lines drawn again, the marks kept.
  void (*update)(const std::vector<swap_pin_shown>& pins) = nullptr;
  // Lines and marks taken off.
  void (*erase)() = nullptr;
};

// The pin phase: up to `iterations` rounds while a round exchanges. After
// each round the status line shows the gain since the run started (the
// placement score `run_start`) as a percentage of it. Returns the decrease
// of the placement score during this phase (negative when the exchanges,
// which shorten the pins' distances to their nearest pads, made it worse).
int64_t pin_swap_optimise(const swap_types& types, uint32_t iterations, int64_t run_start,
                          const swap_pin_view* view = nullptr);
// Both phases as the swap level and the iteration counts say (no pin phase
// with pin iterations 0 or a level other than 2 and 3), the pin phase shown
// through the view when one is given. ERR_SWAP_OFF at level 0. Returns the
// decrease of the placement score.
int64_t swap_optimise(const swap_types& types, const swap_pin_view* view = nullptr);

// The gain shown in the status line: the gain as a percentage of the start
// score with two decimals, the whole part right-aligned in five places and
// a minus sign for a loss ("   12.34% ", "   -0.50% "); empty for a start
// score of 0.
std::string swap_gain_text(int64_t gain, int64_t start);
