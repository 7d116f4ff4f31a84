#include "engine/files/net_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/engine_life.h"
#include "libs/pelib/msgcat.h"
#include "libs/pelib/scan.h"
#include "libs/rtl/fileopen.h"
#include "support/engine/board_builder.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

zt::shape_spec two_pins(const char* name) {
  return zt::shape_spec{name, {{"1", 16, -60, 0}, {"2", 16, 60, 0}}, {}, {}, {}};
}

// Four two-pin components R1, C1, R2, C2 and the nets A (0) and B (1).
struct NetImport : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  zt::board_builder b;
  void SetUp() override {
    design_path = dir.file("BOARD.ddf");
    b.shape(two_pins("R0805"))
        .component("R1", "R0805", 0, 0)
        .component("C1", "R0805", 600, 0)
        .component("R2", "R0805", 0, 600)
        .component("C2", "R0805", 600, 600);
  }
  int import(const std::string& text, int code = 1) {
    const std::string path = dir.write("in.net", text);
    return net_import_file(path.c_str(), code);
  }
  std::string log() const {
    const std::string p = net_import_log_path();
    return std::filesystem::exists(p) ? zt::TempDir::read(p) : std::string("<none>");
  }
};

// Each pin's net name ("-" for none), in component and pin order.
std::string pin_nets() {
  std::string out;
  for (const char* name : {"R1", "C1", "R2", "C2"})
    for (int i = 0; i < 2; ++i) {
      const cmp_rec* c = cmp_by_name(name);
      pad_handle* h = cmp_pin_pad(c, i);
      const net_rec* n = h ? net_by_number(h->pad->net) : nullptr;
      out += std::string(c->name) + "." + std::to_string(i + 1) + "=" +
             (n && n->name[0] ? n->name : "-") + " ";
      pad_handle_free(h);
    }
  return out;
}

// Named nets as "number:name/code".
std::string named_nets() {
  std::string out;
  for (uint32_t n = 0; n < net_count; ++n) {
    const net_rec* r = net_by_number(n);
    if (r && r->name[0])
      out += std::to_string(n) + ":" + r->name + "/" + std::to_string(r->flags) + " ";
  }
  return out;
}

TEST_F(NetImport, MergesAsTheTableSays) {
  struct row {
    const char* what;
    const char* netlist;
    const char* pins;
    const char* nets;
    bool asks = false;  // pins are missing: the log view is offered
  };
  const row rows[] = {
      {"two nets into a design without nets", "*GND\nR1-1 C1-2 \n*VCC(WIDTH=12)\nR1-2 C1-1 \n",
       "R1.1=GND R1.2=VCC C1.1=VCC C1.2=GND R2.1=- R2.2=- C2.1=- C2.2=- ", "0:GND/1 2:VCC/1 "},
      {"a header sets the swap level", "SWAP=3\n*GND\nR1-1 C1-2 \n",
       "R1.1=GND R1.2=- C1.1=- C1.2=GND R2.1=- R2.2=- C2.1=- C2.2=- ", "0:GND/1 "},
      {"the net with most pins is taken over and renamed; its other pins lose it",
       "*NEW\nR1-1 R1-2 C1-1 C1-2 \n",
       "R1.1=NEW R1.2=NEW C1.1=NEW C1.2=NEW R2.1=- R2.2=- C2.1=- C2.2=- ", "0:NEW/1 "},
      {"a tie goes to the lower number", "*T\nR1-1 R1-2 C1-2 R2-2 \n",
       "R1.1=T R1.2=T C1.1=- C1.2=T R2.1=- R2.2=T C2.1=- C2.2=- ", "0:T/1 "},
      {"the same name twice makes one net", "*A\nR1-1 \n*A\nC2-2 \n",
       "R1.1=A R1.2=- C1.1=- C1.2=- R2.1=- R2.2=- C2.1=- C2.2=A ", "0:A/1 "},
      {"a '+' token ends the list", "*X\nR2-1 \n+END\n*Y\nR2-2 \n",
       "R1.1=- R1.2=- C1.1=- C1.2=- R2.1=X R2.2=- C2.1=- C2.2=- ", "0:X/1 "},
      {"WIDTH that is no length falls back", "*W(WIDTH=abc)\nC2-1,C2-2,\n",
       "R1.1=- R1.2=- C1.1=- C1.2=- R2.1=- R2.2=- C2.1=W C2.2=W ", "2:W/1 "},
      {"names are normalised", "*my net\nR1-1 \n",
       "R1.1=MY_NET R1.2=- C1.1=- C1.2=- R2.1=- R2.2=- C2.1=- C2.2=- ", "0:MY_NET/1 "},
      {"a pin name before a line end runs on", "*G\nR1-1\nC1-1 \n",
       "R1.1=- R1.2=- C1.1=- C1.2=- R2.1=- R2.2=- C2.1=- C2.2=- ", "2:G/1 ", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Before: A holds R1.1, R1.2, C1.1, R2.1; B holds C1.2, R2.2.
    for (cmp_rec* c = cmp_list; c; c = c->next)
      for (int i = 0; i < 2; ++i) b.pin_net(c->name, i, NO_NET);
    nets_clear();
    ASSERT_EQ(net_new("A", 1), 0u);
    ASSERT_EQ(net_new("B", 1), 1u);
    b.pin_net("R1", 0, 0).pin_net("R1", 1, 0).pin_net("C1", 0, 0).pin_net("R2", 0, 0);
    b.pin_net("C1", 1, 1).pin_net("R2", 1, 1);
    trc_size_tab[2 * 2] = 15;
    trc_size_tab[2 * 3] = 24;
    if (r.asks) host.no();
    EXPECT_EQ(import(r.netlist), 0);
    EXPECT_EQ(pin_nets(), r.pins);
    EXPECT_EQ(named_nets(), r.nets);
  }
  EXPECT_EQ(swap_level, 3);
  EXPECT_TRUE(host.finished());
}

TEST_F(NetImport, TwoNetFixtureThroughTheDump) {
  EXPECT_EQ(import(zt::test_data_text("import/two.net")), 0);
  const std::string nets = dump_nets();
  EXPECT_NE(nets.find("NET 0 name=\"GND\" flags=0x01 "), std::string::npos) << nets;
  EXPECT_NE(nets.find("NET 1 name=\"VCC\""), std::string::npos) << nets;
  const std::string pads = dump_pads();
  EXPECT_NE(pads.find("PAD (-60,0) cmp=R1 pin=0 net=0"), std::string::npos) << pads;
  EXPECT_NE(pads.find("PAD (540,0) cmp=C1 pin=0 net=1"), std::string::npos) << pads;
  EXPECT_EQ(pads.find("flags=0xc"), std::string::npos) << "marks cleared";
  EXPECT_EQ(log(), "<none>") << "no errors: no log";
  EXPECT_TRUE(host.questions().empty());
  EXPECT_EQ(net_path, dir.file("in.net"));
}

TEST_F(NetImport, MissingPinsAreLoggedAndTheViewIsOffered) {
  host.yes();
  EXPECT_EQ(import("*GND\nR1-1 U9-1 R1-7 \n"), 0);
  EXPECT_EQ(log(), "\ncomponent: U9 pin: 1 not found\n\ncomponent: R1 pin: 7 not found\n");
  ASSERT_EQ(host.questions().size(), 1u);
  EXPECT_EQ(host.programs().size(), 1u) << "the log is shown";
  EXPECT_EQ(net_import_last.pins_missing, 2);
  EXPECT_TRUE(host.finished());
  // A clean import afterwards removes the old log.
  EXPECT_EQ(import("*GND\nR1-1 \n"), 0);
  EXPECT_EQ(log(), "<none>");
}

TEST_F(NetImport, APinNamedTwiceStaysWithTheFirst) {
  EXPECT_EQ(import("*N1\nR1-1 C1-1 \n*N2\nR1-1 C2-1 \n"), 0);
  EXPECT_EQ(pin_nets(), "R1.1=N1 R1.2=- C1.1=N1 C1.2=- R2.1=- R2.2=- C2.1=N2 C2.2=- ");
  EXPECT_EQ(host.warnings().size(), 1u);
}

TEST_F(NetImport, DroppedNetsLoseNamePinsCopperAndVias) {
  ASSERT_EQ(net_new("OLD", 1), 0u);
  ASSERT_EQ(net_new("KEEP", 1), 1u);
  b.pin_net("R2", 0, 0).pin_net("R1", 0, 1);
  b.on(1).net(0).code(1).seg(-60, 600, -60, 1200).via(-60, 1200, 240);
  b.net(1).seg(-60, 0, -600, 0);
  for (uint32_t& p : plane_net) p = NO_NET;
  plane_net[1] = 0;
  plane_net[2] = 1;
  EXPECT_EQ(import("*KEEP\nR1-1 \n"), 0);
  EXPECT_EQ(plane_net[1], NO_NET) << "the plane of a dropped net";
  EXPECT_EQ(plane_net[2], 1u);
  EXPECT_EQ(pin_nets(), "R1.1=KEEP R1.2=- C1.1=- C1.2=- R2.1=- R2.2=- C2.1=- C2.2=- ");
  EXPECT_EQ(named_nets(), "1:KEEP/1 ");
  const std::string copper = dump_copper();
  EXPECT_EQ(copper.find("net=0 "), std::string::npos) << copper;
  EXPECT_NE(copper.find("net=1 "), std::string::npos) << copper;
  EXPECT_EQ(dump_pads().find("via"), std::string::npos);
  EXPECT_EQ(net_import_last.nets_dropped, 1);
  EXPECT_EQ(net_import_last.traces_removed, 1);
  EXPECT_EQ(net_import_last.vias_removed, 1);
  // A new net does not inherit anything of the dropped one.
  EXPECT_EQ(net_new("FRESH", 1), 0u);
  EXPECT_EQ(dump_copper().find("net=0 "), std::string::npos);
}

TEST_F(NetImport, BreakClearsMarksAndKeepsNets) {
  ASSERT_EQ(net_new("OLD", 1), 0u);
  b.pin_net("R2", 0, 0);
  host.abort(1);
  const std::string path = dir.write("in.net", "*N1\nR1-1 \n*N2\nC1-1 \n");
  scan_rec* s = scan_open_text(path.c_str());
  EXPECT_EQ(net_import_read(s, 1), 0);
  scan_close(s);
  EXPECT_EQ(host.status(), "== Interrupted ==");
  EXPECT_EQ(named_nets(), "0:OLD/1 1:N1/1 ") << "nothing dropped, marks cleared";
  EXPECT_EQ(dump_pads().find("flags=0xc"), std::string::npos);
}

TEST_F(NetImport, WidthPicksTheNearestCode) {
  trc_size_tab[0] = 0;
  trc_size_tab[2] = 15;
  trc_size_tab[4] = 24;
  net_option_width("12");
  EXPECT_EQ(net_option_code, 1);
  net_option_width("20");
  EXPECT_EQ(net_option_code, 2);
  net_option_width("abc");
  EXPECT_EQ(net_option_code, -1);
}

TEST_F(NetImport, BadInputsNeverCrash) {
  // No log can be written: missing pins go to message boxes, no question.
  design_path.clear();
  pcbs_folder = dir.file("missing/folder");
  const char* const inputs[] = {
      "",
      "*",
      "SWAP=99999\n*A\nR1-1 \n",
      "*A(WIDTH=12\nR1-1 ",
      "*A\nR1-",
      "***",
      "*A\n-1 ",
      "=*=\n*(\n",
      "*\n\n\n",
      "*A(=;)\nR1-1 \n",
      "+",
      "*A\nR1-1,R1-2,",
  };
  for (const char* in : inputs) {
    SCOPED_TRACE(in);
    EXPECT_EQ(import(in), 0);
    EXPECT_EQ(dump_pads().find("flags=0xc"), std::string::npos);
  }
  EXPECT_EQ(net_import_file(dir.file("none.net").c_str(), 1), 1);
}

// A netlist is read whole before anything is imported: a file with a record
// the netlist does not allow, or one that is no netlist (a placement file, a
// design, a program, UTF-16 text, text without a net), imports nothing. The
// nets, pins and copper stay, the error names the file and the line, and no
// log or question follows.
TEST_F(NetImport, ARefusedRecordOrAFileThatIsNoNetlistImportsNothing) {
  ASSERT_EQ(net_new("A", 1), 0u);
  ASSERT_EQ(net_new("B", 1), 1u);
  b.pin_net("R1", 0, 0).pin_net("C1", 0, 0).pin_net("R2", 1, 1);
  b.on(1).net(0).code(1).seg(-60, 0, 540, 0);
  b.net(1).seg(60, 600, 600, 600).via(600, 1200, 240);
  swap_level = 1;
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("*A\nR1-1 \n")) utf16 += std::string(1, c) + '\0';
  struct row {
    const char* what;
    std::string text;
    int line;                    // of the refused record (-1: any); 0: no netlist at all
    const char* name = nullptr;  // a net name refused, as the message shows it
  };
  const std::string forty_one(41, 'N');
  const row rows[] = {
      // Net names the design could not be saved with: the byte shown as an
      // escape, the name never cut or taken from the next line.
      {"a net name with a control byte",
       "*A\nR1-1 \n*N\x01"
       "1\nR2-2 \n",
       3, "N\\x011"},
      {"a net name with a delete byte",
       "*A\nR1-1 \n\n*N\x7f"
       "1\nR2-2 \n",
       4, "N\\x7f1"},
      {"a first net name with a control byte", "*\x1b[2J\nR1-1 \n", 1, "\\x1b[2J"},
      {"a net name of 41 characters", "*A\nR1-1 \n*" + forty_one + "\nR2-2 \n", 3,
       forty_one.c_str()},
      {"a record without a name", "*A\nR1-1 C1-1 \n*\nR2-1 C2-1 \n*B\nR2-2 \n", 3},
      {"a record with a blank name", "*A\nR1-1 C1-1 \n* \t\nR2-1 \n", 3},
      {"a first record without a name", "*\nR1-1 C1-1 \n*B\nR2-2 \n", 1},
      {"options without a name", "*A\nR1-1 \n*(WIDTH=12)\nR2-2 \n", 3},
      {"a header value that is no swap level", "SWAP=x\n*A\nR1-1 \n", 1},
      {"a swap level out of range", "\n\nSWAP=300\n*A\nR1-1 \n", 3},
      {"options that do not close", "*A\nR1-1 \n*B(WIDTH=12\nR2-2 \n", 3},
      {"a placement file", zt::test_data_text("import/four.plc"), 2},
      {"a design file", zt::test_data_text("designs/min480.ddf"), 2},
      {"text among the pins", "*A\nR1-1 C1-1 \nR2 and more\n*B\nR2-2 \n", 3},
      {"a program",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0*\x03\0\x3E\0\n\x01",
                   17),
       -1},
      {"UTF-16 text", utf16, -1},
      {"text without a net", "no netlist here\n", 0},
      {"an empty file", "", 0},
  };
  message_file_open(message_file_path.c_str());
  error_file_open(error_file_path.c_str());
  const std::string before = dump_design();
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    host.clear_log();
    EXPECT_EQ(import(r.text), 0);
    EXPECT_TRUE(net_import_last.refused);
    EXPECT_EQ(dump_design(), before);
    EXPECT_EQ(swap_level, 1);
    ASSERT_EQ(host.warnings().size(), 1u);
    const std::string shown = host.warnings()[0];
    // A short excerpt of the record, no raw bytes of it.
    EXPECT_LT(shown.size(), 200u) << shown;
    for (const char c : shown)
      EXPECT_TRUE(static_cast<unsigned char>(c) >= ' ' && c != 127) << shown;
    if (r.line == 0)
      EXPECT_EQ(shown, error_fmt(ERR_NOT_A_NETLIST, std::string("in.net"))) << shown;
    else if (r.name)
      EXPECT_EQ(shown, error_fmt(ERR_NETLIST_NET_NAME_UNSTORABLE, std::string("in.net"), r.line,
                                 std::string(r.name)));
    else if (r.line < 0)
      EXPECT_NE(shown.find(". Nothing was imported"), std::string::npos) << shown;
    else
      EXPECT_EQ(shown.rfind("in.net, line " + std::to_string(r.line) + ": bad netlist record", 0),
                0u)
          << shown;
    EXPECT_TRUE(host.questions().empty());
    EXPECT_EQ(log(), "<none>");
  }
  // The file is read twice (checked whole, then imported): a file of more
  // than half the read limit is no file that grew while it was read.
  file_read_limit_set(1024);
  std::string twice = "*A\nR1-1 C1-1 \n";
  while (twice.size() < 700) twice += "\n";
  EXPECT_EQ(import(twice + "*B\nR2-2 \n"), 0);
  EXPECT_FALSE(net_import_last.refused);
  EXPECT_FALSE(net_import_last.interrupted);
  EXPECT_EQ(net_import_last.entries, 2);
  file_read_limit_set(0);
  // The same netlist without the refused record imports; a '*' with only
  // line ends after it ends the list, and bytes from 0x80 up (0xFF too) are
  // characters of a name.
  host.clear_log();
  EXPECT_EQ(import("*A\nR1-1 C1-1 \n*B\xFF\xE9\nR2-2 \n*\n\n"), 0);
  EXPECT_FALSE(net_import_last.refused);
  EXPECT_EQ(pin_nets(), "R1.1=A R1.2=- C1.1=A C1.2=- R2.1=- R2.2=B\xFF\xE9 C2.1=- C2.2=- ");
  EXPECT_TRUE(host.warnings().empty()) << host.warnings()[0];
}

TEST_F(NetImport, CommandAsksForFileAndCode) {
  const std::string path = dir.write("cmd.net", "*GND\nR1-1 \n");
  host.file(path).choose(1);
  EXPECT_EQ(net_import(1), 1);
  // Without the engine's prompt services the list holds no codes: code 1.
  EXPECT_EQ(named_nets(), "0:GND/1 ");
  host.no();
  EXPECT_EQ(net_import(0), 1) << "No with netlist 0 ends";
  std::filesystem::remove(path);
  host.yes();
  EXPECT_EQ(net_import(1), 1);
  EXPECT_EQ(host.warnings().size(), 1u) << "the file is gone";
  EXPECT_TRUE(host.finished());
}

}  // namespace
