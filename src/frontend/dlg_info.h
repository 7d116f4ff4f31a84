// The information dialogs of design objects (pad, via, trace, copper
// polygon, component, net), "Info object selection" and "Board status".
// Each is read-only: it computes its texts when it is shown and closes with
// OK; the pad and via dialogs also end with their "Edit code..." button
// (ID_EDIT_PAD_CODE, ID_EDIT_VIA_CODE) so that the caller opens the code's
// options page.
//
// Coordinates are coordinate texts in the board unit, relative to the board
// reference point; a point is "%8s,%8s" of its x and y texts. Angles in
// 1/64 degree show as whole degrees, (a + 32) >> 6.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frontend/dlg_base.h"

struct cmp_rec;
struct pad_handle;
struct trc_handle;
struct trc_poly;
class CGridList;
class QFormLayout;

// ---- The texts (pure functions of their arguments and the engine's state) -----------------

// (a + 32) >> 6 as "%d".
std::string info_angle_text(int32_t angle64);
// "%8s,%8s" of the point relative to the board reference point.
std::string info_point_text(int32_t x, int32_t y);
// A coordinate text relative to the board reference point's x or y.
std::string info_x_text(int32_t x);
std::string info_y_text(int32_t y);
// The fill pattern's name: "" for solid, " DDDDDD" (1), " 333333" (2),
// " EEEEEE" (3), " //////" (4), " \\\\\\" (8), " XXXXXX" (12), "" for others.
std::string info_fill_pattern_name(int pattern);
// The text of a copper kind (horizontal, vertical, the diagonals, vector,
// arc, polygon), "??" for another.
std::string info_orientation_text(int kind);
// A via's layer span from its first and last layer codes (-1 top, -2
// bottom, 1..30 inner).
std::string info_via_span_text(int first, int last);
// The routing completion in hundredths of a per cent (10000 without
// connections), computed in 64 bits, and its text "%3d.%02d %".
int32_t board_completion(int64_t connections, int64_t unrouted);
std::string board_completion_text(int32_t completion);
// The net's name, or "" for none.
std::string info_net_name(uint32_t net);
// The layer of a stored copper polygon record (0 when it is not stored).
int info_poly_layer(const trc_poly* polygon);

// ---- The dialogs ------------------------------------------------------------------------------

// A frame of read-only fields (label, id) and the buttons at the right.
class CInfoDlgBase : public CDialogBase {
  Q_OBJECT

 public:
  // The texts shown, by field id (for tests and the callers).
  std::string Field(int id) const;

 protected:
  // fields: id and label, in order; extra: buttons below OK.
  CInfoDlgBase(int template_id, const char* title, const char* frame,
               const std::vector<std::pair<int, const char*>>& fields, QWidget* parent,
               std::vector<std::pair<int, const char*>> extra = {});
  void SetField(int id, const std::string& text);
  QFormLayout* form_;
};

class CPadInfoDlg : public CInfoDlgBase {
  Q_OBJECT

 public:
  enum : int { IDD = 271, IDC_NET = 1804, IDC_CODE = 1805, IDC_COMPONENT = 1806, IDC_PIN = 1807 };
  enum : int { IDC_ROTATION = 1791, IDC_X = 1808, IDC_Y = 1809, IDC_MASK = 1792 };
  enum : int { IDC_EDIT_CODE = 1999 };
  CPadInfoDlg(pad_handle* pad, QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;

 private:
  pad_handle* pad_;
};

class CViaInfoDlg : public CInfoDlgBase {
  Q_OBJECT

 public:
  enum : int { IDD = 272, IDC_NET = 1810, IDC_CODE = 1811, IDC_SHIFT = 1812, IDC_ROTATION = 1813 };
  enum : int { IDC_X = 1835, IDC_Y = 1836, IDC_TYPE = 1814, IDC_MASK = 1815 };
  enum : int { IDC_EDIT_CODE = 2000 };
  CViaInfoDlg(pad_handle* via, QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;

 private:
  pad_handle* via_;
};

class CTraceInfoDlg : public CInfoDlgBase {
  Q_OBJECT

 public:
  enum : int { IDD = 269, IDC_NET = 1792, IDC_CODE = 1793, IDC_LAYER = 1794 };
  enum : int { IDC_ORIENTATION = 1795, IDC_TYPE = 1796, IDC_FROM = 1797, IDC_TO = 1007 };
  enum : int { IDC_LENGTH = 1798 };
  CTraceInfoDlg(trc_handle* trace, QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;

 private:
  trc_handle* trace_;
};

class CPolygonInfoDlg : public CInfoDlgBase {
  Q_OBJECT

 public:
  enum : int { IDD = 273, IDC_NET = 1816, IDC_CODE = 1817, IDC_LAYER = 1818, IDC_TYPE = 1820 };
  enum : int { IDC_FROM = 1822, IDC_TO = 1823, IDC_CLEARANCE = 1821, IDC_PATTERN = 1799 };
  enum : int { IDC_DISTANCE = 1819 };
  // layer: the polygon's layer (0: looked up in the store).
  CPolygonInfoDlg(trc_poly* polygon, int layer = 0, QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;

 private:
  trc_poly* polygon_;
  int layer_;
};

class CComponentInfoDlg : public CInfoDlgBase {
  Q_OBJECT

 public:
  enum : int { IDD = 268, IDC_NAME = 1785, IDC_VALUE = 1786, IDC_SHAPE = 1787 };
  enum : int { IDC_ROTATION = 1788, IDC_X = 1789, IDC_Y = 1790, IDC_ATTRIBUTES = 1784 };
  CComponentInfoDlg(cmp_rec* component, QWidget* parent = nullptr);
  CGridList* Attributes() const { return grid_; }

 protected:
  void OnInitDialog() override;

 private:
  cmp_rec* component_;
  CGridList* grid_;
};

class CNetInfoDlg : public CInfoDlgBase {
  Q_OBJECT

 public:
  enum : int { IDD = 270, IDC_NAME = 1799, IDC_HORIZONTAL = 1800, IDC_VERTICAL = 1801 };
  enum : int { IDC_DIAGONAL = 1802, IDC_VECTOR = 1804, IDC_ARC = 1805, IDC_TOTAL = 1803 };
  enum : int { IDC_POLYGONS = 1806 };
  CNetInfoDlg(int net, QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;

 private:
  int net_;
};

class CInfoObjectSelectDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 266, IDC_FIRST = 1782, IDC_SECOND = 1783 };
  explicit CInfoObjectSelectDlg(QWidget* parent = nullptr);
  void SetLabels(const std::string& first, const std::string& second);
  // 0 the first object type, 1 the second.
  int Choice() const { return choice_; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  std::string first_ = "Primary object type";
  std::string second_ = "Secondary object type";
  int choice_ = 0;
};

// The board's counts (the connection lists of every net built first) and a
// table of copper per layer.
class CBoardStatusDlg : public CInfoDlgBase {
  Q_OBJECT

 public:
  enum : int { IDD = 267, IDC_PINS = 1791, IDC_NET_PINS = 1001, IDC_FREE_PINS = 1002 };
  enum : int { IDC_VIAS = 1003, IDC_CONNECTIONS = 1004, IDC_UNROUTED = 1005 };
  enum : int { IDC_COMPLETION = 1006, IDC_STATISTICS = 1886 };
  explicit CBoardStatusDlg(QWidget* parent = nullptr);
  CGridList* Statistics() const { return grid_; }

 protected:
  void OnInitDialog() override;

 private:
  CGridList* grid_;
};
