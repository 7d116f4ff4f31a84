/*
 * Highlights one net on the display, either by a direct call of net_highlight_show or through a
 * dialog with a combo of nets. The dialog keeps its choice as a name in net_name_, which
 * DoDataExchange copies to and from the combo, while Highlight takes the net number from the data
 * of the current entry. OK and Apply both run UpdateData(true) first and then Highlight.
 */
#include "frontend/dlg_net.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/ui/trace_mode.h"
#include "frontend/dlg_trace.h"
#include "frontend/qt_text.h"
#include "host/gfx.h"
#include "libs/rtl/basetypes.h"

int net_highlight_show(uint32_t net) {
  if (net == NO_NET || net == ANY_NET || !net_by_number(net)) return 0;
  const int pins = highlight_pins_get();
  highlight_pins_set(1);
  // The highlight switches from the net shown before (which the module
  // knows as the highlighted net) to this one, which redraws then keep.
  net_highlight(net);
  highlighted_net = net;
  gfx_flush();
  highlight_pins_set(pins);
  return 1;
}

CHighlightNetDlg::CHighlightNetDlg(QWidget* parent) : CDialogBase(IDD, "Highlight net", parent) {
  net_combo_ = MakeCombo(IDC_NET);
  net_combo_->setMinimumWidth(net_combo_->fontMetrics().horizontalAdvance(QString(20, 'M')));
  auto* frame = new QGroupBox("Select net", this);
  auto* form = new QFormLayout(frame);
  form->addRow(MakeLabel("Available &nets:", net_combo_), net_combo_);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(MakeButton(ID_OK, "OK", true));
  buttons->addWidget(MakeButton(ID_CANCEL, "Cancel"));
  buttons->addWidget(MakeButton(IDC_APPLY, "&Apply"));
  buttons->addStretch(1);
  OnButton(IDC_APPLY, [this] {
    if (UpdateData(true)) Highlight();
  });
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(frame, 1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CHighlightNetDlg::OnInitDialog() {
  if (net_combo_fill(net_combo_, false) > 0) {
    // The net highlighted now is offered first; without one, or when its number no longer finds a
    // net, the first entry is taken.
    const net_rec* n = highlighted_net != NO_NET ? net_by_number(highlighted_net) : nullptr;
    net_name_ = n ? std::string(n->name) : qt_to_latin1(net_combo_->itemText(0));
  } else {
    net_name_.clear();
  }
  UpdateData(false);
}

void CHighlightNetDlg::DoDataExchange(CDataExchange& dx) {
  dx.PrepareCtrl(IDC_NET);
  // A disabled combo has no net to exchange, so net_name_ stays as OnInitDialog left it.
  if (!net_combo_->isEnabled()) return;
  if (dx.Saving()) {
    net_name_ = qt_to_latin1(net_combo_->currentText());
  } else {
    const int i = net_combo_->findText(qt_from_latin1(net_name_), Qt::MatchExactly);
    net_combo_->setCurrentIndex(i >= 0 ? i : 0);
  }
}

void CHighlightNetDlg::Highlight() {
  if (!net_combo_->isEnabled()) return;
  // An entry without data gives an invalid QVariant, which would otherwise convert to net number
  // 0.
  const QVariant v = net_combo_->currentData();
  if (v.isValid()) net_highlight_show(v.toUInt());
}

void CHighlightNetDlg::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(ID_OK);
  Highlight();
}
