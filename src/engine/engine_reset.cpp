#include "engine/engine_reset.h"

#include "engine/checks/check_disp.h"
#include "engine/checks/concheck.h"
#include "engine/checks/conn.h"
#include "engine/checks/drc_batch.h"
#include "engine/checks/net_compare.h"
#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/cnode.h"
#include "engine/db/contacts.h"
#include "engine/db/debuglog.h"
#include "engine/db/design.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/drc.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/objlist.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pads.h"
#include "engine/db/route_scope.h"
#include "engine/db/router_opts.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_rel.h"
#include "engine/db/units.h"
#include "engine/disp/highl.h"
#include "engine/disp/rats.h"
#include "engine/disp/redraw.h"
#include "engine/edit/block.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/expand.h"
#include "engine/edit/pour.h"
#include "engine/edit/swap.h"
#include "engine/edit/trim.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_stage.h"
#include "engine/files/design_io.h"
#include "engine/files/ext_data.h"
#include "engine/files/net_import.h"
#include "engine/files/placement.h"
#include "engine/files/report.h"
#include "engine/files/shplib.h"
#include "engine/files/swap_data.h"
#include "engine/files/tech_file.h"
#include "engine/router/autoroute.h"
#include "engine/router/backtrack.h"
#include "engine/router/line_store.h"
#include "engine/router/open_points.h"
#include "engine/router/probe_meet.h"
#include "engine/router/route_cleanup.h"
#include "engine/router/route_conn.h"
#include "engine/router/route_guard.h"
#include "engine/router/route_profile.h"
#include "engine/router/route_run.h"
#include "engine/router/route_window.h"
#include "engine/router/router_pools.h"
#include "engine/router/search_core.h"
#include "engine/router/step_cost.h"
#include "engine/router/via_expand.h"
#include "engine/router/via_place.h"
#include "engine/ui/block_mode.h"
#include "engine/ui/board_outline_cmd.h"
#include "engine/ui/component_mode.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/modes.h"
#include "engine/ui/netlist_mode.h"
#include "engine/ui/picks.h"
#include "engine/ui/point_input.h"
#include "engine/ui/shape_mode_ops.h"
#include "engine/ui/swap_cmd.h"
#include "engine/ui/trace_mode.h"
#include "host/reset.h"

void engine_reset_all() {
  // A running engine ends first, through its own exit steps.
  engine_life_reset();
  // An open edit record is dropped before the stores it points into go.
  edit_record_reset();
  // The copper store frees its trees into the node pool and its polygons
  // into the geometry pools, so it goes before both.
  // Contact lists still alive hold handles only; the partner table goes
  // with the pools.
  contacts_reset();
  drc_reset();
  trc_rel_reset();
  trc_store_reset();
  sizes_state_reset();
  // The net table frees its connection lists and index nodes before those
  // pools go.
  nets_reset();
  txt_reset();
  // Components free their attribute lists into the attribute pool and their
  // pads into the pad store, so they go before both and before the shapes.
  cmp_reset();
  att_reset();
  cmp_pads_reset();
  shape_reset();
  shp_geom_reset();
  shplib_reset();
  tech_file_reset();
  net_import_reset();
  swap_data_reset();
  swap_settings_reset();
  swap_cmd_reset();
  placement_reset();
  ext_data_reset();
  obj_list_reset();
  flag_bits_reset();
  // The pad tree's nodes go with the node pool below.
  pads_reset();
  pad_sizes_reset();
  picks_reset();
  // The rat point store and the highlight's point tree hold node-pool nodes.
  rats_reset();
  highl_reset();
  cnode_state_reset();
  cnode_pool_destroy();
  conn_reset();
  drc_batch_reset();
  report_reset();
  concheck_reset();
  net_compare_reset();
  check_disp_reset();
  router_opts_default();
  route_scope_reset();
  route_profile_reset();
  autoroute_reset();
  route_window_reset();
  route_cleanup_reset();
  line_store_reset();
  via_expand_reset();
  open_points_reset();
  step_cost_reset();
  via_place_reset();
  search_core_reset();
  probe_meet_reset();
  backtrack_reset();
  route_guard_reset();
  route_conn_reset();
  route_run_reset();
  line_pool_destroy();
  open_pool_destroy();
  via_pt_pool_destroy();
  start_pool_destroy();
  ddf_load_reset();
  ddf_stage_reset();
  debug_log_reset();
  design_reset();
  design_io_reset();
  layers_reset();
  tech_free();
  tech_settings_reset();
  units_reset();
  modes_reset();
  point_input_reset();
  disp_hooks_reset();
  redraw_reset();
  engine_dialogs_reset();
  board_outline_cmd_reset();
  expand_reset();
  component_mode_reset();
  shape_mode_reset();
  trace_mode_reset();
  netlist_mode_reset();
  block_module_reset();
  block_mode_reset();
  poly_refill_reset();
  trim_cut_along_set(nullptr);  // the plain cut until the next start-up
  host_reset_all();
}
