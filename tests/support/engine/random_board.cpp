/*
 * Fills the stores with random copper, texts, pads and perhaps a plane, taking each value from one
 * generator. Each helper draws an object's position and properties and hands them to the matching
 * store function. Because all draws share one stream, a draw that is added, dropped or moved
 * changes everything drawn after it for the same seed.
 */
#include "support/engine/random_board.h"

#include <random>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/pads.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/files/ddf_load.h"
#include "libs/graph/geom.h"

namespace zt {

namespace {

// The corners run round the rectangle from (x1, y1). The caller frees the list.
gpnt* rect_pnts(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  gpnt* p = nullptr;
  pnt_append(&p, x1, y1);
  pnt_append(&p, x2, y1);
  pnt_append(&p, x2, y2);
  pnt_append(&p, x1, y2);
  return p;
}

// The draws below follow one fixed order (each value is drawn in a
// statement of its own), so a board is the same whatever order a compiler
// gives to function arguments.
class board_maker {
 public:
  board_maker(uint32_t seed, const random_board_options& o) : rng_(seed), o_(o) {}

  void make() {
    for (int i = 0; i < o_.copper; ++i) copper();
    for (int i = 0; i < o_.texts; ++i) text();
    for (int i = 0; i < o_.pads; ++i) pad();
    // Drawn last, so that setting the plane option leaves a seed's copper, texts and pads as they
    // were. Nothing here resets plane_net afterwards.
    if (o_.plane && uni(0, 1)) plane_net[uni(0, 3)] = 1;
  }

 private:
  std::mt19937 rng_;
  // Only a reference: the options must outlive the maker, which random_board ensures by using it
  // within one call.
  const random_board_options& o_;

  // Both bounds are included, and lo must not exceed hi, so options such as length must be at
  // least 10.
  int uni(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // The list must not be empty. A net listed twice is drawn twice as often.
  uint32_t net() { return o_.nets[uni(0, static_cast<int>(o_.nets.size()) - 1)]; }

  void copper() {
    const int layer = uni(1, o_.layers);
    const int code = uni(0, 1);
    const int32_t x = uni(-o_.span, o_.span);
    const int32_t y = uni(-o_.span, o_.span);
    const int32_t l = uni(10, o_.length);
    const random_kind kind = o_.kinds[uni(0, static_cast<int>(o_.kinds.size()) - 1)];
    switch (kind) {
      case random_kind::hor:
        trc_insert_seg(x, y, x + l, y, layer, net(), code, 0);
        break;
      case random_kind::ver:
        trc_insert_seg(x, y, x, y + l, layer, net(), code, 0);
        break;
      case random_kind::d45:
        trc_insert_seg(x, y, x + l, y + l, layer, net(), code, 0);
        break;
      case random_kind::d135:
        trc_insert_seg(x, y, x + l, y - l, layer, net(), code, 0);
        break;
      case random_kind::vec: {
        // This case needs two more draws, so the net is taken in a statement of its own; the
        // straight pieces draw only the net inside the call.
        const uint32_t n = net();
        // Setting the lowest bit makes the rise odd and so never 0, which would be a horizontal
        // piece: 6 becomes 7, -6 becomes -5, 0 becomes 1.
        const int32_t rise = uni(-o_.vec_rise, o_.vec_rise) | 1;
        trc_store_vec(x, y, x + l, y + rise, layer, n, code, 0);
        break;
      }
      case random_kind::arc: {
        // Angles count 64 to the degree (5760 is 90 degrees), so the sweep goes up to a full turn
        // either way. The start stops at 23039, since 23040 is the same direction as 0.
        const int32_t sweep = uni(-23040, 23040);
        const int32_t start = uni(0, 23039);
        const int32_t r = uni(10, o_.arc_radius);
        garc* a = arc_new(x, y, r, start, sweep);
        trc_store_arc(a, layer, net(), code, 0);
        arc_free(a);
        break;
      }
      case random_kind::pour:
        pour(x, y, layer, code);
        break;
    }
  }

  void pour(int32_t x, int32_t y, int layer, int code) {
    const int32_t w = uni(o_.pour_min, o_.pour_max);
    const int32_t h = uni(o_.pour_min, o_.pour_max);
    gpnt* o = rect_pnts(x, y, x + w, y + h);
    glist* fill = nullptr;
    if (o_.pour_islands) {
      // Zero islands leave the fill list null. Islands are drawn independently of each other and
      // may overlap.
      const int islands = uni(0, 3);
      for (int k = 0; k < islands; ++k) {
        // Keeping 20 from the far side leaves room for the later draw of at least 10: with w = 50,
        // fx is at most x + 30 and fx2 then lies in x + 40 to x + 50. A pour_min below 20 could
        // turn the range round.
        const int32_t fx = x + uni(0, w - 20);
        const int32_t fy = y + uni(0, h - 20);
        // The upper y is drawn before the right x; swapping the two lines would change the boards.
        const int32_t fy2 = uni(fy + 10, y + h);
        const int32_t fx2 = uni(fx + 10, x + w);
        gpnt* f = rect_pnts(fx, fy, fx2, fy2);
        poly_list_append(&fill, poly_new(f));
        pnt_free_list(&f);
      }
    } else {
      // A second polygon from the same points, apart from the outline made below, since the store
      // call takes both.
      poly_list_append(&fill, poly_new(o));
    }
    const int32_t min_clear = uni(0, 20);
    trc_store_poly(poly_new(o), fill, layer, net(), code, 0, 0, 0, min_clear, 1);
    pnt_free_list(&o);
  }

  void text() {
    txt_rec* t = txt_new();
    t->x = uni(-o_.span, o_.span);
    t->y = uni(-o_.span, o_.span);
    t->height = static_cast<uint16_t>(uni(20, 80));
    t->width = static_cast<uint16_t>(uni(15, 60));
    t->line = 100;
    t->rot = uni(0, 1) ? 0 : 5760;
    // Texts may land on layer 0, whereas copper starts at layer 1.
    t->layer = static_cast<uint8_t>(uni(0, 2));
    txt_set_text(t, uni(0, 1) ? "A" : "ABC");
    txt_insert(t);
  }

  void pad() {
    const int32_t x = uni(-o_.span, o_.span);
    const int32_t y = uni(-o_.span, o_.span);
    switch (o_.pad_mix) {
      case random_pads::plain:
        switch (uni(0, 2)) {
          case 0:
            pad_new(x, y, o_.cmp, net(), o_.th, 0, 0, 0, LAYER_MASK_ALL, 0);
            break;
          case 1: {
            const uint32_t mask = layer_bit(uni(1, 2));
            pad_new(x, y, o_.cmp, net(), o_.smd, 0, 0, 0, mask, 0);
            break;
          }
          default:
            // A via is passed without a component and with PAD_PIN_NONE in place of a pin.
            pad_new(x, y, nullptr, net(), o_.via, 0, 0, 0, LAYER_MASK_ALL, PAD_PIN_NONE);
            break;
        }
        break;
      case random_pads::turned: {
        // In degrees 0, 90, 45 and 30. Through-hole pads draw from the first two only, so the
        // order of the entries matters.
        static constexpr int16_t rots[] = {0, 5760, 2880, 1920};
        switch (uni(0, 2)) {
          case 0: {
            const int16_t rot = rots[uni(0, 1)];
            pad_new(x, y, o_.cmp, net(), o_.th, rot, 0, 0, LAYER_MASK_ALL, 0);
            break;
          }
          case 1: {
            const uint32_t mask = layer_bit(uni(1, 2));
            const int16_t rot = rots[uni(0, 3)];
            pad_new(x, y, o_.cmp, net(), o_.smd, rot, 0, 0, mask, 0);
            break;
          }
          default:
            pad_new(x, y, nullptr, net(), o_.via, 0, 0, 0, LAYER_MASK_ALL, PAD_PIN_NONE);
            break;
        }
        break;
      }
      case random_pads::every_kind: {
        static constexpr int16_t rots[] = {0, 5760, 11520, 2880, 1920, -5760};
        switch (uni(0, 3)) {
          case 0: {  // through-hole, on every layer or on a few
            // 1 to 15 covers each non-empty choice of the four lowest mask bits: 5 sets bits 0 and
            // 2. Starting at 1 keeps the mask from being empty.
            const uint32_t mask = uni(0, 1) ? LAYER_MASK_ALL : static_cast<uint32_t>(uni(1, 15));
            const int16_t rot = rots[uni(0, 5)];
            pad_new(x, y, o_.cmp, net(), o_.th, rot, 0, 0, mask, 0);
            break;
          }
          case 1: {  // surface pads on one side, turned any way
            const uint32_t mask = uni(0, 1) ? layer_bit(LAYER_TOP) : layer_bit(LAYER_BOTTOM);
            const int16_t rot = rots[uni(0, 5)];
            const int codes[] = {o_.smd, o_.long_smd, o_.asym_smd};
            const int code = codes[uni(0, 2)];
            pad_new(x, y, o_.cmp, net(), code, rot, 0, 0, mask, 0);
            break;
          }
          // Takes the draws 2 and 3, so about half of the pads in this mix are vias.
          default: {  // vias of the four spans, some shifted
            const int type = uni(0, 3);
            const int shift = uni(0, 1) ? 2 : 0;
            pad_new(x, y, nullptr, net(), o_.via, 0, shift, type, LAYER_MASK_ALL, PAD_PIN_NONE);
            break;
          }
        }
        break;
      }
    }
  }
};

}  // namespace

void random_board(uint32_t seed, const random_board_options& options) {
  board_maker(seed, options).make();
}

}  // namespace zt
