// The program among other local users and hostile files: the single-instance
// socket, the crash log and the user's folders, the settings file, and what
// opening a design writes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QImage>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "engine/db/design.h"
#include "engine/db/text.h"
#include "engine/engine_life.h"
#include "frontend/zb_cmdline.h"
#include "frontend/zb_crash.h"
#include "frontend/zb_doc.h"
#include "frontend/zb_instance.h"
#include "frontend/zb_util.h"
#include "host/backlog.h"
#include "support/engine/board_builder.h"
#include "support/fifo_guard.h"
#include "support/host/scripted_backend.h"
#include "support/planted_link.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// ---- One instance ------------------------------------------------------------------------

// A private folder of the test's own for the sockets.
class Instance : public ::testing::Test {
 protected:
  void SetUp() override { ::chmod(dir.path().c_str(), 0700); }
  void TearDown() override { zb_instance_peer_uid_set(nullptr); }
  QString socket_path(const char* what) const {
    return QString::fromStdString(dir.file(std::string("zuroza-") + what));
  }
  zt::TempDir dir;
};

TEST_F(Instance, ASecondStartHandsItsFileToTheFirstOnce) {
  const QString name = socket_path("hand");
  CInstanceGuard first(name);
  ASSERT_TRUE(first.Claim(""));
  ASSERT_TRUE(first.Listening());
  EXPECT_EQ(mode_of(name.toStdString()) & 077, 0u);
  std::vector<std::string> got;
  QObject::connect(&first, &CInstanceGuard::activationRequested,
                   [&](const QByteArray& f) { got.push_back(f.toStdString()); });
  // The second instance runs its blocking hand-over in its own thread.
  std::atomic<int> claimed{-1};
  std::thread second([&] {
    CInstanceGuard g(name);
    claimed = g.Claim("/home/u/board.DDF") ? 1 : 0;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return claimed != -1 && !got.empty(); }, 5000));
  second.join();
  QTest::qWait(20);
  EXPECT_EQ(claimed, 0);
  EXPECT_EQ(got, std::vector<std::string>{"/home/u/board.DDF"});
}

// The file name goes over as the bytes the file system names it by: a name
// that is no UTF-8, or that holds a line end, arrives whole and unchanged.
// What is not a length and a name is dropped unread.
TEST_F(Instance, AFileNameArrivesAsItsBytes) {
  const QString name = socket_path("bytes");
  CInstanceGuard first(name);
  ASSERT_TRUE(first.Claim(""));
  std::vector<std::string> got;
  QObject::connect(&first, &CInstanceGuard::activationRequested,
                   [&](const QByteArray& f) { got.push_back(f.toStdString()); });
  const std::vector<std::string> files = {
      "/home/u/Pl\xE4tine \xFF.DDF",        // Latin-1, no UTF-8
      "/home/u/first line\n/etc/passwd",    // a line end inside the name
      std::string("/home/u/a\0b.DDF", 15),  // whatever bytes come
      "",                                   // none: only activate
  };
  for (const std::string& f : files) {
    std::atomic<int> claimed{-1};
    std::thread second([&] {
      CInstanceGuard g(name);
      claimed = g.Claim(f) ? 1 : 0;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return claimed != -1; }, 5000));
    second.join();
    EXPECT_EQ(claimed, 0);
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return got.size() == files.size(); }, 5000));
  EXPECT_EQ(got, files);

  // A peer that sends no length, or less than it announced, gets no answer
  // and opens nothing.
  got.clear();
  for (const std::string& sent : {std::string("/home/u/old-style.DDF\n"), std::string("9\nabc")}) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, name.toLocal8Bit().constData(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::write(fd, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    ::shutdown(fd, SHUT_WR);
    QTest::qWait(100);
    ::close(fd);
  }
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(first.Listening());
}

TEST_F(Instance, AStaleSocketIsTakenOver) {
  const QString name = socket_path("stale");
  // A socket file nobody listens on, as a crashed program leaves it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, name.toLocal8Bit().constData(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  CInstanceGuard guard(name);
  EXPECT_TRUE(guard.Claim("/x.DDF", 500));
  EXPECT_TRUE(guard.Listening());
}

// A program at the other end that runs as another user (as the peer
// credentials say) gets nothing: the file name is not sent, the starting
// program runs on its own, and the socket stays.
bool another_user(intptr_t, uid_t* uid) {
  *uid = ::getuid() + 1;
  return true;
}
bool no_credentials(intptr_t, uid_t*) { return false; }

TEST_F(Instance, NoFileGoesToAProgramOfAnotherUser) {
  const QString name = socket_path("peer");
  CInstanceGuard first(name);
  ASSERT_TRUE(first.Claim(""));
  std::vector<std::string> got;
  QObject::connect(&first, &CInstanceGuard::activationRequested,
                   [&](const QByteArray& f) { got.push_back(f.toStdString()); });
  for (zb_peer_uid_fn fn : {another_user, no_credentials}) {
    zb_instance_peer_uid_set(fn);
    std::atomic<int> claimed{-1};
    std::thread second([&] {
      CInstanceGuard g(name);
      claimed = g.Claim("/home/u/secret.DDF", 500) ? 1 : 0;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return claimed != -1; }, 5000));
    second.join();
    QTest::qWait(50);
    EXPECT_EQ(claimed, 1);  // runs on its own
    EXPECT_FALSE(CInstanceGuard::Send(name, "/home/u/secret.DDF", 500));
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(first.Listening());
    EXPECT_TRUE(fs::exists(name.toStdString()));
  }
}

// The listening side drops a connection whose peer is another user unread:
// no activation, no confirmation.
TEST_F(Instance, TheFirstInstanceDropsConnectionsOfAnotherUser) {
  const QString name = socket_path("drop");
  CInstanceGuard first(name);
  ASSERT_TRUE(first.Claim(""));
  std::vector<std::string> got;
  QObject::connect(&first, &CInstanceGuard::activationRequested,
                   [&](const QByteArray& f) { got.push_back(f.toStdString()); });
  zb_instance_peer_uid_set(another_user);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, name.toLocal8Bit().constData(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::write(fd, "/home/u/planted.DDF\n", 20), 20);
  QTest::qWait(100);
  char reply[8] = {};
  EXPECT_LE(::read(fd, reply, sizeof reply), 0);  // closed without "OK"
  ::close(fd);
  EXPECT_TRUE(got.empty());
}

// Something that is no socket at the path (in the user's own folder) does not
// turn the guard off: it is removed and the guard works.
TEST_F(Instance, AFileInTheSocketsPlaceIsRemovedAndTheGuardWorks) {
  const QString name = socket_path("file");
  dir.write("zuroza-file", "not a socket");
  CInstanceGuard first(name);
  ASSERT_TRUE(first.Claim(""));
  EXPECT_TRUE(first.Listening());
  std::vector<std::string> got;
  QObject::connect(&first, &CInstanceGuard::activationRequested,
                   [&](const QByteArray& f) { got.push_back(f.toStdString()); });
  std::atomic<int> claimed{-1};
  std::thread second([&] {
    CInstanceGuard g(name);
    claimed = g.Claim("/b.DDF") ? 1 : 0;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return claimed != -1 && !got.empty(); }, 5000));
  second.join();
  EXPECT_EQ(claimed, 0);
}

// A socket file of another user is never connected to (root can make one).
TEST_F(Instance, ASocketFileOfAnotherUserIsNotUsed) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  const QString name = socket_path("foreign");
  CInstanceGuard first(name);
  ASSERT_TRUE(first.Claim(""));
  std::vector<std::string> got;
  QObject::connect(&first, &CInstanceGuard::activationRequested,
                   [&](const QByteArray& f) { got.push_back(f.toStdString()); });
  ASSERT_EQ(::lchown(name.toLocal8Bit().constData(), 4242, 4242), 0);
  CInstanceGuard second(name);
  EXPECT_TRUE(second.Claim("/home/u/secret.DDF", 500));
  EXPECT_FALSE(second.Listening());
  QTest::qWait(50);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(fs::exists(name.toStdString()));
}

TEST_F(Instance, TheSocketFolderIsPrivate) {
  // $XDG_RUNTIME_DIR when it is private.
  const std::string runtime = dir.file("run");
  fs::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  EXPECT_EQ(zb_instance_folder(runtime.c_str(), 1000).toStdString(), runtime);
  // Otherwise (open to others, relative, unset) a folder of the user's own in
  // the temporary folder, made with mode 0700.
  const QByteArray old_tmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", QByteArray::fromStdString(dir.file("tmp")));
  fs::create_directories(dir.file("tmp"));
  ::chmod(runtime.c_str(), 0755);
  const std::string own = dir.file("tmp/fernholt-zuroza-1000");
  for (const char* xdg : {runtime.c_str(), "run", static_cast<const char*>(nullptr)}) {
    QString why;
    EXPECT_EQ(zb_instance_folder(xdg, 1000, &why).toStdString(), own);
    EXPECT_EQ(mode_of(own), 0700u);
  }
  // A fallback folder that others can enter, or a link, is refused.
  ::chmod(own.c_str(), 0777);
  QString why;
  EXPECT_TRUE(zb_instance_folder(nullptr, 1000, &why).isEmpty());
  EXPECT_TRUE(why.contains("0700")) << why.toStdString();
  fs::create_directory_symlink(runtime, dir.file("tmp/fernholt-zuroza-1001"));
  EXPECT_TRUE(zb_instance_folder(nullptr, 1001, &why).isEmpty());
  EXPECT_TRUE(why.contains("symbolic link")) << why.toStdString();
  if (old_tmp.isNull())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", old_tmp);
}

// ---- Crash log and folders --------------------------------------------------------------

TEST(SafetyFolders, WithoutHomeTheHomeComesFromThePasswordDatabaseNeverTmp) {
  const std::string home = zb_passwd_home();
  ASSERT_FALSE(home.empty());
  for (const char* h : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    const zb_folders f = zb_folders_from_env("", nullptr, nullptr, h);
    EXPECT_EQ(f.state_dir, home + "/.local/state/fernholt-zuroza");
    EXPECT_EQ(f.pcbs_dir, home + "/.local/share/fernholt-zuroza/pcbs");
  }
  EXPECT_EQ(zb_folders_from_env("", nullptr, nullptr, "/h").state_dir,
            "/h/.local/state/fernholt-zuroza");
}

void crash_now(const std::string& dir) {
  crash_handler_install(dir);
  volatile int* p = nullptr;
  *p = 1;
}

// The crash log does not follow a symbolic link planted at its name; its
// folder is made the user's own.
TEST(SafetyCrashDeathTest, APlantedLinkAtTheCrashLogIsNotFollowed) {
  GTEST_FLAG_SET(death_test_style, "fast");
  zt::TempDir t;
  const std::string victim = t.write("victim.txt", "keep\n");
  const std::string state = t.file("state/deeper");
  fs::create_directories(state);
  fs::create_symlink(victim, state + "/" + CRASH_LOG_NAME);
  EXPECT_EXIT(crash_now(state), ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EQ(zt::TempDir::read(victim), "keep\n");
  // A new state folder is private; the log in it is the user's only.
  const std::string fresh = t.file("fresh/state");
  EXPECT_EXIT(crash_now(fresh), ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EQ(mode_of(t.file("fresh")), 0700u);
  EXPECT_EQ(mode_of(fresh), 0700u);
  EXPECT_EQ(mode_of(fresh + "/" + CRASH_LOG_NAME), 0600u);
  EXPECT_NE(zt::TempDir::read(fresh + "/" + CRASH_LOG_NAME).find("SIGSEGV"), std::string::npos);
}

TEST(SafetyTextLog, APlantedLinkIsNotFollowed) {
  zt::TempDir t;
  const std::string victim = t.write("victim.txt", "keep\n");
  fs::create_directories(t.file("logs"));
  fs::create_symlink(victim, t.file("logs/ZbError.log"));
  EXPECT_FALSE(CTextLogFile(t.file("logs/ZbError.log")).WriteEntry("x"));
  EXPECT_EQ(zt::TempDir::read(victim), "keep\n");
  EXPECT_TRUE(CTextLogFile(t.file("new/sub/log.txt")).WriteEntry("x"));
  EXPECT_EQ(mode_of(t.file("new/sub")), 0700u);
}

// ---- Settings ---------------------------------------------------------------------------

// A settings file that is a FIFO is neither read (the read would wait
// forever) nor written: the run keeps its settings elsewhere.
TEST(SafetySettings, ASettingsFileThatIsNoRegularFileIsLeftAlone) {
  zt::TempDir t;
  zt::FifoGuard fifo(t.file("z.ini"));
  ASSERT_TRUE(fifo.made());
  {
    CRegistry reg(QString::fromStdString(fifo.path()), "5.3");
    EXPECT_TRUE(reg.Refused());
    EXPECT_EQ(reg.CreatedKey(), 1);
    reg.SetNumberInReg("Settings", "Value", 7);
    reg.Sync();
    EXPECT_EQ(reg.GetNumberFromReg("Settings", "Value", 0), 7);
  }
  struct stat st;
  ASSERT_EQ(::lstat(fifo.path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(fifo.released_a_reader());
  CRegistry ok(QString::fromStdString(t.file("ok.ini")), "5.3");
  EXPECT_FALSE(ok.Refused());
}

// A new settings file is readable by its owner only (whatever the umask);
// an existing one keeps its mode. The settings are written when they are
// synced and when the store closes.
TEST(SafetySettings, ANewSettingsFileIsTheOwnersOnly) {
  zt::TempDir t;
  const mode_t mask = ::umask(022);
  const std::string ini = t.file("config/Tessaron/z.ini");
  {
    CRegistry reg(QString::fromStdString(ini), "5.3");
    EXPECT_FALSE(reg.Refused());
    EXPECT_FALSE(fs::exists(ini));  // nothing written before anything is set
    reg.SetNumberInReg("Settings", "Value", 7);
    reg.Sync();
    EXPECT_EQ(mode_of(ini), 0600u);
    EXPECT_NE(zt::TempDir::read(ini).find("Value=7"), std::string::npos);
    reg.SetNumberInReg("Settings", "Value", 8);
  }
  EXPECT_NE(zt::TempDir::read(ini).find("Value=8"), std::string::npos);
  ASSERT_EQ(::chmod(ini.c_str(), 0640), 0);
  {
    CRegistry reg(QString::fromStdString(ini), "5.3");
    EXPECT_EQ(reg.GetNumberFromReg("Settings", "Value", 0), 8);
    EXPECT_EQ(reg.CreatedKey(), 0);
    reg.SetNumberInReg("Settings", "Value", 9);
  }
  EXPECT_EQ(mode_of(ini), 0640u);
  EXPECT_NE(zt::TempDir::read(ini).find("Value=9"), std::string::npos);
  ::umask(mask);
}

// The user's settings file (in the configuration folder, with the maker's
// file read beside it) is made readable by its owner only, and holds what
// the run set, never the maker's values.
TEST(SafetySettings, TheUsersSettingsFileIsTheOwnersOnly) {
  zt::TempDir t;
  const std::string old = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  ::setenv("XDG_CONFIG_HOME", t.path().c_str(), 1);
  t.write("Tessaron.ini", "[5.3]\nSettings\\Maker=5\n");
  const mode_t mask = ::umask(022);
  {
    CRegistry reg("5.3");
    EXPECT_FALSE(reg.Refused());
    EXPECT_EQ(reg.GetNumberFromReg("Settings", "Maker", 0), 5);
    reg.SetNumberInReg("Settings", "Value", 7);
  }
  ::umask(mask);
  const std::string own = t.file("Tessaron/Fernholt Zuroza.ini");
  EXPECT_EQ(mode_of(own), 0600u);
  EXPECT_EQ(mode_of(t.file("Tessaron")), 0700u);
  const std::string text = zt::TempDir::read(own);
  EXPECT_NE(text.find("Value=7"), std::string::npos) << text;
  EXPECT_EQ(text.find("Maker"), std::string::npos) << text;
  EXPECT_EQ(zt::TempDir::read(t.file("Tessaron.ini")), "[5.3]\nSettings\\Maker=5\n");
  {
    CRegistry reg("5.3");
    EXPECT_EQ(reg.GetNumberFromReg("Settings", "Value", 0), 7);
  }
  ::setenv("XDG_CONFIG_HOME", old.c_str(), 1);
  // QSettings' own user folder back to the run's (the store set it to the
  // folder of its time).
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                     QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

// A link of another user at the settings file's name is neither read nor
// written: the file outside stays as it was, the run keeps its settings.
TEST(SafetySettings, ALinkOfAnotherUserAtTheSettingsIsLeftAlone) {
  zt::TempDir t;
  const std::string victim = t.write("victim.ini", "[5.3]\nSettings\\Value=1\n");
  const std::string ini = t.file("z.ini");
  if (!zt::plant_foreign_link(victim, ini)) GTEST_SKIP() << "cannot give a link to another user";
  {
    CRegistry reg(QString::fromStdString(ini), "5.3");
    EXPECT_TRUE(reg.Refused());
    EXPECT_EQ(reg.GetNumberFromReg("Settings", "Value", 0), 0);
    reg.SetNumberInReg("Settings", "Value", 7);
    reg.Sync();
    EXPECT_EQ(reg.GetNumberFromReg("Settings", "Value", 0), 7);
  }
  EXPECT_EQ(zt::TempDir::read(victim), "[5.3]\nSettings\\Value=1\n");
  EXPECT_TRUE(zt::is_link(ini));
}

// The logs that follow a design renamed by Save As, and a window picture,
// are written as every file the program keeps: never through a link of
// another user.
TEST(SafetyWriters, RenamedLogsAndPicturesNeverGoThroughALinkOfAnotherUser) {
  zt::TempDir t;
  const std::string victim = t.write("victim.txt", "keep\n");
  t.write("old.bal", "log of the old name\n");
  const std::string bal = t.file("new.bal");
  if (!zt::plant_foreign_link(victim, bal)) GTEST_SKIP() << "cannot give a link to another user";
  CBackAnnotationManager manager(t.file("old.ddf"), 0);
  EXPECT_EQ(manager.Rename(t.file("new.ddf")), 0);
  EXPECT_EQ(zt::TempDir::read(victim), "keep\n");
  EXPECT_TRUE(zt::is_link(bal));
  // Without the link the log follows the design.
  ::unlink(bal.c_str());
  CBackAnnotationManager again(t.file("old.ddf"), 0);
  EXPECT_EQ(again.Rename(t.file("new.ddf")), 1);
  EXPECT_EQ(zt::TempDir::read(bal), "log of the old name\n");

  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const std::string png = t.file("shot.png");
  ASSERT_TRUE(zt::plant_foreign_link(victim, png));
  EXPECT_FALSE(ImageWritePng(picture, png));
  EXPECT_EQ(zt::TempDir::read(victim), "keep\n");
  ::unlink(png.c_str());
  ASSERT_TRUE(ImageWritePng(picture, png));
  EXPECT_EQ(QImage(QString::fromStdString(png)).pixel(1, 1), QColor(Qt::red).rgb());
}

// ---- Opening a design writes nothing ---------------------------------------------------

class fake_ui : public zb_doc_ui {
 public:
  std::vector<std::string> warnings;
  int AskSaveChanges(const QString&) override { return ID_NO; }
  bool AskSavePath(const QString&, const std::string&, const std::string&, std::string&) override {
    return false;
  }
  void Warn(const QString& text) override { warnings.push_back(text.toStdString()); }
};

class SafetyOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    doc.SetPcbsDir(dir.file("pcbs"));
    doc.OnNewDocument();
  }
  void TearDown() override { engine_exit(0); }
  std::set<std::string> listing(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
  }
  zt::scripted_backend host;
  zt::TempDir dir;
  fake_ui ui;
  CZbwinDoc doc{&ui};
};

// A folder is no design: refused with an error that names it as a folder,
// the title and the design stay, and nothing is written beside it.
TEST_F(SafetyOpen, AFolderIsRefusedAndNamedAsOne) {
  fs::create_directories(dir.file("designs/board.ddf"));
  const auto before = listing(dir.file("designs"));
  EXPECT_EQ(doc.OnOpenDocument(dir.file("designs/board.ddf")), 0);
  EXPECT_EQ(doc.GetTitle(), "Untitled");
  EXPECT_EQ(doc.GetPathName(), "");
  ASSERT_EQ(host.warnings().size(), 1u);
  EXPECT_NE(host.warnings()[0].find(dir.file("designs/board.ddf") + " is a folder, not a file"),
            std::string::npos)
      << host.warnings()[0];
  EXPECT_EQ(listing(dir.file("designs")), before);
}

// Opening a design whose folder takes no log (its log's name is taken here,
// which stops root too) shows no error and writes nothing; the first entry
// the design really logs reports the log once.
TEST_F(SafetyOpen, OpeningWritesNoLogAndAnUnwritableLogIsReportedOnce) {
  const std::string sample = zt::source_path("resources/designs/sample.ddf");
  fs::create_directories(dir.file("ro"));
  fs::copy_file(sample, dir.file("ro/board.ddf"));
  fs::create_directories(dir.file("ro/board.dml"));
  const auto before = listing(dir.file("ro"));
  ASSERT_EQ(doc.OnOpenDocument(dir.file("ro/board.ddf")), 1);
  EXPECT_TRUE(host.errors().empty());
  EXPECT_TRUE(ui.warnings.empty());
  EXPECT_EQ(listing(dir.file("ro")), before);
  EXPECT_EQ(design_log_entry(12), -1);
  EXPECT_EQ(design_log_entry(13), -1);
  EXPECT_EQ(host.errors().size(), 1u);
  // The same for a design in a folder that takes a log: opening leaves none.
  fs::copy_file(sample, dir.file("board.ddf"));
  ASSERT_EQ(doc.OnOpenDocument(dir.file("board.ddf")), 1);
  EXPECT_FALSE(fs::exists(dir.file("board.dml")));
}

// ---- Saving --------------------------------------------------------------------------------

// A design whose file is read-only is not overwritten: Save says why and
// goes on as Save As. A design opened through a symbolic link is saved into
// the file the link names, and the link stays.
class SafetySave : public ::testing::Test {
 protected:
  class save_as_ui : public zb_doc_ui {
   public:
    std::string answer;  // the name Save As is given ("": cancelled)
    int asked = 0;
    int AskSaveChanges(const QString&) override { return ID_NO; }
    bool AskSavePath(const QString&, const std::string&, const std::string&,
                     std::string& path) override {
      ++asked;
      path = answer;
      return !answer.empty();
    }
    void Warn(const QString&) override {}
  };
  void SetUp() override {
    engine_start();
    doc.SetPcbsDir(dir.file("pcbs"));
    doc.OnNewDocument();
  }
  void TearDown() override { engine_exit(0); }
  zt::scripted_backend host;
  zt::TempDir dir;
  save_as_ui ui;
  CZbwinDoc doc{&ui};
};

TEST_F(SafetySave, AReadOnlyDesignIsNotOverwrittenAndSaveGoesOnAsSaveAs) {
  const std::string sample = zt::source_path("resources/designs/sample.ddf");
  const std::string path = dir.file("board.ddf");
  fs::copy_file(sample, path);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(doc.OnOpenDocument(path), 1);
  const std::string old_bytes = zt::TempDir::read(path);
  doc.SetModifiedFlag(true);

  // Cancelled: nothing saved, still modified, the file as it was.
  EXPECT_EQ(doc.FileSave(), 0);
  EXPECT_EQ(ui.asked, 1);
  ASSERT_EQ(host.warnings().size(), 1u);
  EXPECT_NE(host.warnings()[0].find("board.ddf is read-only"), std::string::npos)
      << host.warnings()[0];
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(zt::TempDir::read(path), old_bytes);
  EXPECT_EQ(mode_of(path), 0444u);

  // Given a name: saved there, named by it; the read-only file stays.
  ui.answer = dir.file("copy.ddf");
  EXPECT_EQ(doc.FileSave(), 1);
  EXPECT_EQ(ui.asked, 2);
  EXPECT_EQ(doc.GetPathName(), dir.file("copy.ddf"));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_TRUE(fs::exists(dir.file("copy.ddf")));
  EXPECT_EQ(zt::TempDir::read(path), old_bytes);
  EXPECT_EQ(mode_of(path), 0444u);
}

TEST_F(SafetySave, ADesignOpenedThroughALinkIsSavedIntoTheFileItNames) {
  const std::string sample = zt::source_path("resources/designs/sample.ddf");
  fs::create_directories(dir.file("real"));
  const std::string real = dir.file("real/board.ddf");
  fs::copy_file(sample, real);
  ASSERT_EQ(::chmod(real.c_str(), 04640), 0);
  const std::string link = dir.file("board.ddf");
  fs::create_symlink("real/board.ddf", link);
  ASSERT_EQ(doc.OnOpenDocument(link), 1);
  txt_rec* t = txt_new();
  std::strcpy(t->text, "SAVED");
  txt_insert(t);
  doc.SetModifiedFlag(true);
  EXPECT_EQ(doc.FileSave(), 1);
  EXPECT_EQ(ui.asked, 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(zt::TempDir::read(real).find("SAVED"), std::string::npos);
  EXPECT_EQ(mode_of(real), 0640u) << "no set-user-ID on the new file";
  for (const auto& e : fs::directory_iterator(dir.file("real")))
    EXPECT_EQ(e.path().filename(), "board.ddf");
}

}  // namespace
