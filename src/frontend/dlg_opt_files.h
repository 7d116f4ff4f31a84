// The "Technology files" page of the Options sheet: the files read for pad
// shapes, drills, traces and classes, and the switch that reads everything
// from the class file instead. A name is checked to exist before it is
// taken; an empty name stands for no file.
#pragma once

#include <string>

#include "frontend/dlg_options.h"

class CParmTechFiles : public CPropertyPage {
  Q_OBJECT

 public:
  enum : int {
    IDD = 304,
    IDC_USE_CLASS = 1958,
    IDC_CLASS = 1959,
    IDC_CLASS_BROWSE = 1960,
    IDC_PAD_TOP = 1002,
    IDC_PAD_BOTTOM = 1003,
    IDC_PAD_INNER = 1004,
    IDC_DRILL = 1005,
    IDC_TRACE = 1006,
    kFiles = 6,  // class, pads top, pads bottom, pads inner, drill, trace
  };

  CParmTechFiles();
  ~CParmTechFiles() override;

  // The edit and Browse button of file i (check order).
  static int EditId(int i);
  static int BrowseId(int i);

  bool Changed() const;
  bool OnApply() override;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  // The class switch decides which names are editable.
  void ClassRule();
  void Browse(int i);
  int use_class_ = 0;
  std::string names_[kFiles];
};

// "File '<path>' doesn't exist."
std::string file_missing_message(const std::string& path);
