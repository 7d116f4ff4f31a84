// zuroza-shots: the pictures of the user guide, drawn by the program itself.
//
//   zuroza-shots OUTDIR                 writes the pictures into OUTDIR
//   zuroza-shots --check REFDIR OUTDIR  writes them, then compares each with
//                                       the one of the same name in REFDIR
//
// Starts the editor on a copy of the bundled sample board in a fixed folder
// (/tmp/zuroza-guide-UID, so that a path the program shows is the same in
// every run), runs a few scripted steps with real mouse events through the view
// and saves a picture of the main window (or of a dialog) after each into
// OUTDIR as PNG: the start-up window, the board as opened (with the
// bird's-eye view of it at the left), a trace being routed, a component
// being moved with its ratsnest lines, a poured polygon, the design-rule
// check's marks, the Options sheet, the Create component dialog, the Edit
// padstack dialog and a gate swap showing its gates' force vectors. Ends
// with 0 when every picture was written (and, with --check, each equals its
// reference; a differing one gets NAME.diff.png beside it, its differing
// pixels red).
//
// The pictures are the same on every run and machine with the same
// packages: the tool draws on the offscreen platform whatever the desktop,
// with the Fusion style and palette, the DejaVu Sans font at 9 points, no
// scaling and no blinking text cursor, a fixed window size and fresh
// settings.
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/flag_bits.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/edit/component_edit.h"
#include "engine/ui/point_input.h"
#include "frontend/dlg_base.h"
#include "frontend/dlg_swap.h"
#include "frontend/dlg_trace.h"
#include "frontend/qt_text.h"
#include "frontend/qt_view.h"
#include "frontend/tools/guide_folder.h"
#include "frontend/view_pads.h"
#include "frontend/zb_app.h"
#include "frontend/zb_cmdline.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_splash.h"
#include "frontend/zb_util.h"
#include "frontend/zb_view.h"
#include "host/evq.h"
#include "host/shell_hooks.h"
#include "libs/rtl/fileopen.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/safefile.h"

namespace {

// Menu commands the pictures use.
constexpr int kTracesNew = 32773;
constexpr int kComponentsNew = 32821;
constexpr int kComponentsMove = 32822;
constexpr int kPolygonNew = 32833;
constexpr int kDesignRuleCheck = 32793;
constexpr int kOptions = 33068;
constexpr int kPadStack = 32973;
constexpr int kPinGateSwap = 32795;

// The pictures take_pictures() writes.
constexpr int kPictures = 11;

class Shots {
 public:
  Shots(CZbwinApp& app, QString out) : app_(app), out_(std::move(out)) {}

  int failures() const { return failures_; }
  int saved() const { return saved_; }

  // Saves a picture of the widget as OUTDIR/name.png, with the status panes
  // brought up to date first (they otherwise follow on a timer).
  void save(QWidget* w, const char* name) {
    frame()->UpdateStatusBar();
    QCoreApplication::processEvents();
    const QString file = out_ + "/" + name + ".png";
    if (w && ImageWritePng(w->grab().toImage(), qt_to_path(file))) {
      std::fprintf(stderr, "zuroza-shots: %s\n", file.toLocal8Bit().constData());
      ++saved_;
    } else {
      std::fprintf(stderr, "zuroza-shots: cannot write %s\n", file.toLocal8Bit().constData());
      ++failures_;
    }
  }

  CMainFrame* frame() const { return app_.Frame(); }
  CSurfaceView* view() const { return app_.Frame()->View(); }

  void move_to(QPoint p) { QTest::mouseMove(view(), p); }
  void click(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    move_to(p);
    QTest::mousePress(view(), button, {}, p);
    QTest::mouseRelease(view(), button, {}, p);
  }

  // Runs a menu command while the steps run one after another from the
  // event loop: each once the engine has taken every input sent before it
  // (so that a picture shows what the steps before it did, however busy the
  // machine), and a little after the one before, so that every click meets
  // its own wait. A command still running once the steps are done is ended
  // with right clicks.
  void run(int id, std::vector<std::function<void()>> steps) {
    QObject owner;
    QTimer guard;
    guard.setInterval(300);
    QObject::connect(&guard, &QTimer::timeout, [this] {
      if (QApplication::activeModalWidget() == nullptr) {
        const QPoint p = view()->rect().center();
        click(p, Qt::RightButton);
      }
    });
    std::function<void(size_t)> step_at = [&](size_t i) {
      if (i == steps.size()) {
        guard.start();
        return;
      }
      if (key_pending() != 0 || evq_count() != 0) {
        QTimer::singleShot(10, &owner, [&step_at, i] { step_at(i); });
        return;
      }
      steps[i]();
      QTimer::singleShot(150, &owner, [&step_at, i] { step_at(i + 1); });
    };
    QTimer::singleShot(80, &owner, [&step_at] { step_at(0); });
    frame()->Action(id)->trigger();
    guard.stop();
    QTest::qWait(150);
  }

  // Message boxes are answered by themselves: Yes where asked (keep the
  // polygon), else No (no report viewer), else OK.
  void answer_boxes(QObject* owner) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      std::fprintf(stderr, "zuroza-shots: answered: %s\n", box->text().toLocal8Bit().constData());
      for (auto which : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok})
        if (QAbstractButton* b = box->button(which)) {
          b->click();
          return;
        }
      box->close();
    });
    timer->start(40);
  }

 private:
  CZbwinApp& app_;
  QString out_;
  int failures_ = 0;
  int saved_ = 0;
};

// The dialog of the framework showing on top, or null.
CDialogBase* top_dialog() { return qobject_cast<CDialogBase*>(QApplication::activeModalWidget()); }

// Runs `act` on the next dialog that shows (from inside its loop).
void when_dialog_shows(QObject* owner, std::function<void(CDialogBase&)> act, int tries = 200) {
  QTimer::singleShot(20, owner, [owner, act, tries] {
    CDialogBase* d = top_dialog();
    if (d && d->Showing()) {
      QTest::qWait(100);
      act(*d);
    } else if (tries > 0) {
      when_dialog_shows(owner, act, tries - 1);
    }
  });
}

void press(CDialogBase& d, int id) {
  if (auto* b = d.Item<QAbstractButton>(id))
    b->click();
  else
    d.EndDialog(ID_CANCEL);
}

// A component with a pin on a net, not glued, well inside the view.
cmp_rec* component_with_nets(CSurfaceView* view) {
  for (cmp_rec* c = cmp_list; c; c = c->next) {
    if (c->flags & CMP_GLUED) continue;
    if (!view->rect().adjusted(150, 100, -150, -100).contains(view->DesignToPixel(c->x, c->y)))
      continue;
    pad_array* a = cmp_pads_collect(c);
    bool netted = false;
    for (const pad_handle* h : a->pads)
      if (h && h->pad->net != NO_NET) netted = true;
    cmp_pads_release(a);
    if (netted) return c;
  }
  return nullptr;
}

// A component of the part type whose first pin lies well inside the view.
cmp_rec* component_of_type(CSurfaceView* view, const char* alias) {
  for (cmp_rec* c = cmp_list; c; c = c->next) {
    if (std::strcmp(c->alias, alias) != 0) continue;
    if (view->rect().adjusted(150, 100, -150, -100).contains(view->DesignToPixel(c->x, c->y)))
      return c;
  }
  return nullptr;
}

void take_pictures(Shots& s) {
  CSurfaceView* view = s.view();
  QObject owner;
  s.answer_boxes(&owner);

  // The start-up window as the program shows it while it starts.
  {
    CSplashDlg splash;
    splash.Show();
    splash.SetStatusText("Initialising...");
    splash.SetProgress(CSplashDlg::kProgressMax / 3);
    QTest::qWait(100);
    s.save(&splash, "startup");
  }

  // The board as opened.
  s.save(s.frame(), "board");

  // Traces > New: the first leg stored, the second following the pointer.
  {
    const int level = rule_level;
    rule_level = 2;  // no question about crossings in the middle of the script
    const view_pad_pair p = view_pads_of_one_net(view, 60, 80, 60);
    if (p.found) {
      const QPoint pa = view->DesignToPixel(p.a.x, p.a.y);
      const QPoint pb = view->DesignToPixel(p.b.x, p.b.y);
      const QPoint bend(pb.x(), pa.y());
      const QPoint near_b = pb + (bend - pb) / 3;
      s.run(kTracesNew, {
                            [&] { s.click(pa); },
                            [&] { s.click(bend); },
                            [&] { s.move_to(near_b); },
                            [&] { s.save(s.frame(), "route"); },
                            [&] { s.click(pb); },
                            [&] { s.click(pb, Qt::RightButton); },
                            [&] { s.click(pb, Qt::RightButton); },
                            [&] { s.click(pb, Qt::RightButton); },
                        });
    } else {
      std::fprintf(stderr, "zuroza-shots: no pads to route between\n");
    }
    rule_level = level;
  }

  // Components > Move with the ratsnest lines on.
  {
    const int rats = move_rats_get();
    move_rats_set(1);
    if (cmp_rec* c = component_with_nets(view)) {
      const QPoint from = view->DesignToPixel(c->x, c->y);
      const QPoint to = from + QPoint(from.x() > view->width() / 2 ? -120 : 120, 40);
      s.run(kComponentsMove, {
                                 [&] { s.click(from); },
                                 [&] { s.move_to((from + to) / 2); },
                                 [&] { s.move_to(to); },
                                 [&] { s.save(s.frame(), "move"); },
                                 [&] { s.click(to); },
                                 [&] { s.click(to, Qt::RightButton); },
                                 [&] { s.click(to, Qt::RightButton); },
                             });
    } else {
      std::fprintf(stderr, "zuroza-shots: no component to move\n");
    }
    move_rats_set(rats);
  }

  // Traces > Polygon New: a rectangle drawn with the mouse, poured and kept.
  {
    const QPoint mid(view->width() / 2, view->height() / 2);
    const std::vector<QPoint> corners = {mid + QPoint(-110, -80), mid + QPoint(110, -80),
                                         mid + QPoint(110, 80), mid + QPoint(-110, 80),
                                         mid + QPoint(-110, -80)};
    int showing = 0;
    std::function<void(CDialogBase&)> act = [&](CDialogBase& d) {
      if (showing++ == 0) {
        if (auto* fill = d.Item<QComboBox>(CCreatePolygonDlg::IDC_FILL)) {
          fill->setCurrentIndex(0);
          emit fill->activated(0);
        }
        press(d, ID_OK);
        QTimer::singleShot(80, &owner, [&] {
          for (const QPoint& p : corners) {
            s.click(p);
            QTest::qWait(60);
          }
        });
        when_dialog_shows(&owner, act);
      } else {
        // Back in the dialog for the next polygon: the pour is done.
        s.save(s.frame(), "pour");
        press(d, ID_CANCEL);
      }
    };
    when_dialog_shows(&owner, act);
    s.frame()->Action(kPolygonNew)->trigger();
    QTest::qWait(200);
  }

  // Tools > Design rule check: the marks in the view.
  {
    when_dialog_shows(&owner, [&](CDialogBase& d) {
      s.save(&d, "drc-dialog");
      press(d, ID_OK);
    });
    s.frame()->Action(kDesignRuleCheck)->trigger();
    QTest::qWait(400);
    s.save(s.frame(), "drc");
  }

  // Tools > Options: the sheet.
  {
    when_dialog_shows(&owner, [&](CDialogBase& d) {
      s.save(&d, "options");
      press(d, ID_CANCEL);
    });
    s.frame()->Action(kOptions)->trigger();
    QTest::qWait(200);
  }

  // Components > New: the Create component dialog.
  {
    when_dialog_shows(&owner, [&](CDialogBase& d) {
      s.save(&d, "component-new");
      press(d, ID_CANCEL);
    });
    s.frame()->Action(kComponentsNew)->trigger();
    QTest::qWait(200);
  }

  // Tools > Pad stack: the Edit padstack dialog.
  {
    when_dialog_shows(&owner, [&](CDialogBase& d) {
      s.save(&d, "padstack");
      press(d, ID_CANCEL);
    });
    s.frame()->Action(kPadStack)->trigger();
    QTest::qWait(200);
  }

  // Tools > Pin & Gate swap, the gates by hand: a pin of a 74HC00 picked,
  // every gate of the part type shows its force vector.
  if (cmp_rec* c = component_of_type(view, "74HC00")) {
    // Its first pin, picked where it lies (the pins are off the grid).
    const int snap = point_snap_get();
    point_snap_set(0);
    pad_handle* h = cmp_pin_pad(c, 0);
    const int32_t px = h ? h->x : c->x, py = h ? h->y : c->y;
    pad_handle_free(h);
    QPoint pin;
    when_dialog_shows(&owner, [&](CDialogBase& d) {
      // All gates and pins may be exchanged; the gates by hand.
      if (auto* level = d.Item<QRadioButton>(CPinGateSwapDlg::IDC_LEVEL_NONE + 3))
        level->setChecked(true);
      if (auto* gates = d.Item<QRadioButton>(CPinGateSwapDlg::IDC_METHOD_GATES))
        gates->setChecked(true);
      press(d, ID_OK);
      // One step a timer, so that the engine takes each input in turn: the
      // part and its neighbours fill the view, the pin is picked, F3 shows
      // the lines to the nearest pads, the picture, and the right button
      // ends the picking and the command.
      QTimer::singleShot(150, &owner, [&] {
        if (CZbwinView* zv = CZbwinView::Of(view)) {
          view->ZoomRect() = {px - 1800, py + 1100, px + 1800, py - 1100};
          zv->ZoomToCorners();
        }
      });
      QTimer::singleShot(450, &owner, [&] {
        pin = view->DesignToPixel(px, py);
        s.click(pin);
      });
      QTimer::singleShot(800, &owner, [&] { QTest::keyClick(view, Qt::Key_F3); });
      QTimer::singleShot(1100, &owner, [&] { s.save(s.frame(), "swap"); });
      for (int i = 0; i < 3; ++i)
        QTimer::singleShot(1300 + 200 * i, &owner, [&] { s.click(pin, Qt::RightButton); });
    });
    s.frame()->Action(kPinGateSwap)->trigger();
    QTest::qWait(200);
    point_snap_set(snap);
    view_zoom_full();
    QTest::qWait(100);
  } else {
    std::fprintf(stderr, "zuroza-shots: no 74HC00 in view\n");
  }
}

// The names of the pictures take_pictures() writes.
const char* const kPictureNames[kPictures] = {"startup",       "board",      "route", "move",
                                              "pour",          "drc-dialog", "drc",   "options",
                                              "component-new", "padstack",   "swap"};

// The folder the program runs in (guide_folder.h).
// One a user (a run of another user never meets it), named so that the
// part of it that the cut status pane shows is the same for every user.
std::string guide_dir() { return "/tmp/zuroza-guide-" + std::to_string(::getuid()); }

// Compares OUT/name.png with REF/name.png for every picture; writes
// OUT/name.diff.png for each that differs. Returns the number that differ.
int compare_pictures(const QString& ref, const QString& out) {
  int differing = 0;
  for (const char* name : kPictureNames) {
    const QString file = QString(name) + ".png";
    const QImage want = QImage(ref + "/" + file).convertToFormat(QImage::Format_RGB32);
    const QImage got = QImage(out + "/" + file).convertToFormat(QImage::Format_RGB32);
    if (want.isNull() || got.isNull()) {
      std::fprintf(stderr, "zuroza-shots: %s: %s\n", name,
                   want.isNull() ? "no reference picture" : "not written");
      ++differing;
      continue;
    }
    if (want.size() != got.size()) {
      std::fprintf(stderr, "zuroza-shots: %s: %d x %d, the reference is %d x %d\n", name,
                   got.width(), got.height(), want.width(), want.height());
      ++differing;
      continue;
    }
    QImage diff =
        got.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
    long long n = 0;
    QRect box;
    for (int y = 0; y < got.height(); ++y) {
      const QRgb* a = reinterpret_cast<const QRgb*>(want.constScanLine(y));
      const QRgb* b = reinterpret_cast<const QRgb*>(got.constScanLine(y));
      for (int x = 0; x < got.width(); ++x) {
        if ((a[x] & 0xFFFFFFu) == (b[x] & 0xFFFFFFu)) continue;
        ++n;
        box = box.united(QRect(x, y, 1, 1));
        diff.setPixel(x, y, qRgb(255, 0, 0));
      }
    }
    if (n == 0) continue;
    ++differing;
    ImageWritePng(diff, qt_to_path(out + "/" + name + ".diff.png"));
    std::fprintf(stderr, "zuroza-shots: %s: %lld pixel(s) differ in (%d, %d)-(%d, %d); see %s\n",
                 name, n, box.left(), box.top(), box.right(), box.bottom(),
                 (out + "/" + name + ".diff.png").toLocal8Bit().constData());
  }
  return differing;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 4 && std::strcmp(argv[1], "--check") == 0;
  if (!(argc == 2 && argv[1][0] != '-') && !check) {
    std::fputs("usage: zuroza-shots OUTDIR | zuroza-shots --check REFDIR OUTDIR\n", stderr);
    return 2;
  }
  // The pictures must not depend on the desktop they are made on.
  for (const char* v :
       {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
        "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME",
        "QT_DEVICE_PIXEL_RATIO", "QT_SCALE_FACTOR_ROUNDING_POLICY"})
    ::unsetenv(v);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  // The program's own folders, settings, runtime files and a copy of the
  // sample board all in the guide's folder: nothing of the user's and
  // nothing checked in changes, and nothing stays behind. (Without a
  // runtime folder Qt would make one in /tmp that outlives the run.)
  guide_folder folder(guide_dir());
  if (!folder.error.empty()) {
    std::fprintf(stderr, "zuroza-shots: %s\n", folder.error.c_str());
    return 1;
  }
  const std::string dir = guide_dir();
  const std::string runtime = dir + "/runtime";
  if (::mkdir(runtime.c_str(), 0700) != 0) {
    std::fprintf(stderr, "zuroza-shots: cannot make %s\n", runtime.c_str());
    return 1;
  }
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  QApplication qapp(argc, argv);
  QApplication::setApplicationName("Fernholt Zuroza");
  QApplication::setOrganizationName("Tessaron");
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QApplication::setPalette(QApplication::style()->standardPalette());
  QFont font("DejaVu Sans", 9);
  font.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(font);
  QApplication::setCursorFlashTime(0);

  const QString out = QDir(QString::fromLocal8Bit(argv[argc - 1])).absolutePath();
  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "zuroza-shots: cannot make %s\n", out.toLocal8Bit().constData());
    return 1;
  }
  std::string data_dir, found;
  if (path_data_find("QRV_msg.msg", found, &data_dir) != 0) {
    std::fputs("zuroza-shots: the program's data folder was not found\n", stderr);
    return 1;
  }
  while (data_dir.size() > 1 && data_dir.back() == '/') data_dir.pop_back();

  const std::string board = dir + "/sample.ddf";
  std::string sample;
  bool read = false;
  if (FILE* f = file_open_read((data_dir + "/designs/sample.ddf").c_str())) {
    char buf[8192];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) sample.append(buf, n);
    read = !std::ferror(f);
    std::fclose(f);
  }
  if (!read || !file_replace(board, sample)) {
    std::fprintf(stderr, "zuroza-shots: cannot copy the sample board: %s\n",
                 std::strerror(errno ? errno : EIO));
    return 1;
  }
  zb_app_options opts;
  opts.folders =
      zb_folders_from_env(data_dir, (dir + "/xdg").c_str(), (dir + "/state").c_str(), dir.c_str());
  opts.settings_path = QString::fromStdString(dir + "/z.ini");
  opts.crash_handler = false;
  opts.unattended = true;

  int failures = 0;
  {
    CZbwinApp app(opts);
    if (!app.InitInstance()) return 1;
    if (app.OpenDocumentFile(board) != app.Document()) {
      std::fputs("zuroza-shots: the sample board did not open\n", stderr);
      return 1;
    }
    CMainFrame* frame = app.Frame();
    // A fixed size: a long status text would otherwise widen the window.
    frame->setFixedSize(1000, 700);
    frame->show();
    QTest::qWait(200);
    view_zoom_full();
    QTest::qWait(200);
    Shots shots(app, out);
    take_pictures(shots);
    failures = shots.failures();
    // A step that found nothing to act on (no pads to route between, a
    // dialog that did not show) leaves its picture out: that is a failure too.
    if (shots.saved() != kPictures) {
      std::fprintf(stderr, "zuroza-shots: %d of %d pictures written\n", shots.saved(), kPictures);
      ++failures;
    }
    app.Document()->SetModifiedFlag(false);
    frame->SetCloseSteps({}, {});
    app.ExitInstance();
  }
  if (failures == 0 && check) {
    const QString ref = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    const int differing = compare_pictures(ref, out);
    if (differing != 0) {
      std::fprintf(stderr,
                   "zuroza-shots: %d of %d pictures differ from %s: if the change is meant, "
                   "make them again with scripts/shots, look at them and commit them\n",
                   differing, kPictures, ref.toLocal8Bit().constData());
      return 1;
    }
    std::fprintf(stderr, "zuroza-shots: every picture equals its reference in %s\n",
                 ref.toLocal8Bit().constData());
  }
  return failures == 0 ? 0 : 1;
}
