// The application object, the document and the utility library: the command
// line, window placement, paths, the crash log, one instance per user, and
// New/Open/Save/close through the document with a design-file double.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocalServer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <deque>
#include <fstream>
#include <thread>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/trc.h"
#include "engine/engine_life.h"
#include "engine/files/design_io.h"
#include "engine/ui/modes.h"
#include "frontend/dlg_small.h"
#include "frontend/zb_app.h"
#include "frontend/zb_cmdline.h"
#include "frontend/zb_cmds.h"
#include "frontend/zb_crash.h"
#include "frontend/zb_doc.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_help.h"
#include "frontend/zb_instance.h"
#include "frontend/zb_placement.h"
#include "frontend/zb_util.h"
#include "host/prompts.h"
#include "libs/rtl/fatal.h"
#include "libs/rtl/safefile.h"
#include "program_fixture.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

// ---- Pure functions -----------------------------------------------------------------------

TEST(ShellCommandLine, ArgumentListsGiveFlagsFoldersAndFile) {
  struct row {
    std::vector<std::string> args;
    bool ids;
    std::string project, pcbs, file;
  };
  const row rows[] = {
      {{}, false, "", "", ""},
      {{"-!"}, true, "", "", ""},
      {{"--show-help-ids"}, true, "", "", ""},
      {{"-D/home/u/work"}, false, "/home/u/work", "/home/u/work/PCBS", ""},
      {{"--project-dir=/home/u/work/"}, false, "/home/u/work", "/home/u/work/PCBS", ""},
      {{"-Dwork"}, false, "/cwd/work", "/cwd/work/PCBS", ""},
      // An absolute path is a file, not a flag.
      {{"/home/u/board.DDF"}, false, "", "", "/home/u/board.DDF"},
      // A relative file is taken in the current folder.
      {{"board.DDF"}, false, "", "", "/cwd/board.DDF"},
      {{"../x/board.DDF"}, false, "", "", "/x/board.DDF"},
      // A flag after the file; the last file wins.
      {{"a.DDF", "b.DDF", "-!"}, true, "", "", "/cwd/b.DDF"},
      // "--" ends the flags.
      {{"--", "-!.DDF"}, false, "", "", "/cwd/-!.DDF"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.args));
    const zb_command_line cl = zb_parse_command_line(r.args, "/cwd");
    EXPECT_EQ(cl.show_help_ids, r.ids);
    EXPECT_EQ(cl.project_dir, r.project);
    EXPECT_EQ(cl.pcbs_dir, r.pcbs);
    EXPECT_EQ(cl.file, r.file);
  }
  EXPECT_EQ(zb_parse_command_line({"--screenshot", "w.png", "b.DDF"}, "/t").screenshot, "/t/w.png");
}

// --help gives the usage text and 0; an unknown option or a flag without its
// value gives one error line and 2, and never a window.
TEST(ShellCommandLine, HelpAndUnknownOptionsEndBeforeAnyWindow) {
  struct row {
    std::vector<std::string> args;
    int code;
    std::string error;
  };
  const row rows[] = {
      {{"--help"}, 0, ""},
      {{"-h", "board.DDF"}, 0, ""},
      {{"--bogus"}, 2, "unknown option '--bogus'"},
      {{"-d/home/u/work"}, 2, "unknown option '-d/home/u/work'"},
      {{"board.DDF", "-x"}, 2, "unknown option '-x'"},
      {{"-D"}, 2, "option '-D' needs a folder"},
      {{"--project-dir="}, 2, "option '--project-dir=' needs a folder"},
      {{"--screenshot"}, 2, "option '--screenshot' needs a file name"},
      {{"-!", "board.DDF"}, -1, ""},
      {{"--", "--help"}, -1, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.args));
    const zb_command_line cl = zb_parse_command_line(r.args, "/cwd");
    EXPECT_EQ(cl.error, r.error);
    std::string out, err;
    EXPECT_EQ(zb_command_line_early_exit(cl, &out, &err), r.code);
    if (r.code == 0) {
      EXPECT_EQ(out, zb_usage_text());
      EXPECT_EQ(err, "");
    } else if (r.code == 2) {
      EXPECT_EQ(out, "");
      EXPECT_EQ(err, "zuroza: " + r.error + " (zuroza --help lists the options)\n");
    } else {
      EXPECT_EQ(out + err, "");
    }
  }
  // The usage text names every option.
  for (const char* o : {"--help", "--project-dir=DIR", "--show-help-ids", "--screenshot FILE"})
    EXPECT_NE(zb_usage_text().find(o), std::string::npos) << o;
}

// Qt's own options are told apart from the program's before Qt starts, so
// that they are not refused as unknown, and -platform and -display are seen.
TEST(ShellCommandLine, QtOptionsAreSplitFromTheProgramsOwn) {
  struct row {
    std::vector<std::string> args;
    std::vector<std::string> program;
    std::string platform;
    bool display;
  };
  const row rows[] = {
      {{"-platform", "offscreen", "b.DDF"}, {"b.DDF"}, "offscreen", false},
      {{"--platform=xcb", "-!"}, {"-!"}, "xcb", false},
      {{"-style", "fusion", "-reverse", "-DX"}, {"-DX"}, "", false},
      {{"-display", ":3", "--stylesheet=a.qss"}, {}, "", true},
      {{"--bogus", "-platform"}, {"--bogus", "-platform"}, "", false},
      {{"--", "-platform", "x"}, {"--", "-platform", "x"}, "", false},
      {{"-plat", "x"}, {"-plat", "x"}, "", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.args));
    const zb_split_arguments split = zb_split_qt_arguments(r.args);
    EXPECT_EQ(split.program, r.program);
    EXPECT_EQ(split.platform, r.platform);
    EXPECT_EQ(split.display, r.display);
  }
}

// Whether a window can be tried, from the platform (option or variable) and
// the display variables; the reason names what is missing.
TEST(ShellCommandLine, DisplayProblemNamesWhatIsMissing) {
  struct row {
    std::vector<std::string> args;
    const char* qpa;
    const char* display;
    const char* wayland;
    std::string problem;  // "" when the start may go on
  };
  const row rows[] = {
      {{}, nullptr, ":0", nullptr, ""},
      {{}, nullptr, nullptr, "wayland-0", ""},
      {{}, nullptr, nullptr, nullptr, "no display (DISPLAY and WAYLAND_DISPLAY are unset)"},
      {{}, nullptr, "", "", "no display (DISPLAY and WAYLAND_DISPLAY are unset)"},
      {{}, "offscreen", nullptr, nullptr, ""},
      {{}, "minimal:enable_fonts", nullptr, nullptr, ""},
      {{}, "xcb", nullptr, "wayland-0", "no display for the xcb platform (DISPLAY is unset)"},
      {{"-display", ":1"}, "xcb", nullptr, nullptr, ""},
      {{},
       "wayland",
       ":0",
       nullptr,
       "no display for the wayland platform (WAYLAND_DISPLAY is unset)"},
      {{}, "wayland;xcb", ":0", nullptr, ""},
      {{},
       "wayland;xcb",
       nullptr,
       nullptr,
       "no display for the platforms 'wayland;xcb' (DISPLAY and WAYLAND_DISPLAY are unset)"},
      // The option wins over the variable.
      {{"-platform", "offscreen"}, "xcb", nullptr, nullptr, ""},
      {{"-platform", "xcb"},
       "offscreen",
       nullptr,
       nullptr,
       "no display for the xcb platform (DISPLAY is unset)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.args) +
                 " QT_QPA_PLATFORM=" + (r.qpa ? r.qpa : "(unset)"));
    EXPECT_EQ(zb_display_problem(zb_split_qt_arguments(r.args), r.qpa, r.display, r.wayland),
              r.problem);
  }
}

// The program itself, before Qt starts: --help exits 0 with the usage text
// on standard output; an unknown option, no display, and a display that
// cannot be reached each end with 2 and one line on the error stream, never
// with Qt's abort. The option is reported before the display.
TEST(ShellCommandLine, TheProgramAnswersHelpAndRefusesUnknownOptions) {
  QProcess help;
  help.start(ZUROZA_PROGRAM, {"--help"});
  ASSERT_TRUE(help.waitForFinished(30000));
  EXPECT_EQ(help.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(help.exitCode(), 0);
  EXPECT_EQ(help.readAllStandardOutput().toStdString(), zb_usage_text());
  zt::TempDir home;
  struct row {
    QStringList args;
    const char* qpa;      // QT_QPA_PLATFORM, nullptr: unset
    const char* display;  // DISPLAY, nullptr: unset
    std::string line_start;
  };
  const row rows[] = {
      {{"--bogus"},
       "offscreen",
       nullptr,
       "zuroza: unknown option '--bogus' (zuroza --help lists the options)"},
      {{"--bogus"},
       nullptr,
       nullptr,
       "zuroza: unknown option '--bogus' (zuroza --help lists the options)"},
      {{}, nullptr, nullptr, "zuroza: no display (DISPLAY and WAYLAND_DISPLAY are unset): "},
      {{"-platform", "xcb"},
       "offscreen",
       nullptr,
       "zuroza: no display for the xcb platform (DISPLAY is unset): "},
      // No X server answers on display 59999.
      {{}, "xcb", ":59999", "zuroza: the window system cannot be reached: "},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args.join(' ').toStdString() + " QT_QPA_PLATFORM=" + (r.qpa ? r.qpa : "") +
                 " DISPLAY=" + (r.display ? r.display : ""));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(v);
    if (r.qpa) env.insert("QT_QPA_PLATFORM", r.qpa);
    if (r.display) env.insert("DISPLAY", r.display);
    env.insert("HOME", QString::fromStdString(home.path().string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.path().string()));
    QProcess bad;
    bad.setProcessEnvironment(env);
    bad.start(ZUROZA_PROGRAM, r.args);
    ASSERT_TRUE(bad.waitForFinished(30000));
    EXPECT_EQ(bad.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(bad.exitCode(), 2);
    const std::string err = bad.readAllStandardError().toStdString();
    EXPECT_EQ(err.rfind(r.line_start, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(bad.readAllStandardOutput().toStdString(), "");
  }
}

TEST(ShellPlacement, ParseAcceptsExactlyTenNumbersAndRoundTrips) {
  const auto p = zb_parse_placement("2,3,-1,-1,-8,-8,10,20,810,620");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->maximised());
  EXPECT_EQ(p->left, 10);
  EXPECT_EQ(p->top, 20);
  EXPECT_EQ(p->right, 810);
  EXPECT_EQ(p->bottom, 620);
  EXPECT_EQ(zb_parse_placement(zb_format_placement(*p)), p);
  for (const char* bad :
       {"", "1,2,3,4", "2,3,-1,-1,-8,-8,10,20,810,620,5", "2,3,-1,-1,-8,-8,10,20,810,620x",
        "2,3,-1,-1,-8,-8,10,20,810,", "-2,3,-1,-1,-8,-8,10,20,810,620",
        "2,3,-1,-1,-8,-8,10,20,810,99999999999"})
    EXPECT_FALSE(zb_parse_placement(bad)) << bad;
}

// A saved window larger than the screen, or reaching beyond it, starts
// within the screen's free area; one that fits stays where it was.
TEST(ShellPlacement, ASavedWindowIsFittedToTheScreen) {
  struct fit_case {
    const char* saved;
    int32_t left, top, right, bottom;
  };
  // The free area: (0, 30) to (1600, 900).
  for (const fit_case& c : {
           fit_case{"0,1,-1,-1,-1,-1,10,40,1010,740", 10, 40, 1010, 740},  // fits
           {"0,1,-1,-1,-1,-1,0,30,1735,900", 0, 30, 1600, 900},            // too wide
           {"0,3,-1,-1,-1,-1,-20,0,1606,950", 0, 30, 1600, 900},           // maximised, wider
           {"0,1,-1,-1,-1,-1,1200,600,2200,1300", 600, 200, 1600, 900},    // moved in
           {"0,1,-1,-1,-1,-1,-3000,-3000,-2000,-2000", 0, 30, 1000, 900},
           {"0,1,-1,-1,-1,-1,500,500,400,400", 500, 500, 500, 500},  // empty: kept empty
       }) {
    SCOPED_TRACE(c.saved);
    const auto p = zb_parse_placement(c.saved);
    ASSERT_TRUE(p);
    const zb_window_placement f = zb_fit_placement(*p, 0, 30, 1600, 870);
    EXPECT_EQ(f.left, c.left);
    EXPECT_EQ(f.top, c.top);
    EXPECT_EQ(f.right, c.right);
    EXPECT_EQ(f.bottom, c.bottom);
    EXPECT_EQ(f.show_cmd, p->show_cmd);
  }
  const auto p = zb_parse_placement("0,1,-1,-1,-1,-1,-20,0,5000,5000");
  EXPECT_EQ(zb_fit_placement(*p, 0, 0, 0, 0), *p) << "no screen: kept";
  const auto extreme = zb_parse_placement("0,1,-1,-1,-1,-1,-2147483648,0,2147483647,10");
  EXPECT_EQ(zb_fit_placement(*extreme, 0, 0, 800, 600).right, 800);
}

// The frame around the client area counts: a window saved larger than the
// screen starts with its title bar and borders inside the free area.
TEST(ShellPlacement, TheFrameIsFittedWithTheWindow) {
  struct fit_case {
    const char* saved;
    int32_t left, top, right, bottom;
  };
  const zb_frame_margins frame{4, 30, 4, 4};
  // The free area: (0, 0) to (1600, 1000).
  for (const fit_case& c : {
           fit_case{"0,1,-1,-1,-1,-1,0,0,2400,1600", 4, 30, 1596, 996},  // larger: shrunk
           {"0,1,-1,-1,-1,-1,100,100,900,700", 100, 100, 900, 700},      // fits: kept
           {"0,1,-1,-1,-1,-1,100,10,900,610", 100, 30, 900, 630},        // title bar off: down
           {"0,1,-1,-1,-1,-1,1000,600,1600,1000", 996, 596, 1596, 996},  // at the corner
       }) {
    SCOPED_TRACE(c.saved);
    const auto p = zb_parse_placement(c.saved);
    ASSERT_TRUE(p);
    const zb_window_placement f = zb_fit_placement(*p, 0, 0, 1600, 1000, frame);
    EXPECT_EQ(f.left, c.left);
    EXPECT_EQ(f.top, c.top);
    EXPECT_EQ(f.right, c.right);
    EXPECT_EQ(f.bottom, c.bottom);
  }
  // A frame wider than the area leaves an empty client span inside it.
  const auto p = zb_parse_placement("0,1,-1,-1,-1,-1,0,0,500,500");
  const zb_window_placement f = zb_fit_placement(*p, 0, 0, 20, 20, {15, 15, 15, 15});
  EXPECT_EQ(f.right - f.left, 0);
  EXPECT_EQ(f.bottom - f.top, 0);
}

// The program puts its window at the saved place with a guessed frame, and
// once the window system tells the real frame, fits it again with that.
TEST(ShellPlacement, TheWindowIsPlacedWithItsFrameOnTheScreen) {
  QWidget window;
  zb_frame_margins reported{};  // unknown until "shown"
  const auto source = [&](const QWidget*) { return reported; };
  const auto saved = zb_parse_placement("0,1,-1,-1,-1,-1,0,0,2400,1600");
  const QRect free_area(0, 0, 1600, 1000);
  zb_place_window(&window, *saved, free_area, source);
  const QRect guessed = window.geometry();
  EXPECT_GT(guessed.top(), 0) << "room left for a title bar";
  EXPECT_TRUE(free_area.contains(guessed));
  EXPECT_LE(guessed.bottom(), 999);
  // The window system's frame: a taller title bar and borders.
  reported = {5, 40, 5, 5};
  QMoveEvent move(guessed.topLeft(), QPoint());
  QApplication::sendEvent(&window, &move);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.geometry() != guessed; }, 2000));
  const QRect fitted = window.geometry();
  EXPECT_TRUE(free_area.contains(fitted.adjusted(-5, -40, 5, 5)))
      << fitted.x() << "," << fitted.y();
  EXPECT_EQ(fitted.width(), 1590);
  // Fitted once: a later move (the user's) is left alone.
  window.setGeometry(-100, -100, 800, 600);
  QMoveEvent again(QPoint(-100, -100), QPoint());
  QApplication::sendEvent(&window, &again);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(window.geometry(), QRect(-100, -100, 800, 600));
  // A known frame is used at once; an empty free area keeps the placement.
  QWidget other;
  zb_place_window(&other, *saved, free_area, [](const QWidget*) {
    return zb_frame_margins{2, 20, 2, 2};
  });
  EXPECT_EQ(other.geometry(), QRect(2, 20, 1596, 978));
  QWidget as_saved;
  zb_place_window(&as_saved, *saved, QRect(), source);
  EXPECT_EQ(as_saved.geometry(), QRect(0, 0, 2400, 1600));
}

TEST(ShellText, HelpIdsSaveNamesAndDataPaths) {
  EXPECT_EQ(zb_help_id_text(0x1F, 1), "Help context ID = '1F' '1d'");
  EXPECT_EQ(zb_propose_save_name("my board#2"), "my.DDF");
  EXPECT_EQ(zb_propose_save_name("Untitled"), "Untitled.DDF");
  EXPECT_EQ(zb_expand_data_path("QRV_msg.msg", "/usr/share/zuroza"),
            "/usr/share/zuroza/QRV_msg.msg");
  EXPECT_EQ(zb_expand_data_path("/opt/d/QRV_msg.msg", "/usr/share/zuroza"), "/opt/d/QRV_msg.msg");
  EXPECT_FALSE(zb_expand_data_path("QRV_msg.msg", std::string(130, 'a'), 127));
  const zb_folders f = zb_folders_from_env("/usr/share/zuroza", nullptr, "/s", "/home/u");
  EXPECT_EQ(f.pcbs_dir, "/home/u/.local/share/fernholt-zuroza/pcbs");
  EXPECT_EQ(f.state_dir, "/s/fernholt-zuroza");
  EXPECT_EQ(f.help_dir, "/usr/share/zuroza/help");
  // A relative XDG value is not used.
  EXPECT_EQ(zb_folders_from_env("", nullptr, "rel", "/h").state_dir,
            "/h/.local/state/fernholt-zuroza");
}

TEST(ShellUtil, PathFunctionsActOnTheFileNamePartOnly) {
  struct row {
    std::string path, dir, ext1, ext0, ipf;
  };
  const row rows[] = {
      {"/home/u/.local/pcbs/board.DDF", "/home/u/.local/pcbs", ".DDF", "DDF",
       "/home/u/.local/pcbs/board.IPF"},
      {"/home/u/.hidden/board", "/home/u/.hidden", "", "", "/home/u/.hidden/board.IPF"},
      {"./board.DDF", ".", ".DDF", "DDF", "./board.IPF"},
      {"/a/.profile", "/a", "", "", "/a/.profile.IPF"},
      {"/board.DDF", "/", ".DDF", "DDF", "/board.IPF"},
      {"board", "", "", "", "board.IPF"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(GetDir(r.path), r.dir);
    EXPECT_EQ(GetExt(r.path, 1), r.ext1);
    EXPECT_EQ(GetExt(r.path, 0), r.ext0);
    EXPECT_EQ(zb_ipf_path(r.path), r.ipf);
  }
  EXPECT_EQ(MakePath("/a/", "b"), "/a/b");
  EXPECT_EQ(MakePath("/a", "/b"), "/b");
  EXPECT_EQ(ExpandPath("x/../y/", "/base"), "/base/y");
  setenv("HOME", "/home/t", 1);
  EXPECT_EQ(ExpandPath("~/pcbs"), "/home/t/pcbs");
}

TEST(ShellUtil, FileDateSeesARewriteWithinTheSameSecondAndLogsAppend) {
  zt::TempDir t;
  const std::string f = t.write("a.txt", "one");
  int64_t d1 = 0, d2 = 0, size = 0;
  ASSERT_EQ(FileGetDate(f, &d1), 1);
  usleep(20000);
  t.write("a.txt", "three");
  ASSERT_EQ(FileGetDate(f, &d2), 1);
  EXPECT_NE(d1, d2);
  ASSERT_EQ(FileGetSize(f, &size), 1);
  EXPECT_EQ(size, 5);
  EXPECT_EQ(FileGetDate(t.file("missing"), &d1), 0);
  EXPECT_EQ(PathValid(t.file("missing")), 0);

  // The log creates its folder and appends.
  CTextLogFile log(t.file("state/sub/log.txt"));
  ASSERT_TRUE(log.WriteEntry("first"));
  ASSERT_TRUE(log.WriteEntry("second\n"));
  const std::string text = zt::TempDir::read(t.file("state/sub/log.txt"));
  EXPECT_NE(text.find("first\n\n---- "), std::string::npos) << text;
  EXPECT_NE(text.find("second\n\n"), std::string::npos);
  EXPECT_FALSE(CTextLogFile("/proc/no/such/log").WriteEntry("x"));
}

TEST(ShellUtil, SettingsSectionsTakeBothSeparatorsAndKeepDefaults) {
  zt::TempDir t;
  const QString ini = QString::fromStdString(t.file("z.ini"));
  {
    CRegistry reg(ini, "5.3");
    EXPECT_EQ(reg.CreatedKey(), 1);
    EXPECT_EQ(reg.GetNumberFromReg("Settings\\Auto save", "Period", 300), 300);
    reg.SetNumberInReg("Settings\\Auto save", "Period", 120);
    reg.SetStringInReg("Directories", "PCBs path", "/p");
  }
  CRegistry reg(ini, "5.3");
  EXPECT_EQ(reg.CreatedKey(), 0);
  EXPECT_EQ(reg.GetNumberFromReg("Settings/Auto save", "Period", 300), 120);
  EXPECT_EQ(reg.GetStringFromReg("Directories", "PCBs path", "d"), "/p");
  EXPECT_EQ(reg.GetStringFromReg("Directories", "Other", "d"), "d");
}

// ---- Crash log ---------------------------------------------------------------------------

TEST(ShellCrash, EntryOneNamesTheSignalAndCode) {
  char buf[256];
  crash_entry1(buf, sizeof buf, SIGSEGV, SEGV_MAPERR, 0x10);
  EXPECT_STREQ(buf, "An Error Occured!\nSignal nr: 11, SIGSEGV (SEGV_MAPERR)\nAddress: 0x10");
  crash_entry1(buf, sizeof buf, 64, 12345, 0);
  EXPECT_STREQ(buf, "An Error Occured!\nSignal nr: 64, Unknown signal\nAddress: 0x0");
  // A small buffer is never overrun.
  char small[8];
  crash_entry1(small, sizeof small, SIGSEGV, 0, 0);
  EXPECT_EQ(std::strlen(small), 7u);
}

void crash_now(const std::string& dir) {
  crash_handler_install(dir);
  volatile int* p = nullptr;
  *p = 1;
}

TEST(ShellCrashDeathTest, AFaultWritesBothEntriesAndASecondAppends) {
  GTEST_FLAG_SET(death_test_style, "fast");
  zt::TempDir t;
  const std::string dir = t.file("state");
  EXPECT_EXIT(crash_now(dir), ::testing::KilledBySignal(SIGSEGV), "");
  const std::string log = dir + "/ZbError.log";
  std::string text = zt::TempDir::read(log);
  EXPECT_NE(text.find("An Error Occured!\nSignal nr: 11, SIGSEGV (SEGV_MAPERR)\nAddress: 0x0"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Stack=\n"), std::string::npos);
  EXPECT_NE(text.find("Call stack:"), std::string::npos);
  int64_t size = 0;
  EXPECT_TRUE(crash_log_grew(log, 0, &size));
  EXPECT_EXIT(crash_now(dir), ::testing::KilledBySignal(SIGSEGV), "");
  text = zt::TempDir::read(log);
  EXPECT_NE(text.find("SIGSEGV", text.find("SIGSEGV") + 1), std::string::npos);
  int64_t size2 = 0;
  EXPECT_TRUE(crash_log_grew(log, size, &size2));
  EXPECT_FALSE(crash_log_grew(log, size2, &size2));
}

// ---- The document ------------------------------------------------------------------------

// Answers the document's questions from a script and records them.
class fake_doc_ui : public zb_doc_ui {
 public:
  std::deque<int> save_answers;
  std::deque<std::string> paths;   // "" cancels
  std::vector<std::string> asked;  // "save:<name>" and "path:<folder>|<name>"
  std::vector<std::string> warnings;
  int AskSaveChanges(const QString& name) override {
    asked.push_back("save:" + name.toStdString());
    if (save_answers.empty()) return ID_CANCEL;
    const int a = save_answers.front();
    save_answers.pop_front();
    return a;
  }
  bool AskSavePath(const QString&, const std::string& folder, const std::string& name,
                   std::string& path) override {
    asked.push_back("path:" + folder + "|" + name);
    if (paths.empty() || paths.front().empty()) {
      if (!paths.empty()) paths.pop_front();
      return false;
    }
    path = paths.front();
    paths.pop_front();
    return true;
  }
  void Warn(const QString& text) override { warnings.push_back(text.toStdString()); }
};

// The design-file double: the file holds the copper segments as lines
// "SEG layer x1 y1 x2 y2 net code"; a file starting "BAD" fails to load.
struct seg {
  int layer;
  int32_t x1, y1, x2, y2;
};
std::vector<seg> model;
int load_result_override = 0;
bool save_fails = false;

int double_load(const char* path) {
  std::ifstream in(path);
  if (!in) return DESIGN_LOAD_NOT_OPENED;
  design_clear();
  model.clear();
  std::string word;
  while (in >> word) {
    if (word == "BAD") return DESIGN_LOAD_FAILED;
    seg s;
    in >> s.layer >> s.x1 >> s.y1 >> s.x2 >> s.y2;
    trc_insert_seg(s.x1, s.y1, s.x2, s.y2, s.layer, NO_NET, 0, 0);
    model.push_back(s);
  }
  return load_result_override;
}

int double_save(const char* path) {
  if (save_fails) return DESIGN_SAVE_FAILED;
  std::ofstream out(path);
  for (const seg& s : model)
    out << "SEG " << s.layer << ' ' << s.x1 << ' ' << s.y1 << ' ' << s.x2 << ' ' << s.y2 << '\n';
  return out.good() ? DESIGN_SAVE_OK : DESIGN_SAVE_FAILED;
}

// Temporary files of a save left in a folder.
int leftovers(const std::string& folder) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().find(".saving-") != std::string::npos) ++n;
  return n;
}

void add_seg(const seg& s) {
  ASSERT_NE(trc_insert_seg(s.x1, s.y1, s.x2, s.y2, s.layer, NO_NET, 0, 0), nullptr);
  model.push_back(s);
  design_changed(OBJ_TRC);
}

class ShellDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    model.clear();
    load_result_override = 0;
    save_fails = false;
    engine_start();
    doc.SetPcbsDir(dir.file("pcbs"));
    std::filesystem::create_directories(dir.file("pcbs"));
    doc.OnNewDocument();
  }
  void TearDown() override { engine_exit(0); }
  void use_double() { design_io_set({double_load, double_save}); }

  zt::scripted_backend host;
  zt::TempDir dir;
  fake_doc_ui ui;
  CZbwinDoc doc{&ui};
};

TEST_F(ShellDocument, WithoutAFilesModuleOpenAndSaveReportNotAvailable) {
  design_io_reset();  // as a build without the design-file module
  const std::string f = dir.write("pcbs/a.DDF", "x");
  EXPECT_EQ(doc.OnOpenDocument(f), 0);
  EXPECT_EQ(doc.GetPathName(), "");
  EXPECT_EQ(design_path, "");
  EXPECT_EQ(doc.OnSaveDocument(f), 0);
  EXPECT_EQ(zt::TempDir::read(f), "x");
  const auto errors = host.warnings();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("not available in this build"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("Saving design files is not available"), std::string::npos);
  // Nothing is left behind in the folder.
  EXPECT_EQ(leftovers(dir.file("pcbs")), 0);
}

TEST_F(ShellDocument, OpenModifySaveReopenGivesTheSameStores) {
  use_double();
  const std::string f = dir.write("pcbs/board.DDF", "SEG 1 0 0 600 0\nSEG 2 0 0 0 600\n");
  ASSERT_EQ(doc.OnOpenDocument("board.DDF"), 1);  // a bare name: the design folder
  EXPECT_EQ(doc.GetPathName(), f);
  EXPECT_EQ(design_path, f);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.GetTitle(), "board.DDF");

  add_seg({1, 1200, 1200, 1800, 1200});
  EXPECT_TRUE(doc.IsModified() || design_modified);  // through the hook in the app
  doc.SetModifiedFlag(true);
  const std::string before = dump_design();
  ASSERT_EQ(doc.FileSave(), 1);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(design_modified, 0);
  EXPECT_TRUE(ui.asked.empty());
  // Written in place by rename: no temporary file is left.
  EXPECT_EQ(leftovers(dir.file("pcbs")), 0);

  ASSERT_EQ(doc.OnNewDocument(), 1);
  EXPECT_NE(dump_design(), before);
  ASSERT_EQ(doc.OnOpenDocument(f), 1);
  EXPECT_EQ(dump_design(), before);
}

// The document keeps no modified flag of its own: it reads the engine's, so
// that whatever the engine marks or clears is what the title and the save
// prompt see; marking it again still refreshes the title.
TEST_F(ShellDocument, TheModifiedStateIsTheEngines) {
  EXPECT_FALSE(doc.IsModified());
  int changes = 0;
  QObject::connect(&doc, &CZbwinDoc::documentChanged, [&changes] { ++changes; });
  design_modified = 1;  // an engine command that changed the design
  EXPECT_TRUE(doc.IsModified());
  doc.SetModifiedFlag(true);
  EXPECT_EQ(changes, 1);
  design_modified = 0;  // cleared by the engine (a load, a new design)
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.SaveModified(), 1);
  EXPECT_TRUE(ui.asked.empty());
  doc.SetModifiedFlag(true);
  EXPECT_EQ(design_modified, 1);
  doc.SetModifiedFlag(false);
  EXPECT_EQ(design_modified, 0);
  EXPECT_EQ(changes, 3);
}

// The engine's own loader and writer, registered at start-up: a design file
// opens, saves in place and reopens to the same stores; a refused save keeps
// the old file and the modified mark.
TEST_F(ShellDocument, TheDesignFileModuleOpensAndSavesRealDesignFiles) {
  const std::string full =
      zt::TempDir::read(std::string(ZUROZA_TEST_DATA_DIR) + "/designs/full480.ddf");
  const std::string f = dir.write("pcbs/full.DDF", full);
  ASSERT_EQ(doc.OnOpenDocument(f), 1);
  const std::string before = dump_design();
  doc.SetModifiedFlag(true);
  ASSERT_EQ(doc.FileSave(), 1);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(leftovers(dir.file("pcbs")), 0);
  const std::string saved = zt::TempDir::read(f);
  ASSERT_EQ(doc.OnNewDocument(), 1);
  ASSERT_EQ(doc.OnOpenDocument(f), 1);
  EXPECT_EQ(dump_design(), before);
  design_name = "TWO WORDS";  // a name the file cannot hold
  doc.SetModifiedFlag(true);
  EXPECT_EQ(doc.FileSave(), 0);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(zt::TempDir::read(f), saved);
  EXPECT_EQ(leftovers(dir.file("pcbs")), 0);
}

TEST_F(ShellDocument, AFailedWriteKeepsTheOldFileTheFlagAndThePath) {
  use_double();
  const std::string f = dir.write("pcbs/board.DDF", "SEG 1 0 0 600 0\n");
  ASSERT_EQ(doc.OnOpenDocument(f), 1);
  add_seg({1, 0, 600, 600, 600});
  doc.SetModifiedFlag(true);
  save_fails = true;
  EXPECT_EQ(doc.FileSave(), 0);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(zt::TempDir::read(f), "SEG 1 0 0 600 0\n");
  // Save As to a new path that fails keeps the design's path.
  ui.paths.push_back(dir.file("pcbs/other"));
  EXPECT_EQ(doc.FileSaveAs(), 0);
  EXPECT_EQ(design_path, f);
  EXPECT_EQ(doc.GetPathName(), f);
  EXPECT_FALSE(std::filesystem::exists(dir.file("pcbs/other.DDF")));
  EXPECT_EQ(leftovers(dir.file("pcbs")), 0);
}

// A save that fails names the design, never a temporary file, and keeps the
// old file; a folder that does not exist is reported the same way.
TEST_F(ShellDocument, AFailedSaveNamesTheDesign) {
  const std::string full =
      zt::TempDir::read(std::string(ZUROZA_TEST_DATA_DIR) + "/designs/full480.ddf");
  const std::string f = dir.write("pcbs/full.DDF", full);
  ASSERT_EQ(doc.OnOpenDocument(f), 1);
  doc.SetModifiedFlag(true);
  file_write_layer_set(
      [](const void*, size_t, FILE*) -> size_t { return errno = ENOSPC, size_t{0}; });
  EXPECT_EQ(doc.FileSave(), 0);
  file_write_layer_set(nullptr);
  EXPECT_EQ(zt::TempDir::read(f), full);
  EXPECT_EQ(doc.OnSaveDocument(dir.file("nowhere/x.DDF")), 0);
  EXPECT_EQ(doc.GetPathName(), f);
  std::vector<std::string> boxes = host.warnings();
  for (const std::string& e : host.errors()) boxes.push_back(e);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find(f + " could not be saved"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[1].find(dir.file("nowhere/x.DDF") + " could not be saved"), std::string::npos)
      << boxes[1];
  for (const std::string& b : boxes) EXPECT_EQ(b.find(".saving"), std::string::npos) << b;
  EXPECT_EQ(leftovers(dir.file("pcbs")), 0);
}

// Writes half, then the process is killed in the middle of the save.
size_t killed_write(const void* data, size_t size, FILE* stream) {
  std::fwrite(data, 1, size / 2, stream);
  std::fflush(stream);
  std::raise(SIGKILL);
  return 0;
}

// A save killed while it writes leaves the design file whole and one
// temporary file (the writer's: there is no second layer); the next
// successful save of that design removes it and those that earlier versions
// left, and nothing else in the folder.
TEST_F(ShellDocument, AKilledSaveLeavesOneTemporaryFileThatTheNextSaveRemoves) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string full =
      zt::TempDir::read(std::string(ZUROZA_TEST_DATA_DIR) + "/designs/full480.ddf");
  const std::string f = dir.write("pcbs/board.DDF", full);
  ASSERT_EQ(doc.OnOpenDocument(f), 1);
  EXPECT_EXIT(
      {
        file_write_layer_set(killed_write);
        doc.OnSaveDocument(f);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(zt::TempDir::read(f), full);
  EXPECT_EQ(leftovers(dir.file("pcbs")), 1);
  // Leftovers of earlier versions, and files that only look alike.
  for (const char* name : {".board.saving-Xy98Zw", ".board.saving-Xy98Zw.Q1w2E3"})
    dir.write(std::string("pcbs/") + name, "left by a killed save");
  const std::vector<std::string> kept = {".board.saving-Xy9", "board.DDF.backup",
                                         "other.DDF.saving-Ab12Cd", ".other.saving-Ab12Cd",
                                         "board.DDF.saving-a_b12c"};
  for (const std::string& name : kept) dir.write("pcbs/" + name, "the user's");
  doc.SetModifiedFlag(true);
  ASSERT_EQ(doc.FileSave(), 1);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("pcbs")))
    if (e.path().extension() != ".dml")  // the design's log
      left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept;
  expected.push_back("board.DDF");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  ASSERT_EQ(doc.OnOpenDocument(f), 1);
}

TEST_F(ShellDocument, SaveAfterAFailedLoadAsksForANameAndNeverWritesTheFailedFile) {
  use_double();
  const std::string bad = dir.write("pcbs/bad.DDF", "SEG 1 0 0 600 0\nBAD\n");
  EXPECT_EQ(doc.OnOpenDocument(bad), 0);
  EXPECT_EQ(doc.GetPathName(), "");
  EXPECT_EQ(design_path, "");
  EXPECT_EQ(doc.GetTitle(), "Untitled");
  EXPECT_EQ(dump_design().find("L1 HOR"), std::string::npos);  // the part read is gone
  ui.paths.push_back(dir.file("pcbs/saved"));
  ASSERT_EQ(doc.FileSave(), 1);
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.asked[0], "path:" + dir.file("pcbs") + "|Untitled.DDF");
  EXPECT_EQ(doc.GetPathName(), dir.file("pcbs/saved.DDF"));
  EXPECT_EQ(zt::TempDir::read(bad), "SEG 1 0 0 600 0\nBAD\n");

  // A partly read file (unknown section) stays loaded, modified and untitled.
  load_result_override = DESIGN_LOAD_UNKNOWN_SECTION;
  const std::string part = dir.write("pcbs/part.DDF", "SEG 1 0 0 600 0\n");
  EXPECT_EQ(doc.OnOpenDocument(part), 0);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.GetPathName(), "");
  EXPECT_NE(dump_design().find("HOR"), std::string::npos);
  ui.paths.push_back("");  // cancelled
  EXPECT_EQ(doc.FileSave(), 0);
  EXPECT_EQ(ui.asked.back().rfind("path:", 0), 0u);

  // A file that does not open keeps the current design and its name.
  load_result_override = DESIGN_LOAD_OK;
  ASSERT_EQ(doc.OnOpenDocument(dir.file("pcbs/saved.DDF")), 1);
  EXPECT_EQ(doc.OnOpenDocument(dir.file("pcbs/missing.DDF")), 0);
  EXPECT_EQ(doc.GetPathName(), dir.file("pcbs/saved.DDF"));
  EXPECT_EQ(design_path, dir.file("pcbs/saved.DDF"));
}

TEST_F(ShellDocument, TheSavePromptDoesWhatEachAnswerSays) {
  use_double();
  const std::string f = dir.write("pcbs/.hidden.d/b.DDF", "SEG 1 0 0 600 0\n");
  const std::string ipf = dir.write("pcbs/.hidden.d/b.IPF", "plot");
  const std::string outside = dir.write("pcbs/.IPF", "keep");
  ASSERT_EQ(doc.OnOpenDocument(f), 1);
  // Not modified: no question.
  EXPECT_EQ(doc.SaveModified(), 1);
  EXPECT_TRUE(ui.asked.empty());

  add_seg({1, 0, 600, 600, 600});
  doc.SetModifiedFlag(true);
  // Cancel: stays modified, nothing written.
  ui.save_answers = {ID_CANCEL};
  EXPECT_EQ(doc.SaveModified(), 0);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(zt::TempDir::read(f), "SEG 1 0 0 600 0\n");
  // Yes: saved under its name.
  ui.save_answers = {ID_YES};
  EXPECT_EQ(doc.SaveModified(), 1);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_NE(zt::TempDir::read(f).find("SEG 1 0 600 600 600"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(ipf));
  // No: the file stays as saved, the design's plot file goes, nothing else.
  add_seg({2, 0, 0, 0, 1200});
  doc.SetModifiedFlag(true);
  const std::string saved = zt::TempDir::read(f);
  ui.save_answers = {ID_NO};
  EXPECT_EQ(doc.SaveModified(), 1);
  EXPECT_EQ(zt::TempDir::read(f), saved);
  EXPECT_FALSE(std::filesystem::exists(ipf));
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_EQ(ui.asked, (std::vector<std::string>{"save:b.DDF", "save:b.DDF", "save:b.DDF"}));
}

// ---- The application ---------------------------------------------------------------------

class ShellApp : public ::testing::Test {
 protected:
  void SetUp() override {
    model.clear();
    load_result_override = 0;
    save_fails = false;
    opts = zt::program_options(dir);
  }
  zt::TempDir dir;
  zb_app_options opts;
  fake_doc_ui ui;
};

TEST_F(ShellApp, StartsWithAnEmptyDesignAndMarksChangesInTheTitle) {
  CZbwinApp app(opts);
  ASSERT_TRUE(app.InitInstance());
  EXPECT_TRUE(engine_running());
  EXPECT_EQ(pcbs_folder, opts.folders.pcbs_dir);
  EXPECT_TRUE(std::filesystem::is_directory(opts.folders.pcbs_dir));
  EXPECT_EQ(app.Frame()->windowTitle(), "Fernholt Zuroza - Untitled");
  design_changed(OBJ_TRC);
  EXPECT_TRUE(app.Document()->IsModified());
  EXPECT_TRUE(app.Frame()->windowTitle().endsWith(" *"));
  app.SetDocUi(&ui);
  app.Document()->SetModifiedFlag(false);
  app.ExitInstance();
  EXPECT_FALSE(engine_running());
}

// While the program runs, a fault it cannot recover from is shown in an
// error box before it ends; the exit takes the box's handler away again.
TEST_F(ShellApp, AFatalErrorIsShownInAnErrorBox) {
  CZbwinApp app(opts);
  ASSERT_TRUE(app.InitInstance());
  const fatal_handler_fn handler = fatal_handler_set(nullptr);
  fatal_handler_set(handler);
  ASSERT_NE(handler, nullptr);
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QTimer::singleShot(10, [&text, &icon] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      text = box->text();
      icon = box->icon();
      box->accept();
    }
  });
  handler("Out of memory");
  EXPECT_EQ(text, "Out of memory");
  EXPECT_EQ(icon, QMessageBox::Critical);
  app.ExitInstance();
  EXPECT_EQ(fatal_handler_set(nullptr), nullptr);
}

TEST_F(ShellApp, ClosingAModifiedDesignAsksAndEachAnswerDoesWhatItSays) {
  design_io_set({double_load, double_save});
  CZbwinApp app(opts);
  ASSERT_TRUE(app.InitInstance());
  app.SetDocUi(&ui);
  add_seg({1, 0, 0, 600, 0});
  ASSERT_TRUE(app.Document()->IsModified());
  // Cancel: the window stays open.
  ui.save_answers = {ID_CANCEL};
  EXPECT_FALSE(app.Frame()->close());
  EXPECT_TRUE(app.Frame()->isVisible());
  // Yes with a cancelled Save As: still open.
  ui.save_answers = {ID_YES};
  ui.paths = {""};
  EXPECT_FALSE(app.Frame()->close());
  // Yes and a name: saved, then closed, and the placement is kept.
  ui.save_answers = {ID_YES};
  ui.paths = {dir.file("out.DDF")};
  EXPECT_TRUE(app.Frame()->close());
  EXPECT_NE(zt::TempDir::read(dir.file("out.DDF")).find("SEG 1 0 0 600 0"), std::string::npos);
  zb_window_placement p;
  EXPECT_TRUE(app.ReadWindowPlacement(&p));
  EXPECT_EQ(ui.asked.size(), 5u);
}

TEST_F(ShellApp, DiscardingOnOpenLoadsTheNewFileAndTheCommandLineFileOpensAfterStartUp) {
  design_io_set({double_load, double_save});
  const std::string a = dir.write("a.DDF", "SEG 1 0 0 600 0\n");
  opts.command_line.file = a;
  CZbwinApp app(opts);
  ASSERT_TRUE(app.InitInstance());
  app.SetDocUi(&ui);
  EXPECT_EQ(app.Document()->GetPathName(), "");
  // The end of start-up: the first paint's redraw may still be running when
  // the command line is read, and the open then waits for the engine.
  for (int i = 0; i < 200 && app.Document()->GetPathName() != a; ++i) QTest::qWait(10);
  EXPECT_EQ(app.Document()->GetPathName(), a);
  add_seg({2, 0, 0, 0, 600});
  const std::string b = dir.write("b.DDF", "SEG 1 600 600 1200 600\n");
  ui.save_answers = {ID_CANCEL};
  EXPECT_EQ(app.OpenDocumentFile(b), app.Document());
  EXPECT_EQ(app.Document()->GetPathName(), a);
  ui.save_answers = {ID_NO};
  EXPECT_EQ(app.OpenDocumentFile(b), app.Document());
  EXPECT_EQ(app.Document()->GetPathName(), b);
  EXPECT_FALSE(app.Document()->IsModified());
  EXPECT_EQ(zt::TempDir::read(a), "SEG 1 0 0 600 0\n");
  EXPECT_EQ(app.Frame()->windowTitle(), "Fernholt Zuroza - b.DDF");
}

// A file dialog that records the folder it starts in and answers Cancel.
class folder_recorder : public host_ui_if {
 public:
  int file_dialog(const file_dialog_request& request, std::string&) override {
    folders.push_back(request.folder);
    return ID_CANCEL;
  }
  std::vector<std::string> folders;
};

TEST_F(ShellApp, FileOpenStartsInTheOpenDesignsFolderElseTheDesignFolder) {
  design_io_set({double_load, double_save});
  std::filesystem::create_directories(dir.file("elsewhere"));
  const std::string a = dir.write("elsewhere/a.DDF", "SEG 1 0 0 600 0\n");
  CZbwinApp app(opts);
  ASSERT_TRUE(app.InitInstance());
  app.SetDocUi(&ui);
  folder_recorder rec;
  host_ui_if* const kept = host_ui_set(&rec);
  app.OnFileOpen();  // untitled: the settings' design folder
  ASSERT_EQ(app.OpenDocumentFile(a), app.Document());
  app.OnFileOpen();  // the open design's folder
  app.OnFileNew();
  app.OnFileOpen();
  host_ui_set(kept);
  EXPECT_EQ(rec.folders, (std::vector<std::string>{opts.folders.pcbs_dir, dir.file("elsewhere"),
                                                   opts.folders.pcbs_dir}));
}

// Every message box of the program carries one caption, the program's short
// name, which the About box shows as its name: the engine's boxes, the
// document's warnings and questions and the application's own boxes. The
// main window's title is the product's name.
TEST_F(ShellApp, EveryMessageBoxCarriesTheCaptionTheAboutBoxNames) {
  CZbwinApp app(opts);
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(app.Frame()->windowTitle().section(" - ", 0, 0), "Fernholt Zuroza");
  QStringList titles, about_labels;
  auto* timer = new QTimer(app.Frame());
  QObject::connect(timer, &QTimer::timeout, [&titles, &about_labels] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        titles << w->windowTitle();
        if (box->button(QMessageBox::Cancel))
          box->button(QMessageBox::Cancel)->click();
        else
          w->close();
      } else {
        for (const QLabel* label : w->findChildren<QLabel*>())
          if (!label->text().isEmpty()) about_labels << label->text();
        w->close();
      }
    }
  });
  timer->start(10);
  msgbox_warning("engine warning");
  msgbox_yes_no("engine question");
  msgbox_error("engine error");
  zb_doc_qt_ui doc_ui(app.Frame());
  doc_ui.Warn("document warning");
  EXPECT_EQ(doc_ui.AskSaveChanges("a.DDF"), ID_CANCEL);
  app.WinHelp(0, 11);  // help is not installed
  about_box_show(app.Frame());
  timer->stop();
  EXPECT_EQ(titles, QStringList(6, "QRV Zuroza"));
  EXPECT_TRUE(about_labels.contains("QRV Zuroza")) << about_labels.join("|").toStdString();
}

// A path whose bytes are no text of the locale is stored percent-encoded
// behind a marker and comes back byte for byte; other paths stay plain text,
// and plain values of earlier versions read as before.
TEST(ShellRecentFiles, PathsSurviveTheSettingsAsTheirBytes) {
  struct row {
    std::string path;
    QString stored;
  };
  const row rows[] = {
      {"/home/u/board.DDF", "/home/u/board.DDF"},
      {"/home/u/caf\xC3\xA9.DDF", QString::fromUtf8("/home/u/caf\xC3\xA9.DDF")},
      {"/home/u/caf\xE9.DDF", "file:///home/u/caf%E9.DDF"},
      {"/home/u/50%\xFF x.DDF", "file:///home/u/50%25%FF%20x.DDF"},
      {"file://odd", "file://file%3A//odd"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(zb_recent_encode(r.path), r.stored);
    EXPECT_EQ(zb_recent_decode(r.stored), r.path);
  }
}

// A design with a Latin-1 file name is opened again from the recent-file
// list after a restart: the list keeps the bytes the system gave.
TEST_F(ShellApp, ARecentFileWithALatin1NameOpensAgainAfterARestart) {
  design_io_set({double_load, double_save});
  const std::string latin1 = dir.write("caf\xE9.DDF", "SEG 1 0 0 600 0\n");
  const std::string plain = dir.write("plain.DDF", "SEG 1 0 0 1200 0\n");
  {
    CZbwinApp app(opts);
    ASSERT_TRUE(app.InitInstance());
    app.SetDocUi(&ui);
    ASSERT_EQ(app.OpenDocumentFile(plain), app.Document());
    ASSERT_EQ(app.OpenDocumentFile(latin1), app.Document());
    ASSERT_EQ(app.Document()->GetPathName(), latin1);
    app.ExitInstance();
  }
  {
    design_io_set({double_load, double_save});  // the engine's exit removed it
    CZbwinApp app(opts);
    ASSERT_TRUE(app.InitInstance());
    app.SetDocUi(&ui);
    QAction* first = app.Frame()->Action(cmd::FILE_MRU1);
    QAction* second = app.Frame()->Action(cmd::FILE_MRU1 + 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    second->trigger();
    EXPECT_EQ(app.Document()->GetPathName(), plain);
    app.Frame()->Action(cmd::FILE_MRU1 + 1)->trigger();  // the Latin-1 name, now second
    EXPECT_EQ(app.Document()->GetPathName(), latin1);
    EXPECT_EQ(model.size(), 1u);
    app.ExitInstance();
  }
  // A list written by an earlier version (plain texts) still opens.
  {
    QSettings ini(opts.settings_path, QSettings::IniFormat);
    ini.setValue("5.3/Recent File List", QStringList{QString::fromStdString(plain)});
  }
  design_io_set({double_load, double_save});
  CZbwinApp app(opts);
  ASSERT_TRUE(app.InitInstance());
  app.SetDocUi(&ui);
  app.Frame()->Action(cmd::FILE_MRU1)->trigger();
  EXPECT_EQ(app.Document()->GetPathName(), plain);
}

TEST_F(ShellApp, TheExitCodeSaysWhetherTheCommandLineDesignOpened) {
  struct row {
    const char* content;  // null: no such file
    int code;
  };
  for (const row& r : {row{"SEG 1 0 0 600 0\n", 0}, row{"BAD\n", 1}, row{nullptr, 1}}) {
    SCOPED_TRACE(r.content ? r.content : "(missing)");
    opts.command_line.file = r.content ? dir.write("cl.DDF", r.content) : dir.file("missing.DDF");
    design_io_set({double_load, double_save});  // the engine's exit removed it
    CZbwinApp app(opts);
    ASSERT_TRUE(app.InitInstance());
    app.SetDocUi(&ui);
    zt::scripted_backend host;  // takes the error boxes
    app.ProcessCommandLine();
    // The open may wait for the first paint's redraw.
    for (int i = 0; i < 200 && !app.CommandLineFileFailed() &&
                    app.Document()->GetPathName() != opts.command_line.file;
         ++i)
      QTest::qWait(10);
    EXPECT_EQ(app.CommandLineFileFailed(), r.code != 0);
    app.Document()->SetModifiedFlag(false);
    EXPECT_EQ(app.ExitInstance(), r.code);
  }
}

// Every help request opens the guide at its section: Help Topics and the
// Index its contents, Using Help its part on help, F1 the part about the
// running mode, the shape editor's Interactive help and Tutorial its part
// on the shape editor, and the context help (Shift+F1, then a command) the
// part about that command, which does not run. A missing help folder says
// "Help is not installed"; a folder without the page says so; with the
// help-id flag every request shows its context instead.
TEST_F(ShellApp, HelpOpensTheGuideAtTheSectionAskedFor) {
  CZbwinApp app(opts);
  ASSERT_TRUE(app.InitInstance());
  zt::scripted_backend host;  // records the boxes from here on
  QStringList opened;
  app.SetHelpViewer([&](const QString& page, const QString& anchor) {
    opened << QFileInfo(page).fileName() + "#" + anchor;
    return true;
  });
  CommandDispatcher& d = app.Frame()->Dispatcher();
  EXPECT_TRUE(d.dispatch(cmd::HELP_TOPICS, zb_source::menu));
  ASSERT_EQ(host.warnings().size(), 1u);
  EXPECT_EQ(host.warnings()[0], "Help is not installed");
  EXPECT_TRUE(opened.isEmpty());
  std::filesystem::create_directories(dir.file("data/help"));
  d.dispatch(cmd::HELP_TOPICS, zb_source::menu);
  ASSERT_EQ(host.warnings().size(), 2u);
  EXPECT_NE(host.warnings()[1].find("cannot be read"), std::string::npos) << host.warnings()[1];
  dir.write("data/help/index.html", "<html></html>");
  struct row {
    int id;
    uint8_t editor;
    const char* opened;
  };
  const row rows[] = {
      {cmd::HELP_TOPICS, ED_BOARD, "index.html#contents"},
      {cmd::HELP_INDEX, ED_BOARD, "index.html#contents"},
      {cmd::HELP_USING, ED_BOARD, "index.html#help"},
      {cmd::HELP, ED_BOARD, "index.html#contents"},
      {cmd::SHP_HELP, ED_SHAPE, "index.html#the-shape-editor"},
      {cmd::SHP_TUTORIAL, ED_SHAPE, "index.html#the-shape-editor"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.id);
    opened.clear();
    d.SetEditor(r.editor);
    EXPECT_TRUE(d.dispatch(r.id, zb_source::menu));
    EXPECT_EQ(opened, QStringList{r.opened});
  }
  d.SetEditor(ED_BOARD);
  EXPECT_EQ(host.warnings().size(), 2u);
  // F1 while a trace is being routed: the part on routing.
  opened.clear();
  engine_mode = MODE_TRACE;
  d.dispatch(cmd::HELP, zb_source::accelerator);
  engine_mode = MODE_NONE;
  EXPECT_EQ(opened, QStringList{"index.html#routing"});
  // Context help: the next command shows its part and does not run; Esc
  // leaves it without help.
  int ran = 0;
  d.SetHandler(32793, [&] { ++ran; });
  opened.clear();
  d.dispatch(cmd::HELP_CONTEXT, zb_source::accelerator);
  EXPECT_TRUE(app.InContextHelp());
  d.dispatch(32793, zb_source::menu);
  EXPECT_FALSE(app.InContextHelp());
  EXPECT_EQ(opened, QStringList{"index.html#checking"});
  EXPECT_EQ(ran, 0);
  d.dispatch(32793, zb_source::menu);
  EXPECT_EQ(ran, 1);
  d.dispatch(cmd::HELP_CONTEXT, zb_source::accelerator);
  QTest::keyClick(app.Frame(), Qt::Key_Escape);
  EXPECT_FALSE(app.InContextHelp());
  d.dispatch(32793, zb_source::menu);
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(opened, QStringList{"index.html#checking"});
  // A click on the bird's-eye bar in context help: its part.
  d.dispatch(cmd::HELP_CONTEXT, zb_source::accelerator);
  QTest::mouseClick(app.Frame()->Viewer(), Qt::LeftButton);
  EXPECT_FALSE(app.InContextHelp());
  EXPECT_EQ(opened.back(), "index.html#the-birds-eye-view");
  app.ExitInstance();

  opts.command_line.show_help_ids = true;
  CZbwinApp ids(opts);
  ASSERT_TRUE(ids.InitInstance());
  zt::scripted_backend host2;
  ids.WinHelp(0x1F, 1);
  ASSERT_EQ(host2.warnings().size(), 1u);
  EXPECT_EQ(host2.warnings()[0], "Help context ID = '1F' '1d'");
}

// The program's own help, built from the user guide: its page holds the
// guide with its pictures and every section the commands' help opens; the
// help window shows it at the section asked for.
TEST_F(ShellApp, TheBuiltHelpHoldsTheGuideAndEverySectionTheCommandsOpen) {
  const std::string help = std::string(ZUROZA_BUILD_DATA_DIR) + "/help";
  const std::string page = zt::TempDir::read(help + "/index.html");
  ASSERT_NE(page.find("<h1 id=\"using-zuroza\">Using Zuroza</h1>"), std::string::npos);
  for (const zb_cmd& row : zb_command_table()) {
    for (uint8_t editor : {ED_BOARD, ED_SHAPE}) {
      if (!(row.editors & editor)) continue;
      const std::string section = zb_help_section(row.id, editor);
      EXPECT_NE(page.find("id=\"" + section + "\""), std::string::npos) << row.id << " " << section;
    }
  }
  for (int mode = MODE_NONE; mode <= MODE_NET; ++mode)
    EXPECT_NE(page.find("id=\"" + zb_help_mode_section(mode) + "\""), std::string::npos) << mode;
  // Every picture the page shows lies beside it.
  for (size_t at = page.find("<img src=\""); at != std::string::npos;
       at = page.find("<img src=\"", at + 1)) {
    const size_t from = at + 10;
    const std::string src = page.substr(from, page.find('"', from) - from);
    EXPECT_TRUE(std::filesystem::exists(help + "/" + src)) << src;
  }
  opts.folders.help_dir = help;
  CZbwinApp app(opts);
  ASSERT_TRUE(app.InitInstance());
  app.WinHelp(0, 11);
  CHelpWindow* w = app.HelpWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->Browser()->source().fileName(), "index.html");
  EXPECT_EQ(w->Browser()->source().fragment(), "contents");
  EXPECT_TRUE(w->Browser()->toPlainText().contains("Pouring copper"));
  app.WinHelp(CZbwinApp::kHelpCommand + 32795, 1);
  EXPECT_EQ(w->Browser()->source().fragment(), "swapping-pins-and-gates");
  app.ExitInstance();
}

// The help generator: headings with their anchors and the list of
// sections, paragraphs, tables, code, lists, links, pictures copied beside
// the page, text escaped; a missing picture fails the build.
TEST(HelpGenerator, MakesThePageAndCopiesItsPictures) {
  zt::TempDir dir;
  dir.write("guide/pics/a.png", "PNG");
  dir.write("guide/g.md",
            "# The Guide\n\nSome *text* with `x < y` & **bold**.\n\n## A part's name\n\n"
            "| key | what |\n|---|---|\n| F3 | lines `a|b` |\n\n    code <here>\n    more\n\n"
            "- one\n  two\n- three\n\n![A picture](pics/a.png)\n\nSee [there](#a-parts-name).\n");
  const std::string tool = std::string(ZUROZA_BUILD_DATA_DIR) + "/../../bin/zuroza_helpgen";
  QProcess p;
  p.start(QString::fromStdString(tool), {QString::fromStdString(dir.file("guide/g.md")),
                                         QString::fromStdString(dir.file("out"))});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const std::string html = zt::TempDir::read(dir.file("out/index.html"));
  for (const char* want :
       {"<title>The Guide</title>", "<h1 id=\"the-guide\">The Guide</h1>",
        "<h2 id=\"a-parts-name\">A part's name</h2>", "<li><a href=\"#a-parts-name\">",
        "<code>x &lt; y</code> &amp; <b>bold</b>", "<th>key</th><th>what</th>",
        "<td>F3</td><td>lines <code>a|b</code></td>", "<pre><code>code &lt;here&gt;\nmore\n",
        "<li>one two</li>", "<li>three</li>", "<img src=\"pics/a.png\" alt=\"A picture\">",
        "<a href=\"#a-parts-name\">there</a>"})
    EXPECT_NE(html.find(want), std::string::npos) << want << "\n" << html;
  EXPECT_EQ(zt::TempDir::read(dir.file("out/pics/a.png")), "PNG");
  dir.write("guide/bad.md", "# Bad\n\n![gone](pics/none.png)\n");
  p.start(QString::fromStdString(tool), {QString::fromStdString(dir.file("guide/bad.md")),
                                         QString::fromStdString(dir.file("out2"))});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(p.readAllStandardError().contains("none.png"));
}

TEST_F(ShellApp, ACrashLogThatGrewIsOfferedOnceAtTheNextStart) {
  std::filesystem::create_directories(opts.folders.state_dir);
  {
    CZbwinApp app(opts);
    ASSERT_TRUE(app.InitInstance());
    zt::scripted_backend host;
    app.ProcessCommandLine();
    EXPECT_TRUE(host.questions().empty());
  }
  std::ofstream(opts.folders.state_dir + "/ZbError.log") << "An Error Occured!\n";
  CZbwinApp app(opts);
  ASSERT_TRUE(app.InitInstance());
  QStringList opened;
  app.SetHelpOpener([&](const QString& p) {
    opened << p;
    return true;
  });
  zt::scripted_backend host;
  host.yes();
  app.ProcessCommandLine();
  ASSERT_EQ(host.questions().size(), 1u);
  EXPECT_EQ(opened.size(), 1);
  app.ProcessCommandLine();
  EXPECT_EQ(host.questions().size(), 1u);
}

}  // namespace
