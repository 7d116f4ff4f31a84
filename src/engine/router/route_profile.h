// The router's cost profiles and the via-group weight of the layer stack.
//
// A profile is one set of search weights chosen by a letter: 'A' all
// direction, 'B' a single bus connection, 'N' via reduction, any other letter
// (normally 'O', orthogonal) the plain set. The profile letter remembers the
// last letter other than 'B', so that a bus connection can borrow the bus
// profile and the pass returns to its own afterwards.
#pragma once

#include <cstdint>

struct route_profile_words {
  int32_t len_weight;       // cost per unit of length travelled along probe lines
  int32_t dist_weight;      // cost per unit of the estimated remaining distance
  int32_t max_generations;  // open points expanded for one connection before it is given up
  int32_t via_cost;         // via cost unit; also the penalty against a layer's direction
  int32_t turn_cost;        // cost of a change of direction
  int32_t free_dir;         // 1: lines may run against a layer's direction, whole-board window
};

// The words in force.
extern route_profile_words route_profile;

// The words a letter selects (no state changes).
route_profile_words route_profile_of(char letter);
// Sets the words of `letter` (0: the remembered letter) and remembers the
// letter unless it is 'B'. Shows the profile's status text when the letter
// differs from the one shown last. Returns 1.
int route_profile_set(char letter);
// Writes the status text of `letter` (0: the remembered letter; 'C' the
// connection build) right-aligned on status row 0 and updates the screen.
void route_profile_show(char letter);
// The remembered letter; the letter whose text was shown last (0 none).
char route_profile_letter();
char route_profile_shown();

// Twice the number of via groups of the layer stack, set at the start of
// every run; the via cost adds it to the number of layers a via spans.
extern uint32_t via_group_weight;
// Counts the via groups of the current layer stack and via table: 2 x the
// number of steps from the top to the bottom layer that a narrowest via
// covers while walking the stack downwards; 2 on a board of two layers.
uint32_t via_groups_count();

// Back to the state at program start (tests call it between cases).
void route_profile_reset();
