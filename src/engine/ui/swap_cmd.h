// The pin and gate swap command: its frame (begin, finish) and the two
// interactive swaps in which the user picks a pin and then the pins (pin
// swap) or gates (gate swap) to exchange it with. The front end starts the
// command with swap_begin, shows its swap dialog and then runs gate_swap,
// pin_swap or the automatic run; cmd_finish_call ends it (swap_mode_exit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/files/swap_data.h"
#include "libs/rtl/basetypes.h"

struct cmp_rec;
struct swap_pin_view;

// Starts the command: no swap data loaded yet; registers swap_mode_exit as
// the finish callback. Returns 1.
int swap_begin();
// The finish callback: frees the command's swap data. Returns 0.
int swap_mode_exit();
// The interactive commands (1). A pick that does not fit shows why and asks
// again; an exchange makes the picked pin the current one, so exchanges can
// be chained; Esc or the right button ends the picking.
int gate_swap();
int pin_swap();
// The automatic run (engine/edit/swap_opt.h) on the command's swap data:
// 0 when the user declined to go on after swap data problems, else 1. At
// swap level 0 ERR_SWAP_OFF and nothing else.
int swap_auto();
// The command's swap data, loaded on first use and confirmed by the user
// when the load found problems: null when the user declined.
const swap_types* swap_cmd_types();

// ---- What the picking shows ----
// A pin swap lists the pins that may take the current pin's net (its gate's
// pins of its class on its component): each is marked, with a line to the
// nearest other pad of its net. A gate swap lists the gates the current
// gate may be exchanged with (those of its component for an internal type,
// else those of every component of the part type): each gate has its force
// vector, from the centre of its pins toward where its nets pull it; F3
// shows or hides lines from each listed pin to the nearest pad of its net.
// Everything is drawn inverting (XOR) and is a redraw overlay, so zooms and
// repaints keep it; the command takes it off when it ends.

// One listed pin. `end` is where its line was last drawn to (NO_POINT:
// none).
struct swap_pin_rec {
  uint32_t net = NO_NET;
  int pin = 0;  // pin index + 1
  int32_t x = 0, y = 0;
  int32_t near_x = 0, near_y = 0;  // the nearest other pad of its net, else itself
  int32_t end_x = NO_POINT, end_y = NO_POINT;
  int32_t best = 0;  // Manhattan distance to the nearest pad
};
// One pin of a listed gate; consecutive records of one component and letter
// form a gate, whose force vector its first record holds.
struct swap_gate_rec {
  uint32_t net = NO_NET;
  cmp_rec* cmp = nullptr;
  char letter = 0;
  int32_t x = 0, y = 0;
  int32_t near_x = 0, near_y = 0;
  int32_t start_x = NO_POINT, start_y = NO_POINT;  // the vector (first record)
  int32_t end_x = NO_POINT, end_y = NO_POINT;
  int32_t best = 0;
};

// The view of the automatic run's pin phase (engine/edit/swap_opt.h): the
// pins of the component it works on, listed, marked and with their lines as
// a pin swap shows them; taken off when it moves on.
const swap_pin_view& swap_auto_view();

// The pin list of a pin (the type's gate starting at entry `gate`, the pin
// at `position` in it): the old list taken off the view, the new one built,
// its nearest pads found and drawn with its marks. 1 when it lists two pins
// or more, else 0 (and nothing is listed).
int pin_list_show(cmp_rec* c, const swap_type& type, int gate, int position);
// The nearest other pad of each record's net (Manhattan; the first in the
// pad store's walk order on ties).
void pin_list_nearest(std::vector<swap_pin_rec>& list);
// Moves each shown line to its record's nearest pad (a line two records
// share is drawn once) and, with `mark_pins`, marks (or unmarks) the pins.
// Whether more than one pin is listed.
int pin_list_draw(bool mark_pins);
// Takes the shown pin list off the view and forgets it.
void pin_list_erase();
const std::vector<swap_pin_rec>& pin_list();

// Chooses the gates listed for a pick of `type` on component c (null type:
// none): the list stays when the type is the same and it is external or the
// component the same; else the old list goes and a new one is built, its
// nearest pads found and its vectors drawn. The number of gates listed
// minus one (0 with fewer than two).
int gate_select(const swap_type* type, cmp_rec* c);
// The records of the gates of every component of the type (component list
// order), or of one component's gates; pins the component lacks are left
// out.
std::vector<swap_gate_rec> gate_list_build_type(const swap_type& type);
std::vector<swap_gate_rec> gate_list_build_cmp(const swap_type& type, cmp_rec* c);
void gate_list_nearest(std::vector<swap_gate_rec>& list);
// Computes each listed gate's vector for the vector modes and draws those
// that changed. The number of gates minus one.
int gate_vectors();
// Takes the vectors off the view (they stay computed).
void gate_vectors_erase();
// The lines from the listed pins to their nearest pads on or off.
void gate_conn_show(bool on);
bool gate_conn_shown();
// Exchanges the nets of two listed gates record by record (the indexes of
// their first records), as an exchange of the gates did in the design.
void gate_swap_nets(size_t a, size_t b);
// Takes the gate list off the view and forgets it.
void gate_list_free();
const std::vector<swap_gate_rec>& gate_list();
// Where a gate's vector points: the mean of its nets' centres, of its pins'
// nearest pads, or (both) halfway between. A command starts with both.
void swap_vector_modes_set(bool centres, bool nearest);

// Start-up: what the picking shows is a redraw overlay (taken off before a
// repaint and put back after it).
void swap_cmd_connect();

// Back to the state at program start (tests).
void swap_cmd_reset();
