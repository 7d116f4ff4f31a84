// The trace bar: the interactive routing settings of the engine shown and set
// in the main frame's "Trace" dock: draw angle, method (trace or arc), type
// (fixed or variable width), the current layer among the two active routing
// layers, the trace code, the via code and the via shift.
//
// The refresh functions are called after each engine action (the status
// update); each leaves its control alone when what it shows did not change.
// The width list holds the defined trace codes only and the via-code list
// the drilled via codes only: each entry carries its code (via codes: their
// slot of the engine's via-code table) as item data, so a selection sets
// the code of the entry whatever codes are missing before it.
#pragma once

#include <QAbstractButton>
#include <QRect>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QRadioButton;

// The via shift button: a centre and four corner states (0 centre, 1 upper
// right, 2 lower right, 3 lower left, 4 upper left: the shift codes), each
// drawn from the dialog pictures 170, 171, 173, 174, 175. A left click
// chooses the state under the point before the button reports the click.
class CDirectionButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit CDirectionButton(QWidget* parent = nullptr);

  int State() const { return state_; }
  // Stores the state (0..4; others are ignored) and repaints at once.
  void SetState(int state);
  // The hit zones of the picture rectangle: four quadrants and the centre.
  void SetZones(int left, int top, int right, int bottom);
  // The state a click at (x, y) chooses: 0 strictly inside the centre
  // rectangle; else by the quadrant, a point on a midline counting to the
  // left and lower side.
  int StateAt(int x, int y) const;
  QRect Zone(int index) const { return zones_[index]; }  // 0..3 quadrants 1..4, 4 the centre

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QSize picture_;
  QRect zones_[5];
  int mid_x_ = 0, mid_y_ = 0;
  int state_ = 0;
};

class CTraceBar : public QWidget {
  Q_OBJECT

 public:
  explicit CTraceBar(QWidget* parent = nullptr);

  // Fills every control from the engine once (after start-up).
  void OnInitDialogBar();

  // ---- Refreshes ----
  void UpdateDrawModes();
  void UpdateLayers();
  // Selects the current layer's entry when another one is selected (the
  // current layer changed while the two active layers stayed).
  void SelectCurrentLayer();
  // refill: the list is built again (a change of the unit); a list that no
  // longer matches the technology is built again anyway. Otherwise only a
  // changed trace code or via code is selected.
  void UpdateTraceCodes(bool refill);
  void UpdateViaCodes(bool refill);
  void UpdateViaShift();

  // ---- Notifications ----
  void OnViaShift();
  void OnDrawAngle();
  void OnTraceMethod();
  void OnTraceType();
  void OnLayerChange();
  void OnWidthChange();
  void OnViaCodeChange();

  // ---- Controls (tests) ----
  QComboBox* LayerCombo() const { return layer_; }
  QComboBox* WidthCombo() const { return width_; }
  QComboBox* ViaCodeCombo() const { return via_code_; }
  CDirectionButton* ViaShiftButton() const { return shift_; }
  // Draw angle 0..2, method 0..1 (1 arc), type 0..1 (1 variable).
  QRadioButton* AngleRadio(int index) const;
  QRadioButton* MethodRadio(int index) const;
  QRadioButton* TypeRadio(int index) const;

 private:
  void FillRadios();

  QButtonGroup* angle_group_;
  QButtonGroup* method_group_;
  QButtonGroup* type_group_;
  QComboBox* layer_;
  QComboBox* width_;
  QComboBox* via_code_;
  CDirectionButton* shift_;
  int angle_index_ = -1, type_index_ = -1, method_index_ = -1;
  int shown_shift_ = 0;
  // What the refreshes showed last (-1: nothing yet).
  int last_code_ = -1, last_via_slot_ = -1, last_shift_ = -1;
};
