// The engine's dialogs as the window system shows them: the information
// dialogs of design objects and the editing dialogs (texts, pad settings,
// coordinates, area choice), one interface with its own installed instance.
//
// Implementations: the Qt one in the front end and the scripted one of the
// engine tests (tests/support/engine/scripted_engine_backend.h). Until one is
// installed, engine_dialogs() returns a default instance whose dialogs all
// close with Cancel. Each dialog runs modally and returns the dialog's
// result (ID_OK, ID_CANCEL, ... of host/backend.h); outputs are written only
// when the result is ID_OK. engine/ui/engine_dialogs.h holds the functions
// through which engine commands open them.
#pragma once

#include <string>

#include "host/backend.h"

struct pad_handle;
struct trc_handle;
struct cmp_rec;
struct trc_poly;
struct shape_pin;

// Results beside those of host/backend.h: the pad and via information
// dialogs closed with their "Edit code..." button.
enum : int {
  ID_EDIT_PAD_CODE = 1999,
  ID_EDIT_VIA_CODE = 2000,
};

// Title string numbers of the text dialog.
enum : int {
  TITLE_CREATE_TEXT = 61536,  // "Create text"
  TITLE_CHANGE_TEXT = 61537,  // "Change text"
};

// Options sheet start pages the engine opens.
enum : int {
  OPTIONS_PAGE_PAD_SIZES = 12,
  OPTIONS_PAGE_VIA_SIZES = 13,
};

// Fields of the "Change text" dialog of shape texts.
struct change_text_fields {
  std::string title;     // in: the window title
  int height = 0;        // in/out
  int width = 0;         // in/out
  int thickness = 0;     // in/out
  int angle64 = 0;       // in: rotation in 1/64 degree
  double angle_deg = 0;  // out: rotation in degrees as entered
};

// Fields of the "Create text" dialog of board texts.
struct create_text_fields {
  std::string text;                  // in/out
  int title_id = TITLE_CREATE_TEXT;  // in: TITLE_CREATE_TEXT or TITLE_CHANGE_TEXT
  int height = 0;                    // in/out
  int width = 0;                     // in/out
  int thickness = 0;                 // in/out
  int layer = 0;                     // in/out
  int angle64 = 0;                   // in: rotation in 1/64 degree
  double angle_deg = 0;              // out: rotation in degrees as entered
};

class engine_dialogs_if {
 public:
  engine_dialogs_if() = default;
  virtual ~engine_dialogs_if() = default;
  engine_dialogs_if(const engine_dialogs_if&) = delete;
  engine_dialogs_if& operator=(const engine_dialogs_if&) = delete;

  // "Info object selection": two radio buttons; `choice` 0 or 1 on ID_OK.
  virtual int dlg_info_object_select(const char* label1, const char* label2, int& choice) {
    return ID_CANCEL;
  }
  // Information dialogs (nothing is read back).
  virtual int dlg_board_status() { return ID_CANCEL; }
  virtual int dlg_net_info(int net) { return ID_CANCEL; }
  virtual int dlg_trace_info(trc_handle* trace) { return ID_CANCEL; }
  virtual int dlg_component_info(cmp_rec* component) { return ID_CANCEL; }
  virtual int dlg_polygon_info(trc_poly* polygon) { return ID_CANCEL; }
  // Returns ID_EDIT_PAD_CODE / ID_EDIT_VIA_CODE when closed with "Edit code...".
  virtual int dlg_pad_info(pad_handle* pad) { return ID_CANCEL; }
  virtual int dlg_via_info(pad_handle* via) { return ID_CANCEL; }
  // "Change pad settings": edits the shape pin's pad in place on ID_OK.
  virtual int dlg_change_pad(shape_pin* pad) { return ID_CANCEL; }
  // "Change text" of shape texts.
  virtual int dlg_change_text(change_text_fields& fields) { return ID_CANCEL; }
  // "Create text" (or "Change text") of board texts.
  virtual int dlg_create_text(create_text_fields& fields) { return ID_CANCEL; }
  // "Specify coordinate": x and y shown first and read back on ID_OK.
  virtual int dlg_specify_coord(int& x, int& y) { return ID_CANCEL; }
  // "Area select": 0 entire board, 1 inside area, 2 outside area.
  virtual int dlg_area_select(int& option) { return ID_CANCEL; }
  // The Options sheet at a start page with a code preselected.
  virtual int dlg_options_sheet(int page, int code) { return ID_CANCEL; }
};

// The installed implementation (the default, all Cancel, until one is set).
engine_dialogs_if& engine_dialogs();
// Installs an implementation and returns the previous one; null reinstalls
// the default. The caller keeps ownership.
engine_dialogs_if* engine_dialogs_set(engine_dialogs_if* dialogs);
