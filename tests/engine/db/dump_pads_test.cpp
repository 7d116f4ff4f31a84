// Pads and vias built through the board builder show in the canonical dump
// in tree order, with their use counts, and leave with the design.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/dump.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"

namespace {

TEST(DumpPads, PadsAndViasInTreeOrderWithTheirUseCounts) {
  zt::board_builder b;
  // A bare component record: the pad store and the dump read its name only.
  static cmp_rec component{};
  std::strcpy(component.name, "U1");
  cmp_rec* cmp = &component;
  b.net(7).via(300, -20, 240).net(3).pad(100, 50, cmp, 2, 1, ANGLE_90).pad(100, -50, cmp, 1, 1);
  b.expect_refused().via(100, 50, 240);  // the place is taken
  // A through via on two layers spans layers 1 and 2 only.
  EXPECT_EQ(dump_pads(),
            "PAD (100,-50) cmp=U1 pin=1 net=3 code=1 mask=FFFFFFFF rot=0 type=0 flags=0x00\n"
            "PAD (100,50) cmp=U1 pin=2 net=3 code=1 mask=FFFFFFFF rot=5760 type=0 flags=0x00\n"
            "PAD (300,-20) via net=7 code=240 mask=00000003 rot=0 type=0 flags=0x00\n"
            "PADUSE 1 2\n"
            "PADUSE 240 1\n");
  EXPECT_NE(dump_design().find("PAD (300,-20) via"), std::string::npos);
  // The search margin follows the pads in use.
  EXPECT_GT(search_margin, 0);
  pad_store_clear();
  sizes_recompute();
  EXPECT_EQ(dump_pads(), "");
  EXPECT_EQ(search_margin, 0);
}

}  // namespace
