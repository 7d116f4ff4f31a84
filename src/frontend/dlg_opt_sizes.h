// The "Trace sizes" page of the Options sheet: the width and clearance of
// every trace code, edited on a private copy of the engine's table so that
// Cancel discards every change and OK or Apply writes them all at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/dlg_options.h"

class QComboBox;
class CDimensionEdit;

class CParmTraceSizes : public CPropertyPage {
  Q_OBJECT

 public:
  enum : int {
    IDD = 162,
    IDC_CODES = 1740,
    IDC_WIDTH = 1741,
    IDC_WIDTH_SPIN = 1449,
    IDC_CLEARANCE = 1001,
    IDC_CLEARANCE_SPIN = 1447,
  };
  // One defined trace code of the copy: its code, width and clearance in
  // design units.
  struct entry {
    int code;
    int32_t width;
    int32_t clearance;
  };

  CParmTraceSizes();
  ~CParmTraceSizes() override;

  // The list line of entry i ("code: %2d, width: %8.8s, clearance: %8.8s",
  // coordinate texts in the board unit); "" outside the copy.
  std::string EntryText(int i) const;
  const std::vector<entry>& Entries() const { return table_; }
  int Selected() const { return selected_; }
  // Whether the edits or the copy differ from the engine.
  bool Changed() const;

  bool OnKillActive() override;
  bool OnApply() override;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  // Stores entry i's values (and its list line); a negative value is
  // refused with the error box. An index outside the copy succeeds.
  bool SetEntry(int i, int32_t width, int32_t clearance);
  void SelectCode(int i);
  void OnCodeChange(int index);
  void OnEdited();
  bool NegativeRefused();

  QComboBox* codes_;
  CDimensionEdit* width_edit_;
  CDimensionEdit* clearance_edit_;
  std::vector<entry> table_;
  int selected_ = -1;
  int32_t width_ = 0;
  int32_t clearance_ = 0;
};

// "Negative value(s) not allowed for trace sizes".
std::string trace_sizes_negative_message();
