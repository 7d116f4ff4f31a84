// The net dialogs: "Highlight net" highlights one net's pads until another
// net is highlighted or the highlight is switched off.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/dlg_base.h"

class QComboBox;

// Highlights the net (its pads, with "Highlight pins" on for the call; the
// option is left as it was) and makes it the highlighted net that redraws
// keep. Nothing for an unknown net. 1 when highlighted.
int net_highlight_show(uint32_t net);

class CHighlightNetDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 275, IDC_NET = 1832, IDC_APPLY = 1553 };
  explicit CHighlightNetDlg(QWidget* parent = nullptr);
  const std::string& NetName() const { return net_name_; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  void Highlight();
  QComboBox* net_combo_;
  std::string net_name_;
};
