/*
 * Checks the status text shown while a DDF design is read, the warning for a failed read, and the
 * path given to a design without a name. The stage tests pass section letters and read the result
 * back through stat_text() or the scripted host's log. The last shown letter and the path
 * variables are globals that outlive a test, so each test sets the state it relies on.
 */
#include "engine/files/ddf_stage.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/db/design.h"
#include "host/errors.h"
#include "host/status.h"
#include "support/host/scripted_backend.h"
#include "support/pelib/message_files.h"

namespace {

struct Stage : ::testing::Test {
  zt::scripted_backend host;
  zt::MessageFiles files;
  // A fatal failure here makes gtest skip the test body, so no test compares texts without its
  // message files.
  void SetUp() override { ASSERT_TRUE(files.ok()); }
};

}  // namespace

TEST_F(Stage, SameLetterTwiceWritesOnceAndUnknownLetterClears) {
  ddf_stage_show('T');
  std::string shown = stat_text();
  EXPECT_EQ(shown, message_fmt(MSG_READING_STAGE, message_text(MSG_STAGE_TECHNOLOGY)));
  // Counted after the first call, so only a write by the repeated 'T' can change it.
  size_t writes = host.status_texts().size();
  ddf_stage_show('T');
  EXPECT_EQ(host.status_texts().size(), writes);
  ddf_stage_show('Q');
  EXPECT_EQ(std::string(stat_text()).find(shown), std::string::npos);
  // '@' and '0' use their own frame.
  ddf_stage_show('@');
  EXPECT_EQ(std::string(stat_text()).rfind(".. ", 0), 0u);
}

TEST_F(Stage, EachSectionLetterShowsItsStage) {
  const struct {
    char letter;
    const char* text;
  } cases[] = {
      {'P', "Reading header"},     {'T', "Reading technology"}, {'S', "Reading shapes"},
      {'C', "Reading components"}, {'L', "Reading traces"},     {'V', "Reading vias"},
      {'N', "Reading nets"},       {'X', "Reading texts"},      {'@', ".. Centring the design"},
      {'0', ".. Design loaded"},
  };
  ddf_stage_show(0);  // whatever an earlier test showed last
  for (const auto& c : cases) {
    ddf_stage_show(c.letter);
    EXPECT_EQ(std::string(stat_text()).rfind(c.text, 0), 0u) << c.letter << ": " << stat_text();
  }
}

TEST_F(Stage, ErrorReportOnlyForFailures) {
  ddf_error_report(0);
  EXPECT_TRUE(host.warnings().empty());
  ddf_error_report(-2);
  // Must stop the test on failure, since the next line indexes the first warning.
  ASSERT_EQ(host.warnings().size(), 1u);
  EXPECT_NE(host.warnings()[0].find(error_fmt(ERR_FILE_ERROR)), std::string::npos);
}

TEST(DesignDefaultPath, NamesAnUnnamedDesignInThePcbsFolder) {
  struct {
    const char* design;
    const char* placement;
    const char* expected;
  } cases[] = {
      {"/work/BOARD1.DDF", "", "/work/BOARD1.DDF"},
      {"", "", "/p/pcbs/temp.ddf"},
      {"", "/in/PANEL.PLC", "/p/pcbs/PANEL.ddf"},
      {"/x/temp.ddf", "/in/PANEL.PLC", "/p/pcbs/PANEL.ddf"},
      {"", "/in.d/PANEL", "/p/pcbs/PANEL.ddf"},
  };
  pcbs_folder = "/p/pcbs";
  // A design already called temp.ddf counts as unnamed: /x/temp.ddf with PANEL.PLC gives
  // /p/pcbs/PANEL.ddf. The dot in /in.d/PANEL belongs to the folder and cuts nothing off.
  for (const auto& c : cases) {
    design_path = c.design;
    plc_path = c.placement;
    EXPECT_EQ(design_default_path(), 0);
    EXPECT_EQ(design_path, c.expected) << c.design << " " << c.placement;
  }
  // A folder too long for any file name is refused; the path stays.
  pcbs_folder = std::string(5000, 'a');
  // The loop leaves a real name here, which would be kept without the long folder being tried.
  design_path.clear();
  plc_path.clear();
  EXPECT_EQ(design_default_path(), -1);
  EXPECT_EQ(design_path, "");
}
