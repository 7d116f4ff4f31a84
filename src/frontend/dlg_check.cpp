/*
 * Lets the user run a connectivity or design rule check on the whole board or on one net, and
 * offers the report when it fails. The shared base builds the controls and keeps the choice in
 * scope (0 for the board, 1 for a net) and net_name; each derived RunCheck reads these, so
 * UpdateData(true) comes first when a button starts a check. OK closes the dialog and then checks,
 * Apply checks with it open, and the select button closes it with pick_requested set and no check.
 * CheckNet then runs a check for a net given by name.
 */
#include "frontend/dlg_check.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "engine/checks/concheck.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/db/nets.h"
#include "engine/files/report.h"
#include "frontend/dlg_trace.h"
#include "frontend/qt_text.h"
#include "host/backend.h"
#include "host/backlog.h"
#include "host/prompts.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/paths.h"

namespace {

// Design log entries of a whole-board check that passed.
constexpr int kLogDrcPassed = 12;
constexpr int kLogConnectivityPassed = 13;

// Ties the wait cursor to a block, so it is taken back however the block is left.
struct wait_cursor {
  wait_cursor() { host_view().wait_cursor_begin(); }
  ~wait_cursor() { host_view().wait_cursor_end(); }
  wait_cursor(const wait_cursor&) = delete;
  wait_cursor& operator=(const wait_cursor&) = delete;
};

// The report this design's check writes (the design's path with the
// extension), when the last report written is that one; empty otherwise (no
// design path, or the report could not be created: the check has said so),
// so that a failure never offers an unrelated or missing file.
std::string design_report(const char* extension) {
  if (design_path.empty()) return {};
  // Sized for the extension being added rather than replaced, with room for the terminator:
  // "a.pcb" with ".con" gets 5 + 4 + 2 = 11 bytes. The vector starts zeroed, so the copied path is
  // already terminated.
  std::vector<char> buffer(design_path.size() + std::char_traits<char>::length(extension) + 2);
  std::copy(design_path.begin(), design_path.end(), buffer.begin());
  path_set_ext(buffer.data(), extension, buffer.size());
  const std::string last = report_path();
  return last == buffer.data() ? last : std::string();
}

}  // namespace

// ---- The twins' common part ------------------------------------------------------------------

CCheckDlgBase::CCheckDlgBase(int template_id, const char* title, const ids& ids, QWidget* parent)
    : CDialogBase(template_id, title, parent), ids_(ids) {
  // The order matters: DDX_Radio stores the position, which makes the entire board scope 0 and the
  // single net scope 1.
  auto radios = MakeRadioGroup({{ids.entire, "&Entire Board"}, {ids.selective, "&Selective net"}});
  net_combo_ = MakeCombo(ids.net);
  net_combo_->setMinimumWidth(chars_width(net_combo_, 20));
  // Choosing a net switches to "Selective net" at once.
  connect(net_combo_, &QComboBox::activated, this, [this](int) {
    // Saves first, to take over the chosen net and whatever else the dialog exchanges; scope is
    // set afterwards because the save reads it from the radio buttons. The activated signal comes
    // from user choices alone, so the load that follows does not start this again.
    if (!UpdateData(true)) return;
    scope = 1;
    UpdateData(false);
  });
  auto* select = MakeButton(ids.select, "Se&lect >>");
  OnButton(ids.select, [this] {
    if (!UpdateData(true)) return;
    // This only asks the loop in DoModal to stop; the two assignments below still run before
    // DoModal returns. The result is ID_OK as for the OK button, so pick_requested is what tells
    // the caller the difference.
    EndDialog(ID_OK);
    pick_requested = 1;
    scope = 1;
  });
  auto* frame = new QGroupBox("Selection", this);
  auto* inner = new QVBoxLayout(frame);
  inner->addWidget(radios[0]);
  auto* net_row = new QHBoxLayout;
  net_row->addWidget(radios[1]);
  net_row->addWidget(net_combo_, 1);
  inner->addLayout(net_row);
  auto* apply = MakeButton(IDC_APPLY, "&Apply");
  OnButton(IDC_APPLY, [this] {
    // No EndDialog here, so the dialog stays open for another check.
    if (UpdateData(true)) RunCheck();
  });
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(frame, 1);
  layout->addSpacing(12);
  layout->addLayout(button_column(
      {MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"), apply, select}));
  // Holds the dialog at its layout's size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CCheckDlgBase::OnInitDialog() {
  // The list holds every named net in name order.
  const bool any = net_combo_fill(net_combo_, false) > 0;
  // Without named nets the whole board is the only choice left, so all three ways to a single net
  // are disabled.
  net_combo_->setEnabled(any);
  GetDlgItem(ids_.select)->setEnabled(any);
  GetDlgItem(ids_.selective)->setEnabled(any);
  // Each showing starts from the first net in the list, not the one used last time.
  net_name = any ? qt_to_latin1(net_combo_->itemText(0)) : std::string(DLG_NO_NETS);
  // Every showing starts on the whole board.
  scope = 0;
  pick_requested = 0;
  UpdateData(false);
}

void CCheckDlgBase::DoDataExchange(CDataExchange& dx) {
  DDX_Radio(dx, ids_.entire, scope);
  // Called for its side effect: the combo becomes the control that a failure later in the exchange
  // puts the focus into.
  dx.PrepareCtrl(ids_.net);
  if (dx.Saving()) {
    // A disabled combo is not read, so net_name keeps DLG_NO_NETS.
    if (net_combo_->isEnabled()) net_name = qt_to_latin1(net_combo_->currentText());
  } else if (net_combo_->isEnabled()) {
    const int i = net_combo_->findText(qt_from_latin1(net_name), Qt::MatchExactly);
    // A name that is not in the list shows the first net; net_name itself follows at the next
    // save.
    net_combo_->setCurrentIndex(i >= 0 ? i : 0);
  }
}

// Ends the dialog before checking, so it is hidden while the check and its messages run. DoModal
// returns only after RunCheck has, because its loop cannot stop until this call is done.
void CCheckDlgBase::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(ID_OK);
  RunCheck();
}

// Sets the name but not the scope: the net is used only when scope is already 1, as the select
// button leaves it.
int CCheckDlgBase::CheckNet(const std::string& name) {
  net_name = name;
  return RunCheck();
}

uint32_t CCheckDlgBase::NetNumber() const {
  // Gives the look-up a writable, terminated copy, so net_name's own buffer is not handed out.
  std::vector<char> name(net_name.begin(), net_name.end());
  name.push_back('\0');
  return net_num_by_name(name.data());
}

void CCheckDlgBase::OfferReport(const std::string& head, const char* path) {
  // design_report returns an empty path when there is no matching report; the user is then asked
  // nothing.
  if (!path || !*path) return;
  const std::string question = head + DLG_VIEW_LOG_QUESTION;
  if (msgbox_yes_no(question.c_str()) == ID_YES) text_view(path);
}

// ---- Connectivity Check ----------------------------------------------------------------------

CConnectivityCheckDlg::CConnectivityCheckDlg(QWidget* parent, std::function<void()> redraw)
    : CCheckDlgBase(IDD, "Connectivity Check", {IDC_ENTIRE, IDC_SELECTIVE, IDC_NET, IDC_SELECT},
                    parent),
      redraw_(std::move(redraw)) {}

int CConnectivityCheckDlg::RunCheck() {
  // The check takes its input from these globals, so they must be set before concheck_run; the net
  // number is set just for a single net.
  conncheck_single = scope;
  if (scope == 1) conncheck_net = NetNumber();
  int result;
  {
    wait_cursor busy;
    result = concheck_run();
    // The view is redrawn after a pass as well as a failure, still under the wait cursor. A redraw
    // given to the constructor takes the place of the host's.
    if (redraw_)
      redraw_();
    else
      host_hooks().view_redraw();
  }
  // Only 1 counts as passed; any other result goes on to the report.
  if (result == 1) {
    if (scope == 1) {
      msgbox_warning(("--- Connectivity OK for net " + net_name + " ---").c_str());
    } else {
      msgbox_warning(message_fmt(MSG_CONNECTIVITY_OK).c_str());
      // Only a whole-board pass is logged; a pass for one net says nothing about the rest of the
      // design.
      design_log_entry(kLogConnectivityPassed);
    }
    return 1;
  }
  const std::string path = design_report(".con");
  if (scope == 1)
    OfferReport("Connectivity ERROR(S) in net " + net_name + ",\nReport File : " + path + "\n\n",
                path.c_str());
  else
    OfferReport(message_fmt(MSG_CONNECTIVITY_ERRORS, path.c_str()) + "\n\n", path.c_str());
  return 0;
}

// ---- Design Rule Check -----------------------------------------------------------------------

CDesignRuleCheckDlg::CDesignRuleCheckDlg(QWidget* parent)
    : CCheckDlgBase(IDD, "Design Rule Check", {IDC_ENTIRE, IDC_SELECTIVE, IDC_NET, IDC_SELECT},
                    parent) {
  // A button kept for the area check that does not exist: never shown.
  auto* by_area = MakeButton(IDC_BY_AREA, "By area>>");
  by_area->setEnabled(false);
  by_area->hide();
}

int CDesignRuleCheckDlg::RunCheck() {
  int result;
  {
    // The block ends before any message, so the normal cursor is back when the user has to answer.
    wait_cursor busy;
    // Here the net number is passed as an argument, and the whole board has a call of its own.
    result = scope == 1 ? drc_run(NetNumber()) : drc_run_all();
  }
  if (result == 1) {
    if (scope == 1) {
      msgbox_warning(("--- No design rule errors in net " + net_name + " ---").c_str());
    } else {
      msgbox_warning(message_fmt(MSG_DRC_PASSED).c_str());
      design_log_entry(kLogDrcPassed);
    }
    return 1;
  }
  const std::string path = design_report(".err");
  if (scope == 1)
    OfferReport("Design rule ERROR(S) in net " + net_name + ",\nReport File : " + path + "\n\n",
                path.c_str());
  else
    OfferReport(message_fmt(MSG_DRC_ERRORS, path.c_str()) + "\n\n", path.c_str());
  return 0;
}
