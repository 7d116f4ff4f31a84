// The router's option sheet "Parameters": the page "Layer Direction" (the
// preferred routing direction of each copper layer, or the layer left out of
// routing) and the page "Options" (routing method, wire sort, the option
// switches and the backup time). Both pages read the engine when they open
// and write it only in their apply step, and only when something differs.
#pragma once

#include <cstdint>

#include "frontend/dlg_options.h"

class QCheckBox;
class QComboBox;

class CAutoRouteLayerSetup : public CPropertyPage {
  Q_OBJECT

 public:
  enum : int { IDD = 225, kRows = 32 };

  CAutoRouteLayerSetup();
  ~CAutoRouteLayerSetup() override;

  // The check box and the direction list of a row (0..31).
  static int CheckId(int row);
  static int ListId(int row);
  // The row's label: "Top layer", "Bottom", "Inner 1" .. "Inner 30".
  static const char* RowLabel(int row);
  // The layer a row edits, as the row of the engine's direction accessors
  // (layer number - 1): the layer the row's label names, so that "Inner 1"
  // edits the first inner layer from the top. -1 for no row.
  static int EngineRow(int row);

  // Whether the page would write a direction that differs from the engine's.
  bool Changed() const;
  bool OnApply() override;

 protected:
  void OnInitDialog() override;

 private:
  // What the page would write for a row: 4 (not routed) when the box is
  // clear, else the list index.
  int PageValue(int row) const;
  QCheckBox* checks_[kRows];
  QComboBox* lists_[kRows];
};

class CAutoRouteOptions : public CPropertyPage {
  Q_OBJECT

 public:
  enum : int {
    IDD = 223,
    IDC_ORTHOGONAL = 1666,
    IDC_ALL_DIRECTION = 1048,
    IDC_VIA_REDUCTION = 1667,
    IDC_SHORT_FIRST = 1042,
    IDC_LONG_FIRST = 1668,
    IDC_ALLOW_SHIFT = 1671,
    IDC_HUGGING = 1672,
    IDC_NO_VIAS = 1669,
    IDC_REDUCE = 1670,
    IDC_BACKUP_TIME = 1735,
  };

  CAutoRouteOptions();
  ~CAutoRouteOptions() override;

  // The radio index of a method letter ('O' 0, 'A' 1, 'N' 2; another letter
  // keeps its character code, which selects no button), and back (an index
  // outside 0..2 keeps `current`).
  static int MethodIndex(char letter);
  static char MethodLetter(int index, char current);

  bool Changed() const;
  bool OnKillActive() override;
  bool OnApply() override;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  int method_ = -1;
  int wire_sort_ = -1;
  int shift_ = 0;
  int hugging_ = 0;
  int no_vias_ = 0;
  int reduce_ = 0;
  uint32_t backup_time_ = 0;
};

// The sheet's caption.
constexpr const char* kRouterSheetTitle = "Parameters";
// The pages in tab order.
enum router_page : int { ROUTER_PAGE_LAYERS = 0, ROUTER_PAGE_OPTIONS = 1, ROUTER_PAGE_COUNT = 2 };

// Shows the sheet over a parent window at *last_page (an index outside the
// pages: the first); when it ends with OK, *last_page becomes the page
// active at closing. Returns ID_OK or ID_CANCEL.
int router_options_sheet_show(QWidget* parent, int* last_page);
