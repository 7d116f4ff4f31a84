/*
 * Answers the engine's dialogs from a script, so that commands that open dialogs run without a
 * user. The builder methods push steps that carry a result in `a`, values in `b` and `c`, or an
 * editing function in `data`; when the engine opens a dialog, the matching dlg_ method records it,
 * takes an answer and applies it. A step is tied to its dialog by the text from dialog_name, which
 * both sides use. The object can install itself as the engine's dialogs and puts the former ones
 * back when it is destroyed.
 */
#include "support/engine/scripted_engine_backend.h"

#include <string>
#include <utility>

namespace zt {

// These texts are keys as well as labels: builders store them in the steps and the dialogs ask for
// answers by them, so two kinds must not share a text. A value outside the enumeration gives
// "dialog".
const char* dialog_name(engine_dialog kind) {
  switch (kind) {
    case engine_dialog::info_object_select:
      return "Info object selection";
    case engine_dialog::board_status:
      return "Board status";
    case engine_dialog::net_info:
      return "Net info";
    case engine_dialog::trace_info:
      return "Trace info";
    case engine_dialog::component_info:
      return "Component info";
    case engine_dialog::polygon_info:
      return "Polygon info";
    case engine_dialog::pad_info:
      return "Pad info";
    case engine_dialog::via_info:
      return "Via info";
    case engine_dialog::change_pad:
      return "Change pad settings";
    case engine_dialog::change_text:
      return "Change text";
    case engine_dialog::create_text:
      return "Create text";
    case engine_dialog::specify_coord:
      return "Specify coordinate";
    case engine_dialog::area_select:
      return "Area select";
    case engine_dialog::options_sheet:
      return "Options";
  }
  return "dialog";
}

namespace {

using change_text_edit = std::function<void(change_text_fields&)>;
using create_text_edit = std::function<void(create_text_fields&)>;
using change_pad_edit = std::function<void(shape_pin*)>;

}  // namespace

scripted_engine_backend::scripted_engine_backend() : scripted_engine_backend(options()) {}

scripted_engine_backend::scripted_engine_backend(const options& opt) : scripted_steps(opt) {
  if (opt.install) {
    // The former dialogs are kept for the destructor.
    previous_dialogs_ = engine_dialogs_set(this);
    installed_ = true;
  }
}

scripted_engine_backend::~scripted_engine_backend() {
  // Does nothing unless this object installed itself. Installed backends have to be destroyed in
  // the reverse order of their construction; otherwise the later destructor puts back a pointer to
  // an object that is gone.
  if (installed_) engine_dialogs_set(previous_dialogs_);
}

// ---- Building the script ------------------------------------------------------

scripted_engine_backend& scripted_engine_backend::close(engine_dialog kind, int result) {
  // Scripts only the result, with no values or edit. Closing one of the editing dialogs with ID_OK
  // this way runs no editing function.
  return push(dialog_step(dialog_name(kind), result));
}

scripted_engine_backend& scripted_engine_backend::info_select(int choice) {
  step s = dialog_step(dialog_name(engine_dialog::info_object_select));
  // dlg_info_object_select reads the choice back from `b`.
  s.b = choice;
  return push(std::move(s));
}

scripted_engine_backend& scripted_engine_backend::change_text(change_text_edit edit) {
  // The function travels in the step's `data` and must keep this exact type, since the dialog
  // looks it up by type.
  return confirm(engine_dialog::change_text, std::move(edit));
}

scripted_engine_backend& scripted_engine_backend::create_text(create_text_edit edit) {
  return confirm(engine_dialog::create_text, std::move(edit));
}

scripted_engine_backend& scripted_engine_backend::change_pad(change_pad_edit edit) {
  return confirm(engine_dialog::change_pad, std::move(edit));
}

scripted_engine_backend& scripted_engine_backend::coord(int x, int y) {
  step s = dialog_step(dialog_name(engine_dialog::specify_coord));
  // x goes in `b` and y in `c`, as dlg_specify_coord reads them.
  s.b = x;
  s.c = y;
  return push(std::move(s));
}

scripted_engine_backend& scripted_engine_backend::area(int option) {
  step s = dialog_step(dialog_name(engine_dialog::area_select));
  s.b = option;
  return push(std::move(s));
}

// ---- The dialogs ---------------------------------------------------------------

std::optional<scripted_host::step> scripted_engine_backend::required_answer(
    engine_dialog kind, const std::string& what) {
  // Recorded before an answer is looked for, so the dialog is in the record even when the script
  // has none. The callers turn an empty result into ID_CANCEL.
  record(shown_kind::dialog, what);
  return take_answer(dialog_name(kind), what, true);
}

int scripted_engine_backend::dlg_info_object_select(const char* label1, const char* label2,
                                                    int& choice) {
  // A null label is shown as empty text.
  std::string what = std::string(dialog_name(engine_dialog::info_object_select)) + ": " +
                     (label1 ? label1 : "") + " / " + (label2 ? label2 : "");
  std::optional<step> s = required_answer(engine_dialog::info_object_select, what);
  if (!s) return ID_CANCEL;
  // Written only on ID_OK; any other result leaves the caller's value as it was, as in the other
  // dialogs that hand back values.
  if (s->a == ID_OK) choice = s->b;
  return s->a;
}

int scripted_engine_backend::dlg_board_status() {
  return info_dialog(dialog_name(engine_dialog::board_status),
                     dialog_name(engine_dialog::board_status));
}

int scripted_engine_backend::dlg_net_info(int net) {
  // The number appears only in the recorded text. The key is the bare name, so a scripted step
  // does not depend on which net is shown.
  return info_dialog(dialog_name(engine_dialog::net_info),
                     std::string(dialog_name(engine_dialog::net_info)) + " " + std::to_string(net));
}

int scripted_engine_backend::dlg_trace_info(trc_handle*) {
  return info_dialog(dialog_name(engine_dialog::trace_info),
                     dialog_name(engine_dialog::trace_info));
}

int scripted_engine_backend::dlg_component_info(cmp_rec*) {
  return info_dialog(dialog_name(engine_dialog::component_info),
                     dialog_name(engine_dialog::component_info));
}

int scripted_engine_backend::dlg_polygon_info(trc_poly*) {
  return info_dialog(dialog_name(engine_dialog::polygon_info),
                     dialog_name(engine_dialog::polygon_info));
}

int scripted_engine_backend::dlg_pad_info(pad_handle*) {
  return info_dialog(dialog_name(engine_dialog::pad_info), dialog_name(engine_dialog::pad_info));
}

int scripted_engine_backend::dlg_via_info(pad_handle*) {
  return info_dialog(dialog_name(engine_dialog::via_info), dialog_name(engine_dialog::via_info));
}

int scripted_engine_backend::dlg_options_sheet(int page, int code) {
  // Page and code are recorded but are not part of the key.
  return info_dialog(dialog_name(engine_dialog::options_sheet),
                     std::string(dialog_name(engine_dialog::options_sheet)) + " " +
                         std::to_string(page) + " " + std::to_string(code));
}

int scripted_engine_backend::dlg_change_pad(shape_pin* pad) {
  std::optional<step> s =
      required_answer(engine_dialog::change_pad, dialog_name(engine_dialog::change_pad));
  if (!s) return ID_CANCEL;
  if (s->a == ID_OK) {
    // Asked through a pointer, any_cast gives null instead of throwing when the step holds no
    // function of this type. The second test skips an empty function, whose call would throw. The
    // function changes the caller's pad directly, not a copy.
    if (auto* edit = std::any_cast<change_pad_edit>(&s->data); edit && *edit) (*edit)(pad);
  }
  return s->a;
}

int scripted_engine_backend::dlg_change_text(change_text_fields& fields) {
  std::string what = std::string(dialog_name(engine_dialog::change_text)) + ": " + fields.title;
  std::optional<step> s = required_answer(engine_dialog::change_text, what);
  if (!s) return ID_CANCEL;
  if (s->a == ID_OK) {
    // The dialog shows the rotation in degrees.
    change_text_fields shown = fields;
    // angle64 counts 64ths of a degree: 2880 gives 45.0. Dividing by 64.0 keeps fractions, so 32
    // gives 0.5.
    shown.angle_deg = fields.angle64 / 64.0;
    if (auto* edit = std::any_cast<change_text_edit>(&s->data); edit && *edit) (*edit)(shown);
    // Copied back even when no function ran, so after ID_OK angle_deg is filled in. angle64 is not
    // recomputed here from a changed angle_deg.
    fields = shown;
  }
  return s->a;
}

int scripted_engine_backend::dlg_create_text(create_text_fields& fields) {
  // The same dialog shows either title; a step answers it as "Create text".
  std::string title = fields.title_id == TITLE_CHANGE_TEXT ? "Change text" : "Create text";
  record(shown_kind::dialog, title + ": " + fields.text);
  // Calls take_answer itself instead of required_answer because key and shown text can differ
  // here: with the title "Change text" the step is still looked up as "Create text".
  std::optional<step> s = take_answer(dialog_name(engine_dialog::create_text), title, true);
  if (!s) return ID_CANCEL;
  if (s->a == ID_OK) {
    create_text_fields shown = fields;
    shown.angle_deg = fields.angle64 / 64.0;
    if (auto* edit = std::any_cast<create_text_edit>(&s->data); edit && *edit) (*edit)(shown);
    // As in dlg_change_text, the edit works on a copy that reaches the caller only on ID_OK.
    fields = shown;
  }
  return s->a;
}

int scripted_engine_backend::dlg_specify_coord(int& x, int& y) {
  // Built before the answer is applied, so the record shows the coordinates the engine proposed,
  // not the scripted ones.
  std::string what = std::string(dialog_name(engine_dialog::specify_coord)) + " " +
                     std::to_string(x) + " " + std::to_string(y);
  std::optional<step> s = required_answer(engine_dialog::specify_coord, what);
  if (!s) return ID_CANCEL;
  if (s->a == ID_OK) {
    x = s->b;
    y = s->c;
  }
  return s->a;
}

int scripted_engine_backend::dlg_area_select(int& option) {
  // Records the option that was set when the dialog opened.
  std::string what =
      std::string(dialog_name(engine_dialog::area_select)) + " " + std::to_string(option);
  std::optional<step> s = required_answer(engine_dialog::area_select, what);
  if (!s) return ID_CANCEL;
  if (s->a == ID_OK) option = s->b;
  return s->a;
}

}  // namespace zt
