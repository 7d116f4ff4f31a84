/*
 * Holds one process-wide colour table and background and tells subscribers about changes. A setter
 * drops the top byte, compares with the stored value, stores and then notifies, so a listener that
 * reads the colour back already sees the new one, and setting an equal colour is silent.
 */
#include "host/colors.h"

#include <cstddef>
#include <vector>

namespace {

constexpr rgb_t default_colors[COLOR_COUNT] = {
    rgb_make(0, 0, 0),       rgb_make(0, 0, 255),     rgb_make(0, 255, 0),
    rgb_make(0, 255, 255),   rgb_make(255, 0, 0),     rgb_make(255, 0, 255),
    rgb_make(128, 0, 0),     rgb_make(192, 192, 192), rgb_make(128, 128, 128),
    rgb_make(0, 0, 128),     rgb_make(0, 128, 0),     rgb_make(0, 128, 128),
    rgb_make(128, 128, 0),   rgb_make(128, 0, 128),   rgb_make(255, 255, 0),
    rgb_make(255, 255, 255), rgb_make(192, 220, 192), rgb_make(166, 202, 240),
    rgb_make(189, 198, 198), rgb_make(181, 181, 181), rgb_make(173, 173, 173),
    rgb_make(115, 115, 115), rgb_make(74, 74, 74),    rgb_make(66, 66, 66),
    rgb_make(198, 41, 156),  rgb_make(66, 0, 49),     rgb_make(214, 74, 173),
    rgb_make(74, 16, 57),    rgb_make(140, 24, 107),  rgb_make(90, 66, 82),
    rgb_make(255, 251, 240), rgb_make(160, 160, 164),
};

struct color_state {
  rgb_t colors[COLOR_COUNT];
  rgb_t background = rgb_make(0, 0, 0);
  color_state() {
    for (int i = 0; i < COLOR_COUNT; ++i) colors[i] = default_colors[i];
  }
};

// Built on first use, so static initialisers in other files can already use the table.
color_state& state() {
  static color_state s;
  return s;
}

struct listener {
  color_listener_fn fn;
  void* context;
};

std::vector<listener>& listeners() {
  static std::vector<listener> v;
  return v;
}

// Listeners run inside the setter's call, in registration order. One removed during the round is
// still called from the copy, so its context must outlive the round.
void notify(int index) {
  // A copy: a listener may register or remove listeners.
  std::vector<listener> copy = listeners();
  for (const listener& l : copy) l.fn(l.context, index);
}

int clamp_index(int index) {
  if (index < 0) return 0;
  if (index >= COLOR_COUNT) return COLOR_COUNT - 1;
  return index;
}

}  // namespace

void color_rgb_set(int index, rgb_t rgb) {
  index = clamp_index(index);
  // Masking comes before the comparison: 0xFF0000FF becomes 0x0000FF, equals a stored pure red and
  // notifies nobody.
  rgb &= 0xFFFFFFu;
  if (state().colors[index] == rgb) return;
  state().colors[index] = rgb;
  notify(index);
}

rgb_t color_rgb_get(int index) { return state().colors[clamp_index(index)]; }

void background_rgb_set(rgb_t rgb) {
  rgb &= 0xFFFFFFu;
  if (state().background == rgb) return;
  state().background = rgb;
  notify(COLOR_BACKGROUND);
}

rgb_t background_rgb_get() { return state().background; }

void color_table_reset() {
  for (int i = 0; i < COLOR_COUNT; ++i) color_rgb_set(i, default_colors[i]);
  background_rgb_set(rgb_make(0, 0, 0));
}

void color_listener_add(color_listener_fn fn, void* context) {
  if (fn) listeners().push_back({fn, context});
}

void color_listener_remove(color_listener_fn fn, void* context) {
  std::vector<listener>& v = listeners();
  // Walking from the end keeps erase from shifting entries that are still to be tested.
  for (std::size_t i = v.size(); i-- > 0;)
    if (v[i].fn == fn && v[i].context == context) v.erase(v.begin() + static_cast<long>(i));
}
