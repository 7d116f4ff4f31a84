// The dialog framework of the front end: the base every dialog of the
// program derives from, and the data exchange between its controls and its
// members.
//
// One class per dialog. Its constructor builds the controls once (with Qt
// layouts) and names each control by its id (dlg_id_name), so that code and
// tests find it with GetDlgItem. DoModal shows it as a modal dialog: every
// showing starts with OnInitDialog, which fills the controls again (by
// default UpdateData(false), from the members the dialog loaded from the
// engine), and ends with the id of the button that closed it: ID_OK,
// ID_CANCEL, or the id of a button that ends the dialog with its own id (a
// pick button such as "Set by mouse >>", after which the caller lets the
// user pick in the view and may show the same object again).
//
// Buttons are dispatched by id through OnCommand: ID_OK runs OnOK (read and
// check the controls, then close), ID_CANCEL (also Esc and the close box)
// runs OnCancel, other ids run the handler given to OnButton.
//
// Data exchange: DoDataExchange lists the controls with the DDX_ and DDV_
// helpers below. UpdateData(false) writes the members into the controls,
// UpdateData(true) reads them back and checks them; a check that fails shows
// its message in a warning box (through the host back end, so the scripted
// back end records it in tests), puts the focus into the control at fault
// and makes UpdateData return false, and the dialog stays open.
//
// Pick loops inside a button: RunEngineInput hides the dialog, runs an
// engine input (points picked in the view through the host back end's waits)
// and shows the dialog again with the controls as the user left them.
//
// While a dialog of this framework is open the front end counts as busy
// (dlg_modal_depth): window commands that arrive meanwhile (the autosave
// timer, say) wait until it is closed.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/backend.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class CDialogBase;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

// Layout pieces the dialogs share: a dimension edit with its spin arrows
// side by side; buttons under each other at the right of a dialog; the
// width of an edit that holds about n characters.
QHBoxLayout* dimension_field(QWidget* edit, QWidget* spin);
QVBoxLayout* button_column(std::initializer_list<QPushButton*> buttons);
int chars_width(const QWidget* w, int n);

// The object name of the control with an id ("1825").
QString dlg_id_name(int id);

// How many dialogs of the framework are open (modal) right now.
int dlg_modal_depth();

// ---- Data exchange -----------------------------------------------------------------------

// One exchange between a dialog's controls and its members: loading
// (save == false) writes members into controls; saving reads them back and
// checks them.
class CDataExchange {
 public:
  CDataExchange(CDialogBase* dialog, bool save) : dialog_(dialog), save_(save) {}
  bool Saving() const { return save_; }
  CDialogBase* Dialog() const { return dialog_; }
  // The control with the id (null when the dialog has none); it becomes the
  // control a failure puts the focus into.
  QWidget* PrepareCtrl(int id);
  // The same for an edit control (null when the control is not a line edit).
  QLineEdit* PrepareEditCtrl(int id);
  QWidget* LastControl() const { return last_; }
  // Ends the exchange as failed (the message has been shown): the focus goes
  // to the last prepared control and UpdateData returns false.
  [[noreturn]] void Fail();

 private:
  CDialogBase* dialog_;
  bool save_;
  QWidget* last_ = nullptr;
};

// Thrown by CDataExchange::Fail and caught by UpdateData.
struct dlg_exchange_failed {};

// Texts of the framework's messages (shown in a warning box with the
// program's caption, msgbox_warning of host/prompts.h).
//   "Enter a whole number."                 a number field holds no integer
//   "Enter a whole number from %d to %d."   DDV_MinMaxInt, DDV_MinMaxUInt
//   "Enter a number."                       a decimal field holds no number
//   "Enter a number from %s to %s."         DDV_MinMaxDouble
//   "Enter at most %d characters."          DDV_MaxChars
std::string dlg_msg_integer();
std::string dlg_msg_integer_range(int64_t min, int64_t max);
std::string dlg_msg_number();
std::string dlg_msg_number_range(double min, double max);
std::string dlg_msg_max_chars(int n);

// An edit holding a number: loading writes it in decimal; saving reads a
// decimal integer (blanks around it allowed, an optional sign) and fails
// with "Enter a whole number." otherwise, also beyond the type's range.
void DDX_Text(CDataExchange& dx, int id, int32_t& value);
void DDX_Text(CDataExchange& dx, int id, uint32_t& value);
// A decimal number ("%g" on load); saving fails with "Enter a number.".
void DDX_Text(CDataExchange& dx, int id, double& value);
// A text (Latin-1 bytes as the engine keeps them).
void DDX_Text(CDataExchange& dx, int id, std::string& value);
// Range checks after the DDX_Text of the same value (saving only).
void DDV_MinMaxInt(CDataExchange& dx, int32_t value, int32_t min, int32_t max);
void DDV_MinMaxUInt(CDataExchange& dx, uint32_t value, uint32_t min, uint32_t max);
void DDV_MinMaxDouble(CDataExchange& dx, double value, double min, double max);
// Loading limits the edit to n characters; saving checks the length.
void DDV_MaxChars(CDataExchange& dx, const std::string& value, int n);
// A check box: 0 clear, 1 set, 2 undetermined (a three-state box).
void DDX_Check(CDataExchange& dx, int id, int& value);
// A radio group made with CDialogBase::MakeRadioGroup, named by the id of its
// first button: the index of the checked button, -1 for none.
void DDX_Radio(CDataExchange& dx, int first_id, int& value);
// A combo box: the index of the selected entry (-1 none).
void DDX_CBIndex(CDataExchange& dx, int id, int& value);
// A combo box's text: loading shows the text in an editable combo (selecting
// an entry equal to it) and selects the first entry that starts with it in a
// list; saving reads the text shown.
void DDX_CBString(CDataExchange& dx, int id, std::string& value);

// ---- The dialog base ---------------------------------------------------------------------

class CDialogBase : public QDialog {
  Q_OBJECT

 public:
  // template_id names the dialog (its object name "dialog <id>"); the title
  // is Latin-1.
  CDialogBase(int template_id, const char* title, QWidget* parent = nullptr);
  ~CDialogBase() override;

  int TemplateId() const { return template_id_; }

  // Shows the dialog modally (see above) and returns the id of the button
  // that ended it.
  int DoModal();
  // Ends the dialog with a result (a button id); the DoModal in progress
  // returns it.
  void EndDialog(int result);
  // The result of the last showing (ID_CANCEL before the first).
  int Result() const { return result_; }
  // How many times DoModal started (1 during the first showing).
  int Showings() const { return showings_; }
  // Whether a showing is in progress.
  bool Showing() const { return in_modal_; }

  // Moves the data (see above); false when a check failed while saving.
  bool UpdateData(bool save);

  // The control with an id, or null.
  QWidget* GetDlgItem(int id) const;
  template <class W>
  W* Item(int id) const {
    return qobject_cast<W*>(GetDlgItem(id));
  }
  // The radio buttons of the group that starts with first_id (empty when
  // there is none).
  const std::vector<QRadioButton*>& RadioGroup(int first_id) const;

  // Runs a button's command as if it had been clicked.
  void PressButton(int id) { OnCommand(id); }

  // Runs an engine input from a button's handler: the dialog hides, the
  // input runs (it waits for the user through the host back end), and the
  // dialog shows again as the user left it. Returns the input's result.
  int RunEngineInput(const std::function<int()>& input);

 signals:
  // The dialog was filled for a showing (after OnInitDialog).
  void initialized();

 protected:
  // Fills the controls for a showing; the default runs UpdateData(false).
  virtual void OnInitDialog();
  // Lists the exchanged controls (see the helpers above).
  virtual void DoDataExchange(CDataExchange& dx) {}
  // OK: UpdateData(true), then EndDialog(ID_OK) when it succeeded.
  virtual void OnOK();
  virtual void OnCancel();
  // A button with an id was clicked: ID_OK and ID_CANCEL run OnOK and
  // OnCancel; other ids run their handler (OnButton).
  virtual void OnCommand(int id);
  void OnButton(int id, std::function<void()> handler);

  // ---- Building the controls (each named by its id) ----
  // A push button; the default button answers Enter.
  QPushButton* MakeButton(int id, const QString& text, bool is_default = false);
  QLineEdit* MakeEdit(int id, bool read_only = false);
  QCheckBox* MakeCheck(int id, const QString& text);
  QComboBox* MakeCombo(int id, bool editable = false);
  QLabel* MakeLabel(const QString& text, QWidget* buddy = nullptr);
  // Radio buttons with consecutive ids from first_id (or the ids given), one
  // exclusive group.
  std::vector<QRadioButton*> MakeRadioGroup(int first_id, const std::vector<QString>& texts);
  std::vector<QRadioButton*> MakeRadioGroup(const std::vector<std::pair<int, QString>>& buttons);
  // Names any widget by its id.
  template <class W>
  W* Named(W* widget, int id) {
    widget->setObjectName(dlg_id_name(id));
    return widget;
  }

  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  int template_id_;
  int result_ = ID_CANCEL;
  int showings_ = 0;
  bool in_modal_ = false;
  bool ended_ = false;
  std::map<int, std::function<void()>> handlers_;
  std::map<int, std::vector<QRadioButton*>> radio_groups_;
};

// The Latin-1 text of a widget that shows text (line edit, combo box,
// button, label).
std::string dlg_text(const QWidget* widget);
void dlg_set_text(QWidget* widget, const std::string& text);
