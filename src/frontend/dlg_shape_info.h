// The information dialogs of the shape editor's objects: an arc, an outline
// vertex, a pad, and the name and alias texts of the edited shape. Each is
// read-only and closes with OK. Coordinates are shape coordinates as they
// are (not shifted by the board reference point), in the board unit; a
// point is "%8s,%8s" of its x and y texts.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/dlg_info.h"

struct shape_arc;
struct shape_pin;
struct shape_vertex;

// "%8s,%8s" of the point's coordinate texts, unshifted.
std::string shape_info_point_text(int32_t x, int32_t y);

class CShapeArcInfoDlg : public CInfoDlgBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 313,
    IDC_CENTER = 1993,
    IDC_RADIUS = 1994,
    IDC_START = 1995,
    IDC_SWEEP = 1996
  };
  explicit CShapeArcInfoDlg(const shape_arc* arc, QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;

 private:
  const shape_arc* arc_;
};

class CShapeVertexInfoDlg : public CInfoDlgBase {
  Q_OBJECT

 public:
  enum : int { IDD = 292, IDC_POSITION = 1900, IDC_NEIGHBOUR = 1901 };
  // The vertex and the point the user picked (which neighbour is shown).
  CShapeVertexInfoDlg(shape_vertex* vertex, int32_t x, int32_t y, QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;

 private:
  shape_vertex* vertex_;
  int32_t x_, y_;
};

class CShapePadInfoDlg : public CInfoDlgBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 291,
    IDC_NAME = 1896,
    IDC_ROTATION = 1805,
    IDC_CODE = 1806,
    IDC_MASK = 1897,
    IDC_X = 1898,
    IDC_Y = 1899,
  };
  explicit CShapePadInfoDlg(const shape_pin* pad, QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;

 private:
  const shape_pin* pad_;
};

// The name text (template 293, flag 1) or the alias text (294, flag 0).
class CShapeNameInfoDlg : public CInfoDlgBase {
  Q_OBJECT

 public:
  enum : int { IDD_NAME = 293, IDD_ALIAS = 294 };
  enum : int {
    IDC_TEXT = 1902,
    IDC_WIDTH = 1903,
    IDC_HEIGHT = 1807,
    IDC_X = 1904,
    IDC_Y = 1905,
    IDC_ANGLE = 1808,
  };
  CShapeNameInfoDlg(int template_id, int is_name, QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;

 private:
  int is_name_;
};
