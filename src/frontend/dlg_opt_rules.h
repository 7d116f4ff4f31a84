// The "Rule level" and "Block" pages of the Options sheet: how the
// interactive editor treats design-rule violations, and which kinds of
// objects the block operations include.
#pragma once

#include "frontend/dlg_options.h"

class CBitmapStatic;

// "Rule level": 0 "Full Check" refuses a violation, 1 "Overrule" asks first,
// 2 "Disabled" allows it (the engine's rule levels). Apply writes the level
// in every case.
class CRuleLevelPage : public CPropertyPage {
  Q_OBJECT

 public:
  enum : int {
    IDD = 153,
    IDC_FULL_CHECK = 1202,
    IDC_OVERRULE = 1205,
    IDC_DISABLED = 1208,
  };

  CRuleLevelPage();
  ~CRuleLevelPage() override;
  int RuleLevel() const { return rule_level_; }
  bool OnApply() override;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  void OnClicked();
  int rule_level_ = -1;
};

// "Block": the include flags of the block operations (engine bits 1
// components, 2 traces, 4 texts, 8 polygons) with a preview picture of the
// choice. Apply keeps the engine's other include bits.
class CBlckLayer : public CPropertyPage {
  Q_OBJECT

 public:
  enum : int {
    IDD = 172,
    IDC_COMPONENTS = 1503,
    IDC_TRACES = 1506,
    IDC_POLYGONS = 1510,
    IDC_TEXT = 1654,
    IDC_PREVIEW = 1681,
  };

  CBlckLayer();
  ~CBlckLayer() override;
  // The mask of the page's flags (1 components + 2 traces + 4 text + 8
  // polygons) and the preview picture shown for it.
  int Mask() const;
  int PreviewBitmap() const;
  // Whether a flag differs from its bit in the engine.
  bool Changed() const;
  bool OnApply() override;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  void Read();
  CBitmapStatic* preview_;
  int components_ = 1, polygons_ = 1, text_ = 1, traces_ = 1;
};
