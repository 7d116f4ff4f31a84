#include "engine/files/design_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/shp_geom.h"
#include "engine/engine_life.h"
#include "engine/files/net_import.h"
#include "engine/files/placement.h"
#include "engine/files/shplib.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/safefile.h"
#include "libs/rtl/str.h"
#include "support/engine/board_builder.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

// Three components of the fixture library on both sides of the board,
// joined by two nets.
struct DesignExport : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  zt::board_builder b;
  void SetUp() override {
    lib_folder = dir.path().string();
    dir.write("text.LIB", zt::test_data_text("import/text.LIB"));
    lib_slot_set(0, "TEXT");
    shplib_register();
    design_path = dir.file("BOARD.ddf");
    pcbs_folder = dir.path().string();
    message_file_open(message_file_path.c_str());
    error_file_open(error_file_path.c_str());
    ASSERT_NE(shp_find_or_load("R0805"), nullptr);
    const int32_t x = board_ref.x, y = board_ref.y;
    b.component("R1", "R0805", x + 600, y + 600, 0, "4,7K")
        .component("R2", "R0805", x + 1800, y + 600, 5760, "10K")
        .component("C1", "R0805", x + 1200, y + 1800, -23040, "100N")
        .component("C2", "R0805", x + 2400, y + 1800, -1440, "1U;X7R");
    const uint32_t gnd = net_new("GND", 0), vcc = net_new("VCC", 0);
    b.pin_net("R1", 0, gnd)
        .pin_net("C1", 1, gnd)
        .pin_net("R1", 1, vcc)
        .pin_net("R2", 0, vcc)
        .pin_net("C2", 0, vcc);
  }
  struct placed {
    int32_t x, y, rotation;
    std::string value;
  };
  static placed of(const char* name) {
    const cmp_rec* c = cmp_by_name(name);
    if (!c) return {0, 0, 0, "<none>"};
    return {c->x, c->y, c->rotation, c->alias};
  }
};

TEST_F(DesignExport, PlacementAndNetlistTexts) {
  int changed = -1;
  EXPECT_EQ(placement_file_text(&changed),
            "*VERSION 4 0\n"
            "C1,100N,R0805,1200,1800,-360,;\n"
            "C2,1U.X7R,R0805,2400,1800,-22.5,;\n"
            "R1,4.7K,R0805,600,600,0,;\n"
            "R2,10K,R0805,1800,600,90,;\n");
  EXPECT_EQ(changed, 2) << "4,7K and 1U;X7R cannot stand in a record as they are";
  EXPECT_EQ(netlist_file_text(), "*GND\nC1-2 R1-1 \n*VCC\nC2-1 R1-2 R2-1 \n");
  const std::string doc = documentation_text();
  for (const char* part :
       {"Components: 4", "Nets: 2", "GND (2 pins): C1-2 R1-1", "bottom", "4,7K", "22.5"})
    EXPECT_NE(doc.find(part), std::string::npos) << part << "\n" << doc;
}

// The listing for people is UTF-8 and keeps its columns; the placement file
// keeps the store's byte for the importer; a path that is UTF-8 already
// stays as it is.
TEST_F(DesignExport, TheListingIsUtf8AndThePlacementKeepsTheBytes) {
  str_copy(cmp_by_name("C2")->alias,
           "100\xB5"
           "F");
  design_path = dir.file("pl\xC3\xA4ne.ddf");
  const std::string doc = documentation_text();
  EXPECT_TRUE(str_utf8_valid(doc));
  EXPECT_NE(doc.find("100\xC2\xB5"
                     "F"),
            std::string::npos)
      << doc;
  EXPECT_NE(doc.find("pl\xC3\xA4ne.ddf\n"), std::string::npos) << "the path as it is";
  EXPECT_NE(placement_file_text().find("C2,100\xB5"
                                       "F,"),
            std::string::npos);
  // The value column after the µ starts where the others do.
  const auto column_of = [&doc](const char* name, const char* next) {
    const size_t line = doc.find(std::string("\n  ") + name + " ");
    const size_t at = doc.find(next, line);
    size_t chars = 0;
    for (size_t i = line + 1; i < at; ++i)
      if ((static_cast<unsigned char>(doc[i]) & 0xC0) != 0x80) ++chars;
    return chars;
  };
  EXPECT_EQ(column_of("C2", "R0805"), column_of("C1", "R0805"));
  // A path that is no UTF-8 is written as the Latin-1 characters it holds.
  design_path = dir.file("pl\xE4ne.ddf");
  EXPECT_TRUE(str_utf8_valid(documentation_text()));
}

// What is exported reads back into an empty design as it was: positions,
// sides and rotations, values (but for the delimiters), and the nets.
TEST_F(DesignExport, ExportsReadBackIntoAnEmptyDesign) {
  const std::string plc = dir.file("out.plc"), net = dir.file("out.net");
  ASSERT_TRUE(design_export_write(export_kind::placement, plc));
  ASSERT_TRUE(design_export_write(export_kind::netlist, net));
  const placed before[] = {of("R1"), of("R2"), of("C1"), of("C2")};

  cmp_delete_all();
  nets_clear();
  ASSERT_EQ(cmp_count(), 0);
  placement_read(plc.c_str());
  ASSERT_EQ(net_import_file(net.c_str(), 0), 0);
  const char* names[] = {"R1", "R2", "C1", "C2"};
  for (int i = 0; i < 4; ++i) {
    const placed after = of(names[i]);
    EXPECT_EQ(after.x, before[i].x) << names[i];
    EXPECT_EQ(after.y, before[i].y) << names[i];
    EXPECT_EQ(after.rotation, before[i].rotation) << names[i];
  }
  EXPECT_EQ(of("R1").value, "4.7K");
  EXPECT_EQ(netlist_file_text(), "*GND\nC1-2 R1-1 \n*VCC\nC2-1 R1-2 R2-1 \n");
}

TEST_F(DesignExport, CommandsAskForTheFileAndKeepTheOldOneOnFailure) {
  // Cancelled: nothing written.
  host.file_cancel();
  EXPECT_EQ(netlist_export_cmd(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("BOARD.net")));

  host.file(dir.file("BOARD.net"));
  EXPECT_EQ(netlist_export_cmd(), 1);
  EXPECT_EQ(zt::TempDir::read(dir.file("BOARD.net")), netlist_file_text());
  EXPECT_NE(host.status().find("BOARD.net written"), std::string::npos) << host.status();

  // A write that fails part-way (a full disk): an error box names the file,
  // and the file already there is left as it was.
  const std::string old = dir.write("BOARD.plc", "old\n");
  file_write_layer_set([](const void*, size_t size, FILE*) -> size_t { return size / 2; });
  host.file(old);
  EXPECT_EQ(placement_export_cmd(), 0);
  safefile_reset();
  EXPECT_EQ(zt::TempDir::read(old), "old\n");
  ASSERT_FALSE(host.warnings().empty());
  EXPECT_EQ(host.warnings().back(), "Cannot write the file " + old);
}

}  // namespace
