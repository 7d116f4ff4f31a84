// The pages of the Options sheet that set how the board is drawn: "Colors"
// (visibility and colour of each copper and silk-screen layer, colours of
// the drawing items) and "Draw Modes" (OR or XOR per kind of drawn object,
// filled traces, WYSIWYG text, drill and pin marks, polygon fill style,
// pan step).
//
// Both pages keep a snapshot of the values they last read from the engine
// or applied: the page is modified while the controls differ from it, and
// Apply writes the engine only then, takes a new snapshot and redraws the
// view with the bird's-eye window.
#pragma once

#include <array>

#include "frontend/dlg_options.h"
#include "host/colors.h"

class CColorButton;

class CPrefColor : public CPropertyPage {
  Q_OBJECT

 public:
  enum : int {
    IDD = 218,
    kRows = 34,  // top, bottom, inner 1..30, silk top, silk bottom
    kLayerRows = 32,
    kSwatches = 45,  // the 34 rows, then the eleven items
    kRowSilkTop = 32,
    kRowSilkBottom = 33,
    kItemFirst = 34,
    kBackground = 44,
  };

  CPrefColor();
  ~CPrefColor() override;

  // The control ids of row / swatch i (tab order).
  static int SwatchId(int i);
  static int CheckId(int row);
  // The engine's internal layer number of layer row 0..31.
  static int RowLayer(int row);
  CColorButton* Swatch(int i) const;

  bool Changed() const;
  bool OnApply() override;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  void Read();
  void Write();
  std::array<CColorButton*, kSwatches> swatches_{};
  std::array<int, kRows> visible_{};
  std::array<rgb_t, kSwatches> color_{};
  std::array<int, kRows> visible_snap_{};
  std::array<rgb_t, kSwatches> color_snap_{};
};

class CPrefDrawModes : public CPropertyPage {
  Q_OBJECT

 public:
  enum : int {
    IDD = 220,
    IDC_FILLED_TRACES = 1665,
    IDC_WYSIWYG = 1663,
    IDC_DRILL_MARKS = 1281,
    IDC_PIN_MARKS = 1686,
    IDC_POLY_FILL = 1685,
    IDC_PAN_STEP = 1745,
    kModes = 13,
    kValues = 6 + kModes,
  };

  CPrefDrawModes();
  ~CPrefDrawModes() override;

  // The list id and the draw-mode bit of OR/XOR choice i (0..12).
  static int ModeId(int i);
  static int ModeBit(int i);
  // The pan step's list index for an engine value (0 for one not listed),
  // and the step of an index (2 for one outside the list).
  static int PanStepIndex(int step);
  static int PanStepOf(int index);

  bool Changed() const;
  bool OnApply() override;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  void Read();
  void Write();
  // filled traces, WYSIWYG text, drill marks, pin marks, polygon fill
  // style, pan step index, then the 13 OR (1) / XOR (0) choices.
  std::array<int, kValues> v_{};
  std::array<int, kValues> snap_{};
};
