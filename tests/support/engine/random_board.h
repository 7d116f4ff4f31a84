// Seeded random boards for the tests that check a query, a check or a list
// builder against every pair of stored objects: copper of every kind and
// pads of every kind, packed so that much of it touches. The same seed and
// options always give the same board.
//
// The board goes into the stores as they are (the technology, the layers
// and the pad codes are the caller's): copper objects on layers 1..layers
// with trace codes 0 and 1, then board texts, then pads and vias, then
// perhaps a plane net.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/rtl/basetypes.h"

struct cmp_rec;

namespace zt {

// The copper kinds a board draws from.
enum class random_kind : uint8_t { hor, ver, d45, d135, vec, arc, pour };

// The mix of pads and vias.
enum class random_pads : uint8_t {
  // through-hole and surface pads unturned, plain vias
  plain,
  // through-hole pads at 0 or 90 degrees, surface pads also at 45 and 30
  turned,
  // through-hole pads on every layer or a few, surface pads of three codes
  // turned any way on the top or the bottom, vias of four spans, some shifted
  every_kind,
};

struct random_board_options {
  int layers = 2;   // copper on layers 1..layers
  int copper = 60;  // copper objects
  // The nets drawn from (NO_NET: netless).
  std::vector<uint32_t> nets = {1, 2, 3, NO_NET};
  int32_t span = 400;    // positions within -span..span
  int32_t length = 300;  // straight pieces and vectors 10..length long
  // The kinds drawn from, each entry with the same chance.
  std::vector<random_kind> kinds = {random_kind::hor,  random_kind::ver, random_kind::d45,
                                    random_kind::d135, random_kind::vec, random_kind::arc,
                                    random_kind::pour};
  int32_t vec_rise = 200;    // a vector rises by an odd amount within -vec_rise..vec_rise
  int32_t arc_radius = 150;  // arc radii 10..arc_radius
  // Pours: rectangles pour_min..pour_max wide and high; filled whole, or
  // with 0..3 rectangular islands inside.
  int32_t pour_min = 50, pour_max = 300;
  bool pour_islands = false;
  int texts = 0;  // board texts on layers 0..2
  int pads = 25;  // pads and vias
  random_pads pad_mix = random_pads::turned;
  // The pad codes: through-hole, surface (and for every_kind the long and
  // the one-sided surface pads), via; the component the pads belong to.
  int th = 1, smd = 2, long_smd = 3, asym_smd = 4, via = 240;
  cmp_rec* cmp = nullptr;
  // Half the boards get a plane of net 1 on one of the layers 1..4.
  bool plane = false;
};

void random_board(uint32_t seed, const random_board_options& options);

}  // namespace zt
