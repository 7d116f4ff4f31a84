// The shape editor's pads on a work area loaded directly: rows of pads with
// pitches in mils, hundredths of a millimetre and design units, names
// increased in place, refusals (a taken slot, 1000 pins, a row too long, a
// place outside the shape's range), the reference pin kept across deletes,
// moving with quarter turns (surface pads over the bottom side), changing a
// pad, and the pitch conversion itself. Each case compares the work area.
#include "engine/edit/shape_pins.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/shape.h"
#include "engine/edit/shape_editor.h"
#include "engine/edit/shape_editor_ops.h"
#include "engine/engine_life.h"
#include "engine/ui/modes.h"
#include "engine/ui/shape_mode.h"
#include "host/evq.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"

namespace zt {
namespace {

int no_key(int) { return 0; }

// The work area as the editor stores it (the shape dump of the packed
// record: reference pin first, then by name) and the reference pin's name.
std::string work_dump() {
  // shape_pack hands back a record this function must free. The dump is taken into a std::string
  // first, so nothing refers to the record after shape_rec_free.
  shape_rec* s = shape_pack("WORK");
  std::string out = shape_dump(s);
  shape_rec_free(s);
  // The reference pin is kept as an index into the work area, with a negative value for none. The
  // dump carries its name instead, so a test still sees the right pin after deletes have shifted
  // the indexes.
  const int ref = shape_pin1_get();
  out += "reference " + (ref >= 0 ? "\"" + std::string(shape_work_pin_name(ref)) + "\"" : "none");
  return out;
}

// The pins in work-area order: "name@x,y" each.
std::string pins() {
  std::string out;
  // Unlike work_dump, this walks the slots in storage order, so it shows whether a pin was added
  // at the end or moved in its old slot.
  for (int i = 0; i < shape_work_pad_count; ++i) {
    const shape_pin& p = shape_work_pads[i];
    if (!out.empty()) out += ' ';
    out +=
        std::string(shape_work_pin_name(i)) + "@" + std::to_string(p.x) + "," + std::to_string(p.y);
  }
  return out;
}

shape_pin pad(int code, int32_t x, int32_t y, int rotation = 0, uint32_t layers = 1) {
  // The fields not set here stay zero. Rotation is in 1/64 degree, so a full turn of 23040 still
  // fits the 16-bit field; layers is a bit mask, where the default 1 is the top side of a surface
  // pad and 2 the bottom.
  shape_pin p{};
  p.pad_code = static_cast<uint8_t>(code);
  p.rotation = static_cast<int16_t>(rotation);
  p.layers = layers;
  p.x = x;
  p.y = y;
  return p;
}

// key_bind returns the handler it replaces, so binding no_key and then putting the old handler
// back reads the binding without changing it. A null result means a move has released the middle
// button again.
bool middle_unbound() {
  const keypre_handler h = key_bind(KEY_MBUTTON, no_key);
  key_bind(KEY_MBUTTON, h);
  return h == nullptr;
}

// Fixture with an empty work area named T1, resolution 1 and default pad settings. The editor
// keeps its state in globals, so SetUp brings them to a known start and TearDown undoes what the
// tests change; the scripted backend supplies clicks, keys and dialog answers.
class ShapePins : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    grid_size = 10;
    shape_work_alloc();
    shape_work_clear();
    ASSERT_EQ(shape_work_name_set("T1"), 0);
    shape_pin_defaults();
    // Cleared after the setup calls, so that a 1 seen later comes from the command under test.
    shape_edit_modified = 0;
    // The view shows the work area as the editor draws it.
    shape_edit_active = 1;
    // The former callback is kept for TearDown. The mapping and the first paint come after the
    // callback is installed, so the surface starts out showing this work area and later screen
    // checks have a matching view to begin from.
    previous_redraw = redraw_callback_set(shape_view_redraw_rect);
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
  }
  void TearDown() override {
    redraw_callback_set(previous_redraw);
    shape_edit_active = 0;
    shape_pins_reset();
    shape_objects_reset();
    // The resolution cases change this ratio, and it is global: left at 2, a later row with a
    // pitch of 100 mils would step 240 units instead of 120.
    res_ratio_num = res_ratio_den = 1;
    engine_exit(0);
  }

  // A row placed at a fixed start without input.
  int row(const char* first_name, int step, int first, int last, int32_t xp, char xu, int32_t yp,
          char yu, int number_part = 1, int32_t x = 0, int32_t y = 0) {
    // shape_pads_place counts the name up in the caller's buffer, so it needs a writable copy with
    // room for the longest pin name and its terminator.
    char name[SHAPE_PIN_NAME_MAX + 1] = {};
    std::snprintf(name, sizeof name, "%s", first_name);
    command_session s(ui);
    return s.run([&] {
      // The leading 1 says that x and y already hold the start, so no click is read. With 0 the
      // command asks for the first position.
      return shape_pads_place(1, x, y, step, name, first, last, xp, xu, yp, yu, number_part);
    });
  }

  scripted_engine_backend ui;
  board_builder b;
  redraw_fn previous_redraw = nullptr;
};

// At resolution 1 a mil is 1.2 units, so 100 mils give 120. Offsets are converted from the whole
// distance, not summed from rounded steps: at -3 mils the third pad lies at -7.2, stored as -7,
// where two steps of -4 would give -8. A number step of 2 still moves one pitch per pad.
TEST_F(ShapePins, RowsOfPadsByPitchUnitAndStep) {
  struct row_case {
    const char* what;
    const char* name;
    int step, first, last;
    int32_t xp;
    char xu;
    int32_t yp;
    char yu;
    int32_t resolution;
    const char* pins;
    const char* reference;
  };
  const row_case cases[] = {
      {"100 mils", "1", 1, 1, 4, 100, 'I', 0, 'I', 1, "1@0,0 2@120,0 3@240,0 4@360,0", "1"},
      {"254 hundredths of a mm", "1", 1, 1, 3, 254, 'M', 0, 'M', 1, "1@0,0 2@120,0 3@240,0", "1"},
      {"design units down", "1", 1, 1, 3, 0, 'U', -50, 'U', 1, "1@0,0 2@0,-50 3@0,-100", "1"},
      {"mils at resolution 2", "1", 1, 1, 3, 100, 'I', 0, 'U', 2, "1@0,0 2@240,0 3@480,0", "1"},
      {"step 2 from 2", "2", 2, 2, 8, 0, 'U', 10, 'U', 1, "2@0,0 4@0,10 6@0,20 8@0,30", "none"},
      {"letters and numbers", "A1", 1, 1, 3, -3, 'I', 0, 'U', 1, "A1@0,0 A2@-4,0 A3@-7,0", "A1"},
      {"no number part: one pin moved", "GND", 1, 1, 3, 20, 'U', 0, 'U', 1, "GND@40,0", "none"},
  };
  for (const row_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Pins left from the case before would be moved instead of added, since a row reuses a pin
    // that has the same name, and the order and the reference would then differ.
    shape_work_clear();
    res_ratio_num = c.resolution;
    // Without a number part the name never changes, so the three placements from 1 to 3 hit the
    // same pin GND: it is added at 0 and moved to 20, then to 40.
    const int number_part = std::string(c.name) == "GND" ? 0 : 1;
    EXPECT_EQ(row(c.name, c.step, c.first, c.last, c.xp, c.xu, c.yp, c.yu, number_part), 1);
    EXPECT_EQ(pins(), c.pins);
    // The row sets the reference when its number part reaches 1, as in "1" or "A1". A row that
    // starts at 2, or has no number part, leaves it at none.
    const int ref = shape_pin1_get();
    EXPECT_EQ(ref >= 0 ? std::string(shape_work_pin_name(ref)) : std::string("none"), c.reference);
  }
}

TEST_F(ShapePins, AFourteenPinRowWithItsWorkArea) {
  EXPECT_EQ(row("1", 1, 1, 14, 100, 'I', 0, 'I'), 1);
  std::string want =
      "shape \"WORK\" extent 0 0 0 0 points 0 pins 14 arcs 0 atts 0\n"
      "name_text x 0 y 0 h 0 w 0 line 0 angle 0\n"
      "alias_text x 0 y 0 h 0 w 0 line 0 angle 0\n";
  // The pins are expected in numeric order, with "10" after "9", which a plain text sort of the
  // names would not give. Pin i lies at 120 * i, so the fourteenth is at 1560.
  for (int i = 0; i < 14; ++i)
    want += "pin " + std::to_string(i) + " \"" + std::to_string(i + 1) +
            "\" code 1 rot 0 layers FFFFFFFF at " + std::to_string(120 * i) + " 0\n";
  want += "reference \"1\"";
  EXPECT_EQ(work_dump(), want);
  EXPECT_EQ(shape_edit_modified, 1);
}

TEST_F(ShapePins, ExistingNamesAreMovedNotAdded) {
  shape_pad_code_set(SMD);
  ASSERT_EQ(shape_work_pin_add(pad(SMD, 500, 500), "3"), 0);
  ASSERT_EQ(shape_work_pin_add(pad(SMD, 600, 500), "X"), 0);
  // The reference is cleared so that the final check proves the row itself set it to pin "1".
  shape_pin1_set(-1);
  // The code is switched after the two surface pads are added, so pin "3" shows that a moved pin
  // also takes the current pad code and layers. It keeps slot 0, while 1, 2 and 4 are appended
  // behind X.
  shape_pad_code_set(TH);
  EXPECT_EQ(row("1", 1, 1, 4, 0, 'U', 100, 'U'), 1);
  EXPECT_EQ(pins(), "3@0,200 X@600,500 1@0,0 2@0,100 4@0,300");
  EXPECT_EQ(shape_work_pads[0].pad_code, TH);
  EXPECT_EQ(shape_work_pads[0].layers, 0xFFFFFFFFu);
  EXPECT_EQ(std::string(shape_work_pin_name(shape_pin1_get())), "1");
}

// The sign of the working angle carries the side of a surface pad: negative means bottom, layer
// mask 2. The stored rotation is brought into 0 to 23039, so -5760 becomes 17280 and -23040
// becomes 0. A drilled pad takes the layers that were set, 0x0F here, whatever the sign.
TEST_F(ShapePins, SurfacePadsTakeTheSideOfTheRotation) {
  struct side_case {
    int code, angle;
    uint32_t layers;
    int stored;
  };
  const side_case cases[] = {
      {SMD, 0, 1, 0},      {SMD, 5760, 1, 5760},     {SMD, -5760, 2, 17280},
      {SMD, -23040, 2, 0}, {TH, -5760, 0x0F, 17280},
  };
  shape_pad_layers_set(0x0F);
  int i = 0;
  for (const side_case& c : cases) {
    SCOPED_TRACE(i);
    shape_pad_code_set(c.code);
    shape_pad_angle = c.angle;
    const std::string name = std::to_string(i + 1);
    command_session s(ui);
    // The index equals the current pin count, which appends a pin; an index below the count would
    // address an existing one.
    EXPECT_EQ(s.run([&] { return shape_pin_place(i * 100, 0, i, name.c_str(), ""); }), 1);
    EXPECT_EQ(shape_work_pads[i].layers, c.layers);
    EXPECT_EQ(shape_work_pads[i].rotation, c.stored);
    ++i;
  }
  // Placing never makes a reference pin without the number part "1".
  EXPECT_EQ(shape_pin1_get(), -1);
}

// A refusal ends the row with 0 but does not take back the pads placed before it. The blocks build
// on each other: later ones expect the pins left by earlier ones, so their order matters.
TEST_F(ShapePins, RefusedPadsEndTheRow) {
  // A slot taken by another pin: the row stops there, message 13.
  ASSERT_EQ(shape_work_pin_add(pad(TH, 240, 0), "X"), 0);
  {
    char name[SHAPE_PIN_NAME_MAX + 1] = "1";
    command_session s(ui);
    EXPECT_EQ(s.run([&] { return shape_pads_place(1, 0, 0, 1, name, 1, 5, 100, 'I', 0, 'I', 1); }),
              0);
    EXPECT_TRUE(s.shown(MSG_PAD_POSITION_TAKEN, message_channel::status));
    // The buffer is left at the name of the refused pad: 1 and 2 went to 0 and 120, and 3 would
    // have landed on X at 240.
    EXPECT_STREQ(name, "3");
  }
  EXPECT_EQ(pins(), "X@240,0 1@0,0 2@120,0");

  // A row longer than a shape holds: nothing placed.
  {
    command_session s(ui);
    // The numbers 1 to 1001 ask for one pad more than a shape can hold. This is found before the
    // first placement, unlike the taken slot above, so the count stays at 3.
    EXPECT_EQ(s.run([&] {
      char name[SHAPE_PIN_NAME_MAX + 1] = "10";
      return shape_pads_place(1, 0, 1000, 1, name, 1, 1001, 10, 'U', 0, 'U', 1);
    }),
              0);
    EXPECT_TRUE(s.shown(ERR_TOO_MANY_SHAPE_PADS));
  }
  EXPECT_EQ(shape_work_pad_count, 3);

  // A place outside the shape's coordinate range.
  {
    command_session s(ui);
    // Pads at 53000 and 54000 are still in range and stay; the third, at 55000, is refused.
    EXPECT_EQ(s.run([&] {
      char name[SHAPE_PIN_NAME_MAX + 1] = "20";
      return shape_pads_place(1, 53000, 0, 1, name, 1, 3, 1000, 'U', 0, 'U', 1);
    }),
              0);
    EXPECT_TRUE(s.shown(ERR_OUTSIDE_WORKING_AREA));
  }
  EXPECT_EQ(pins(), "X@240,0 1@0,0 2@120,0 20@53000,0 21@54000,0");

  // A pad code the design does not define: its pad would have no copper.
  shape_pad_code_set(50);
  {
    command_session s(ui);
    EXPECT_EQ(s.run([&] {
      char name[SHAPE_PIN_NAME_MAX + 1] = "30";
      return shape_pads_place(1, 0, 500, 1, name, 1, 3, 100, 'U', 0, 'U', 1);
    }),
              0);
    EXPECT_TRUE(s.shown(ERR_SHAPE_PAD_CODES_UNDEFINED));
  }
  EXPECT_EQ(pins(), "X@240,0 1@0,0 2@120,0 20@53000,0 21@54000,0");
}

TEST_F(ShapePins, TheThousandthPinIsTheLast) {
  // Two slots are left free, so Q1 and Q2 fill the table and Q3 is the pad refused. The filler
  // pads sit 10 units apart at y 0, away from the row at y 100, so no refusal can come from a
  // taken place.
  for (int i = 0; i < SHAPE_MAX_PINS - 2; ++i)
    ASSERT_EQ(shape_work_pin_add(pad(TH, i * 10, 0), ("P" + std::to_string(i)).c_str()), 0);
  command_session s(ui);
  EXPECT_EQ(s.run([&] {
    char name[SHAPE_PIN_NAME_MAX + 1] = "Q1";
    return shape_pads_place(1, 0, 100, 1, name, 1, 5, 10, 'U', 0, 'U', 1);
  }),
            0);
  EXPECT_TRUE(s.shown(ERR_TOO_MANY_SHAPE_PADS));
  EXPECT_EQ(shape_work_pad_count, SHAPE_MAX_PINS);
  EXPECT_STREQ(shape_work_pin_name(SHAPE_MAX_PINS - 1), "Q2");
  // The index itself beyond the table.
  command_session s2(ui);
  EXPECT_EQ(s2.run([] { return shape_pin_place(0, 500, SHAPE_MAX_PINS, "Z", ""); }), 0);
  EXPECT_TRUE(s2.shown(ERR_TOO_MANY_SHAPE_PADS));
  EXPECT_EQ(shape_work_pad_count, SHAPE_MAX_PINS);
}

TEST_F(ShapePins, PadCodesOfNewPads) {
  struct code_case {
    int set, kept;
  };
  // 255 marks a free slot, which the pick and the drawing pass over.
  const code_case cases[] = {{SMD, SMD}, {0, 0}, {254, 254}, {255, 254}, {300, 254}, {-1, 254}};
  // Values outside 0 to 254 are kept as 254, negative ones too. Cutting them to eight bits instead
  // would turn 300 into 44 and -1 into the free-slot mark.
  for (const code_case& c : cases) {
    SCOPED_TRACE(c.set);
    shape_pad_code_set(c.set);
    EXPECT_EQ(shape_pad_code_get(), c.kept);
  }
  shape_pin_defaults();
  EXPECT_EQ(shape_pad_code_get(), 1);
  EXPECT_EQ(shape_pad_layers_get(), 0xFFFFFFFFu);
}

TEST_F(ShapePins, IndexesOutsideThePinsChangeNothing) {
  ASSERT_EQ(shape_work_pin_add(pad(TH, 0, 0), "1"), 0);
  const std::string before = work_dump();
  // With one pin stored, index 0 is that pin and 1 would append. Index 2 would leave a gap, so it
  // is refused like -1 and 999.
  for (int index : {-1, 2, 999}) {
    SCOPED_TRACE(index);
    command_session s(ui);
    EXPECT_EQ(s.run([&] { return shape_pin_place(50, 50, index, "9", "9"); }), 0);
  }
  shape_pin outside = pad(TH, 0, 0);
  command_session s(ui);
  EXPECT_EQ(s.run([&] {
    // Three pointers that are no pin of the work area: null, the slot just past the last pin, and
    // a pad outside the table whose values equal those of pin 1. Pins are therefore told by
    // address, not by content.
    return shape_pin_move(nullptr) + shape_pin_delete(shape_work_pads + 1) +
           shape_pin_change(&outside);
  }),
            0);
  EXPECT_EQ(work_dump(), before);
  EXPECT_EQ(shape_edit_modified, 0);
}

// A name of 20 characters is refused as too long, while the empty name and the one with a
// semicolon are refused without that message.
TEST_F(ShapePins, PinNamesThatCannotBeStoredAreRefused) {
  struct name_case {
    const char* name;
    bool too_long;
  };
  const name_case cases[] = {{"ABCDEFGHIJKLMNOPQRST", true}, {"", false}, {"A;B", false}};
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.name);
    command_session s(ui);
    EXPECT_EQ(s.run([&] { return shape_pin_place(0, 0, shape_work_pad_count, c.name, ""); }), 0);
    EXPECT_EQ(s.shown(ERR_TEXT_TOO_LONG), c.too_long);
  }
  EXPECT_EQ(shape_work_pad_count, 0);
  // A name whose number outgrows the field ends the row at that pad.
  command_session s(ui);
  EXPECT_EQ(s.run([&] {
    char name[SHAPE_PIN_NAME_MAX + 1] = "ABCDEFGHIJKLMNOPQR9";
    // The first name has 19 characters and fits. Counting its 9 up to 10 makes 20, so the row ends
    // with 0 after one pad, which stays.
    return shape_pads_place(1, 0, 0, 1, name, 1, 3, 10, 'U', 0, 'U', 1);
  }),
            0);
  EXPECT_EQ(pins(), "ABCDEFGHIJKLMNOPQR9@0,0");
}

TEST_F(ShapePins, TheFirstPositionIsAskedWithThePadAndCode) {
  shape_pad_code_set(SMD);
  {
    // Clicks and keys are queued before s.run and consumed while the command runs, so the script
    // must be complete by then.
    command_session s(ui);
    ui.click(300, -200);
    char name[SHAPE_PIN_NAME_MAX + 1] = "7";
    EXPECT_EQ(s.run([&] { return shape_pads_place(0, 0, 0, 1, name, 7, 8, 10, 'U', 0, 'U', 1); }),
              1);
    EXPECT_TRUE(s.shown(MSG_PLACE_PADS_FIRST_POSITION, message_channel::status));
    bool named = false;
    for (const shown_message& m : s.messages())
      if (m.text.find("pad 7 (pad code 2)") != std::string::npos) named = true;
    EXPECT_TRUE(named);
  }
  EXPECT_EQ(pins(), "7@300,-200 8@310,-200");
  {
    command_session s(ui);
    ui.key(KEY_ESC);
    char name[SHAPE_PIN_NAME_MAX + 1] = "9";
    // Escape at the position prompt ends the command with 1, not with the 0 of a refusal, so the
    // unchanged pin list is what shows that nothing was placed.
    EXPECT_EQ(s.run([&] { return shape_pads_place(0, 0, 0, 1, name, 9, 9, 10, 'U', 0, 'U', 1); }),
              1);
  }
  EXPECT_EQ(pins(), "7@300,-200 8@310,-200");
}

// Later pins close up over a deleted one, so the reference index has to follow its pin: with C as
// reference, deleting A moves it from 2 to 1. Deleting a pin behind it leaves the index alone, and
// deleting the reference pin itself gives -1.
TEST_F(ShapePins, DeletingKeepsNamesWithTheirPinsAndTheReference) {
  struct delete_case {
    int reference, deleted;
    const char* left;
    int reference_after;
  };
  const delete_case cases[] = {
      {2, 0, "B@10,0 C@20,0 D@30,0", 1},
      {2, 2, "A@0,0 B@10,0 D@30,0", -1},
      {1, 3, "A@0,0 B@10,0 C@20,0", 1},
      {0, 3, "A@0,0 B@10,0 C@20,0", 0},
  };
  for (const delete_case& c : cases) {
    SCOPED_TRACE(c.deleted);
    shape_work_clear();
    const char* names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(shape_work_pin_add(pad(TH, i * 10, 0), names[i]), 0);
    shape_pin1_set(c.reference);
    command_session s(ui);
    ui.yes();
    EXPECT_EQ(s.run([&] { return shape_pin_delete(&shape_work_pads[c.deleted]); }), 1);
    EXPECT_TRUE(s.shown(MSG_DELETE_MARKED_ITEM, message_channel::question));
    EXPECT_EQ(pins(), c.left);
    EXPECT_EQ(shape_pin1_get(), c.reference_after);
  }
  // No keeps everything, and the cross is gone.
  const std::string before = work_dump();
  shape_edit_modified = 0;
  command_session s(ui);
  ui.no();
  EXPECT_EQ(s.run([] { return shape_pin_delete(&shape_work_pads[1]); }), 0);
  EXPECT_EQ(work_dump(), before);
  EXPECT_EQ(shape_edit_modified, 0);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ShapePins, MovingADrilledPadWithTurnsAndATakenPlace) {
  ASSERT_EQ(shape_work_pin_add(pad(TH, 0, 0, 0, 0x3), "1"), 0);
  ASSERT_EQ(shape_work_pin_add(pad(TH, 100, 0), "2"), 0);
  std::vector<int> angles;
  // Queued through run(), this reads the editor's working angle between two inputs, while the drag
  // is still going on.
  auto angle = [&] { angles.push_back(shape_pad_angle); };
  command_session s(ui);
  ui.key(KEY_MBUTTON)
      .run(angle)
      .click(200, 100)  // a quarter turn, then placed
      .click(100, 0)    // pin 2's place: refused
      .key(KEY_MBUTTON)
      .run(angle)
      .key(KEY_MBUTTON)
      .run(angle)
      .key(KEY_MBUTTON)
      .run(angle)
      .click(300, 100)
      .key(KEY_ESC);
  // The refused click at pin 2's place does not end the drag: the later turns and the click at
  // 300,100 still count. Each middle click takes off 5760, wrapping from 0 to 17280, so four of
  // them bring the pad back to 0.
  EXPECT_EQ(s.run([] { return shape_pin_move(&shape_work_pads[0]); }), 1);
  EXPECT_EQ(angles, (std::vector<int>{17280, 11520, 5760, 0}));
  EXPECT_TRUE(s.shown(MSG_PAD_NAME, message_channel::status));
  EXPECT_TRUE(s.shown(MSG_PIN_ROTATION, message_channel::status));
  EXPECT_TRUE(s.shown(MSG_PAD_POSITION_TAKEN, message_channel::status));
  EXPECT_EQ(pins(), "1@300,100 2@100,0");
  EXPECT_EQ(shape_work_pads[0].rotation, 0);
  EXPECT_EQ(shape_work_pads[0].layers, 0x3u);  // a drilled pad keeps its layers
  EXPECT_EQ(shape_edit_modified, 1);
  EXPECT_TRUE(middle_unbound());
  EXPECT_EQ(screen_check(ui), "");
}

// Eight quarter turns make one cycle over both sides. After 270, 180 and 90 degrees the fourth
// turn gives -23040, which is 0 degrees on the bottom, and four more lead through the negative
// angles back to 0 on top.
TEST_F(ShapePins, ASurfacePadTurnsOverTheBottomAndBack) {
  ASSERT_EQ(shape_work_pin_add(pad(SMD, 0, 0), "1"), 0);
  std::vector<int> angles;
  std::vector<std::string> placed;
  auto angle = [&] { angles.push_back(shape_pad_angle); };
  auto place = [&] {
    const shape_pin& p = shape_work_pads[0];
    placed.push_back(std::to_string(p.rotation) + "/" + std::to_string(p.layers));
  };
  command_session s(ui);
  for (int i = 0; i < 8; ++i) {
    ui.key(KEY_MBUTTON).run(angle);
    // The pad is put down after the fourth and eighth turn, at angles -23040 and 0. Both are
    // stored as rotation 0, so just the layer mask, 2 and then 1, tells them apart.
    if (i % 4 == 3) ui.click(10 * i, 0).run(place);
  }
  ui.key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_pin_move(&shape_work_pads[0]); }), 1);
  EXPECT_EQ(angles, (std::vector<int>{17280, 11520, 5760, -23040, -17280, -11520, -5760, 0}));
  EXPECT_EQ(placed, (std::vector<std::string>{"0/2", "0/1"}));
  std::vector<std::string> status = ui.status_texts();
  auto said = [&](const std::string& text) {
    for (const std::string& t : status)
      if (t.find(text) != std::string::npos) return true;
    return false;
  };
  // The side is named and the degrees stay within 0..359 on both sides.
  EXPECT_TRUE(said("Rotation 270 deg"));
  EXPECT_TRUE(said("Rotation 0 deg, bottom side"));
  EXPECT_TRUE(said("Rotation 90 deg, bottom side"));
  EXPECT_TRUE(said("Rotation 270 deg, bottom side"));
  EXPECT_FALSE(said("Rotation -"));
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ShapePins, ABottomPadMovedWithoutATurnKeepsItsRotation) {
  ASSERT_EQ(shape_work_pin_add(pad(SMD, 0, 0, 5760, 2), "1"), 0);
  command_session s(ui);
  // A bottom pad is picked up with a full turn taken off its stored rotation, 5760 - 23040 =
  // -17280, so that the sign names the side. Placing it must add the turn again, or the stored
  // 5760 would be lost.
  ui.run([] { EXPECT_EQ(shape_pad_angle, 5760 - 23040); }).click(50, 50).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return shape_pin_move(&shape_work_pads[0]); }), 1);
  EXPECT_EQ(work_dump(),
            "shape \"WORK\" extent 0 0 0 0 points 0 pins 1 arcs 0 atts 0\n"
            "name_text x 0 y 0 h 0 w 0 line 0 angle 0\n"
            "alias_text x 0 y 0 h 0 w 0 line 0 angle 0\n"
            "pin 0 \"1\" code 2 rot 5760 layers 00000002 at 50 50\n"
            "reference \"1\"");
}

TEST_F(ShapePins, ChangingAPadThroughItsDialog) {
  ASSERT_EQ(shape_work_pin_add(pad(TH, 0, 0), "1"), 0);
  ASSERT_EQ(shape_work_pin_add(pad(TH, 100, 0), "2"), 0);
  {
    command_session s(ui);
    ui.change_pad([](shape_pin* p) {
      p->pad_code = SMD;
      // A negative angle from the dialog is stored within one turn: -5760 + 23040 = 17280.
      p->rotation = -5760;
    });
    EXPECT_EQ(s.run([] { return shape_pin_change(&shape_work_pads[1]); }), 1);
  }
  EXPECT_EQ(shape_work_pads[1].pad_code, SMD);
  EXPECT_EQ(shape_work_pads[1].rotation, 17280);
  EXPECT_EQ(shape_edit_modified, 1);
  // Cancelled, or put on another pin's place: nothing changes.
  const std::string before = work_dump();
  shape_edit_modified = 0;
  {
    command_session s(ui);
    ui.cancel(engine_dialog::change_pad);
    EXPECT_EQ(s.run([] { return shape_pin_change(&shape_work_pads[0]); }), 0);
  }
  {
    command_session s(ui);
    // Pin 1 would land on 100,0, where pin 2 lies. The check comes after the dialog was accepted,
    // and the pad keeps its old values.
    ui.change_pad([](shape_pin* p) { p->x = 100; });
    EXPECT_EQ(s.run([] { return shape_pin_change(&shape_work_pads[0]); }), 0);
    EXPECT_TRUE(s.shown(MSG_PAD_POSITION_TAKEN, message_channel::status));
  }
  EXPECT_EQ(work_dump(), before);
  EXPECT_EQ(shape_edit_modified, 0);
  EXPECT_EQ(screen_check(ui), "");
}

// Mils count 1.2 units and hundredths of a millimetre 120/254, times the resolution; 'U' and a
// zero unit pass through unscaled. Results round to the nearest unit on both sides of zero, so 3
// mils (3.6) give 4 and -3 give -4. A resolution of 0 counts as 1, and results beyond 32 bits stop
// at the limits instead of wrapping.
TEST(ShapePitch, UnitsResolutionAndRounding) {
  struct pitch_case {
    int64_t pitch;
    char unit;
    int32_t resolution;
    int32_t units;
  };
  const pitch_case cases[] = {
      {100, 'I', 1, 120},
      {254, 'M', 1, 120},
      {3, 'I', 1, 4},
      {-3, 'I', 1, -4},
      {-1, 'I', 1, -1},
      {2, 'M', 1, 1},
      {-2, 'M', 1, -1},
      {100, 'I', 2, 240},
      {127, 'M', 3, 180},
      {7, 'U', 5, 7},
      {-7, 0, 1, -7},
      {5, 'I', 0, 6},
      {int64_t{1} << 35, 'I', 1, std::numeric_limits<int32_t>::max()},
      {-(int64_t{1} << 50), 'M', 1000, std::numeric_limits<int32_t>::min()},
  };
  for (const pitch_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pitch) + c.unit);
    EXPECT_EQ(shape_pitch_units(c.pitch, c.unit, c.resolution), c.units);
  }
}

}  // namespace
}  // namespace zt
