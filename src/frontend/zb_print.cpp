/*
 * Writes the current design to an IPF text file and plots or drills from that file. A File command
 * goes through ipf_prepare, which collects the data and writes it, then calls ZenopostPlot or
 * ZenopostDrill with the path. The default plot reads the file back with ipf_read, asks for the
 * printer settings and draws one page for each layer. One QPrinter is shared by page setup and all
 * plots, so its settings carry over from one command to the next. The entries and dialogs can be
 * replaced through the setters.
 */
#include "frontend/zb_print.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTransform>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/disp/redraw.h"
#include "frontend/qt_drawcontext.h"
#include "frontend/qt_text.h"
#include "frontend/zb_drill.h"
#include "frontend/zb_view.h"
#include "host/backend.h"
#include "host/errors.h"
#include "host/gfx.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/safefile.h"
#include "msg_ids.h"

namespace {

zb_post_entries post_entries;
std::function<bool(QPrinter&, int, QWidget*)> print_dialog;
std::function<bool(QPrinter&, QWidget*)> page_setup_dialog;
// Created on first use by zb_printer and kept until zb_printer_reset.
std::unique_ptr<QPrinter> the_printer;
// The engine's drawing of one layer unless a test puts its own in.
plot_layer_draw_fn layer_draw = plot_layer_draw;

// Callback of pad_for_each; `holes` is the vector that ipf_collect passes in. A pad whose code has
// no positive drill diameter adds nothing.
int hole_add(pad_handle* h, void* holes) {
  if (h == nullptr || h->pad == nullptr) return 1;
  const int code = h->pad->code;
  if (drill_diameter(code) > 0)
    static_cast<std::vector<ipf_hole>*>(holes)->push_back({code, h->x, h->y});
  return 1;
}

// A whole number of a record, range-checked.
bool read_i32(std::istringstream& in, int32_t* v) {
  std::string word;
  if (!(in >> word)) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(word.c_str(), &end, 10);
  if (errno != 0 || end == word.c_str() || *end != '\0' || n < INT32_MIN || n > INT32_MAX)
    return false;
  *v = static_cast<int32_t>(n);
  return true;
}

// True when only blanks are left; used to refuse records with surplus fields. It consumes a word
// when there is one.
bool at_end(std::istringstream& in) {
  std::string rest;
  return !(in >> rest);
}

}  // namespace

// ---- IPF ------------------------------------------------------------------------------------

ipf_data ipf_collect() {
  ipf_data d;
  d.design = design_path;
  zb_design_extent(&d.xmin, &d.ymin, &d.xmax, &d.ymax);
  d.layers = layer_count();
  std::vector<ipf_hole> holes;
  pad_for_each(hole_add, &holes);
  // The order makes the file independent of the order in which pads are visited, and the tool list
  // below depends on equal codes standing together.
  std::sort(holes.begin(), holes.end(), [](const ipf_hole& a, const ipf_hole& b) {
    if (a.code != b.code) return a.code < b.code;
    if (a.x != b.x) return a.x < b.x;
    return a.y < b.y;
  });
  d.holes = std::move(holes);
  // Comparing with the last tool is enough because the holes are sorted: codes 7, 3, 7 become 3,
  // 7, 7 and give the two tools 3 and 7.
  for (const ipf_hole& h : d.holes)
    if (d.tools.empty() || d.tools.back().code != h.code)
      d.tools.push_back({h.code, drill_diameter(h.code)});
  return d;
}

std::string ipf_text(const ipf_data& d) {
  std::ostringstream out;
  out << "IPF 1\n";
  out << "DESIGN " << d.design << "\n";
  out << "BOARD " << d.xmin << ' ' << d.ymin << ' ' << d.xmax << ' ' << d.ymax << "\n";
  out << "LAYERS " << d.layers << "\n";
  // Tools go before holes, since ipf_read refuses a hole whose tool it has not met yet.
  for (const ipf_tool& t : d.tools) out << "TOOL " << t.code << ' ' << t.diameter << "\n";
  for (const ipf_hole& h : d.holes) out << "HOLE " << h.code << ' ' << h.x << ' ' << h.y << "\n";
  out << "END\n";
  return out.str();
}

bool ipf_write(const std::string& path, const ipf_data& data) {
  return file_replace(path, ipf_text(data));
}

// Fills a local ipf_data and moves it to *data only at the end, so a failed read leaves the
// caller's data untouched. BOARD, LAYERS and DESIGN may be absent, in which case the defaults of
// ipf_data stay.
bool ipf_read(const std::string& path, ipf_data* data, int* bad_line) {
  *bad_line = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  ipf_data d;
  std::string line;
  int n = 0;
  bool header = false, ended = false;
  auto bad = [&] {
    *bad_line = n;
    return false;
  };
  while (std::getline(file, line)) {
    // Blank lines count as well, so that the number reported matches the line in a text editor.
    ++n;
    // Accepts CR LF line ends and cuts a line at a Ctrl-Z, the old DOS end-of-file mark. A line
    // holding nothing else becomes empty and is skipped, even after END.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\x1a') != std::string::npos) line.erase(line.find('\x1a'));
    if (line.empty()) continue;
    if (ended) return bad();
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    // The first line that is not empty must be exactly "IPF 1"; other records are looked at only
    // after it.
    if (!header) {
      int32_t version = 0;
      if (kind != "IPF" || !read_i32(in, &version) || version != 1 || !at_end(in)) return bad();
      header = true;
      continue;
    }
    if (kind == "DESIGN") {
      // Taken from the raw line, after the seven characters of "DESIGN ", because a path may
      // contain blanks that reading by words would split at.
      d.design = line.size() > 7 ? line.substr(7) : std::string();
    } else if (kind == "BOARD") {
      // Equal limits are allowed, as for an empty design; reversed ones are not.
      if (!read_i32(in, &d.xmin) || !read_i32(in, &d.ymin) || !read_i32(in, &d.xmax) ||
          !read_i32(in, &d.ymax) || !at_end(in) || d.xmin > d.xmax || d.ymin > d.ymax)
        return bad();
    } else if (kind == "LAYERS") {
      int32_t layers = 0;
      if (!read_i32(in, &layers) || !at_end(in) || layers < 1 || layers > 32) return bad();
      d.layers = layers;
    } else if (kind == "TOOL") {
      int32_t code = 0, dia = 0;
      if (!read_i32(in, &code) || !read_i32(in, &dia) || !at_end(in) || code < 0 ||
          code >= PAD_CODES || dia <= 0 || dia > 2 * UNITS_PER_INCH)
        return bad();
      // A second diameter for the same code would be ambiguous, so a repeated code makes the
      // record bad.
      for (const ipf_tool& t : d.tools)
        if (t.code == code) return bad();
      d.tools.push_back({static_cast<int>(code), dia});
    } else if (kind == "HOLE") {
      int32_t code = 0;
      ipf_hole h;
      if (!read_i32(in, &code) || !read_i32(in, &h.x) || !read_i32(in, &h.y) || !at_end(in))
        return bad();
      h.code = static_cast<int>(code);
      // Requiring the TOOL record first ensures that every hole accepted here has a diameter when
      // the page is drawn.
      const bool known = std::any_of(d.tools.begin(), d.tools.end(),
                                     [&](const ipf_tool& t) { return t.code == h.code; });
      if (!known) return bad();
      d.holes.push_back(h);
    } else if (kind == "END") {
      if (!at_end(in)) return bad();
      ended = true;
    } else {
      return bad();
    }
  }
  // A file cut short has no bad line of its own, so the line after the last is reported: 5 lines
  // without END give 6.
  if (!header || !ended) {
    *bad_line = n + 1;
    return false;
  }
  *data = std::move(d);
  return true;
}

// ---- Plot -----------------------------------------------------------------------------------

void plot_layer_draw_set(plot_layer_draw_fn fn) { layer_draw = fn ? fn : plot_layer_draw; }

namespace {

// One twenty-fifth of the page, at least one pixel: a page 2500 high gets a title of 100, one 20
// high gets 1 instead of 0.
int title_height(const QRect& page) { return std::max(page.height() / 25, 1); }

QRectF board_area_of(const QRect& page) {
  const int title_h = title_height(page);
  return QRectF(page.left(), page.top() + title_h, page.width(),
                std::max(page.height() - title_h, 1));
}

}  // namespace

// Has qt_map_design_rect set up a painter on a throwaway image and reads the transform back.
// plot_page_draw makes the same call with the same area, so the mapping is not written out twice.
QTransform plot_page_transform(const QRect& page, const ipf_data& d) {
  QImage probe(1, 1, QImage::Format_RGB32);
  QPainter p(&probe);
  qt_map_design_rect(p, board_area_of(page), d.xmin, d.ymin, d.xmax, d.ymax);
  return p.worldTransform();
}

QString plot_page_title(const ipf_data& d, int layer) {
  char name[64] = "";
  // Pages count from 1 and stack positions from 0, so page 3 asks for position 2. When the name is
  // not found, the page number takes its place.
  if (layer_pos_name(layer - 1, name, sizeof name) < 0)
    std::snprintf(name, sizeof name, "%d", layer);
  // The design's file name: its folders are nobody's business on paper.
  const size_t slash = d.design.rfind('/');
  const std::string file = slash == std::string::npos ? d.design : d.design.substr(slash + 1);
  return qt_from_path(file) + "  -  " + qt_from_latin1(name);
}

// Works in two nested saves: the outer one covers the font and pen of the title, the inner one the
// mapping to design units. Both are restored at the end, so the caller's painter comes back as it
// was.
void plot_page_draw(QPainter& painter, const QRect& page, const ipf_data& d, int layer) {
  painter.save();
  painter.fillRect(page, Qt::white);
  // A title line at the top; the board below it.
  const int title_h = title_height(page);
  painter.setPen(Qt::black);
  QFont font = painter.font();
  font.setPixelSize(std::max(title_h * 2 / 3, 1));
  painter.setFont(font);
  const QString title = plot_page_title(d, layer);
  painter.drawText(QRect(page.left(), page.top(), page.width(), title_h), Qt::AlignCenter, title);
  painter.save();
  qt_map_design_rect(painter, board_area_of(page), d.xmin, d.ymin, d.xmax, d.ymax);
  // The engine's drawing of the layer and the board outline as the view
  // draws it (lines and arcs of the "BOARD" shape), in black (colour 0),
  // through the drawing device on this painter; the device's target comes
  // back afterwards.
  {
    const gfx_device_state saved = gfx_device;
    CDrawContext context(&painter);
    context.SetPaper(true);
    gfx_set_target(GFX_TARGET_CONTEXT, &context, nullptr);
    if (layer_draw != nullptr) layer_draw(layer, d.xmin, d.ymin, d.xmax, d.ymax);
    plot_outline_draw(0);
    gfx_set_target(saved.kind, saved.context, saved.surface);
  }
  // Set again so that the holes are painted normally, whatever mode the layer's drawing left on
  // the painter.
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The holes, in black.
  std::map<int, int32_t> dia;
  for (const ipf_tool& t : d.tools) dia[t.code] = t.diameter;
  painter.setBrush(Qt::black);
  painter.setPen(Qt::NoPen);
  for (const ipf_hole& h : d.holes) {
    // Design units, as the mapping is still on. Dividing by 2.0 keeps the half: a diameter of 25
    // gives a radius of 12.5.
    const double r = dia[h.code] / 2.0;
    painter.drawEllipse(QPointF(h.x, h.y), r, r);
  }
  painter.restore();
  painter.restore();
}

int plot_print(QPrinter& printer, const ipf_data& d, int from, int to) {
  // With 4 layers, a request for 0 to 9 prints 1 to 4, and one for 5 to 6 prints nothing and
  // returns 0.
  from = std::max(from, 1);
  to = std::min(to, d.layers);
  if (from > to) return 0;
  QPainter painter;
  if (!painter.begin(&printer)) return 0;
  int pages = 0;
  for (int layer = from; layer <= to; ++layer) {
    // begin() has already opened the first page, so a new one is asked for only from the second
    // layer on. If that fails, the pages done so far are still counted.
    if (pages > 0 && !printer.newPage()) break;
    const QRect page = painter.viewport();
    plot_page_draw(painter, QRect(0, 0, page.width(), page.height()), d, layer);
    ++pages;
  }
  // Finishes the print job; plot_default reads the output file right after this function returns.
  painter.end();
  return pages;
}

void zb_print_dialog_set(std::function<bool(QPrinter&, int, QWidget*)> dialog) {
  print_dialog = std::move(dialog);
}

void zb_page_setup_dialog_set(std::function<bool(QPrinter& printer, QWidget* parent)> dialog) {
  page_setup_dialog = std::move(dialog);
}

// The reference is good only until zb_printer_reset, so callers fetch it anew for each command.
QPrinter& zb_printer() {
  if (!the_printer) the_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *the_printer;
}

void zb_printer_reset() { the_printer.reset(); }

int zb_file_print_setup(QWidget* parent) {
  QPrinter& printer = zb_printer();
  if (page_setup_dialog) return page_setup_dialog(printer, parent) ? 1 : 0;
  QPageSetupDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

namespace {

bool default_print_dialog(QPrinter& printer, int pages, QWidget* parent) {
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle("Plot");
  dialog.setMinMax(1, pages);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  return dialog.exec() == QDialog::Accepted;
}

int plot_default(const char* ipf_path, int, QWidget* parent) {
  ipf_data d;
  int bad_line = 0;
  if (!ipf_read(ipf_path, &d, &bad_line)) {
    show_error(ERR_PLOT_FILE_BAD, ipf_path, bad_line);
    return 0;
  }
  // The program's printer: the page set up in File/Print Setup and the
  // printer chosen last time stay.
  QPrinter& printer = zb_printer();
  // The printer outlives the command, so a page range chosen in an earlier plot would otherwise
  // still be set when the dialog opens.
  printer.setPrintRange(QPrinter::AllPages);
  printer.setFromTo(1, d.layers);
  const QFileInfo design(qt_from_path(d.design));
  printer.setDocName(design.completeBaseName());
  // Printing to a file: the PDF is proposed beside the design.
  if (printer.outputFormat() == QPrinter::PdfFormat)
    printer.setOutputFileName(design.absolutePath() + "/" + design.completeBaseName() + ".pdf");
  const bool ok = print_dialog ? print_dialog(printer, d.layers, parent)
                               : default_print_dialog(printer, d.layers, parent);
  if (!ok) return 0;
  int from = 1, to = d.layers;
  // Page numbers are layer numbers here. A range with no end page runs to the last layer.
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    from = printer.fromPage();
    to = printer.toPage() > 0 ? printer.toPage() : d.layers;
  }
  // Printing to a file: the printer writes a private temporary file, which
  // then goes in place as every file the program writes (a link of another
  // user or a name that is no regular file is refused before anything is
  // printed).
  const QString chosen = printer.outputFileName();
  std::unique_ptr<QTemporaryDir> scratch;
  if (!chosen.isEmpty()) {
    const std::string out = qt_to_path(chosen);
    if (!file_replace_check(out)) {
      if (!show_write_refusal()) show_error(ERR_PRINT_FAILED, out);
      return 0;
    }
    // The directory and the file in it are removed when scratch goes out of scope, on each way
    // out.
    scratch = std::make_unique<QTemporaryDir>();
    printer.setOutputFileName(scratch->filePath("plot.pdf"));
  }
  const int pages = plot_print(printer, d, from, to);
  if (scratch) {
    QFile printed(scratch->filePath("plot.pdf"));
    // Put back before any return below, or the shared printer would go on pointing into the
    // temporary directory.
    printer.setOutputFileName(chosen);
    std::string bytes;
    if (pages > 0 && printed.open(QIODevice::ReadOnly)) {
      const QByteArray all = printed.readAll();
      bytes.assign(all.constData(), size_t(all.size()));
    }
    // An empty result counts as a failure, so an existing file is not replaced by nothing. With no
    // pages at all, the check after this block reports the error.
    if (pages > 0 && (bytes.empty() || !file_replace(qt_to_path(chosen), bytes))) {
      if (!show_write_refusal()) show_error(ERR_PRINT_FAILED, qt_to_path(chosen));
      return 0;
    }
  }
  // Names the output file in the message, or the printer when there is no file.
  if (pages == 0) {
    show_error(ERR_PRINT_FAILED,
               qt_to_path(printer.outputFileName().isEmpty() ? printer.printerName()
                                                             : printer.outputFileName()));
    return 0;
  }
  host_ui().status_pane_set(0, message_fmt(MSG_PLOT_PAGES_WRITTEN, pages).c_str());
  return 1;
}

}  // namespace

// ---- The post-processor's entries and the File commands ---------------------------------

void zb_post_entries_set(const zb_post_entries& entries) { post_entries = entries; }

// The flags matter only to a replacement entry; plot_default ignores them.
int ZenopostPlot(const char* ipf_path, int flags, QWidget* parent) {
  if (post_entries.plot) return post_entries.plot(ipf_path, flags, parent);
  return plot_default(ipf_path, flags, parent);
}

int ZenopostDrill(const char* ipf_path, QWidget* parent) {
  if (post_entries.drill) return post_entries.drill(ipf_path, parent);
  return drill_default(ipf_path, parent);
}

std::string zb_ipf_path() {
  if (design_path.empty()) return std::string();
  char path[PATH_MAX];
  // The path and its terminating null must fit the buffer; a longer one is refused rather than
  // cut, as a cut path would name another file.
  if (design_path.size() >= sizeof path) return std::string();
  std::snprintf(path, sizeof path, "%s", design_path.c_str());
  if (path_set_ext(path, ".IPF") != 0) return std::string();
  return path;
}

namespace {

// The common steps of Print and Drill; the path of the written IPF, empty
// when the command ends.
std::string ipf_prepare() {
  // An unnamed design has no folder to write to, so it is refused before anything is collected.
  if (design_path.empty()) {
    show_error(ERR_DESIGN_UNNAMED);
    return std::string();
  }
  const std::string path = zb_ipf_path();
  if (path.empty() || !ipf_write(path, ipf_collect())) {
    // With an empty path no write was tried, so there is no refusal to show and the message names
    // the design instead. Otherwise the general error appears only if show_write_refusal showed
    // nothing.
    if (path.empty() || !show_write_refusal())
      show_error(ERR_PLOT_FILE_WRITE, path.empty() ? design_path : path);
    return std::string();
  }
  return path;
}

}  // namespace

int zb_file_print(QWidget* parent) {
  const std::string path = ipf_prepare();
  if (path.empty()) return 0;
  // The result is dropped: the command returns 1 even when the user cancels the print dialog or
  // the plot fails.
  ZenopostPlot(path.c_str(), 0, parent);
  return 1;
}

int zb_file_drill(QWidget* parent) {
  const std::string path = ipf_prepare();
  if (path.empty()) return 0;
  // As with printing, 1 means that the post-processor was called, not that a drill file was
  // written.
  ZenopostDrill(path.c_str(), parent);
  return 1;
}
