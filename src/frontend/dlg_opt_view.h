// The "View Items" page of the Options sheet: twenty display switches, most
// of them bits of the engine's display flags, four of them engine options of
// their own. The page keeps a snapshot of the values last read or applied;
// it is modified while the boxes differ from it, and Apply writes the engine
// only then (the display-flag bits the page does not show are kept), takes a
// new snapshot and redraws the view with the bird's-eye window.
#pragma once

#include <array>

#include "frontend/dlg_options.h"

class CVisualGrid : public CPropertyPage {
  Q_OBJECT

 public:
  enum : int {
    IDD = 157,
    kItems = 20,
    kFieldComponentOutline = 15,
    IDC_COMPONENT_OUTLINE = 1261,
    IDC_COMPONENT_VALUE = 1257,
    IDC_COMPONENT_REFDES = 1254,
  };

  CVisualGrid();
  ~CVisualGrid() override;

  // The check box id and the title of field i (0..19).
  static int ItemId(int i);
  static const char* ItemTitle(int i);
  int Value(int i) const { return v_[static_cast<size_t>(i)]; }

  bool Changed() const;
  bool OnApply() override;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  void Read();
  void Write();
  // "Component Value" and "Component Reference designator" only while
  // "Component Outline" is set (their values stay as they are).
  void OutlineRule();
  std::array<int, kItems> v_{};
  std::array<int, kItems> snap_{};
};
