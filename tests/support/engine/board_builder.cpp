/*
 * Builds test boards by calling the engine's own stores. The constructor brings the stores up, the
 * setters remember layer, net, code and flags, and the copper calls pass these on with their
 * coordinates. Results are judged with gtest's non-fatal checks, so a chain carries on after a
 * failure and the code has to guard itself against bad values. The stores are global, so builders
 * in one test share them.
 */
#include "support/engine/board_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "libs/graph/geom.h"

namespace zt {

std::string source_path(const char* relative) {
  // The source root is taken to be two levels above the test data directory.
  return std::string(ZUROZA_TEST_DATA_DIR) + "/../../" + relative;
}

std::string test_data_text(const char* relative) {
  const std::string path = std::string(ZUROZA_TEST_DATA_DIR) + "/" + relative;
  // Binary mode keeps the fixture's line ends as they are stored.
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void engine_stores_up() {
  graph_init();
  cnode_pool_create(1024);
  trc_pools_init();
  pad_pools_init();
  tech_recompute_hook_set(sizes_recompute);
  tech_alloc();
  // Each new builder puts the layer count back to 2, so layers() has to be called again after
  // making a second one.
  num_layers = 2;
  net_pool_create();
  // A builder on a design that already has components adds to it: making the
  // pool again would drop the list (and leak the components' attributes).
  if (!cmp_list) cmp_pool_create();
  att_pool_create();
  board_default_area(60, &board_min, &board_max);
}

board_builder::board_builder() { engine_stores_up(); }

board_builder& board_builder::layers(int count) {
  num_layers = count;
  return *this;
}

board_builder& board_builder::trace_code(int code, int32_t width, int32_t clearance) {
  EXPECT_TRUE(code >= 0 && code < TRC_CODES) << "trace code " << code;
  // The check above does not stop the function, so the range is tested again before the table is
  // indexed.
  if (code >= 0 && code < TRC_CODES) {
    // Each code owns two neighbouring entries, width then clearance: code 3 uses entries 6 and 7.
    trc_size_tab[2 * code] = width;
    trc_size_tab[2 * code + 1] = clearance;
    tech_changed();
  }
  return *this;
}

board_builder& board_builder::on(int layer) {
  layer_ = layer;
  return *this;
}

board_builder& board_builder::net(uint32_t net) {
  net_ = net;
  return *this;
}

board_builder& board_builder::code(int code) {
  code_ = code;
  return *this;
}

board_builder& board_builder::flags(int flags) {
  flags_ = flags;
  return *this;
}

board_builder& board_builder::shape(const shape_spec& def) {
  // The work area is shared by all shapes; without the clearing, pins and outline of an earlier
  // one would end up in this shape.
  shape_work_clear();
  for (const shape_pin_spec& p : def.pins) {
    shape_pin pin{};
    pin.pad_code = static_cast<uint8_t>(p.code);
    pin.rotation = p.rotation;
    pin.layers = p.layers;
    pin.x = p.x;
    pin.y = p.y;
    EXPECT_EQ(shape_work_pin_add(pin, p.name), 0) << "pin " << p.name;
  }
  // The low bit of x carries the pen lift and is removed from the coordinate: x = 101 stores a
  // point at 100 with the pen lifted. Outline points therefore always lie on even x.
  for (const pt& v : def.outline) EXPECT_EQ(shape_work_point_add(v.x & ~1, v.y, (v.x & 1) != 0), 0);
  for (const std::vector<int32_t>& a : def.arcs) {
    EXPECT_EQ(a.size(), 5u);
    // An arc with fewer than five values would be read past its end below.
    if (a.size() != 5) continue;
    shape_arc arc{a[0], a[1], a[2], static_cast<int16_t>(a[3]), static_cast<int16_t>(a[4])};
    EXPECT_EQ(shape_work_arc_add(arc), 0);
  }
  for (const auto& [key, value] : def.atts) EXPECT_EQ(shape_work_att_set(key, value), 0) << key;
  EXPECT_NE(shape_store(def.name), nullptr) << def.name;
  return *this;
}

board_builder& board_builder::component(const char* name, const char* shape_name, int32_t x,
                                        int32_t y, int32_t rotation, const char* alias) {
  shape_rec* s = find_shape(shape_name);
  // An unknown shape name also gives null, so after expect_refused() it counts as the expected
  // refusal.
  cmp_rec* c = s ? cmp_new_from_shape(x, y, s, name, alias, rotation, 0) : nullptr;
  if (refuse_next_)
    EXPECT_EQ(c, nullptr) << name << " was made, expected a refusal";
  else
    EXPECT_NE(c, nullptr) << name << " was refused";
  refuse_next_ = false;
  return *this;
}

board_builder& board_builder::pin_net(const char* component, int pin, uint32_t net) {
  const cmp_rec* c = cmp_by_name(component);
  pad_handle* h = c ? cmp_pin_pad(c, pin) : nullptr;
  EXPECT_NE(h, nullptr) << component << " pin " << pin;
  if (h) {
    // Passing the pad's own mask gives the net to all the layers the pad has.
    pad_set_net(h, net, h->pad->mask);
    pad_handle_free(h);
  }
  return *this;
}

board_builder& board_builder::expect_refused() {
  refuse_next_ = true;
  return *this;
}

// Common end of the trace inserts. The expectation is used up whatever the outcome, and an object
// that was stored against expectation is still recorded, so last() and stored() match what the
// store took.
void board_builder::took(const trc_handle* h, const char* what) {
  if (refuse_next_) {
    EXPECT_EQ(h, nullptr) << what << " was stored, expected a refusal";
  } else {
    EXPECT_NE(h, nullptr) << what << " was refused";
  }
  refuse_next_ = false;
  if (h) {
    last_ = *h;
    stored_.push_back(*h);
  }
}

board_builder& board_builder::seg(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  took(trc_insert_seg(x1, y1, x2, y2, layer_, net_, code_, flags_), "segment");
  return *this;
}

board_builder& board_builder::vec(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  took(trc_store_vec(x1, y1, x2, y2, layer_, net_, code_, flags_), "vector");
  return *this;
}

board_builder& board_builder::arc(int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep) {
  garc* a = arc_new(cx, cy, r, start, sweep);
  took(trc_store_arc(a, layer_, net_, code_, flags_), "arc");
  // The arc remains the builder's and is freed whether or not it was stored, unlike the polygons
  // in poly().
  arc_free(a);
  return *this;
}

namespace {

// Makes a polygon from plain points. The point list is temporary: poly_new builds from it, and it
// is freed here before the box is brought up to date.
gpoly* make_poly(const pt* first, size_t count) {
  gpnt* pts = nullptr;
  for (size_t i = 0; i < count; ++i) pnt_append(&pts, first[i].x, first[i].y);
  gpoly* p = poly_new(pts);
  pnt_free_list(&pts);
  poly_update_box(p);
  return p;
}

}  // namespace

board_builder& board_builder::poly(std::initializer_list<pt> outline,
                                   std::initializer_list<std::vector<pt>> fill, int fill_pattern,
                                   int fill_dist, int min_clear, int thermal) {
  gpoly* o = make_poly(outline.begin(), outline.size());
  glist* contours = nullptr;
  for (const std::vector<pt>& c : fill) poly_list_append(&contours, make_poly(c.data(), c.size()));
  const trc_handle* h = trc_store_poly(o, contours, layer_, net_, code_, flags_, fill_pattern,
                                       fill_dist, min_clear, thermal);
  // The store takes over the outline and contours only when it accepts them. After a refusal they
  // still belong to this function and must be freed; after a success freeing them would pull them
  // from under the store.
  if (!h) {
    poly_free(o);
    poly_list_free(&contours);
  }
  took(h, "polygon");
  return *this;
}

board_builder& board_builder::via(int32_t x, int32_t y, int code, int type, int shift,
                                  uint32_t mask) {
  // The expectation is read and reset by hand because took() handles trace handles only. Vias and
  // pads therefore never appear in last() or stored().
  const bool refuse = refuse_next_;
  refuse_next_ = false;
  // The null component and PAD_PIN_NONE mark a pad that belongs to no component.
  const pad_handle* h = pad_new(x, y, nullptr, net_, code, 0, shift, type, mask, PAD_PIN_NONE);
  EXPECT_EQ(h == nullptr, refuse) << "via at (" << x << ", " << y << ")";
  return *this;
}

board_builder& board_builder::pad(int32_t x, int32_t y, cmp_rec* cmp, int pin, int code,
                                  int16_t rot, uint32_t mask) {
  const bool refuse = refuse_next_;
  refuse_next_ = false;
  // Here the two zeros are shift and type; the current net and the caller's pin tie the pad to its
  // component.
  const pad_handle* h = pad_new(x, y, cmp, net_, code, rot, 0, 0, mask, pin);
  EXPECT_EQ(h == nullptr, refuse) << "pad at (" << x << ", " << y << ")";
  return *this;
}

}  // namespace zt
