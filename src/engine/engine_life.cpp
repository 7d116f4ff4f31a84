#include "engine/engine_life.h"

#include <cstdlib>

#include "engine/checks/check_draw.h"
#include "engine/checks/conn.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/cnode.h"
#include "engine/db/contacts.h"
#include "engine/db/debuglog.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/layers.h"
#include "engine/db/net_order.h"
#include "engine/db/nets.h"
#include "engine/db/objlist.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/shape.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/units.h"
#include "engine/disp/highl.h"
#include "engine/disp/redraw.h"
#include "engine/edit/block.h"
#include "engine/edit/board_outline_copper.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/layer_count.h"
#include "engine/edit/poly_edit.h"
#include "engine/edit/trc_join.h"
#include "engine/edit/trim.h"
#include "engine/edit/via_edit.h"
#include "engine/files/board_outline.h"
#include "engine/files/ddf_write.h"
#include "engine/files/design_io.h"
#include "engine/files/report.h"
#include "engine/files/shplib.h"
#include "engine/files/tech_file.h"
#include "engine/router/autoroute.h"
#include "engine/router/route_conn.h"
#include "engine/router/route_run.h"
#include "engine/router/router_pools.h"
#include "engine/ui/block_mode.h"
#include "engine/ui/component_mode.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "engine/ui/shape_mode_ops.h"
#include "engine/ui/swap_cmd.h"
#include "engine/ui/trace_mode.h"
#include "host/backlog.h"
#include "host/drw.h"
#include "host/errors.h"
#include "host/evq.h"
#include "host/font.h"
#include "host/keypre.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/rtl/mem.h"
#include "libs/rtl/status_sink.h"

int netlist_merge = 0;
int via_placement_switch = 0;

std::string message_file_path = MESSAGE_FILE_NAME;
std::string error_file_path = ERROR_FILE_NAME;
std::string font_file_path = "ibm.fnt";

namespace {

void default_exit(int status) { std::exit(status); }

engine_exit_fn exit_handler = default_exit;
engine_step_fn step_observer = nullptr;
int started = 0;
// A data file the engine cannot start without failed to load: the program
// ends (through missing_file_exit); start-up goes no further.
bool start_failed = false;

struct life_step {
  const char* name;
  void (*run)();
};

template <size_t N>
void run_steps(const life_step (&steps)[N]) {
  for (const life_step& s : steps) {
    if (start_failed) return;
    if (step_observer) step_observer(s.name);
    s.run();
  }
}

void fail_start(const std::string& path) {
  missing_file_exit(path.c_str());
  // When the exit handler returns (tests), start-up still goes no further.
  start_failed = true;
}

void open_message_file() {
  if (message_file_open(message_file_path.c_str()) != 0) fail_start(message_file_path);
}

void open_error_file() {
  if (error_file_open(error_file_path.c_str()) != 0) fail_start(error_file_path);
}

void load_font() {
  if (!font_load_display(font_file_path.c_str(), 1)) fail_start(font_file_path);
}

void set_memory_limit() { mem_set_limit(2000000); }
void set_switches() {
  netlist_merge = 1;
  via_placement_switch = 1;
}

// Start-up, in order. A missing message, error or font file ends the program
// through missing_file_exit; the message and error files come first so that
// a missing font is reported with their texts available.
const life_step start_steps[] = {
    {"message_file_open", open_message_file},
    {"error_file_open", open_error_file},
    {"mem_set_limit", set_memory_limit},
    {"font_load_display", load_font},
    {"switches", set_switches},
    {"ui_connect", ui_connect},
    {"engine_pools_init", engine_pools_init},
    {"ui_defaults", ui_defaults},
};

void accept_all_events() { evq_set_masks(-1); }

// The progress line of the router and the checks shows the run scope, the
// connection builder's board counters and the elapsed time.
void progress_bind() {
  stat_progress_source source;
  source.route_mode = &route_mode;
  source.total = &conn_pins;
  source.left = &conn_open;
  source.left_selected = &conn_open_sel;
  source.third = &conn_vias;
  stat_progress_bind(source);
  stat_elapsed_hooks hooks;
  hooks.start = elapsed_start;
  hooks.show = elapsed_show;
  hooks.stop = elapsed_stop;
  stat_elapsed_hooks_set(hooks);
}
void install_key_filter() { keypre_install(0); }

// The host services learn the design's path through this source.
std::string current_design_path() { return design_path; }
void register_design_services() { backlog_design_path_source_set(current_design_path); }

// The shape libraries load what shp_find_or_load misses; the technology
// files are read by their module.
void file_readers_register() {
  shplib_register();
  tech_file_register();
}

// Trimming cuts its window out of an object by the joining's retracing
// removal (short rests that touch nothing dropped, short stubs across the
// cut removed), not by the plain cut.
void trim_cut_register() { trim_cut_along_set(trc_join_along); }
void trim_cut_unregister() { trim_cut_along_set(nullptr); }

// Component pads that move take the traces attached to them along, as a
// dragged via does.
int pad_relay_test_moved(const pad_handle* from, const pad_handle* to, int layer) {
  return pad_relay_test(from, from->x, from->y, to->x, to->y, layer);
}
void pad_relay_moved(const pad_handle* from, const pad_handle* to, int layer) {
  pad_relay(from, from->x, from->y, to->x, to->y, layer);
}
void pad_relay_register() { pad_relay_hooks_set({pad_relay_test_moved, pad_relay_moved}); }
void pad_relay_unregister() { pad_relay_hooks_set({}); }

// The design files empty the design and make a new one through these.
void design_life_register() { design_life_hooks_set({design_clear, design_new}); }

// A new layer count is carried into the stores (vias, pads, copper, texts).
void layer_count_register() {
  layer_hooks hooks;
  hooks.count_apply = layer_count_apply;
  layer_hooks_set(hooks);
}

// Stepping through the shown nets follows the name order.
void net_order_register() {
  redraw_hooks hooks = redraw_hooks_get();
  hooks.net_neighbour = net_neighbour;
  redraw_hooks_set(hooks);
}

// The Route commands' point input, component pick, net highlight, keys and
// finish callback come from the user-interface layer beside the router.
void router_ui_connect() {
  router_ui_hooks hooks;
  hooks.get_point = get_point;
  hooks.cmp_pick = cmp_pick;
  hooks.net_highlight = net_highlight;
  hooks.key_bind = key_bind;
  hooks.keys_reset = keys_reset;
  hooks.cmd_finish_set = cmd_finish_set;
  hooks.zoom_full_key = zoom_full_key;
  hooks.zoom_in = zoom_in;
  hooks.zoom_out = zoom_out;
  hooks.zoom_pan = zoom_pan;
  router_ui_hooks_set(hooks);
}

// The routing proper of a run: the run driver's passes.
void route_passes_register() { route_passes_set(route_run_passes); }

const life_step connect_steps[] = {
    {"stat_sink_connect", stat_sink_connect},
    {"design_services_register", register_design_services},
    {"progress_bind", progress_bind},
    {"graph_init", graph_init},
    {"evq_set_masks", accept_all_events},
    {"input_hooks_install", input_hooks_install},
    {"keypre_install", install_key_filter},
    {"units_services_register", units_services_register},
    {"input_services_register", input_services_register},
    {"disp_connect", disp_connect},
    {"check_draw_connect", check_draw_connect},
    {"component_mode_connect", component_mode_connect},
    {"shape_mode_connect", shape_mode_connect},
    {"design_life_register", design_life_register},
    {"design_io_register", ddf_io_register},
    {"dialog_services_register", dialog_services_register},
    {"file_readers_register", file_readers_register},
    {"trim_cut_register", trim_cut_register},
    {"poly_edit_connect", poly_edit_connect},
    {"trace_mode_connect", trace_mode_connect},
    {"pad_relay_register", pad_relay_register},
    {"board_copper_register", board_copper_register},
    {"layer_count_register", layer_count_register},
    {"net_order_register", net_order_register},
    {"block_register", block_register},
    {"block_mode_connect", block_mode_connect},
    {"swap_cmd_connect", swap_cmd_connect},
    {"router_ui_connect", router_ui_connect},
    {"route_passes_register", route_passes_register},
};

// Every technology edit recomputes the used sizes at once.
void sizes_hook_register() { tech_recompute_hook_set(sizes_recompute); }

void node_pool_create() { cnode_pool_create(1024); }

// Pools, in order. Still to come, at their places: the placement-aid pool
// (before conn_pools_init).
const life_step pool_steps[] = {
    {"cnode_pool_create", node_pool_create}, {"trc_pools_init", trc_pools_init},
    {"pad_pools_init", pad_pools_init},      {"cmp_pool_create", cmp_pool_create},
    {"net_pool_create", net_pool_create},    {"txt_pool_init", txt_pool_init},
    {"conn_pools_init", conn_pools_init},    {"router_pools_init", router_pools_init},
    {"contacts_init", contacts_init},        {"drc_marks_init", drc_marks_init},
    {"obj_list_init", obj_list_init},        {"att_pool_create", att_pool_create},
};

// The router's options start from their defaults; the technology tables are
// allocated and filled; the used sizes are recomputed after them, and from
// then on after every table edit (the technology recompute hook); the
// start-up key table goes in first; the display items and draw modes take
// their start-up values last.
const life_step default_steps[] = {
    {"router_opts_default", router_opts_default},   {"sizes_hook_register", sizes_hook_register},
    {"keys_install_default", keys_install_default}, {"tech_alloc", tech_alloc},
    {"sizes_recompute", sizes_recompute},           {"disp_defaults", disp_defaults},
};

void status_sink_disconnect() { status_sink_set(nullptr); }

// Exit, in order. Still to come, at their places: the placement-aid pool (before
// txt_pool_exit); the shape reader keeps no buffers of its own. The drawing's
// clip box comes from the geometry pools, so it goes before them.
const life_step exit_steps[] = {
    {"design_clear", design_clear},
    {"design_io_reset", design_io_reset},
    {"highl_clear", highl_clear},
    {"rubber_free", rubber_free},
    {"drw_reset", drw_reset},
    {"graph_exit", graph_exit},
    {"message_file_close", message_file_close},
    {"error_file_close", error_file_close},
    {"font_unload", font_unload},
    {"debug_log_end", debug_log_end},
    {"att_pool_destroy", att_pool_destroy},
    {"obj_list_exit", obj_list_exit},
    {"drc_marks_exit", drc_marks_exit},
    {"contacts_exit", contacts_exit},
    {"line_pool_destroy", line_pool_destroy},
    {"open_pool_destroy", open_pool_destroy},
    {"conn_pools_exit", conn_pools_exit},
    {"txt_pool_exit", txt_pool_exit},
    {"net_pool_destroy", net_pool_destroy},
    {"cmp_pool_destroy", cmp_pool_destroy},
    {"pad_pools_exit", pad_pools_exit},
    {"trc_pools_exit", trc_pools_exit},
    {"cnode_pool_destroy", cnode_pool_destroy},
    {"tech_free", tech_free},
    {"keypre_remove", keypre_remove},
    {"via_pt_pool_destroy", via_pt_pool_destroy},
    {"start_pts_free", start_pts_free},
    {"start_pool_destroy", start_pool_destroy},
    {"shape_work_free", shape_work_free},
    {"stat_free", stat_free},
    {"trim_cut_unregister", trim_cut_unregister},
    {"pad_relay_unregister", pad_relay_unregister},
    {"status_sink_disconnect", status_sink_disconnect},
};

// Clearing the design, in order (the nets' clear takes every layer's power
// plane with them).
const life_step clear_steps[] = {
    // A clear runs outside any edit record: one left open is dropped first.
    {"edit_record_reset", edit_record_reset},
    // The polygon being edited goes with the copper it belongs to.
    {"poly_edit_reset", poly_edit_reset},
    {"trc_store_clear", trc_store_clear},
    {"cmp_delete_all", cmp_delete_all},
    {"pad_store_clear", pad_store_clear},
    {"shape_free_all", shape_free_all},
    {"nets_clear", nets_clear},
    {"sizes_reset", sizes_reset},
    {"txt_clear_all", txt_clear_all},
    {"drc_errors_clear", drc_errors_clear},
    // A block still held (a deleted one kept for Undo) goes with the design.
    {"block_design_clear", block_design_clear},
};

void new_design_values() {
  design_modified = 0;
  // The board values kept with the technology start at their defaults too,
  // so a new design does not take them over from the one before.
  padstack_mask = LAYER_MASK_ALL;
  drill_tolerance = 2;
  wave_direction = 'H';
  for (int32_t& w : wave_oversize) w = 0;
  design_name = "PCB";
  num_layers = 2;
  // The router works on a new design as it is: each layer has its direction.
  layer_dirs_default();
  board_default_area(grid_size, &board_min, &board_max);
  board_ref = board_min;
  route_layer_1 = 1;
  route_layer_2 = 2;
  cur_layer = 1;
  design_path.clear();
  plc_path.clear();
  net_path.clear();
  conn_dirty = 1;
  res_ratio_num = 1;
  res_ratio_den = 1;
}

// Two layers with the default stack and via spans.
void new_layer_stack() {
  via_spans_default();
  layer_stack_default();
}

// The board outline over the new board extent. It is part of the new
// design, not a change of it: its store changes run in an edit record that
// is dropped (neither undone nor marked), so the document stays unmodified.
void new_board_outline() {
  const bool own = !edit_active();
  if (own) edit_begin();
  board_outline_ensure();
  if (own) edit_record_reset();
  board_ref = board_min;
  design_modified = 0;
}

const life_step new_steps[] = {
    {"wait_cursor_begin", wait_cursor_begin},
    {"design_clear", design_clear},
    {"tech_defaults", tech_defaults},
    {"new_design_values", new_design_values},
    {"layer_stack_default", new_layer_stack},
    // The outline over the new board extent.
    {"board_outline_ensure", new_board_outline},
    {"wait_cursor_end", wait_cursor_end},
    {"stat_clear", stat_clear},
    // What the technology files the settings name could not give.
    {"tech_file_report", tech_file_report},
};

}  // namespace

void engine_start() {
  start_failed = false;
  // A data file missing at start-up ends the program through the engine's exit.
  missing_file_exit_default_set(engine_exit);
  run_steps(start_steps);
  if (!start_failed) started = 1;
}

void ui_connect() { run_steps(connect_steps); }
void engine_pools_init() { run_steps(pool_steps); }
void ui_defaults() { run_steps(default_steps); }

int engine_exit(int status) {
  start_failed = false;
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

void engine_life_reset() {
  if (started) engine_exit(0);
  started = 0;
  start_failed = false;
  step_observer = nullptr;
  exit_handler = default_exit;
  message_file_path = MESSAGE_FILE_NAME;
  error_file_path = ERROR_FILE_NAME;
  font_file_path = "ibm.fnt";
  netlist_merge = 0;
  via_placement_switch = 0;
}
