// Engine start-up, shutdown, and the empty design.
//
// Every module's record pools exist from engine_start to engine_exit;
// design_clear empties the stores and keeps the pools; design_new clears and
// sets the values of an empty design.
#pragma once

#include <cstdint>
#include <string>

// Brings the engine up: message and error files, font, input hooks, every
// module's pools, the default keys, technology and display settings, in a
// fixed order. A missing data file ends the program (through the exit handler).
void engine_start();
// The parts of engine_start, in their order.
void ui_connect();
void engine_pools_init();
void ui_defaults();

// Frees everything in a fixed order. With a non-zero status the process then
// ends with that status (through the exit handler); otherwise returns 0.
int engine_exit(int status);

// 1 between engine_start and engine_exit.
int engine_running();

// Frees every object of the current design (nothing before start-up finished).
void design_clear();
// Clears the design and sets the values of an empty design. Returns 1.
int design_new();

// What ends the process after engine_exit with a non-zero status; tests
// replace it. Returns the previous handler; null restores std::exit.
using engine_exit_fn = void (*)(int status);
engine_exit_fn engine_exit_handler_set(engine_exit_fn fn);

// Observer told the name of every start-up, exit and clear step as it runs.
using engine_step_fn = void (*)(const char* step);
engine_step_fn engine_step_observer_set(engine_step_fn fn);

// The data files engine_start loads (found in the data folders): initially
// "QRV_msg.msg", "QRV_err.msg" and "ibm.fnt".
extern std::string message_file_path;
extern std::string error_file_path;
extern std::string font_file_path;

// Switches engine_start sets to 1 and nothing clears: the netlist import
// keeps the nets that exist, and via placement while routing.
extern int netlist_merge;
extern int via_placement_switch;

// Back to the state at program start (tests call it between cases): a
// running engine is ended, the data-file names, switches and handlers are
// the defaults.
void engine_life_reset();
