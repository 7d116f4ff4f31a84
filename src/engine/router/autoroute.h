// The autorouter's command entries, its mode and keys, and the frame of a
// route run: what a run does before and after the routing proper.
//
// The front end's Route handlers call autoroute_begin, then one entry (All,
// Net, Window, Component, Bus), then cmd_finish_call. The entries need a few
// services of the user-interface layer beside this one (point input, the
// component pick, the net highlight, key bindings, the finish callback);
// they reach them through router_ui_hooks, registered at start-up.
#pragma once

#include <cstdint>
#include <string>

#include "host/keypre.h"
#include "libs/pelib/msg_id.h"

struct cmp_rec;

// The services of the user-interface layer the entries call. Each null
// member has a safe default: no point (cancelled), no component, nothing
// highlighted, keys and finish callback left alone, zoom keys swallowed.
struct router_ui_hooks {
  int (*get_point)(message_id<> prompt, int32_t* x, int32_t* y) = nullptr;  // 1 cancelled
  cmp_rec* (*cmp_pick)() = nullptr;
  void (*net_highlight)(uint32_t net) = nullptr;
  keypre_handler (*key_bind)(int code, keypre_handler handler) = nullptr;
  int (*keys_reset)() = nullptr;
  using finish_fn = int (*)();
  finish_fn (*cmd_finish_set)(finish_fn fn) = nullptr;
  int (*zoom_full_key)() = nullptr;
  int (*zoom_in)() = nullptr;
  int (*zoom_out)() = nullptr;
  int (*zoom_pan)() = nullptr;
};
void router_ui_hooks_set(const router_ui_hooks& hooks);
const router_ui_hooks& router_ui_hooks_get();

// Colours of the Route Window frame, of the rubber box while its second
// corner is chosen, and of the marks of connections the router failed.
constexpr int route_frame_color = 14;
constexpr int route_box_color = 7;
constexpr int autoroute_fail_color = 1;

// ---- Mode and keys --------------------------------------------------------------------
// The first step of every Route command: router_mode_enter. Returns 1.
int autoroute_begin();
// Removes the net highlight, binds the router's keys, registers
// autoroute_mode_exit as the finish callback and shows the method's status
// text. Returns 1.
int router_mode_enter();
// F7..F10 to the router's zoom keys.
void router_keys_bind();
int router_zoom_full_key(int code);
int router_zoom_in_key(int code);
int router_zoom_out_key(int code);
int router_zoom_pan_key(int code);
// The finish callback: default keys, status row 0 cleared, drawing flushed.
// Returns 0.
int autoroute_mode_exit();

// ---- Entries (each returns 1) -------------------------------------------------------
// Every entry first makes sure the router has a layer to route on: when no
// copper layer has a routing direction it shows ERR_NO_ROUTING_DIRECTION
// (which names the page where directions are set) and runs nothing.
//
// True when some copper layer has a routing direction; otherwise shows the
// error and answers false (the front end asks before Route Net's dialog).
bool autoroute_dirs_check();
// Route All: every net.
int route_all();
// Route Window: two corners, then a run limited to the window. Refused with
// an error under the via-reduction method.
int route_window_cmd();
// Route Component: a picked component, then a run limited to its
// connections. Refused with an error under the via-reduction method.
int route_component();
// Route Bus.
int route_bus();
// Route Net: the nets the Route net dialog marked for routing (NET_SELECTED);
// the marks are cleared afterwards. Nothing is run when no net is marked.
int route_marked_nets();

// ---- The run ------------------------------------------------------------------------
// One complete run with the current route_mode and route method.
void autoroute_run();

// The routing proper of a run, called by autoroute_run once the connection
// lists of the scope are built (or at once for the via-reduction method,
// which builds its own): `method` is the route method's letter. Returns the
// number of connections routed.
using route_passes_fn = int (*)(char method);
// The routing proper in force. Until the run driver is built the default
// (route_passes_missing) routes nothing and says so on the status line.
void route_passes_set(route_passes_fn fn);
route_passes_fn route_passes_get();
int route_passes_missing(char method);

// What the last run did. The counts are of the connections in the run's
// scope: open when the routing began, routed by the run (open before less
// open after: connections the router made and those another connection's
// copper joined on the way), and still open at its end. Via reduction
// re-routes what is routed already: it routes none anew.
struct autoroute_result {
  int open_before = 0;
  int routed = 0;
  int open_after = 0;
  // Connections the run's own lists held joined that a fresh build finds
  // open: copper the run counted routed and parted later (0 for a sound
  // run).
  int parted = 0;
  bool stopped = false;  // the user stopped the run
  int64_t seconds = 0;   // the run's time in whole seconds
};
const autoroute_result& autoroute_last_result();
// Runs since start-up (a Route command that was cancelled runs none).
uint64_t autoroute_run_count();
// The run's result as the status line shows it at its end: the routing
// time (MSG_ROUTING_TIME), then how many connections were routed and how
// many stay open (MSG_ROUTING_RESULT).
std::string autoroute_result_text();
// Writes that text on status row 0 again: the front end calls it after the
// Route command's finish callback, which clears the row.
void autoroute_result_show();

// ---- The break question -------------------------------------------------------------
// Asked before the first generation of a connection and every 25 generations.
// 1 at once when the user asked for no break. Otherwise the question: No
// sets *result to 2 and returns 0 (stop now); Yes redraws the progress and
// profile texts, then ends the via-reduction pass after the current net
// (via_reduce_more = 0) or the run after the current connection
// (*stop_after = 1), and returns 1.
int autoroute_break(int* stop_after, int* result);

// While the via-reduction pass runs: 1 (the break question names the net);
// and whether it goes on to another net.
extern int via_reduce_running;
extern int via_reduce_more;
// 1 while the via-reduction pass routes (its profile), 0 in the other passes.
extern int via_reduce_pass;

// The via shift code in force before the current run (restored after it).
int autoroute_saved_via_shift();

// Back to the state at program start (tests call it between cases). The
// hooks stay: start-up registers them.
void autoroute_reset();
