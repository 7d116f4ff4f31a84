/*
 * Holds the design-wide globals with their start values, and the functions that reset them or
 * derive defaults for layers, board area and old orientation codes. Other modules read and write
 * the globals directly. Clearing and renewing a design are forwarded to registered hooks, while a
 * plane net change made through plane_net_set also goes to the journal.
 */
#include "engine/db/design.h"

#include <cstring>

#include "engine/db/journal.h"
#include "engine/db/nets.h"
#include "engine/db/trc.h"
#include "engine/db/units.h"
#include "libs/rtl/basetypes.h"

int design_modified = 0;
int conn_dirty = 1;
int32_t grid_size = 60;

std::string design_name = "PCB";
std::string design_path;
std::string plc_path;
std::string net_path;
std::string pcbs_folder;

design_point board_min = {0, 0};
design_point board_max = {0, 0};
design_point board_ref = {0, 0};

int32_t res_ratio_num = 1;
int32_t res_ratio_den = 1;

int32_t num_layers = 2;
int32_t route_layer_1 = 1;
int32_t route_layer_2 = 2;
int32_t cur_layer = 1;

int32_t swap_level = 0;
uint8_t layer_dir[32] = {};
uint32_t plane_net[32] = {};

namespace {
// A program starts with no power plane on any layer (net 0 is a real net).
struct plane_nets_at_start {
  plane_nets_at_start() {
    for (uint32_t& n : plane_net) n = NO_NET;
  }
} plane_nets_at_start_once;
}  // namespace

namespace {
design_life_hooks life_hooks;
}  // namespace

void design_life_hooks_set(const design_life_hooks& hooks) { life_hooks = hooks; }

void design_life_clear() {
  if (life_hooks.clear) life_hooks.clear();
}

int design_life_new() { return life_hooks.renew ? life_hooks.renew() : 0; }

void header_values_default() {
  swap_level = 0;
  std::memset(layer_dir, 0, sizeof layer_dir);
  for (uint32_t& n : plane_net) n = NO_NET;
}

// Directions follow the position in the stack, which layer_pos_to_num turns into a layer number.
// Four layers get horizontal, vertical, horizontal, vertical; three get horizontal, vertical,
// vertical, because the bottom rule overrides the alternation. A single layer stays horizontal, as
// position 0 is excluded from that rule.
void layer_dirs_default() {
  std::memset(layer_dir, 0, sizeof layer_dir);
  const int n = num_layers < 1 ? 0 : (num_layers > 32 ? 32 : num_layers);
  for (int pos = 0; pos < n; ++pos) {
    const int layer = layer_pos_to_num(pos);
    if (layer < 1 || layer > 32) continue;
    const bool vertical = pos % 2 == 1 || (pos > 0 && pos == n - 1);
    layer_dir[layer - 1] = vertical ? TRC_VER : TRC_HOR;
  }
}

bool layer_dirs_any() {
  // Only the low four bits count as a direction; a layer with just higher bits set is treated as
  // having none.
  for (int layer = 1; layer <= num_layers && layer <= 32; ++layer)
    if (layer_dir[layer - 1] & 15) return true;
  return false;
}

// Only the lower-left corner lies on the grid. With g = 60 it is (-3720, -2340), and adding the
// fixed size gives (3839, 2384). A grid of zero or less is taken as 1, which avoids dividing by
// zero.
void board_default_area(int32_t g, design_point* min, design_point* max) {
  if (g <= 0) g = 1;
  // Integer division truncates toward zero.
  min->x = (-3779 / g) * g;
  min->y = (-2362 / g) * g;
  max->x = min->x + 7559;
  max->y = min->y + 4724;
}

// Code 4 is the unrotated position on the other side. It returns minus a full turn because zero
// has no sign to carry the side.
int32_t orient_code_angle(int code) {
  switch (code) {
    case 1:
      return ANGLE_270;
    case 2:
      return ANGLE_180;
    case 3:
      return ANGLE_90;
    case 4:
      return -ANGLE_FULL;
    case 5:
      return -ANGLE_90;
    case 6:
      return -ANGLE_180;
    case 7:
      return -ANGLE_270;
    default:
      return 0;
  }
}

// Unlike orient_code_angle, this never returns a negated angle: codes 4 to 7 give 0, like unknown
// ones.
int32_t orient_code_text_angle(int code) {
  switch (code) {
    case 1:
      return ANGLE_270;
    case 2:
      return ANGLE_180;
    case 3:
      return ANGLE_90;
    default:
      return 0;
  }
}

void design_reset() {
  life_hooks = design_life_hooks{};
  design_modified = 0;
  conn_dirty = 1;
  grid_size = 60;
  design_name = "PCB";
  design_path.clear();
  plc_path.clear();
  net_path.clear();
  pcbs_folder.clear();
  board_min = board_max = board_ref = {0, 0};
  res_ratio_num = res_ratio_den = 1;
  num_layers = 2;
  route_layer_1 = 1;
  route_layer_2 = 2;
  cur_layer = 1;
}

int plane_net_set(int layer, uint32_t net) {
  if (layer < 1 || layer > 32) return 0;
  uint32_t& p = plane_net[layer - 1];
  // The journal is called before the assignment, while the old net is still in place. Setting the
  // same net again records nothing but still returns 1.
  if (p != net) journal_bytes(OBJ_LAY, &p, sizeof p);
  p = net;
  return 1;
}
