// The text dialogs: "Create text" (also titled "Change text") of board texts
// (text, layer, height, width, line thickness, rotation) and "Change text" of
// a shape's name and alias texts in the shape editor, whose text is shown
// but not edited there.
//
// Rotations come in and go out in whole degrees 0..359; the rotation box is
// editable: the number at the start of what is typed counts (720 gives 0,
// -45 gives 315).
#pragma once

#include <cstdint>
#include <string>

#include "frontend/dlg_base.h"

class CDimensionEdit;
class QComboBox;

// Whole degrees of a rotation in 1/64 degree, rounded to the nearest degree
// (halves down), brought into 0..359.
int text_rotation_degrees(int angle64);
// The number at the start of a rotation text (0 when there is none),
// brought into 0..359.
int text_rotation_of(const std::string& text);

// What both dialogs share: height, width, thickness, rotation and the text
// field.
class CTextDlgBase : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDC_WIDTH = 1198,
    IDC_HEIGHT = 1675,
    IDC_THICKNESS = 1676,
    IDC_TEXT = 1718,
    IDC_LAYER = 1719,
    IDC_ROTATION = 1720,
  };
  // The largest line thickness and the longest board text.
  static constexpr int THICKNESS_MAX = 25;
  static constexpr int TEXT_MAX = 25;

  const std::string& Text() const { return text_; }
  int32_t Height() const { return height_; }
  int32_t Width() const { return width_; }
  int Thickness() const { return thickness_; }
  // Degrees 0..359.
  int Rotation() const { return rotation_; }

 protected:
  CTextDlgBase(int template_id, const char* title, bool text_editable, QWidget* parent);
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;
  // The rows of the form: the text row first, then what the dialog adds,
  // then the sizes and the rotation.
  void BuildLayout(QWidget* extra_label, QWidget* extra);

  CDimensionEdit* height_edit_;
  CDimensionEdit* width_edit_;
  QComboBox* rotation_combo_;
  std::string text_;
  int32_t height_ = 0;
  int32_t width_ = 0;
  int thickness_ = 1;
  int rotation_ = 0;
  int text_max_ = 0;  // the longest text the dialog takes (0: not checked)
};

class CChangeTextDlg : public CTextDlgBase {
  Q_OBJECT

 public:
  enum : int { IDD = 297 };
  CChangeTextDlg(const std::string& text, int32_t height, int32_t width, int thickness, int angle64,
                 QWidget* parent = nullptr);
};

class CCreateTextDlg : public CTextDlgBase {
  Q_OBJECT

 public:
  enum : int { IDD = 241 };
  // title: "Create text" or "Change text"; layer: an internal layer number
  // (0 none, -3 all).
  CCreateTextDlg(const std::string& text, const char* title, int32_t height, int32_t width,
                 int thickness, int layer, int angle64, QWidget* parent = nullptr);
  // The internal layer number after OK.
  int Layer() const { return layer_; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  QComboBox* layer_combo_;
  int layer_ = 0;        // the layer number
  int layer_index_ = 0;  // its entry in the layer list while the dialog shows
};
