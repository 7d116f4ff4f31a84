// File/Print and File/Drill: the intermediate plot file (IPF) written next
// to the design, and the program's own post-processor that reads it: Plot
// draws the board, one copper layer a page, through the drawing context on a
// printer or a PDF file chosen in the print dialog; Drill writes an Excellon
// drill file (zb_drill.h) chosen in a save dialog.
//
// IPF (text, LF line ends; one record a line, fields separated by blanks):
//   IPF 1
//   DESIGN <path>
//   BOARD <xmin> <ymin> <xmax> <ymax>       the design extent, design units
//   LAYERS <count>
//   TOOL <pad code> <drill diameter>        every drilled code in use
//   HOLE <pad code> <x> <y>                 every drilled pad and via
//   END
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPainter;
class QString;
class QPrinter;
class QRect;
class QTransform;
class QWidget;

struct ipf_tool {
  int code = 0;
  int32_t diameter = 0;
};
struct ipf_hole {
  int code = 0;
  int32_t x = 0, y = 0;
};
struct ipf_data {
  std::string design;
  int32_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  int layers = 2;
  std::vector<ipf_tool> tools;  // ascending pad code
  std::vector<ipf_hole> holes;  // ascending code, then x, then y
};

// The plot data of the current design (extent, layers, drilled pads and vias).
ipf_data ipf_collect();
// The IPF text, and writing it (temporary file renamed over the old one).
std::string ipf_text(const ipf_data& data);
bool ipf_write(const std::string& path, const ipf_data& data);
// Reads an IPF; false with the line number of the first bad record (0 when
// the file cannot be read). Every number is range-checked.
bool ipf_read(const std::string& path, ipf_data* data, int* bad_line);

// ---- The post-processor ----
// Both return 1 when something was written, 0 when cancelled or failed (the
// error was shown).
int ZenopostPlot(const char* ipf_path, int flags, QWidget* parent);
int ZenopostDrill(const char* ipf_path, QWidget* parent);

// Replacements for tests: the post-processor entries, and the print dialog
// (it configures the printer and returns false for Cancel). Null or empty
// restores the default.
struct zb_post_entries {
  int (*plot)(const char* ipf_path, int flags, QWidget* parent) = nullptr;
  int (*drill)(const char* ipf_path, QWidget* parent) = nullptr;
};
void zb_post_entries_set(const zb_post_entries& entries);
void zb_print_dialog_set(std::function<bool(QPrinter& printer, int pages, QWidget* parent)> dialog);
// The same for the page setup dialog of File/Print Setup.
void zb_page_setup_dialog_set(std::function<bool(QPrinter& printer, QWidget* parent)> dialog);

// The program's printer: the page set up in File/Print Setup, the printer
// and the output format chosen in the last print. Plot starts from it; when
// it prints to a PDF file, the file proposed is "<design>.pdf" in the
// design's folder. zb_printer_reset forgets it (tests).
QPrinter& zb_printer();
void zb_printer_reset();
// File/Print Setup: the platform's page setup dialog on zb_printer(); 1 when
// accepted.
int zb_file_print_setup(QWidget* parent);

// What a plotted layer page shows of the design, drawn through the drawing
// device (gfx_*) in design units; registered by the engine's drawing. The
// layer is the page's place in the layer stack plus one (1 top, then the
// inner layers, the bottom last). The default (and null) is the engine's
// plot_layer_draw: the layer's copper, pads and vias.
using plot_layer_draw_fn = void (*)(int layer, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void plot_layer_draw_set(plot_layer_draw_fn fn);

// Draws one plot page (stack position + 1, 1..layers) of the IPF into the rectangle of the
// painter's device: white paper, the board fitted and centred, the layer's
// drawing (with its board texts), the board outline as the view draws it and
// the holes in black, and a title line with the design's file name (not its
// folders) and the layer's name.
void plot_page_draw(QPainter& painter, const QRect& page, const ipf_data& data, int layer);
// The title line of a page: "<design file name>  -  <layer name>".
QString plot_page_title(const ipf_data& data, int layer);
// The mapping of design units onto a plot page (below its title line).
QTransform plot_page_transform(const QRect& page, const ipf_data& data);
// Prints the layers from..to (1-based, clamped) on the printer, one a page;
// the number of pages printed.
int plot_print(QPrinter& printer, const ipf_data& data, int from, int to);

// The File commands: error 49 without a design path; the IPF
// "<design>.IPF" is written (a failure is shown and ends the command), then
// the post-processor runs with it. 1 when the post-processor was called.
int zb_file_print(QWidget* parent);
int zb_file_drill(QWidget* parent);
// The IPF path of the design ("<design>.IPF"); empty without a design path
// or when it does not fit.
std::string zb_ipf_path();
