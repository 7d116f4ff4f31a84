// The pin and gate swap command: its frame (begin, finish) and the two
// interactive swaps in which the user picks a pin and then the pins (pin
// swap) or gates (gate swap) to exchange it with. The front end starts the
// command with swap_begin, shows its swap dialog and then runs gate_swap,
// pin_swap or the automatic run; cmd_finish_call ends it (swap_mode_exit).
#pragma once

#include "engine/files/swap_data.h"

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

// Start-up: the lines a pin swap shows are a redraw overlay (taken off
// before a repaint and put back after it).
void swap_cmd_connect();

// Back to the state at program start (tests).
void swap_cmd_reset();
