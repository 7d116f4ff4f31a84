#include "host/keypre.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/evq.h"
#include "libs/rtl/mem.h"

namespace {

int to_esc(int) { return KEY_ESC; }
int to_zero(int) { return 0; }
// Returns a code that tells which key reached it.
int tag(int code) { return 10000 + code; }
int other_filter(int code) { return code + 1; }

class KeypreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    evq_reset();
    mem_before_ = mem_used();
  }
  void TearDown() override {
    keypre_remove();
    EXPECT_EQ(mem_used(), mem_before_);
    evq_reset();
  }
  int64_t mem_before_ = 0;
};

TEST_F(KeypreTest, DispatchOfUnboundCodes) {
  struct row {
    int code;
    int want;
  };
  // Without a table everything passes.
  for (int code : {513, 772, 27, 1105, 258, 1300}) EXPECT_EQ(keypre_dispatch(code), code) << code;

  keypre_install(0);
  const std::vector<row> rows = {
      {513, 0},                    // class 2: swallowed
      {532, 0},                    // Shift+F10
      {512 + 41, 0},               // class 2 beyond the slots: swallowed as well
      {772, 772},                  // class 3 comes back
      {768 + 9, 777},              // class 3 beyond the slots
      {27, 27},                    // class 0
      {9, 9},          {65, 65},   // characters of 32 and up are never filtered
      {257, 257},                  // class 1
      {256 + 30, 286}, {1105, 0},  // class 4: swallowed
      {1024 + '!', 0}, {1024 + 'q', 0}, {1280 + 5, 1285},  // classes above 4 come back
  };
  for (const row& r : rows) EXPECT_EQ(keypre_dispatch(r.code), r.want) << r.code;
}

TEST_F(KeypreTest, BindReturnsThePreviousHandler) {
  keypre_install(0);
  EXPECT_EQ(keypre_bind(KEY_RBUTTON, to_esc), nullptr);
  EXPECT_EQ(keypre_dispatch(KEY_RBUTTON), KEY_ESC);  // the right button arrives as Esc
  EXPECT_EQ(keypre_bind(KEY_RBUTTON, to_zero), to_esc);
  EXPECT_EQ(keypre_dispatch(KEY_RBUTTON), 0);
  EXPECT_EQ(keypre_bind(KEY_RBUTTON, nullptr), to_zero);
  EXPECT_EQ(keypre_dispatch(KEY_RBUTTON), 0);  // unbound class 2
  EXPECT_EQ(keypre_dispatch(KEY_LBUTTON), 0);
}

TEST_F(KeypreTest, BindingTable) {
  keypre_install(0);
  struct row {
    const char* name;
    int bound;    // the code bound to `tag`
    bool stored;  // whether a slot took it (keypre_bind later returns tag)
    int probe;    // the code dispatched
    int want;     // its result
  };
  const std::vector<row> rows = {
      {"Tab", 9, true, 9, 10009},
      {"character 0", 0, true, 0, 10000},
      {"character 32 has no slot", 32, false, 32, 32},
      {"F10", 522, true, 522, 10522},
      {"last function slot", 512 + 40, true, 512 + 40, 10552},
      {"function value 41 has no slot", 512 + 41, false, 512 + 41, 0},
      {"End", 257, true, 257, 10257},
      {"258 is stored but never dispatched", 258, true, 258, 258},
      {"264 is stored but never dispatched", 264, true, 264, 264},
      {"navigation value 20", 256 + 20, true, 256 + 20, 10276},
      {"navigation value 21 has no slot", 256 + 21, false, 256 + 21, 277},
      {"keypad '*'", 772, true, 772, 10772},
      {"keypad value 7 has no slot", 768 + 7, false, 768 + 7, 775},
      {"Ctrl+9 (index 9)", 1081, true, 1081, 11081},
      {"Ctrl+Q (index 26)", 1105, true, 1105, 11105},
      {"Ctrl+q uses the Ctrl+Q slot", 1024 + 'q', true, 1105, 11105},
      {"Ctrl+= (index 37)", 1024 + '=', true, 1024 + '=', 11085},
      {"class 5", 1280 + 1, false, 1280 + 1, 1281},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    keypre_clear();
    EXPECT_EQ(keypre_bind(r.bound, tag), nullptr);
    EXPECT_EQ(keypre_dispatch(r.probe), r.want);
    EXPECT_EQ(keypre_bind(r.bound, nullptr), r.stored ? tag : nullptr);
  }
}

TEST_F(KeypreTest, CtrlSlotsShareIndexZeroForOtherCharacters) {
  keypre_install(0);
  keypre_bind(key_ctrl('0'), tag);
  // '!' has no index of its own: it reaches the Ctrl+0 handler.
  EXPECT_EQ(keypre_dispatch(key_ctrl('!')), 10000 + key_ctrl('!'));
  EXPECT_EQ(keypre_dispatch(key_ctrl('q')), 0);
  keypre_bind(key_ctrl('Q'), to_esc);
  EXPECT_EQ(keypre_dispatch(key_ctrl('q')), KEY_ESC);
}

TEST_F(KeypreTest, AltIndexTable) {
  struct row {
    int ch;
    int want;
  };
  const std::vector<row> rows = {{'0', 0},  {'9', 9},  {'A', 10}, {'Q', 26}, {'Z', 35},
                                 {'-', 36}, {'=', 37}, {'!', 0},  {'a', 0},  {200, 0}};
  for (const row& r : rows) EXPECT_EQ(keypre_alt_index(r.ch), r.want) << r.ch;
}

TEST_F(KeypreTest, BindWithoutTableDoesNothing) {
  EXPECT_EQ(keypre_bind(KEY_RBUTTON, to_esc), nullptr);
  keypre_install(0);
  EXPECT_EQ(keypre_dispatch(KEY_RBUTTON), 0);
}

TEST_F(KeypreTest, InstallClearRemoveKeepThePreviousFilter) {
  key_filter_set(other_filter);
  EXPECT_EQ(keypre_install(7), other_filter);
  EXPECT_EQ(key_filter_apply(513), 0);  // the pre-processor is the filter now
  keypre_bind(9, tag);
  keypre_clear();
  EXPECT_EQ(keypre_dispatch(9), 9);  // bindings gone
  keypre_remove();
  EXPECT_EQ(key_filter_apply(513), 514);  // the previous filter is back
  EXPECT_EQ(keypre_dispatch(513), 513);   // as if never installed
}

TEST_F(KeypreTest, InstallingTwiceStillRestoresTheOriginalFilter) {
  key_filter_set(other_filter);
  keypre_install(0);
  keypre_bind(9, tag);
  EXPECT_EQ(keypre_install(0), keypre_dispatch);
  EXPECT_EQ(keypre_dispatch(9), 9);  // install clears the table
  keypre_remove();
  EXPECT_EQ(key_filter_apply(27), 28);
}

TEST_F(KeypreTest, KeysReadThroughTheFilter) {
  keypre_install(0);
  keypre_bind(KEY_RBUTTON, to_esc);
  key_post(KEY_RBUTTON);
  input_poll();
  EXPECT_EQ(key_filter_apply(key_take()), KEY_ESC);
}

}  // namespace
