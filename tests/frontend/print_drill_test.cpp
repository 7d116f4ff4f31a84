// File/Print and File/Drill: the plot file written beside the design, the
// post-processor called with it (or not), the plot pages on a PDF printer and
// in an image, and the Excellon drill file against a golden file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTransform>
#include <climits>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "frontend/zb_drill.h"
#include "frontend/zb_print.h"
#include "host/colors.h"
#include "host/font.h"
#include "host/gfx.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/golden.h"
#include "support/host/scripted_backend.h"
#include "support/pelib/message_files.h"
#include "support/planted_link.h"
#include "support/temp_dir.h"

namespace {

constexpr int CODE_TH = 1;      // drilled, 38 units
constexpr int CODE_SMD = 2;     // no drill
constexpr int CODE_TH2 = 3;     // drilled, the same 38 units as CODE_TH
constexpr int CODE_VIA = 240;   // 24 units
constexpr int CODE_VIA2 = 241;  // 48 units

std::vector<std::string> plot_calls;
int fake_plot(const char* path, int flags, QWidget*) {
  plot_calls.push_back(std::string(path) + " " + std::to_string(flags));
  return 1;
}
int fake_drill(const char* path, QWidget*) {
  plot_calls.push_back(std::string("drill ") + path);
  return 1;
}

// A layer drawing stand-in: a filled square of colour 1 around (1000, -1000).
int drawn_layers = 0;
void fake_layer(int layer, int32_t, int32_t, int32_t, int32_t) {
  ++drawn_layers;
  gfx_set_attr(0, 1, -1, -1, 1, 8);
  gfx_rect(900, -1100, 1100, -900);
}

std::string cwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? buf : "";
}

class PrintDrill : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(files.ok());
    plot_calls.clear();
    drawn_layers = 0;
    drill_tab->diameter[CODE_TH] = 38;
    drill_tab->diameter[CODE_TH2] = 38;
    drill_tab->diameter[CODE_SMD] = 0;
    drill_tab->diameter[CODE_VIA] = 24;
    drill_tab->diameter[CODE_VIA2] = 48;
    b.shape({"DIP2",
             {{"1", CODE_TH, 0, 0, 0}, {"2", CODE_TH2, 300, 0, 0}},
             {{-50, -50}, {350, -50}, {350, 50}, {-50, 50}},
             {},
             {}});
    b.shape({"SMD2",
             {{"1", CODE_SMD, -100, 0, 0, 1}, {"2", CODE_SMD, 100, 0, 0, 1}},
             {{-150, -50}, {150, -50}, {150, 50}, {-150, 50}},
             {},
             {}});
    b.component("U1", "DIP2", 1000, 500).component("U2", "DIP2", -1200, -300);
    b.component("R1", "SMD2", 0, 1500);
    b.via(0, 0, CODE_VIA).via(-600, 300, CODE_VIA).via(250, -251, CODE_VIA2);
    design_path = dir.file("board.DDF");
  }
  void TearDown() override {
    zb_post_entries_set({});
    zb_print_dialog_set(nullptr);
    zb_printer_reset();
    plot_layer_draw_set(nullptr);
    design_path.clear();
  }

  zt::MessageFiles files;
  zt::scripted_backend host;
  zt::board_builder b;
  zt::TempDir dir;
};

TEST_F(PrintDrill, PlotDataHoldsEveryDrilledPadAndVia) {
  const ipf_data d = ipf_collect();
  ASSERT_EQ(d.tools.size(), 4u);
  EXPECT_EQ(d.tools[0].code, CODE_TH);
  EXPECT_EQ(d.tools[1].code, CODE_TH2);
  EXPECT_EQ(d.tools[2].code, CODE_VIA);
  EXPECT_EQ(d.tools[3].diameter, 48);
  EXPECT_EQ(d.holes.size(), 7u);  // four pins and three vias, no SMD pads
  EXPECT_EQ(d.layers, 2);
  // The text reads back to the same data.
  const std::string path = dir.write("x.IPF", ipf_text(d));
  ipf_data back;
  int line = -1;
  ASSERT_TRUE(ipf_read(path, &back, &line));
  EXPECT_EQ(ipf_text(back), ipf_text(d));
}

TEST_F(PrintDrill, DamagedPlotFilesAreRefusedWithTheirLine) {
  struct row {
    const char* text;
    int line;
  };
  const row rows[] = {
      {"", 1},
      {"IPF 2\nEND\n", 1},
      {"IPF 1\nBOARD 0 0 10\nEND\n", 2},
      {"IPF 1\nBOARD 10 0 0 10\nEND\n", 2},
      {"IPF 1\nLAYERS 33\nEND\n", 2},
      {"IPF 1\nTOOL 256 20\nEND\n", 2},
      {"IPF 1\nTOOL 1 0\nEND\n", 2},
      {"IPF 1\nTOOL 1 20\nTOOL 1 30\nEND\n", 3},
      {"IPF 1\nHOLE 1 0 0\nEND\n", 2},
      {"IPF 1\nTOOL 1 20\nHOLE 1 99999999999 0\nEND\n", 3},
      {"IPF 1\nTOOL 1 20\nHOLE 1 0 0 7\nEND\n", 3},
      {"IPF 1\nWHAT\nEND\n", 2},
      {"IPF 1\nLAYERS 2\n", 3},  // no END: cut short
  };
  for (const row& r : rows) {
    const std::string path = dir.write("bad.IPF", r.text);
    ipf_data d;
    int line = -1;
    EXPECT_FALSE(ipf_read(path, &d, &line)) << r.text;
    EXPECT_EQ(line, r.line) << r.text;
  }
  // CR LF line ends and a trailing Ctrl-Z are fine.
  const std::string ok = dir.write("ok.IPF", "IPF 1\r\nLAYERS 4\r\nTOOL 1 20\r\nEND\r\n\x1a");
  ipf_data d;
  int line = -1;
  EXPECT_TRUE(ipf_read(ok, &d, &line));
  EXPECT_EQ(d.layers, 4);
  EXPECT_FALSE(ipf_read(dir.file("missing.IPF"), &d, &line));
  EXPECT_EQ(line, 0);
}

TEST_F(PrintDrill, PrintNeedsADesignPathAndAWrittenPlotFile) {
  zb_post_entries_set({fake_plot, fake_drill});
  const std::string folder = cwd();
  // No design path: error 49, nothing else.
  design_path.clear();
  EXPECT_EQ(zb_file_print(nullptr), 0);
  EXPECT_EQ(zb_file_drill(nullptr), 0);
  EXPECT_TRUE(plot_calls.empty());
  ASSERT_EQ(host.warnings().size(), 2u);
  EXPECT_NE(host.warnings()[0].find("no file name"), std::string::npos) << host.warnings()[0];
  // The plot file cannot be written: its error, no post-processor.
  design_path = dir.file("no/such/folder/board.DDF");
  EXPECT_EQ(zb_file_print(nullptr), 0);
  EXPECT_TRUE(plot_calls.empty());
  ASSERT_EQ(host.warnings().size(), 3u);
  EXPECT_NE(host.warnings()[2].find("board.IPF"), std::string::npos) << host.warnings()[2];
  // Written: the post-processor gets "<design>.IPF" and 0, once; the current
  // folder stays.
  design_path = dir.file("board.DDF");
  EXPECT_EQ(zb_file_print(nullptr), 1);
  EXPECT_EQ(zb_file_drill(nullptr), 1);
  EXPECT_EQ(plot_calls, (std::vector<std::string>{dir.file("board.IPF") + " 0",
                                                  "drill " + dir.file("board.IPF")}));
  EXPECT_EQ(cwd(), folder);
  EXPECT_EQ(zt::TempDir::read(dir.file("board.IPF")), ipf_text(ipf_collect()));
}

int pdf_pages(const std::string& path) {
  const std::string pdf = zt::TempDir::read(path);
  static const QRegularExpression page("/Type\\s*/Page(?![s\\w])");
  int n = 0;
  auto it = page.globalMatch(QString::fromLatin1(pdf.data(), static_cast<qsizetype>(pdf.size())));
  while (it.hasNext()) {
    it.next();
    ++n;
  }
  return n;
}

TEST_F(PrintDrill, PlotPrintsOneCopperLayerAPageToPdf) {
  plot_layer_draw_set(fake_layer);
  const std::string pdf = dir.file("plot.pdf");
  int from = 0, to = 0;
  zb_print_dialog_set([&](QPrinter& printer, int pages, QWidget*) {
    EXPECT_EQ(pages, 2);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    if (from > 0) {
      printer.setPrintRange(QPrinter::PageRange);
      printer.setFromTo(from, to);
    }
    return true;
  });
  EXPECT_EQ(zb_file_print(nullptr), 1);
  EXPECT_EQ(pdf_pages(pdf), 2);
  EXPECT_EQ(drawn_layers, 2);
  EXPECT_EQ(host.status(0), "Plot: 2 pages printed");
  // A page range picks the layers.
  from = to = 2;
  EXPECT_EQ(zb_file_print(nullptr), 1);
  EXPECT_EQ(pdf_pages(pdf), 1);
  // Cancelled in the dialog: nothing printed.
  zb_print_dialog_set([](QPrinter&, int, QWidget*) { return false; });
  drawn_layers = 0;
  EXPECT_EQ(zb_file_print(nullptr), 1);  // the post-processor ran and was cancelled
  EXPECT_EQ(drawn_layers, 0);
}

// Without a drawing of its own the page shows the engine's drawing of the
// layer: the top page holds the surface pad, and a page beyond the layer
// stack stays white paper there.
TEST_F(PrintDrill, ThePlottedPageShowsTheEnginesDrawingOfTheLayer) {
  plot_layer_draw_set(nullptr);
  const ipf_data d = ipf_collect();
  auto pad_colour = [&](int layer) {
    QImage page(800, 600, QImage::Format_RGB32);
    page.fill(Qt::gray);
    {
      QPainter p(&page);
      plot_page_draw(p, page.rect(), d, layer);
    }
    const QTransform t = plot_page_transform(page.rect(), d);
    return QColor(page.pixel(t.map(QPointF(100, 1500)).toPoint()));  // R1 pin 2
  };
  EXPECT_NE(pad_colour(1), QColor(Qt::white));
  EXPECT_EQ(pad_colour(3), QColor(Qt::white));
}

// A printed page shows the layer's board texts and the board outline as the
// view draws it (a chamfered corner stays chamfered), and its title names
// the design's file, not its folders.
TEST_F(PrintDrill, APlotPageShowsTheLayersTextsAndTheOutlineAsDrawnAndNoFolder) {
  plot_layer_draw_set(nullptr);
  // A board outline with its top-right corner chamfered.
  b.shape(
      {"BOARD",
       {},
       {{-2000, -2000}, {2000, -2000}, {2000, 1400}, {1400, 2000}, {-2000, 2000}, {-2000, -2000}},
       {},
       {}});
  ASSERT_EQ(font_load_display((std::string(ZUROZA_BUILD_DATA_DIR) + "/ibm.fnt").c_str(), 1), 1);
  if (!txt_pool) txt_pool_init();
  txt_rec* t = txt_new();
  std::snprintf(t->text, sizeof t->text, "%s", "XXXX");
  t->x = -1800;
  t->y = -1800;
  t->height = 300;
  t->width = 200;
  t->layer = LAYER_TOP;
  txt_insert(t);
  const ipf_data d = ipf_collect();
  auto page_of = [&](int layer) {
    QImage page(1000, 1000, QImage::Format_RGB32);
    page.fill(Qt::gray);
    QPainter p(&page);
    plot_page_draw(p, page.rect(), d, layer);
    return page;
  };
  const QTransform tr = plot_page_transform(QRect(0, 0, 1000, 1000), d);
  auto non_white_in = [&](const QImage& page, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const QRect r = tr.mapRect(QRectF(x0, y0, x1 - x0, y1 - y0)).toRect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (QColor(page.pixel(x, y)) != QColor(Qt::white)) ++n;
    return n;
  };
  const QImage top = page_of(1), bottom = page_of(2);
  // The text's strokes are on the top page only.
  EXPECT_GT(non_white_in(top, -1800, -1800, -1000, -1500), 0);
  EXPECT_EQ(non_white_in(bottom, -1800, -1800, -1000, -1500), 0);
  // The chamfer is drawn, the cut-off corner stays white paper.
  EXPECT_GT(non_white_in(top, 1680, 1680, 1720, 1720), 0);
  EXPECT_EQ(non_white_in(top, 1900, 1900, 1990, 1990), 0);
  EXPECT_EQ(non_white_in(bottom, 1900, 1900, 1990, 1990), 0);
  // The title: the file name and the layer, no folder.
  EXPECT_TRUE(plot_page_title(d, 1).startsWith("board.DDF  -  "));
  EXPECT_FALSE(plot_page_title(d, 1).contains(QString::fromStdString(dir.path().string())));
}

// Printing to a PDF file proposes "<design>.pdf" in the design's folder.
TEST_F(PrintDrill, ThePdfIsProposedInTheDesignsFolder) {
  plot_layer_draw_set(fake_layer);
  zb_printer().setOutputFormat(QPrinter::PdfFormat);
  QString proposed;
  zb_print_dialog_set([&](QPrinter& printer, int, QWidget*) {
    proposed = printer.outputFileName();
    return false;
  });
  EXPECT_EQ(zb_file_print(nullptr), 1);
  EXPECT_EQ(proposed, QString::fromStdString(dir.file("board.pdf")));
}

TEST_F(PrintDrill, APlotPageShowsTheLayerTheFrameAndTheHoles) {
  plot_layer_draw_set(fake_layer);
  const ipf_data d = ipf_collect();
  QImage page(800, 600, QImage::Format_RGB32);
  page.fill(Qt::gray);
  {
    QPainter p(&page);
    plot_page_draw(p, page.rect(), d, 1);
  }
  const QTransform t = plot_page_transform(page.rect(), d);
  auto at = [&](int32_t x, int32_t y) {
    return QColor(page.pixel(t.map(QPointF(x, y)).toPoint()));
  };
  // Paper is white, the holes black, the layer drawing in its colour.
  EXPECT_EQ(at(-2000, 1000), QColor(Qt::white));
  EXPECT_EQ(at(0, 0), QColor(Qt::black));       // via
  EXPECT_EQ(at(1300, 500), QColor(Qt::black));  // U1 pin 2
  EXPECT_EQ(at(0, 1500), QColor(Qt::white));    // SMD pad: no hole
  const rgb_t c1 = color_rgb_get(1);
  EXPECT_EQ(at(1000, -1000), QColor(rgb_red(c1), rgb_green(c1), rgb_blue(c1)));
  // The board frame runs along the extent.
  const QPoint corner = t.map(QPointF(d.xmin, (d.ymin + d.ymax) / 2)).toPoint();
  bool frame = false;
  for (int dx = -1; dx <= 1; ++dx)
    frame = frame || QColor(page.pixel(corner + QPoint(dx, 0))) == Qt::black;
  EXPECT_TRUE(frame);
  // The drawing device is back on no target.
  EXPECT_EQ(gfx_device.kind, GFX_TARGET_NONE);
}

TEST_F(PrintDrill, ExcellonUnitsRound) {
  const std::pair<int64_t, const char*> rows[] = {
      {0, "0.0000"},   {1200, "1.0000"},  {-1200, "-1.0000"}, {38, "0.0317"},
      {24, "0.0200"},  {1, "0.0008"},     {-1, "-0.0008"},    {3, "0.0025"},
      {250, "0.2083"}, {-251, "-0.2092"}, {27000, "22.5000"},
  };
  for (const auto& [units, text] : rows) EXPECT_EQ(excellon_inch(units), text) << units;
}

TEST_F(PrintDrill, DrillWritesTheGoldenExcellonFile) {
  const std::string out = dir.file("out.DRL");
  const std::string old = dir.write("out.DRL", "old contents");
  host.file(out);
  EXPECT_EQ(zb_file_drill(nullptr), 1);
  // The name proposed is the design's with the drill extension in lower case.
  EXPECT_EQ(host.last_file_proposed(), dir.file("board.drl"));
  EXPECT_EQ(host.last_file_request().default_ext, "drl");
  std::string text = zt::TempDir::read(out);
  // The design path differs from run to run: the golden file names it "board.DDF".
  const std::string full = dir.file("board.DDF");
  const size_t at = text.find(full);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, full.size(), "board.DDF");
  EXPECT_EQ(text, zt::golden_text("drill/small.drl", text));
  EXPECT_NE(host.status(0).find("3 tools, 7 holes"), std::string::npos) << host.status(0);
  // Cancelled save dialog: the old file stays.
  dir.write("out.DRL", "old contents");
  host.file_cancel();
  EXPECT_EQ(zb_file_drill(nullptr), 1);
  EXPECT_EQ(zt::TempDir::read(out), "old contents");
  // A folder that cannot take the file: its error; nothing else written.
  host.file(dir.file("no/such/out.DRL"));
  EXPECT_EQ(zb_file_drill(nullptr), 1);
  bool reported = false;
  for (const std::string& w : host.warnings())
    reported = reported || w.find("drill file") != std::string::npos;
  EXPECT_TRUE(reported);
}

// The plot file, the drill file and a PDF printed to a file are written as
// every file the program keeps: through a link planted by another user
// nothing is written (the file outside stays, the message names the link).
TEST_F(PrintDrill, PlotDrillAndPdfFilesNeverGoThroughALinkOfAnotherUser) {
  zb_post_entries_set({fake_plot, fake_drill});
  const std::string victim = dir.write("victim.txt", "the victim's\n");
  auto warned = [&](const std::string& link) {
    for (const std::string& w : host.warnings())
      if (w.find(link + " is a symbolic link of another user") != std::string::npos) return true;
    return false;
  };
  // The plot file beside the design: neither Print nor Drill goes on.
  const std::string ipf = dir.file("board.IPF");
  if (!zt::plant_foreign_link(victim, ipf)) GTEST_SKIP() << "cannot give a link to another user";
  EXPECT_EQ(zb_file_print(nullptr), 0);
  EXPECT_EQ(zb_file_drill(nullptr), 0);
  EXPECT_TRUE(plot_calls.empty());
  EXPECT_TRUE(warned(ipf));
  EXPECT_EQ(zt::TempDir::read(victim), "the victim's\n");
  EXPECT_TRUE(zt::is_link(ipf));
  ::unlink(ipf.c_str());

  // The drill file chosen in the dialog.
  zb_post_entries_set({});
  const std::string drl = dir.file("out.DRL");
  ASSERT_TRUE(zt::plant_foreign_link(victim, drl));
  host.file(drl);
  zb_file_drill(nullptr);
  EXPECT_TRUE(warned(drl));
  EXPECT_EQ(zt::TempDir::read(victim), "the victim's\n");

  // The PDF of a print to a file: refused before anything is printed.
  plot_layer_draw_set(fake_layer);
  const std::string pdf = dir.file("plot.pdf");
  ASSERT_TRUE(zt::plant_foreign_link(victim, pdf));
  zb_print_dialog_set([&](QPrinter& printer, int, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  zb_file_print(nullptr);
  EXPECT_EQ(drawn_layers, 0);
  EXPECT_TRUE(warned(pdf));
  EXPECT_EQ(zt::TempDir::read(victim), "the victim's\n");
  EXPECT_TRUE(zt::is_link(pdf));
}

}  // namespace
