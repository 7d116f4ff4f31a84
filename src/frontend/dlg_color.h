// Pictures and colours in dialogs: the framed picture, the list of pictures
// (fill patterns), the colour swatch and the "Color" dialog over the engine's
// 32 colours.
//
// Pictures come from dlg_pictures.h by id. Colours are the engine's
// (host/colors.h, 0x00BBGGRR); the Color dialog writes all 32 of them when it
// is closed with OK, and every change reaches the view through the colour
// table's listeners (the view's 8-bit palette follows and it repaints).
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "frontend/dlg_base.h"
#include "host/colors.h"

class QStyledItemDelegate;

// A picture with a sunken frame; the control takes the picture's size plus
// 4 pixels.
class CBitmapStatic : public QWidget {
  Q_OBJECT

 public:
  explicit CBitmapStatic(QWidget* parent = nullptr);
  ~CBitmapStatic() override;

  // Shows the picture with the id (the one shown before is freed) and sizes
  // the control to it. False, with nothing shown, for an id without a
  // picture.
  bool SetBitmap(int id);
  int BitmapId() const { return id_; }
  int BitmapWidth() const { return width_; }
  int BitmapHeight() const { return height_; }
  // The picture shown (null when none), drawn for the last device pixel
  // ratio painted.
  const QPixmap* Bitmap() const { return bitmap_.get(); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int id_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<QPixmap> bitmap_;
};

// A drop-down list whose items are pictures without text. Each item shows
// its picture 4 pixels right of and 2 below its corner, at the picture's
// own size; an item is 4 pixels higher than its picture.
class CBitmapComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit CBitmapComboBox(QWidget* parent = nullptr);
  ~CBitmapComboBox() override;
  // Appends an item showing the picture.
  void AddBitmap(const QPixmap& bitmap);
  // The picture of an item (a null pixmap outside the list).
  QPixmap ItemBitmap(int index) const;
  // The height of an item: its picture's plus 4.
  int MeasureItem(int index) const;
  // Draws an item into the rectangle: the picture at (4, 2) from its corner,
  // at its own size, and a focus frame 1 pixel inside when it is selected.
  // Nothing for an index below 0.
  void DrawItem(QPainter* painter, const QRect& rect, int index, bool selected) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A colour swatch: a sunken field of its colour that is selected like a
// radio button among the swatches of its group (the selection mark is a focus
// frame), and opens a colour chooser on a double click.
class CColorButton : public QAbstractButton {
  Q_OBJECT

 public:
  // What a double click opens.
  enum : int {
    MODE_PALETTE = 0,  // the "Color" dialog of the engine's 32 colours
    MODE_SYSTEM = 2,   // the system colour chooser
  };

  explicit CColorButton(QWidget* parent = nullptr);
  ~CColorButton() override;

  // The swatches (control ids in the same dialog) among which the selection
  // is exclusive.
  void SetGroup(const int* ids, int count);
  void SetGroup(std::vector<int> ids) { group_ = std::move(ids); }
  const std::vector<int>& Group() const { return group_; }
  void SetSelected(bool selected);
  bool IsSelected() const { return selected_; }
  void SetColor(rgb_t color);
  rgb_t GetColor() const { return color_; }
  void SetMode(int mode) { mode_ = mode; }
  int Mode() const { return mode_; }
  // A dialog whose UpdateData(true) runs after a colour was chosen (null:
  // none).
  void SetOwner(CDialogBase* owner) { owner_ = owner; }

  // The double-click action: mode 0 the Color dialog preset with this
  // colour, mode 2 the system colour chooser (through the host back end);
  // a chosen colour is taken, the swatch repaints and the owner updates.
  // Any other mode does nothing. Returns whether a colour was taken.
  bool ChooseColor();

  QSize sizeHint() const override;

 signals:
  // A colour was chosen with ChooseColor.
  void colorChosen(rgb_t color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // A click: this swatch takes the selection from the others of its group.
  void OnClicked();

  bool selected_ = false;
  std::vector<int> group_;
  rgb_t color_ = 0;
  int mode_ = MODE_PALETTE;
  QPointer<CDialogBase> owner_;
};

// The "Color" dialog: the engine's 32 colours as swatches; one is selected,
// "&Edit color" (or a double click) changes a swatch with the system colour
// chooser, OK writes all 32 into the engine and returns the selected colour.
class CColorPaletteDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 260,
    IDC_FIRST_SWATCH = 1765,  // .. 1796, one per engine colour 0..31
    IDC_EDIT_COLOR = 2007,
  };

  explicit CColorPaletteDlg(QWidget* parent = nullptr);
  ~CColorPaletteDlg() override;

  // The colour preset before DoModal (the swatch nearest to it is selected);
  // after OK the chosen colour. Engine colour 0 until set.
  void SetColor(rgb_t color) { color_ = color; }
  rgb_t GetColor() const { return color_; }
  CColorButton* Swatch(int index) const;
  // The index of the selected swatch, -1 for none.
  int SelectedIndex() const;

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  void OnEditColor();

  std::vector<CColorButton*> swatches_;
  rgb_t color_ = 0;
};
