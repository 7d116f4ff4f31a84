// A small fluent builder for test boards: layers, technology rows, nets (as
// plain numbers for now) and copper. Engine tests build their boards through
// it instead of hand-made setup, and compare the result as the canonical
// dump (engine/db/dump.h).
//
//   zt::board_builder b;
//   b.layers(4).trace_code(3, 40, 12).on(2).net(7).code(3).seg(0, 0, 100, 0);
//
// Every object goes in through the store's own insert functions; a refused
// insert is a test failure (expect_refused() turns that round for the next
// object).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/db/trc.h"

struct cmp_rec;

namespace zt {

// Brings up what the engine's stores need without the data files: the
// geometry and node pools, the copper pools, the technology tables with
// their defaults, the used-sizes recompute hook, the pad store, the net
// table, the component and attribute pools; two layers and the default
// board extent. The test's
// reset (engine_reset_all) takes it all down again.
void engine_stores_up();

// The text of a fixture file under tests/data (an empty text and a test
// failure when it cannot be read).
std::string test_data_text(const char* relative);
// The path of a file of the source tree (resources/..., for the shipped data).
std::string source_path(const char* relative);

struct pt {
  int32_t x, y;
};

// A shape built in code: pins, outline, arcs and attributes, stored through
// the shape work area and shape_store.
struct shape_pin_spec {
  const char* name;
  int code;
  int32_t x, y;
  int16_t rotation = 0;
  uint32_t layers = 0xFFFFFFFFu;
};
struct shape_spec {
  const char* name;
  std::vector<shape_pin_spec> pins;
  std::vector<pt> outline;                 // a point with x | 1 lifts the pen before it
  std::vector<std::vector<int32_t>> arcs;  // {cx, cy, r, start, sweep}
  std::vector<std::pair<const char*, const char*>> atts;
};

class board_builder {
 public:
  board_builder();

  // num_layers.
  board_builder& layers(int count);
  // The width and clearance of a trace code; the used sizes follow at once.
  board_builder& trace_code(int code, int32_t width, int32_t clearance);

  // What the following objects get.
  board_builder& on(int layer);
  board_builder& net(uint32_t net);
  board_builder& code(int code);
  board_builder& flags(int flags);

  // Through trc_insert_seg: a straight segment or a vector.
  board_builder& seg(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Through trc_store_vec, whatever the direction.
  board_builder& vec(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // An arc from start over sweep (1/64 degree).
  board_builder& arc(int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep);
  // A copper polygon with its outline and optional fill contours.
  board_builder& poly(std::initializer_list<pt> outline,
                      std::initializer_list<std::vector<pt>> fill = {}, int fill_pattern = 0,
                      int fill_dist = 0, int min_clear = 0, int thermal = 1);

  // A via at (x, y) with the current net: pad code (240 and up), via type
  // (0: through), shift code and layer mask (limited to the type's span).
  board_builder& via(int32_t x, int32_t y, int code, int type = 0, int shift = 0,
                     uint32_t mask = 0xFFFFFFFFu);
  // A component pad at (x, y) with the current net, for a component record
  // the caller owns (or a stand-in pointer the pad store never reads).
  board_builder& pad(int32_t x, int32_t y, cmp_rec* cmp, int pin, int code, int16_t rot = 0,
                     uint32_t mask = 0xFFFFFFFFu);
  // A shape from its definition (replacing one of the same name).
  board_builder& shape(const shape_spec& def);
  // A component of a stored shape through cmp_new_from_shape; a missing
  // shape or a refused name is a test failure (unless expect_refused).
  board_builder& component(const char* name, const char* shape, int32_t x, int32_t y,
                           int32_t rotation = 0, const char* alias = "");
  // The net of the component's pin n (through pad_set_net).
  board_builder& pin_net(const char* component, int pin, uint32_t net);

  // The next insert is expected to be refused.
  board_builder& expect_refused();

  // A copy of the handle of the last object stored.
  trc_handle last() const { return last_; }
  // Copies of the handles of every object stored, in order.
  const std::vector<trc_handle>& stored() const { return stored_; }

 private:
  void took(const trc_handle* h, const char* what);

  int layer_ = 1;
  uint32_t net_ = 65535;
  int code_ = 0;
  int flags_ = 0;
  bool refuse_next_ = false;
  trc_handle last_{};
  std::vector<trc_handle> stored_;
};

}  // namespace zt
