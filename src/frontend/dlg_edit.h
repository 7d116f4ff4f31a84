// The length-entry controls of the dialogs: the filtered edit, the dimension
// edit with its spin arrows, the data exchange of a dimension, and the
// grid-size list.
//
// A dimension edit shows a length or a coordinate as a coordinate text of the
// engine (engine/db/units.h): a number with an optional unit letter, 'I' mils,
// 'M' millimetres, 'S' design units; without a letter the board unit
// (disp_unit) applies. Every conversion goes through the engine's unit
// functions, so the dialogs read and write exactly the texts the edit bar
// and the reports use. Typing admits only "IiMmSs. 0123456789-" and control
// characters; the arrows step the value in the unit's own steps (1 mil,
// 1.00 mm, 1 design unit) and hold it within the limits (design units); the
// limits are checked again when the edit loses the focus and when a dialog
// reads it (DDX_Dimension). A refused character or a value put back to a
// limit beeps and is announced by the signal invalidInput, which no dialog
// needs to connect.
//
// The unit state of the engine (the board unit, the sticky unit letter and
// whether the last text carried its own letter) is global and shared with
// every reader of coordinate texts; the controls change the board unit only
// for the length of one conversion (board_unit_scope).
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QValidator>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CDataExchange;
class CDialogBase;

// Character classes of the filtered edit (bits of its class mask).
enum : uint16_t {
  FE_CLASS_DIGIT = 1,       // '0'..'9'
  FE_CLASS_LETTER = 2,      // 'A'..'Z', 'a'..'z'
  FE_CLASS_OTHER = 4,       // any other character
  FE_CLASS_POINT = 8,       // '.'
  FE_CLASS_MINUS = 16,      // '-'
  FE_CLASS_DIMENSION = 32,  // the dimension edit's set "IiMmSs. 0123456789-"
  FE_CLASS_CONTROL = 0xFFFF,
};

// The board unit set for a scope and put back at its end.
class board_unit_scope {
 public:
  explicit board_unit_scope(int unit);
  ~board_unit_scope();
  board_unit_scope(const board_unit_scope&) = delete;
  board_unit_scope& operator=(const board_unit_scope&) = delete;

 private:
  int old_;
};

// The small up and down arrows beside an edit. A press on the upper half
// sends code 0, on the lower half code 1, repeated while the button is held.
// They take no focus.
class CSpinArrows : public QWidget {
  Q_OBJECT

 public:
  explicit CSpinArrows(QWidget* parent = nullptr);
  // The window the arrows work for (the edit they were attached to).
  void SetBuddy(QWidget* buddy) { buddy_ = buddy; }
  QWidget* Buddy() const { return buddy_; }
  QSize sizeHint() const override;
  // As if an arrow was clicked once: 0 up, 1 down.
  void Click(int code) { emit scrolled(code); }

 signals:
  void scrolled(int code);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPointer<QWidget> buddy_;
  QTimer repeat_;
  int pressed_ = -1;
};

// An edit that admits only the characters of its class mask, with an
// integer spin.
class CFilteredEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CFilteredEdit(QWidget* parent = nullptr);
  ~CFilteredEdit() override;

  // Takes the control with the id in the dialog (which must be this edit;
  // 0 when the dialog has no such control or it is another one), keeps the
  // class mask and, when spin_id is not 0, makes this edit the buddy of the
  // spin arrows with that id. Attaching again replaces the earlier spin.
  // Returns 1.
  int Attach(int id, int spin_id, CDialogBase* parent, uint16_t class_mask);
  uint16_t ClassMask() const { return class_mask_; }
  bool RangeEnabled() const { return range_enabled_; }
  // The control id (from its object name; 0 when it has none).
  int Id() const;

  // The class of a typed character (the base's classes; a subclass may
  // have its own).
  virtual uint16_t CharClass(unsigned char c) const;
  // Whether typing may insert the character. An edit not attached yet (class
  // mask 0) is a plain edit and admits everything.
  bool Admits(unsigned char c) const {
    return class_mask_ == 0 || (CharClass(c) & class_mask_) != 0;
  }

  // A refused character or value: the signal, then the beep.
  virtual void OnInvalidChar();
  // The spin arrows: 0 up, 1 down. The base steps a whole number by one
  // within 1..65534 (or -32767..32766 when '-' is admitted) and its range.
  virtual void OnVScroll(int code);

 signals:
  // A character or a value was refused; the argument is the control id.
  void invalidInput(int id);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Gives the edit the focus with all its text selected (after a step).
  void FocusAndSelect();

  uint16_t class_mask_ = 0;
  bool range_enabled_ = false;
  int32_t int_min_ = 0;
  int32_t int_max_ = 0;

 private:
  // Pasted or dropped text loses the characters the mask refuses.
  class filter_validator : public QValidator {
   public:
    explicit filter_validator(CFilteredEdit* edit) : QValidator(edit), edit_(edit) {}
    State validate(QString& input, int& pos) const override;

   private:
    CFilteredEdit* edit_;
  };
  QMetaObject::Connection spin_connection_;
};

// The length edit (see the top of this file).
class CDimensionEdit : public CFilteredEdit {
  Q_OBJECT

 public:
  explicit CDimensionEdit(QWidget* parent = nullptr);
  ~CDimensionEdit() override;

  // Keeps the limits (design units, both inclusive), turns the range check
  // on, then Attach. Ranges of the program: coordinates -27000..27000, sizes
  // 0..27000.
  int AttachRange(int id, int spin_id, CDialogBase* parent, uint16_t class_mask, int32_t min,
                  int32_t max);
  int32_t Min() const { return min_; }
  int32_t Max() const { return max_; }

  // The text as a number in its unit's own steps (whole mils, hundredths of
  // a millimetre, design units) and the unit letter that applied.
  void GetUnitValue(int* letter, int32_t* value) const;
  // A value in design units as a text in the unit of the letter: "I " and
  // the mil text, "M " and the millimetre text, or the plain signed number
  // for 'S' (any other letter). At most size - 1 characters.
  static char* FormatLimit(int32_t value, char* buffer, size_t size, int letter);
  static std::string FormatLimit(int32_t value, int letter);

  uint16_t CharClass(unsigned char c) const override;
  // One step in the unit of the text; the result is held within the limits
  // (the violated limit shown, a beep).
  void OnVScroll(int code) override;
  // The check of the limits when the edit loses the focus: a value outside
  // becomes the violated limit (beep); a value inside keeps its text as typed.
  // Returns whether the value was inside.
  bool OnKillFocus();

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int32_t min_ = 0;
  int32_t max_ = 0;
};

// The data exchange of a length in design units.
// Loading: -1 leaves the text as it is (no value); any other value is shown
// as the engine's signed coordinate text in the board unit.
// Saving: a blank text gives 0; any other is read as a coordinate text (the
// sticky unit letter cleared first, so a text without a letter is read in the
// board unit; a text that is no number reads as 0). When the control is a
// dimension edit with limits and the value lies outside them, the violated
// limit is put into the edit, it beeps, and the exchange fails, so that the
// dialog stays open instead of passing on a value its controls refuse.
void DDX_Dimension(CDataExchange& dx, int id, int32_t& value);

// The engine's grid steps as a list bound to a combo box.
class CGridSizeList {
 public:
  struct entry {
    std::string mil, inch, metric;  // blanks trimmed at both ends
    int32_t value;                  // the grid step in design units
  };

  CGridSizeList() = default;
  ~CGridSizeList() { RemoveAll(); }
  CGridSizeList(const CGridSizeList&) = delete;
  CGridSizeList& operator=(const CGridSizeList&) = delete;

  // Empties the list, then adds the engine's grid entries (grid_step and
  // the three grid texts) for i = 0, 1, ... while grid_step(i) is not 0.
  void Fill();
  void AddEntry(const char* mil, const char* inch, const char* metric, int32_t value);
  // The text of column 0 (mil), 1 (inch) or 2 (metric) of an entry,
  // right-aligned in 12 characters and cut to 12; empty for an index outside
  // the list or another column.
  std::string GetEntryText(int index, int column) const;
  // Fills the combo box with one column of every entry (its old items
  // removed) and remembers it; an editable combo keeps typed text out of its
  // list.
  void BindCombo(QComboBox* combo, int column);
  // 0 without a combo; the value of the selected entry; otherwise the typed
  // text read as a coordinate text in the given unit (the board unit is put
  // back afterwards). A typed text that differs from the selected entry's is
  // no selection.
  int32_t GetValue(int unit) const;
  // Selects the first entry with the value; when none has it, shows the
  // value's signed coordinate text in the given unit in the combo's field.
  void SetValue(int32_t value, int unit);
  void RemoveAll();

  int Count() const { return static_cast<int>(entries_.size()); }
  const entry& Entry(int index) const { return entries_.at(static_cast<size_t>(index)); }
  QComboBox* Combo() const { return combo_; }

 private:
  std::vector<entry> entries_;
  QPointer<QComboBox> combo_;
};
