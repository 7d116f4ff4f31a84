/*
 * Lets the user mark nets for routing, list nets or unconnected pins, create nets, see a net's
 * pins, change a net's name and trace code, and limit the display to chosen nets. The dialogs keep
 * their state in members: OnInitDialog refills the lists from the net data, DoDataExchange copies
 * between members and controls, and the handlers save with UpdateData(true) before acting on what
 * was entered. Nets are mostly held by name and looked up by number at the time of use. The create
 * and edit dialogs share one table of editor entries, set from outside.
 */
#include "frontend/dlg_net2.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/flag_bits.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/disp/redraw.h"
#include "engine/edit/net_props.h"
#include "frontend/dlg_gridlist.h"
#include "frontend/dlg_trace.h"
#include "frontend/qt_text.h"
#include "host/errors.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/names.h"
#include "msg_ids.h"

namespace {

// Net names are upper case: what is typed is shown upper-cased.
class upper_case_validator : public QValidator {
 public:
  using QValidator::QValidator;
  // Rewrites the input in place and accepts it whatever it holds, so typing is not blocked here.
  // The length limit is checked later, by DDV_MaxChars in the exchange of the dialogs that use
  // this edit.
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

QLineEdit* upper_case(QLineEdit* edit) {
  // QLineEdit does not take ownership of its validator; the edit is passed as parent so that the
  // validator is deleted with it.
  edit->setValidator(new upper_case_validator(edit));
  return edit;
}

// The named nets in name order with their numbers.
std::vector<std::pair<std::string, uint32_t>> nets_by_name() {
  std::vector<std::pair<std::string, uint32_t>> nets;
  net_for_each(
      [](net_rec* r, uint32_t number, void* context) {
        // Nets with an empty name are left out, so the result can be empty even when the walk
        // visits nets.
        if (r->name[0])
          static_cast<std::vector<std::pair<std::string, uint32_t>>*>(context)->emplace_back(
              r->name, number);
      },
      &nets);
  // Pairs compare by name first and by number between equal names. The order is by character, not
  // by numeric value: "NET10" comes before "NET2".
  std::sort(nets.begin(), nets.end());
  return nets;
}

// The number of a net by name (NO_NET when none has it).
uint32_t net_number_of(const std::string& name) {
  // The lookup gets the buffer of a local copy, so the caller's const string is out of its reach.
  std::string key = name;
  return net_num_by_name(key.data());
}

// Shows `name` in a net combo (the first entry when no entry has it) and
// returns the name shown.
std::string combo_show(QComboBox* combo, const std::string& name) {
  const int i = combo->findText(qt_from_latin1(name), Qt::MatchExactly);
  combo->setCurrentIndex(i >= 0 ? i : 0);
  return qt_to_latin1(combo->currentText());
}

// The display follows a change of the selective net display at once.
void selective_display_redraw() {
  disp_redraw_if_changed();
  gfx_flush();
}

// Leaves one placeholder row in a disabled list. count() is then 1 and not 0, so code that walks
// the rows needs its own test for "no nets", and whoever fills the list later must enable it
// again.
void list_no_nets(QListWidget* list) {
  list->clear();
  list->addItem(DLG_NO_NETS);
  list->item(0)->setSelected(true);
  list->setCurrentRow(0);
  list->setEnabled(false);
}

// Shared by CCreateNetDlg::Create and CEditNetDlg::EditPins. Both entries are null until
// netlist_editor_calls_set runs, so each is tested before it is called.
netlist_editor_calls editor_calls;

}  // namespace

// ---- Route net ---------------------------------------------------------------------------

CRouteNetDlg::CRouteNetDlg(QWidget* parent) : CDialogBase(IDD, "Route net", parent) {
  list_ = Named(new QListWidget(this), IDC_NETS);
  list_->setSelectionMode(QAbstractItemView::MultiSelection);
  list_->setMinimumSize(chars_width(list_, 24), list_->fontMetrics().height() * 12);
  MakeRadioGroup(IDC_INCLUDE, {"&Include", "&Exclude"});
  auto* group = new QGroupBox("In/Exclude nets", this);
  auto* gl = new QVBoxLayout(group);
  for (QRadioButton* r : RadioGroup(IDC_INCLUDE)) gl->addWidget(r);
  auto* left = new QVBoxLayout;
  left->addWidget(MakeLabel("&Select nets:", list_));
  left->addWidget(list_, 1);
  left->addWidget(group);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"),
                                   MakeButton(IDC_FROM_SCREEN, "&From screen >>")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  OnButton(IDC_FROM_SCREEN, [this] {
    if (!UpdateData(true)) return;
    // The marks become what the list shows, whatever the radios say.
    StoreMarks(false);
    EndDialog(IDC_FROM_SCREEN);
  });
}

void CRouteNetDlg::OnInitDialog() {
  const auto nets = nets_by_name();
  has_nets_ = !nets.empty();
  // The rows are built anew at each showing and their selection comes from the NET_SELECTED flag
  // of the nets. A selection that was not stored with StoreMarks before the dialog ended is
  // therefore lost, unlike exclude_, which is a member.
  list_->clear();
  if (has_nets_) {
    list_->setEnabled(true);
    for (const auto& [name, number] : nets) {
      auto* item = new QListWidgetItem(qt_from_latin1(name), list_);
      item->setData(Qt::UserRole, static_cast<int>(number));
      const net_rec* r = net_by_number(number);
      item->setSelected(r && (r->flags & NET_SELECTED));
    }
  } else {
    list_no_nets(list_);
  }
  UpdateData(false);
}

// exclude_ is the index of the checked radio in the order given to MakeRadioGroup: 0 is Include, 1
// is Exclude.
void CRouteNetDlg::DoDataExchange(CDataExchange& dx) { DDX_Radio(dx, IDC_INCLUDE, exclude_); }

void CRouteNetDlg::StoreMarks(bool exclude) {
  // Without nets the list still holds the placeholder row, which carries no net number and must
  // not be stored as a mark.
  if (!has_nets_) return;
  std::vector<std::pair<uint32_t, bool>> marks;
  for (int i = 0; i < list_->count(); ++i) {
    const QListWidgetItem* item = list_->item(i);
    // The comparison inverts the selection when exclude is set. With A selected and B not, exclude
    // == false marks A and clears B, while exclude == true gives A false and B true. Unmarked nets
    // are passed on too, so that old marks are cleared.
    marks.emplace_back(item->data(Qt::UserRole).toUInt(), item->isSelected() != exclude);
  }
  net_route_marks_set(marks);
}

void CRouteNetDlg::OnOK() {
  if (!UpdateData(true)) return;
  StoreMarks(exclude_ == 1);
  EndDialog(ID_OK);
}

// ---- Netlist lists -----------------------------------------------------------------------

std::vector<std::string> unconnected_pin_entries(const std::string& component) {
  // The callback captures nothing, so the filter and the result travel through the context
  // pointer. A null filter lets the pads of all components through.
  struct collect {
    const cmp_rec* filter;
    std::vector<std::string> entries;
  } c{component.empty() ? nullptr : cmp_by_name(component.c_str()), {}};
  pad_for_each(
      [](pad_handle* h, void* context) {
        auto* cc = static_cast<collect*>(context);
        const pad_rec* p = h->pad;
        if (!p->cmp || p->net != NO_NET) return 0;
        if (cc->filter && p->cmp != cc->filter) return 0;
        const char* pin = pad_pin_name(h);
        // A pad without a pin name still gets an entry, ending in the dash: component "U1" gives
        // "U1-3" for pin "3" and "U1-" when the name is null.
        cc->entries.push_back(std::string(p->cmp->name) + "-" + (pin ? pin : ""));
        return 0;
      },
      &c);
  // This is text order, so "U1-10" comes before "U1-2".
  std::sort(c.entries.begin(), c.entries.end());
  return c.entries;
}

CNetlistListsDlg::CNetlistListsDlg(QWidget* parent) : CDialogBase(IDD, "Netlist lists", parent) {
  list_ = Named(new QListWidget(this), IDC_LIST);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setMinimumSize(chars_width(list_, 24), list_->fontMetrics().height() * 12);
  const auto radios = MakeRadioGroup(IDC_NETLIST, {"&NetList", "&Unconnected Pins"});
  auto* group = new QGroupBox("Choice of List", this);
  auto* gl = new QVBoxLayout(group);
  for (QRadioButton* r : radios) gl->addWidget(r);
  // clicked is emitted for the user's clicks and not when code checks a radio, so the
  // UpdateData(false) in OnInitDialog does not start a Fill of its own.
  connect(radios[0], &QRadioButton::clicked, this, [this] {
    if (UpdateData(true)) Fill();
  });
  connect(radios[1], &QRadioButton::clicked, this, [this] {
    if (!UpdateData(true)) return;
    // Clicking this radio drops a component set by SetComponentName, which brings the list back to
    // the unconnected pins of all components.
    cmp_name_.clear();
    Fill();
  });
  auto* left = new QVBoxLayout;
  left->addWidget(group);
  left->addWidget(MakeLabel("&List Contents:", list_));
  left->addWidget(list_, 1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(button_column({MakeButton(IDC_SINGLE_CMP, "&Single component >>")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  OnButton(IDC_SINGLE_CMP, [this] { EndDialog(IDC_SINGLE_CMP); });
}

void CNetlistListsDlg::OnInitDialog() {
  // choice_ starts at -1, so the first showing selects the net list. Later showings keep the
  // user's choice, which lets the pin list come back after a component was picked.
  if (!opened_before_) choice_ = 0;
  UpdateData(false);
  Fill();
  opened_before_ = true;
}

void CNetlistListsDlg::DoDataExchange(CDataExchange& dx) { DDX_Radio(dx, IDC_NETLIST, choice_); }

void CNetlistListsDlg::Fill() {
  list_->clear();
  std::vector<std::string> entries;
  if (choice_ == 1) {
    entries = unconnected_pin_entries(cmp_name_);
  } else {
    for (auto& [name, number] : nets_by_name()) entries.push_back(name);
  }
  // Set before the early return below, so that a component can still be chosen when the pin list
  // turns out empty.
  GetDlgItem(IDC_SINGLE_CMP)->setEnabled(choice_ == 1);
  if (entries.empty()) {
    list_no_nets(list_);
    return;
  }
  for (const std::string& e : entries) list_->addItem(qt_from_latin1(e));
  // An earlier Fill without entries may have disabled the list through list_no_nets.
  list_->setEnabled(true);
  list_->setCurrentRow(0);
  list_->item(0)->setSelected(true);
}

// ---- Create new net ----------------------------------------------------------------------

const netlist_editor_calls& netlist_editor_calls_get() { return editor_calls; }
void netlist_editor_calls_set(const netlist_editor_calls& calls) { editor_calls = calls; }

CCreateNetDlg::CCreateNetDlg(QWidget* parent) : CDialogBase(IDD, "Create new net", parent) {
  QLineEdit* name = upper_case(MakeEdit(IDC_NAME));
  name->setMinimumWidth(chars_width(name, 24));
  code_combo_ = MakeCombo(IDC_CODE);
  auto* form = new QFormLayout;
  form->addRow(MakeLabel("&Net name:", name), name);
  form->addRow(MakeLabel("&Trace code:", code_combo_), code_combo_);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(form, 1);
  layout->addLayout(button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"),
                                   MakeButton(IDC_ADD_PINS, "&Add pins >>"),
                                   MakeButton(IDC_NEXT, "Create ne&xt")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // textEdited reports the user's typing but not setText. Code that changes name_ itself, such as
  // the "Create next" handler, must call UpdateButtons afterwards. Only name_ is read here, so no
  // length check interrupts the typing.
  connect(name, &QLineEdit::textEdited, this, [this] {
    name_ = dlg_text(GetDlgItem(IDC_NAME));
    UpdateButtons();
  });
  OnButton(IDC_NEXT, [this] {
    // Only 0 stops here. A name already in use gives 2, which passes as well, so the button moves
    // on to the following name instead of halting at an existing net.
    if (!UpdateData(true) || !Create()) return;
    char buf[NET_NAME_MAX + 1] = {};
    // strncpy writes no terminator when the name fills the limit; the zeroed extra byte of the
    // buffer provides it.
    std::strncpy(buf, name_.c_str(), NET_NAME_MAX);
    name_next(buf);
    name_ = buf;
    UpdateData(false);
    UpdateButtons();
  });
  OnButton(IDC_ADD_PINS, [this] {
    if (!UpdateData(true)) return;
    const int r = Create();
    // Adding pins needs a net that was just created, so here an existing name is refused with a
    // warning and the dialog stays open, whereas OK and "Create next" accept it. After a 0 the
    // dialog stays open too.
    if (r == 2) {
      msgbox_warning(error_text(ERR_NET_EXISTS), this);
      return;
    }
    if (r == 1) EndDialog(IDC_ADD_PINS);
  });
}

void CCreateNetDlg::OnInitDialog() {
  // The trace code starts over at each showing, at 1 when there are codes and at 0 when there are
  // none. The name is kept from the last showing, which is why the buttons are brought in line
  // with it below.
  if (trace_code_combo_fill(code_combo_) > 0) {
    code_ = 1;
  } else {
    code_ = 0;
  }
  UpdateButtons();
  UpdateData(false);
}

void CCreateNetDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, IDC_NAME, name_);
  DDV_MaxChars(dx, name_, NET_NAME_MAX);
  dx.PrepareCtrl(IDC_CODE);
  if (!code_combo_->isEnabled()) return;
  if (dx.Saving()) {
    code_ = code_combo_->currentData().toInt();
  } else {
    // A code without an entry falls back to the first one, and the next saving exchange then
    // stores that entry's code in code_.
    const int i = code_combo_->findData(code_);
    code_combo_->setCurrentIndex(i >= 0 ? i : 0);
  }
}

void CCreateNetDlg::UpdateButtons() {
  const bool named = !name_.empty();
  GetDlgItem(IDC_NEXT)->setEnabled(named);
  GetDlgItem(IDC_ADD_PINS)->setEnabled(named);
}

int CCreateNetDlg::Create() {
  char buf[NET_NAME_MAX + 1] = {};
  std::strncpy(buf, name_.c_str(), NET_NAME_MAX);
  name_normalize(buf);
  // The normalized name goes back into the member, so NetName() and the step to the next name work
  // with the form that was looked up and passed to the editor.
  name_ = buf;
  // Tested ahead of the editor entry, so an existing net gives 2 even when create_net is null.
  if (net_number_of(name_) != NO_NET) return 2;
  if (!editor_calls.create_net) return 0;
  return editor_calls.create_net(buf, code_) ? 1 : 0;
}

void CCreateNetDlg::OnOK() {
  if (!UpdateData(true)) return;
  // Both 1 and 2 close the dialog, so OK on an existing net counts as done. Only a failed creation
  // keeps it open.
  if (Create()) EndDialog(ID_OK);
}

// ---- Edit net ----------------------------------------------------------------------------

CEditNetDlg::CEditNetDlg(QWidget* parent) : CDialogBase(IDD, "Edit net", parent) {
  net_combo_ = MakeCombo(IDC_NET);
  net_combo_->setMinimumWidth(chars_width(net_combo_, 20));
  pins_ = Named(new CGridList(this), IDC_PINS);
  pins_->setMinimumHeight(pins_->fontMetrics().height() * 10);
  auto* top = new QHBoxLayout;
  top->addWidget(MakeLabel("&Select net:", net_combo_));
  top->addWidget(net_combo_, 1);
  top->addWidget(MakeButton(IDC_FROM_SCREEN, "&From screen >>"));
  auto* left = new QVBoxLayout;
  left->addLayout(top);
  left->addWidget(pins_, 1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"),
                                   MakeButton(IDC_ADD_PINS, "&Add pins"),
                                   MakeButton(IDC_DELETE_PINS, "&Delete pins")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  pins_->AddColumn(0, "Component", GRID_ALIGN_LEFT, 96);
  pins_->AddColumn(1, "Pin number", GRID_ALIGN_LEFT, 72);
  pins_->setMinimumWidth(96 + 72 + 24);
  // activated is emitted when the user picks an entry, not when code sets the index, so combo_show
  // does not refill the pins.
  connect(net_combo_, &QComboBox::activated, this, [this] {
    if (UpdateData(true)) FillPins();
  });
  OnButton(IDC_ADD_PINS, [this] { EditPins(IDC_ADD_PINS); });
  OnButton(IDC_DELETE_PINS, [this] { EditPins(IDC_DELETE_PINS); });
  OnButton(IDC_FROM_SCREEN, [this] { EndDialog(IDC_FROM_SCREEN); });
}

void CEditNetDlg::OnInitDialog() {
  const bool nets = net_combo_fill(net_combo_, false) > 0;
  GetDlgItem(IDC_FROM_SCREEN)->setEnabled(nets);
  if (!nets)
    net_name = DLG_NO_NETS;
  else if (net_name.empty())
    net_name = qt_to_latin1(net_combo_->itemText(0));
  // FillPins looks the net up by net_name and not by the combo, so it can run before
  // UpdateData(false) shows the name.
  FillPins();
  UpdateData(false);
}

void CEditNetDlg::DoDataExchange(CDataExchange& dx) {
  dx.PrepareCtrl(IDC_NET);
  if (!net_combo_->isEnabled()) return;
  if (dx.Saving())
    net_name = qt_to_latin1(net_combo_->currentText());
  else
    combo_show(net_combo_, net_name);
}

void CEditNetDlg::FillPins() {
  const uint32_t net = net_number_of(net_name);
  if (net == NO_NET) return;
  // The walk only collects the matching pads; the grid is emptied and filled after it is finished.
  struct collect {
    uint32_t net;
    std::vector<std::pair<std::string, std::string>> rows;
  } c{net, {}};
  pad_for_each(
      [](pad_handle* h, void* context) {
        auto* cc = static_cast<collect*>(context);
        const pad_rec* p = h->pad;
        if (!p->cmp || p->net != cc->net) return 0;
        const char* pin = pad_pin_name(h);
        cc->rows.emplace_back(p->cmp->name, pin ? pin : "");
        return 0;
      },
      &c);
  pins_->DeleteAllItems();
  // Each row goes in at the top: the last pad of the walk is the first row.
  for (const auto& [cmp, pin] : c.rows) {
    const int row = pins_->InsertItem(0, cmp.c_str());
    pins_->SetItemText(row, 1, pin.c_str());
  }
}

void CEditNetDlg::EditPins(int result) {
  if (!UpdateData(true)) return;
  // The editor has to accept the net before the dialog ends, since its pin commands work on the
  // net set here. With a null entry or a refusal the dialog stays open. result is the id of the
  // pressed button and tells the caller which command to run.
  if (editor_calls.set_net && editor_calls.set_net(net_name.c_str())) EndDialog(result);
}

// ---- Net properties ----------------------------------------------------------------------

CNetPropertiesDlg::CNetPropertiesDlg(QWidget* parent) : CDialogBase(IDD, "Net properties", parent) {
  net_combo_ = MakeCombo(IDC_NET);
  net_combo_->setMinimumWidth(chars_width(net_combo_, 20));
  QLineEdit* new_name = upper_case(MakeEdit(IDC_NEW_NAME));
  code_combo_ = MakeCombo(IDC_CODE);
  auto* frame = new QGroupBox("Net settings", this);
  auto* form = new QFormLayout(frame);
  auto* net_row = new QHBoxLayout;
  net_row->addWidget(net_combo_, 1);
  net_row->addWidget(MakeButton(IDC_SELECT_NET, "&Select net >>"));
  form->addRow(MakeLabel("Available &nets:", net_combo_), net_row);
  form->addRow(MakeLabel("N&ew net name:", new_name), new_name);
  form->addRow(MakeLabel("&Tracecode:", code_combo_), code_combo_);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(frame, 1);
  layout->addLayout(button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"),
                                   MakeButton(IDC_APPLY, "&Apply")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(net_combo_, &QComboBox::activated, this, [this] {
    if (!UpdateData(true)) return;
    // The saving exchange above also stored the new name and code typed for the previous net. Both
    // are replaced here by the values of the net just picked, so edits that were not applied are
    // dropped.
    new_name_ = net_name_ = qt_to_latin1(net_combo_->currentText());
    ReadCode();
    UpdateData(false);
  });
  OnButton(IDC_APPLY, [this] {
    if (!UpdateData(true)) return;
    ApplyChanges();
    UpdateData(false);
  });
  OnButton(IDC_SELECT_NET, [this] { EndDialog(IDC_SELECT_NET); });
}

// Meant for a dialog that has been shown before: at the first showing OnInitDialog overwrites
// these values with the first net of the combo, if there is one.
void CNetPropertiesDlg::SetNet(const std::string& name) {
  net_name_ = new_name_ = name;
  ReadCode();
}

void CNetPropertiesDlg::ReadCode() {
  std::string key = net_name_;
  const net_rec* r = net_by_name(key.data());
  // The trace code is the part of the flags word under NET_CODE_MASK. A name that finds no net
  // gives code 1.
  code_ = r ? (r->flags & NET_CODE_MASK) : 1;
}

void CNetPropertiesDlg::OnInitDialog() {
  has_nets_ = net_combo_fill(net_combo_, false) > 0;
  GetDlgItem(IDC_SELECT_NET)->setEnabled(has_nets_);
  // Later showings keep the members, so a net passed to SetNet between two showings is the one
  // displayed.
  if (has_nets_ && !opened_before_) {
    net_name_ = new_name_ = qt_to_latin1(net_combo_->itemText(0));
    ReadCode();
  }
  GetDlgItem(IDC_NEW_NAME)->setEnabled(has_nets_);
  trace_code_combo_fill(code_combo_);
  UpdateData(false);
  opened_before_ = true;
}

void CNetPropertiesDlg::DoDataExchange(CDataExchange& dx) {
  dx.PrepareCtrl(IDC_NET);
  if (net_combo_->isEnabled()) {
    if (dx.Saving())
      net_name_ = qt_to_latin1(net_combo_->currentText());
    else
      combo_show(net_combo_, net_name_);
  }
  DDX_Text(dx, IDC_NEW_NAME, new_name_);
  DDV_MaxChars(dx, new_name_, NET_NAME_MAX);
  dx.PrepareCtrl(IDC_CODE);
  if (!code_combo_->isEnabled()) return;
  if (dx.Saving()) {
    if (code_combo_->currentIndex() >= 0) code_ = code_combo_->currentData().toInt();
  } else {
    // A code without an entry (its width or clearance undefined) shows no
    // entry: the net keeps its code unless the user picks another.
    code_combo_->setCurrentIndex(code_combo_->findData(code_));
  }
}

bool CNetPropertiesDlg::ApplyChanges() {
  if (!has_nets_) return false;
  // The net is found by its old name; net_name_ may take the new name only after the change has
  // succeeded.
  const uint32_t net = net_number_of(net_name_);
  if (net == NO_NET) return false;
  int code = code_;
  // Without a usable code the net's present one is passed again, so that only the name changes.
  // The number was found just above, hence the direct use of the record.
  if (!code_combo_->isEnabled() || code < 0) code = net_by_number(net)->flags & NET_CODE_MASK;
  const int r = net_props_change(net, new_name_.c_str(), code);
  if (r == NET_PROPS_NAME_TAKEN) {
    show_error(ERR_NET_EXISTS);
    return false;
  }
  if (r == NET_PROPS_BAD_NAME) {
    show_error(ERR_NO_SUCH_NET);
    return false;
  }
  // Other negative results end the change without a message from here, and net_name_ keeps the old
  // name.
  if (r < 0) return false;
  // The combo still lists the old name, so it is filled again. The exchange that follows in the
  // Apply handler then finds the new name and selects it.
  net_combo_fill(net_combo_, false);
  net_name_ = new_name_;
  return true;
}

void CNetPropertiesDlg::OnOK() {
  if (!UpdateData(true)) return;
  // OK ends the dialog whatever ApplyChanges returns: a refused name brings up the error but does
  // not keep the dialog open. The input was saved just before, so the change works from the
  // members.
  EndDialog(ID_OK);
  ApplyChanges();
}

// ---- View selective net ------------------------------------------------------------------

CViewSelectiveNetDlg::CViewSelectiveNetDlg(QWidget* parent)
    : CDialogBase(IDD, "View selective net", parent) {
  net_combo_ = MakeCombo(IDC_NET);
  net_combo_->setMinimumWidth(chars_width(net_combo_, 20));
  auto* row = new QHBoxLayout;
  row->addWidget(MakeLabel("&Select net:", net_combo_));
  row->addWidget(net_combo_, 1);
  row->addWidget(MakeButton(IDC_FROM_SCREEN, "&From screen >>"));
  auto* steps = new QHBoxLayout;
  steps->addWidget(MakeButton(IDC_PREV, "<< &Previous"));
  steps->addWidget(MakeButton(IDC_NEXT, "&Next >>"));
  steps->addStretch(1);
  steps->addWidget(MakeButton(IDC_ADD, "A&dd current"));
  steps->addWidget(MakeButton(IDC_RESET, "&Reset"));
  auto* left = new QVBoxLayout;
  left->addLayout(row);
  left->addLayout(steps);
  left->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"),
                                   MakeButton(IDC_APPLY, "&Apply")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  OnButton(IDC_APPLY, [this] { Show(false); });
  OnButton(IDC_ADD, [this] { Show(true); });
  OnButton(IDC_PREV, [this] { Step(disp_net_prev); });
  OnButton(IDC_NEXT, [this] { Step(disp_net_next); });
  OnButton(IDC_RESET, [this] {
    // The next Show counts as the first one again and calls disp_flags_save once more.
    fresh_ = true;
    disp_net_reset();
    selective_display_redraw();
    UpdateFresh();
  });
  OnButton(IDC_FROM_SCREEN, [this] { EndDialog(IDC_FROM_SCREEN); });
}

void CViewSelectiveNetDlg::UpdateFresh() {
  // A pick from the screen is offered only until the first Show. Once a selective display is on,
  // the steps to the previous and next net take its place.
  GetDlgItem(IDC_FROM_SCREEN)->setEnabled(fresh_ && net_combo_->isEnabled());
  GetDlgItem(IDC_PREV)->setEnabled(!fresh_);
  GetDlgItem(IDC_NEXT)->setEnabled(!fresh_);
}

void CViewSelectiveNetDlg::OnInitDialog() {
  if (net_combo_fill(net_combo_, false) > 0) {
    // A selective display may still be on from an earlier use. The dialog then joins it: Show will
    // not save the flags again, and the net displayed now takes precedence over the name kept in
    // net_name.
    fresh_ = !disp_net_active();
    const net_rec* shown = disp_net_active() ? net_by_number(disp_net_current()) : nullptr;
    if (shown && shown->name[0])
      net_name = shown->name;
    else if (net_name.empty())
      net_name = qt_to_latin1(net_combo_->itemText(0));
  } else {
    fresh_ = false;
    net_name.clear();
  }
  UpdateFresh();
  UpdateData(false);
}

void CViewSelectiveNetDlg::DoDataExchange(CDataExchange& dx) {
  dx.PrepareCtrl(IDC_NET);
  if (!net_combo_->isEnabled()) return;
  if (dx.Saving())
    net_name = qt_to_latin1(net_combo_->currentText());
  else
    combo_show(net_combo_, net_name);
}

bool CViewSelectiveNetDlg::Show(bool add) {
  if (!UpdateData(true)) return false;
  // Without nets there is nothing to show.
  if (!net_combo_->isEnabled()) return true;
  disp_net_select(net_number_of(net_name));
  // The flags are saved once, at the first Show, and before disp_net_add or disp_net_show runs.
  // Later calls skip this, so they do not save the state of a display that is already selective.
  if (fresh_) {
    fresh_ = false;
    disp_flags_save();
  }
  if (add)
    disp_net_add();
  else
    disp_net_show();
  selective_display_redraw();
  UpdateFresh();
  return true;
}

// Steps from the display's own current net and not from the combo: there is no saving exchange, so
// an entry chosen but not applied is overwritten. The combo follows the new net afterwards; for a
// net without a name net_name stays as it was.
void CViewSelectiveNetDlg::Step(int (*step)()) {
  step();
  selective_display_redraw();
  const net_rec* r = net_by_number(disp_net_current());
  if (r && r->name[0]) net_name = r->name;
  UpdateData(false);
}

void CViewSelectiveNetDlg::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(ID_OK);
  // OK adds the chosen net to those displayed, whereas Apply shows it through disp_net_show. The
  // dialog has already been ended at this point, and the result of Show is not used.
  Show(true);
}

void CViewSelectiveNetDlg::OnCancel() {
  // Cancel resets the selective display unconditionally, including one that was already on when
  // the dialog opened.
  disp_net_reset();
  selective_display_redraw();
  CDialogBase::OnCancel();
}
