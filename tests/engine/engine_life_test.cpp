#include "engine/engine_life.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/checks/conn.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/files/design_io.h"
#include "engine/router/router_pools.h"
#include "host/errors.h"
#include "host/status.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> steps;
void record_step(const char* s) { steps.push_back(s); }

int exit_status = -1;
void fake_exit(int status) { exit_status = status; }

// Position of a step in the recorded sequence (-1 when absent).
int pos(const std::string& name, size_t from = 0) {
  for (size_t i = from; i < steps.size(); ++i)
    if (steps[i] == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

TEST(EngineLife, StartAndExitRunTheirStepsInOrderAndFreeEverything) {
  // Whatever earlier work left allocated (the status line's buffers are
  // made on first use and freed at exit) is settled by a first cycle.
  engine_start();
  engine_exit(0);
  int64_t base = mem_used();
  steps.clear();
  engine_step_observer_set(record_step);
  engine_start();
  EXPECT_TRUE(engine_running());
  EXPECT_NE(conn_pool, nullptr);
  EXPECT_NE(line_pool, nullptr);
  EXPECT_NE(via_pt_pool, nullptr);
  EXPECT_EQ(netlist_merge, 1);

  // Start-up: limit, switches, connect, pools (connection pools before the
  // router's), defaults.
  EXPECT_LT(pos("mem_set_limit"), pos("switches"));
  EXPECT_LT(pos("switches"), pos("ui_connect"));
  EXPECT_LT(pos("ui_connect"), pos("engine_pools_init"));
  EXPECT_LT(pos("cnode_pool_create"), pos("pad_pools_init"));
  EXPECT_LT(pos("pad_pools_init"), pos("net_pool_create"));
  EXPECT_NE(pad_pool, nullptr);
  EXPECT_LT(pos("net_pool_create"), pos("txt_pool_init"));
  EXPECT_LT(pos("txt_pool_init"), pos("conn_pools_init"));
  EXPECT_LT(pos("conn_pools_init"), pos("router_pools_init"));
  EXPECT_LT(pos("router_pools_init"), pos("contacts_init"));
  EXPECT_LT(pos("contacts_init"), pos("drc_marks_init"));
  EXPECT_LT(pos("drc_marks_init"), pos("obj_list_init"));
  EXPECT_LT(pos("obj_list_init"), pos("ui_defaults"));
  EXPECT_LT(pos("ui_defaults"), pos("tech_alloc"));
  // The after-input hook follows the event masks; the start-up key table
  // goes into the installed key pre-processor before the technology.
  EXPECT_LT(pos("evq_set_masks"), pos("input_hooks_install"));
  EXPECT_LT(pos("keypre_install"), pos("keys_install_default"));
  EXPECT_LT(pos("keys_install_default"), pos("tech_alloc"));
  // The copper pools right after the node pool; the used sizes recomputed
  // after the tables are built.
  EXPECT_EQ(pos("trc_pools_init"), pos("cnode_pool_create") + 1);
  EXPECT_NE(trc_seg_pool, nullptr);
  EXPECT_LT(pos("sizes_hook_register"), pos("tech_alloc"));
  EXPECT_EQ(pos("sizes_recompute"), pos("tech_alloc") + 1);
  EXPECT_NE(trc_size_tab, nullptr);
  EXPECT_EQ(mem_limit(), 2000000);
  // The design files open and save once the engine has connected.
  EXPECT_LT(pos("ui_connect"), pos("design_io_register"));
  EXPECT_LT(pos("design_io_register"), pos("engine_pools_init"));
  EXPECT_TRUE(design_load_available());
  EXPECT_TRUE(design_save_available());

  steps.clear();
  EXPECT_EQ(engine_exit(0), 0);
  EXPECT_FALSE(engine_running());
  // Exit: clear first; the router's line and open-point pools, then the
  // connection pools, then the via-point and start-point pools.
  EXPECT_EQ(pos("design_clear"), 0);
  // Nothing opens or saves a design after the stores are gone.
  EXPECT_LT(pos("drc_errors_clear"), pos("design_io_reset"));
  EXPECT_LT(pos("design_io_reset"), pos("rubber_free"));
  // The highlight's distance data goes before the pools it points into.
  EXPECT_LT(pos("highl_clear"), pos("graph_exit"));
  EXPECT_FALSE(design_load_available());
  EXPECT_LT(pos("design_clear"), pos("pad_store_clear"));
  EXPECT_LT(pos("pad_store_clear"), pos("nets_clear"));
  EXPECT_LT(pos("nets_clear"), pos("txt_clear_all"));
  EXPECT_LT(pos("txt_clear_all"), pos("drc_errors_clear"));
  EXPECT_LT(pos("debug_log_end"), pos("obj_list_exit"));
  EXPECT_LT(pos("obj_list_exit"), pos("drc_marks_exit"));
  EXPECT_LT(pos("drc_marks_exit"), pos("contacts_exit"));
  EXPECT_LT(pos("contacts_exit"), pos("line_pool_destroy"));
  EXPECT_LT(pos("conn_pools_exit"), pos("txt_pool_exit"));
  EXPECT_LT(pos("txt_pool_exit"), pos("net_pool_destroy"));
  EXPECT_LT(pos("net_pool_destroy"), pos("pad_pools_exit"));
  EXPECT_LT(pos("pad_pools_exit"), pos("cnode_pool_destroy"));
  EXPECT_LT(pos("cnode_pool_destroy"), pos("keypre_remove"));
  EXPECT_LT(pos("line_pool_destroy"), pos("open_pool_destroy"));
  EXPECT_LT(pos("open_pool_destroy"), pos("conn_pools_exit"));
  EXPECT_LT(pos("conn_pools_exit"), pos("via_pt_pool_destroy"));
  EXPECT_LT(pos("via_pt_pool_destroy"), pos("start_pool_destroy"));
  // The technology tables go after the stores' pools, before the key filter.
  EXPECT_LT(pos("conn_pools_exit"), pos("tech_free"));
  EXPECT_LT(pos("tech_free"), pos("keypre_remove"));
  // The copper pools go before the node pool their trees use.
  EXPECT_LT(pos("conn_pools_exit"), pos("trc_pools_exit"));
  EXPECT_EQ(pos("trc_pools_exit") + 1, pos("cnode_pool_destroy"));
  EXPECT_EQ(trc_seg_pool, nullptr);
  EXPECT_EQ(trc_size_tab, nullptr);
  EXPECT_EQ(conn_pool, nullptr);
  EXPECT_EQ(line_pool, nullptr);
  EXPECT_EQ(pad_pool, nullptr);
  EXPECT_EQ(mem_used(), base);
  engine_step_observer_set(nullptr);
}

TEST(EngineLife, ExitWithStatusEndsThroughTheHandler) {
  engine_exit_handler_set(fake_exit);
  engine_start();
  exit_status = -1;
  EXPECT_EQ(engine_exit(0), 0);
  EXPECT_EQ(exit_status, -1);
  engine_start();
  engine_exit(1);
  EXPECT_EQ(exit_status, 1);
  engine_exit_handler_set(nullptr);
}

TEST(EngineLife, ClearEmptiesTheCopperOfEveryLayerAndResetsTheUsedSizes) {
  engine_start();
  trc_size_tab[2 * 3] = 40;
  trc_size_tab[2 * 3 + 1] = 12;
  tech_changed();
  ASSERT_NE(trc_insert_seg(0, 0, 100, 0, 1, 5, 3, 0), nullptr);
  ASSERT_NE(trc_store_vec(0, 0, 30, 70, 32, 5, 3, 0), nullptr);
  // The board outline's copy on layer 33, with its own code.
  ASSERT_NE(trc_insert_seg(0, 10, 0, 90, LAYER_BOARD, NO_NET, TRC_CODE_BOARD, 0), nullptr);
  EXPECT_EQ(trc_size_tab[TRC_MAX_WIDTH], 40);
  search_margin = 99;
  steps.clear();
  engine_step_observer_set(record_step);
  design_clear();
  engine_step_observer_set(nullptr);
  EXPECT_LT(pos("trc_store_clear"), pos("sizes_reset"));
  EXPECT_LT(pos("sizes_reset"), pos("drc_errors_clear"));
  EXPECT_EQ(dump_copper(), "MAXTRC width=0 clearance=0\n");
  EXPECT_EQ(search_margin, 0);
  engine_exit(0);
}

TEST(EngineLife, ATechnologyEditRecomputesTheUsedSizesAfterStart) {
  engine_start();
  ASSERT_NE(trc_insert_seg(0, 0, 100, 0, 1, 5, 4, 0), nullptr);
  const int32_t before = trc_size_tab[TRC_MAX_WIDTH];
  EXPECT_EQ(before, trc_size_tab[2 * 4]);
  trc_size_tab[2 * 4] = before + 77;
  tech_changed();
  EXPECT_EQ(trc_size_tab[TRC_MAX_WIDTH], before + 77);
  engine_exit(0);
}

TEST(EngineLife, ClearBeforeStartDoesNothing) {
  steps.clear();
  engine_step_observer_set(record_step);
  drc_error_add(1, 2);
  design_clear();
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(drc_error_count(), 1);
  engine_start();
  design_clear();
  EXPECT_EQ(drc_error_count(), 0);
  engine_step_observer_set(nullptr);
  engine_exit(0);
}

TEST(EngineLife, NewDesignBoardCornersFollowTheCurrentGrid) {
  struct {
    int32_t grid;
    design_point min, max;
  } cases[] = {
      // The extent is the new "BOARD" outline's, whose vertices have even x.
      {60, {-3720, -2340}, {3838, 2384}},
      {50, {-3750, -2350}, {3808, 2374}},
      {1, {-3780, -2362}, {3780, 2362}},
  };
  engine_start();
  for (const auto& c : cases) {
    grid_size = c.grid;
    design_new();
    EXPECT_EQ(board_min.x, c.min.x) << c.grid;
    EXPECT_EQ(board_min.y, c.min.y) << c.grid;
    EXPECT_EQ(board_max.x, c.max.x) << c.grid;
    EXPECT_EQ(board_max.y, c.max.y) << c.grid;
    EXPECT_EQ(board_ref.x, board_min.x);
    EXPECT_EQ(board_ref.y, board_min.y);
    EXPECT_EQ(grid_size, c.grid) << "a new design keeps the grid";
  }
  engine_exit(0);
}

TEST(EngineLife, NewDesignResetsTheDesignValues) {
  engine_start();
  // What a six-layer design with its own technology left behind.
  tech_set(120, 0, TECH_Y, 50);
  tech_set(120, 2, TECH_DRILL, 30);
  padstack_mask = 5;
  drill_tolerance = 7;
  wave_direction = 'V';
  wave_oversize[PAD_GROUP_TOP] = 4;
  std::strcpy(layer_stack_text, "((|)+|+(|))");
  layer_count_prev = 6;
  via_spans[0] = {0, 5};
  via_spans[1] = {LAYER_SPAN_END, LAYER_SPAN_END};
  design_modified = 1;
  design_name = "OLD";
  design_path = "/tmp/old.ddf";
  plc_path = "x.plc";
  num_layers = 6;
  for (uint8_t& d : layer_dir) d = 4;
  res_ratio_num = 3;
  conn_dirty = 0;
  steps.clear();
  engine_step_observer_set(record_step);
  EXPECT_EQ(design_new(), 1);
  engine_step_observer_set(nullptr);
  // The technology is reset after the clear; the stack follows the count.
  EXPECT_LT(pos("design_clear"), pos("tech_defaults"));
  EXPECT_LT(pos("tech_defaults"), pos("new_design_values"));
  EXPECT_LT(pos("new_design_values"), pos("layer_stack_default"));
  EXPECT_EQ(tech_get(120, 0, TECH_Y), 0);
  EXPECT_EQ(tech_get(120, 2, TECH_DRILL), 0);
  EXPECT_EQ(padstack_mask, LAYER_MASK_ALL);
  EXPECT_EQ(drill_tolerance, 2);
  EXPECT_EQ(wave_direction, 'H');
  EXPECT_EQ(wave_oversize[PAD_GROUP_TOP], 0);
  EXPECT_STREQ(layer_stack_text, "(|)");
  EXPECT_EQ(layer_count_prev, 2);
  EXPECT_EQ(via_spans[0].from, 0);
  EXPECT_EQ(via_spans[0].to, 1);
  EXPECT_EQ(via_spans[1].from, 0);
  EXPECT_EQ(via_spans[1].to, 1);
  EXPECT_EQ(via_spans[2].from, LAYER_SPAN_END);
  EXPECT_EQ(design_modified, 0);
  EXPECT_EQ(design_name, "PCB");
  EXPECT_TRUE(design_path.empty());
  EXPECT_TRUE(plc_path.empty());
  EXPECT_EQ(num_layers, 2);
  EXPECT_EQ(res_ratio_num, 1);
  EXPECT_EQ(res_ratio_den, 1);
  EXPECT_EQ(conn_dirty, 1);
  EXPECT_EQ(route_layer_1, 1);
  EXPECT_EQ(route_layer_2, 2);
  // The router works on the new design as it is: the top layer routes
  // horizontally, the bottom vertically, no other layer keeps a direction.
  EXPECT_EQ(layer_dir[0], TRC_HOR);
  EXPECT_EQ(layer_dir[1], TRC_VER);
  for (int l = 3; l <= 32; ++l) EXPECT_EQ(layer_dir[l - 1], 0) << l;
  engine_exit(0);
}

TEST(EngineLife, NewDesignHasNoPowerPlaneOfTheOneBefore) {
  // A design with nets 0..3 and net 3 as the plane of layer 2; File New
  // makes a design without nets, which must not keep the plane (its save
  // would refuse the plane's net as out of range), and saves.
  zt::TempDir dir;
  engine_start();
  for (const char* n : {"A", "B", "C", "GND"}) net_new(n, 0);
  ASSERT_EQ(plane_net_set(2, 3), 1);
  ASSERT_EQ(design_new(), 1);
  for (int layer = 1; layer <= 32; ++layer) EXPECT_EQ(plane_net[layer - 1], NO_NET) << layer;
  EXPECT_EQ(net_count, 0u);
  const std::string path = dir.file("NEW.DDF");
  EXPECT_EQ(design_save(path.c_str()), DESIGN_SAVE_OK);
  EXPECT_EQ(design_load(path.c_str()), DESIGN_LOAD_OK);
  EXPECT_EQ(plane_net[1], NO_NET);
  engine_exit(0);
}

TEST(EngineLife, OrientationCodes) {
  const int32_t angles[] = {0,         ANGLE_270,  ANGLE_180,  ANGLE_90, -ANGLE_FULL,
                            -ANGLE_90, -ANGLE_180, -ANGLE_270, 0};
  for (int code = 0; code <= 8; ++code) EXPECT_EQ(orient_code_angle(code), angles[code]) << code;
  const int32_t text_angles[] = {0, ANGLE_270, ANGLE_180, ANGLE_90, 0, 0};
  for (int code = 0; code <= 5; ++code)
    EXPECT_EQ(orient_code_text_angle(code), text_angles[code]) << code;
  EXPECT_EQ(orient_code_angle(-1), 0);
}

namespace {
std::string missing;
int missing_exit(int status) {
  exit_status = status;
  return 0;
}
}  // namespace

TEST(EngineLife, MissingDataFileEndsStartUpWithItsName) {
  struct {
    std::string* path;
    const char* first_missing_step;
  } cases[] = {
      {&message_file_path, "error_file_open"},
      {&error_file_path, "mem_set_limit"},
      {&font_file_path, "switches"},
  };
  for (auto& c : cases) {
    zt::scripted_backend host;
    std::string saved = *c.path;
    *c.path = "no-such-file.bin";
    missing_file_exit_handler_set(missing_exit);
    steps.clear();
    exit_status = -1;
    engine_step_observer_set(record_step);
    engine_start();
    engine_step_observer_set(nullptr);
    EXPECT_FALSE(engine_running()) << *c.path;
    EXPECT_EQ(exit_status, 1);
    EXPECT_EQ(pos(c.first_missing_step), -1) << "start-up went on after a missing file";
    ASSERT_EQ(host.warnings().size(), 1u);
    EXPECT_NE(host.warnings()[0].find("Bad or missing file: no-such-file.bin"), std::string::npos);
    EXPECT_GT(host.beeps(), 0);
    *c.path = saved;
    missing_file_exit_handler_set(nullptr);
    engine_exit(0);
  }
}

TEST(EngineLife, MessagesAreOpenBeforeTheFont) {
  steps.clear();
  engine_step_observer_set(record_step);
  engine_start();
  engine_step_observer_set(nullptr);
  EXPECT_LT(pos("message_file_open"), pos("error_file_open"));
  EXPECT_LT(pos("error_file_open"), pos("font_load_display"));
  EXPECT_STRNE(message_text(MSG_PROGRESS_TIME), "MSG : 247");
  engine_exit(0);
}

TEST(EngineLife, ProgressLineShowsTheBoardCounters) {
  zt::scripted_backend host;
  engine_start();
  route_mode = 1;
  conn_pins = 8;
  conn_open = 3;
  conn_vias = 2;
  stat_progress_begin();
  stat_progress_show();
  EXPECT_NE(std::string(stat_text()).find(" 62.50%"), std::string::npos) << stat_text();
  stat_progress_step(1, 1);
  EXPECT_EQ(conn_open, 2u);
  EXPECT_EQ(conn_vias, 3u);
  conn_pins = conn_open = conn_vias = 0;
  engine_exit(0);
}
