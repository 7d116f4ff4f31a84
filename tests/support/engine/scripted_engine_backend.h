// The scripted back end of the engine's tests: the host's scripted back end
// (tests/support/host/scripted_backend.h) and the engine's dialogs, answered
// from the same script.
//
//   zt::scripted_engine_backend ui;   // installs itself as host and dialogs
//   ui.key('a').close(zt::engine_dialog::net_info).coord(100, -200).key(KEY_ESC);
//
// Editing dialogs and "Info object selection" need a matching answer step
// next; otherwise the test fails and the dialog is cancelled. Information
// dialogs take a matching close step when one is next and otherwise close
// with OK by themselves. Every dialog is logged (dialogs()).
#pragma once

#include <functional>

#include "engine/ui/dialog_backend.h"
#include "support/host/scripted_backend.h"

namespace zt {

// The engine's dialogs a step can answer.
enum class engine_dialog {
  info_object_select,
  board_status,
  net_info,
  trace_info,
  component_info,
  polygon_info,
  pad_info,
  via_info,
  change_pad,
  change_text,
  create_text,
  specify_coord,
  area_select,
  options_sheet,
};
const char* dialog_name(engine_dialog kind);

class scripted_engine_backend : public scripted_steps<scripted_engine_backend>,
                                public engine_dialogs_if {
 public:
  scripted_engine_backend();
  explicit scripted_engine_backend(const options& opt);
  ~scripted_engine_backend() override;

  // ---- Answers ----
  using scripted_steps::cancel;
  using scripted_steps::close;
  // Closes a dialog with a result (ID_OK, ID_CANCEL, ID_EDIT_PAD_CODE, ...).
  scripted_engine_backend& close(engine_dialog kind, int result = ID_OK);
  scripted_engine_backend& cancel(engine_dialog kind) { return close(kind, ID_CANCEL); }
  // Confirms "Info object selection" with radio 0 or 1.
  scripted_engine_backend& info_select(int choice);
  // Confirms an editing dialog after `edit` changed what it shows.
  scripted_engine_backend& change_text(std::function<void(change_text_fields&)> edit);
  scripted_engine_backend& create_text(std::function<void(create_text_fields&)> edit);
  scripted_engine_backend& change_pad(std::function<void(shape_pin*)> edit);
  scripted_engine_backend& coord(int x, int y);
  scripted_engine_backend& area(int option);

  // ---- engine_dialogs_if ----
  int dlg_info_object_select(const char* label1, const char* label2, int& choice) override;
  int dlg_board_status() override;
  int dlg_net_info(int net) override;
  int dlg_trace_info(trc_handle* trace) override;
  int dlg_component_info(cmp_rec* component) override;
  int dlg_polygon_info(trc_poly* polygon) override;
  int dlg_pad_info(pad_handle* pad) override;
  int dlg_via_info(pad_handle* via) override;
  int dlg_change_pad(shape_pin* pad) override;
  int dlg_change_text(change_text_fields& fields) override;
  int dlg_create_text(create_text_fields& fields) override;
  int dlg_specify_coord(int& x, int& y) override;
  int dlg_area_select(int& option) override;
  int dlg_options_sheet(int page, int code) override;

 private:
  // An answer step that confirms a dialog with OK after `edit` ran.
  template <class Edit>
  scripted_engine_backend& confirm(engine_dialog kind, Edit edit) {
    step s = dialog_step(dialog_name(kind));
    s.data = std::move(edit);
    return push(std::move(s));
  }
  // A dialog that needs an answer; none when the script has no matching step.
  std::optional<step> required_answer(engine_dialog kind, const std::string& what);

  bool installed_ = false;
  engine_dialogs_if* previous_dialogs_ = nullptr;
};

}  // namespace zt
