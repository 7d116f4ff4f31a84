// The check dialogs of the Tools menu: "Connectivity Check" and "Design Rule
// Check". Both choose between the whole board and one net, run their check
// (OK after closing, Apply while staying open) and report the outcome: a
// pass in a message box, a failure with the report's path and the offer to
// open it in the user's text viewer. "Select >>" closes the dialog without a
// check; the caller then lets the user pick nets in the view and checks each
// one through CheckNet.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "frontend/dlg_base.h"

class QComboBox;

// The question after a failed check (the part before it names the report).
inline constexpr const char* DLG_VIEW_LOG_QUESTION = "Do you want to view the error logfile ?";

// The twins' common part. The ids of their controls differ; the derived
// classes name them.
class CCheckDlgBase : public CDialogBase {
  Q_OBJECT

 public:
  struct ids {
    int entire;     // "Entire Board" radio (the group's first)
    int selective;  // "Selective net" radio
    int net;        // the net list
    int select;     // "Select >>"
  };
  enum : int { IDC_APPLY = 1553 };

  // The net checked in "Selective net" scope (the list's text).
  std::string net_name;
  // 0 "Entire Board", 1 "Selective net".
  int scope = 0;
  // Set by "Select >>": the caller picks nets in the view.
  int pick_requested = 0;

  // Sets the net name and runs the check (a net picked in the view).
  int CheckNet(const std::string& name);
  // Runs the check on the current scope and net name and reports the
  // outcome; 1 when it passed.
  virtual int RunCheck() = 0;

 protected:
  CCheckDlgBase(int template_id, const char* title, const ids& ids, QWidget* parent);
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;
  // The net number of the net name (NO_NET when no net has it).
  uint32_t NetNumber() const;
  // The failure question: `head` then the viewer question; Yes opens the
  // report in the user's text viewer. Nothing is asked without a report of
  // this run (empty path): the check has already said why there is none.
  static void OfferReport(const std::string& head, const char* path);

 private:
  ids ids_;
  QComboBox* net_combo_;
};

class CConnectivityCheckDlg : public CCheckDlgBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 110,
    IDC_ENTIRE = 1237,
    IDC_SELECTIVE = 1240,
    IDC_NET = 1239,
    IDC_SELECT = 1244,
  };
  // redraw: asks the main frame to redraw its view (not the bird's-eye
  // window) after a check; null: the host's full redraw.
  explicit CConnectivityCheckDlg(QWidget* parent = nullptr, std::function<void()> redraw = {});
  int RunCheck() override;

 private:
  std::function<void()> redraw_;
};

class CDesignRuleCheckDlg : public CCheckDlgBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 111,
    IDC_ENTIRE = 1492,
    IDC_SELECTIVE = 1494,
    IDC_NET = 1490,
    IDC_SELECT = 1856,
    IDC_BY_AREA = 1857,  // hidden and disabled
  };
  explicit CDesignRuleCheckDlg(QWidget* parent = nullptr);
  int RunCheck() override;
};
