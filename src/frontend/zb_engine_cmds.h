// How the main frame's handlers start the engine's interactive commands.
// The engine runs them as loops that keep pumping window events, so a menu
// command can arrive while another one runs; these patterns decide what
// happens then. The handlers themselves (and the redraws after them) live
// with their menus.
#pragma once

#include <cstdint>

#include "libs/pelib/msgcat.h"

// The mode's enter function; when it answers 0 (another mode's loop runs)
// nothing happens and the result is 0. Otherwise the command runs its own
// input loop and the mode ends: through `exit` when given (trace and
// component commands), else through the finish callback the enter function
// registered (text and netlist commands, the shape editor). 1 when the
// command ran.
int zb_run_mode_command(int (*enter)(), int (*command)(), int (*exit)());

// A block command: a pending block operation is ended first (its finish
// callback called), so the command starts from a fresh block; then block
// mode is entered and, only when that answers 1, the operation runs. 1 when
// the operation ran.
int zb_run_block_command(int (*operation)());

// Picking a net for a dialog's pick button: the layer keys switch layers
// meanwhile; the pick is repeated while it finds nothing. The net, or NO_NET
// when the user cancelled.
uint32_t zb_pick_net(message_id<> prompt);
