#include "engine/router/route_profile.h"

#include <cstring>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"

route_profile_words route_profile = {4, 5, 1000, 1000, 40, 0};
uint32_t via_group_weight = 2;

namespace {

char remembered = 'O';
char shown = 0;

// The mask bit of a layer code (-1 top, -2 bottom, k the k-th inner layer);
// 0 when the code names no layer of the board.
uint32_t code_bit(int code) {
  if (code > 0 && code > num_layers - 2) return 0;
  const int number = layer_code_to_num(code);
  return number > 0 ? layer_bit(number) : 0;
}

message_id<> profile_message(char letter) {
  switch (letter) {
    case 'O':
      return MSG_ORTHOGONAL_ROUTING;
    case 'A':
      return MSG_ALL_DIRECTION_ROUTING;
    case 'N':
      return MSG_VIA_REDUCTION;
    case 'B':
      return MSG_BUS_ROUTING;
    case 'C':
      return MSG_BUILDING_CONNECTIONS;
    default:
      return MSG_ROUTING;
  }
}

}  // namespace

route_profile_words route_profile_of(char letter) {
  switch (letter) {
    case 'A':
      return {4, 5, 4000, 1000, 40, 1};
    case 'B':
      return {4, 4, 100, 10000, 40, 0};
    case 'N':
      return {4, 5, 4000, 1500, 20, 1};
    default:
      return {4, 5, 1000, 1000, 40, 0};
  }
}

int route_profile_set(char letter) {
  if (letter == 0) letter = remembered;
  route_profile = route_profile_of(letter);
  if (letter != 'B') remembered = letter;
  if (letter != shown) {
    shown = letter;
    route_profile_show(letter);
  }
  return 1;
}

void route_profile_show(char letter) {
  if (letter == 0) letter = remembered;
  const char* text = message_text(profile_message(letter));
  const int len = static_cast<int>(std::strlen(text));
  int col = stat_cols() - len - 1;
  if (col < 0) col = 0;
  stat_cprintf(0, col, 0, "%s", text);
  screen_update();
}

char route_profile_letter() { return remembered; }
char route_profile_shown() { return shown; }

uint32_t via_groups_count() {
  if (num_layers <= 2) return 2;
  uint32_t count = 0;
  int lo = -1, hi = 1;
  uint32_t walked = code_bit(-1);
  // Every step moves lo or hi downwards; the bound only guards against a
  // stack the walk cannot finish.
  for (int guard = 0; lo <= num_layers - 1 && guard < 4 * 34; ++guard) {
    walked |= code_bit(hi);
    const uint32_t span = via_type_to_mask(via_mask_to_type(code_bit(lo) | code_bit(hi)));
    if ((walked & span) == span) {
      ++count;
      if (hi == -2) {
        lo = lo == -1 ? 2 : lo + 2;
        walked = code_bit(lo);
      } else {
        lo = hi + 1;
        walked |= code_bit(lo);
      }
      hi = lo + 1;
    } else if (hi == -2) {
      lo += 2;
      walked = code_bit(lo);
      hi = lo + 1;
    } else {
      walked |= code_bit(hi + 1);
      hi += 2;
    }
    // Past the last inner layer comes the bottom layer (also when the step
    // of two jumped over it on an odd stack).
    if (hi >= num_layers - 1) hi = -2;
  }
  return 2 * count;
}

void route_profile_reset() {
  route_profile = route_profile_of('O');
  remembered = 'O';
  shown = 0;
  via_group_weight = 2;
}
