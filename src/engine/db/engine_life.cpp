#include "engine/db/engine_life.h"

#include <cstdlib>

#include "engine/checks/conn.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/design.h"
#include "engine/router/router_opts.h"
#include "engine/router/router_pools.h"
#include "libs/rtl/mem.h"

int netlist_merge = 0;
int route_via_switch = 0;

namespace {

void default_exit(int status) { std::exit(status); }

engine_exit_fn exit_handler = default_exit;
engine_step_fn step_observer = nullptr;
int started = 0;

struct life_step {
  const char* name;
  void (*run)();
};

template <size_t N>
void run_steps(const life_step (&steps)[N]) {
  for (const life_step& s : steps) {
    if (step_observer) step_observer(s.name);
    s.run();
  }
}

void set_memory_limit() { mem_set_limit(2000000); }
void set_switches() {
  netlist_merge = 1;
  route_via_switch = 1;
}

// Start-up, in order. Steps whose modules are not part of the program yet are
// listed where they belong:
//   message_file_open, error_file_open (before the limit), font_load_display
//   (after it); a missing file ends through missing_file_exit.
const life_step start_steps[] = {
    {"mem_set_limit", set_memory_limit},
    {"switches", set_switches},
    {"ui_connect", ui_connect},
    {"engine_pools_init", engine_pools_init},
    {"ui_defaults", ui_defaults},
};

// Still to come: graph_init, evq_set_masks(-1), input_hooks_install,
// keypre_install(0), redraw_callback_set(redraw_view_rect).
const life_step connect_steps[] = {
    {"router_opts_default", router_opts_default},
};

// Pools, in order. Still to come, at their places: cnode_pool_create(1024),
// trc_pools_init, pad_pools_init, cmp_pool_create, net_pool_create,
// txt_pool_init, the placement-aid pool (before conn_pools_init);
// contacts_init, the clearance-marker pool, obj_list_init, att_pool_create
// (after router_pools_init).
const life_step pool_steps[] = {
    {"conn_pools_init", conn_pools_init},
    {"router_pools_init", router_pools_init},
};

// Still to come: keys_install_default, tech_alloc, sizes_recompute,
// disp_flags_default, draw_modes_parse.
const life_step default_steps[] = {
    {"router_opts_default", router_opts_default},
};

// Exit, in order. Still to come, at their places: graph_exit,
// message_file_close, error_file_close, font_unload, debug_log_end,
// att_pool_destroy, obj_list_exit, the clearance-marker pool, contacts_exit
// (before the first two router pools); the placement-aid pool, txt_pool_exit,
// net_pool_destroy, cmp_pool_destroy, pad_pools_exit, trc_pools_exit,
// cnode_pool_destroy, the technology tables, keypre_remove (before the last
// two router pools); shape_work_free, stat_free and the shape reader's
// buffers (at the end).
const life_step exit_steps[] = {
    {"design_clear", design_clear},
    {"line_pool_destroy", line_pool_destroy},
    {"open_pool_destroy", open_pool_destroy},
    {"conn_pools_exit", conn_pools_exit},
    {"via_pt_pool_destroy", via_pt_pool_destroy},
    {"start_pool_destroy", start_pool_destroy},
};

// Clearing the design, in order. Still to come, at their places:
// trc_store_clear, cmp_delete_all, pad_store_clear, shape_free_all,
// nets_clear, sizes_reset, txt_clear_all (before drc_errors_clear);
// block_free (after it).
const life_step clear_steps[] = {
    {"drc_errors_clear", drc_errors_clear},
};

void new_design_values() {
  design_modified = 0;
  design_name = "PCB";
  num_layers = 2;
  board_default_area(grid_size, &board_min, &board_max);
  board_ref = board_min;
  route_layer_1 = 1;
  route_layer_2 = 2;
  design_path.clear();
  plc_path.clear();
  net_path.clear();
  conn_dirty = 1;
  res_ratio_num = 1;
  res_ratio_den = 1;
}

// Still to come: the wait cursor around it, tech_defaults after the clear, the
// default pad-stack layer mask and layer_stack_default with the values, and
// clearing the status line at the end.
const life_step new_steps[] = {
    {"design_clear", design_clear},
    {"new_design_values", new_design_values},
};

}  // namespace

void engine_start() {
  run_steps(start_steps);
  started = 1;
}

void ui_connect() { run_steps(connect_steps); }
void engine_pools_init() { run_steps(pool_steps); }
void ui_defaults() { run_steps(default_steps); }

int engine_exit(int status) {
  run_steps(exit_steps);
  started = 0;
  if (status != 0) exit_handler(status);
  return 0;
}

int engine_running() { return started; }

void design_clear() {
  // The stores exist only once start-up has finished.
  if (!started) return;
  run_steps(clear_steps);
}

int design_new() {
  run_steps(new_steps);
  return 1;
}

engine_exit_fn engine_exit_handler_set(engine_exit_fn fn) {
  engine_exit_fn old = exit_handler;
  exit_handler = fn ? fn : default_exit;
  return old;
}

engine_step_fn engine_step_observer_set(engine_step_fn fn) {
  engine_step_fn old = step_observer;
  step_observer = fn;
  return old;
}
