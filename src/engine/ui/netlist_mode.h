// The netlist editor's mode: the net edit mode (MODE_NET), the current net
// it works on, nets created or chosen by name, and the pick loops that move
// component pins into the current net or out of it.
//
// The Netlist menu's Create and Edit commands choose the net through their
// dialogs (netlist_create_net, netlist_set_net), enter the mode, run one pick
// loop (netlist_pins_add, netlist_pins_remove) and end the mode through the
// finish callback. Every change goes through engine/edit/netlist_edit.h: one
// edit record and the back-annotation entries per pin.
#pragma once

#include <cstdint>

// 1 when the net edit mode is (now) on, 0 when another mode is on (nothing
// changes). Entering binds F3 to end a pick like Esc, takes the remembered
// net's default trace code for new nets (trace code 1 and the remembered
// name emptied when that net is gone), shows the net in the status line and
// registers netlist_mode_exit as the finish callback.
int netlist_mode_enter();
// The finish callback: the mode off, the drawing copied to the window. 1.
int netlist_mode_exit();

// Remembers the name (at most 43 characters) and the code, then creates
// the net: the name normalised (blanks to '_', upper case). 1 when created
// (it becomes the current net); 0 when refused with an error: more nets
// than the design may hold, an empty name, or a net of that name exists
// (the remembered name is emptied; the current net stays).
int netlist_create_net(const char* name, int code);
// The net of that name (case does not matter) becomes the current net: 1;
// 0 and no current net when there is none.
int netlist_set_net(const char* name);

// The pick loops: points are asked until the user cancels (Esc, the right
// button, F3). In add mode a picked component pad that is not on the current
// net joins it (a pad of another net only after a Yes to the question); in
// remove mode a picked pad of the current net loses its net. Anything else
// (vias, empty space, pads already as wanted) is passed over without a
// message. The current net stays highlighted meanwhile. 1.
int netlist_pins_add();
int netlist_pins_remove();

// The status text: kind 0 the net's name at column 0; 1 (add) and 2
// (remove) the pick prompt with the name, centred, in colour 1.
void netlist_status(int kind);

// The current net (NO_NET when none), its remembered name and the trace
// code new nets get.
uint32_t netlist_current_net();
const char* netlist_current_name();
int netlist_new_net_code();

// Back to the state at program start (tests call it between cases).
void netlist_mode_reset();
