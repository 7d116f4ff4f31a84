/*
 * Applies parsed placements to the design in two stages. ext_data_apply first sorts the records,
 * counting and logging those it will not act on, and leaves the design untouched until the list of
 * movers is complete. It then lifts the pads of all movers and sets the components down one by
 * one, where a single misfit undoes everything. The file function turns the result into an error
 * box, log and status line, and the menu command supplies its path.
 */
#include "engine/edit/ext_data_import.h"

#include <climits>
#include <cstdio>
#include <set>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/flag_bits.h"
#include "engine/db/nets.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/disp/redraw.h"
#include "engine/edit/component_edit.h"
#include "engine/edit/edit_record.h"
#include "engine/files/design_export.h"
#include "engine/files/ext_data.h"
#include "host/backend.h"
#include "host/errors.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/safefile.h"

namespace {

std::string log_path() { return path_join(std::string(EXT_DATA_LOG_NAME), design_folder()); }

struct mover {
  cmp_rec* c;
  int32_t x, y, rotation;
  // Set from cmp_pads_take until cmp_pads_release; a refusal relies on null to skip arrays already
  // released.
  pad_array* pads = nullptr;
};

}  // namespace

int ext_data_apply(const ext_board& board, ext_import_result* r) {
  *r = ext_import_result{};
  for (const std::string& s : board.skipped) {
    ++r->skipped;
    r->log.push_back(s + ": record skipped");
  }
  std::vector<mover> movers;
  std::set<std::string> seen;
  for (const ext_placement& p : board.placements) {
    const std::string at = "line " + std::to_string(p.line) + ": " + p.name;
    // The name is noted before any other check, so an unplaced first record for U1 still makes a
    // later placed one a duplicate, and U1 stays put.
    if (!seen.insert(p.name).second) {
      ++r->skipped;
      r->log.push_back(at + " given twice: the first record counts");
      continue;
    }
    cmp_rec* c = cmp_by_name(p.name.c_str());
    if (!c || !c->shape) {
      ++r->unknown;
      r->log.push_back(at + " is not in the design");
      continue;
    }
    if (!p.placed) {
      ++r->unplaced;
      r->log.push_back(at + " is unplaced in the file: left where it is");
      continue;
    }
    // Tested before the glue flag: a glued component already in position counts as unchanged and
    // raises no warning.
    if (c->x == p.x && c->y == p.y && c->rotation == p.rotation) {
      ++r->unchanged;
      continue;
    }
    if (c->flags & CMP_GLUED) {
      ++r->glued;
      r->log.push_back(at + " is glued: left where it is");
      continue;
    }
    movers.push_back({c, p.x, p.y, p.rotation});
  }
  if (movers.empty()) return 0;

  edit_scope scope;
  net_extents_hold_begin();
  for (mover& m : movers) {
    cmp_journal(m.c);
    m.pads = cmp_pads_take(m.c);
  }
  for (mover& m : movers) {
    // Movers set down earlier in this loop already have their pads back, while later ones are
    // still lifted. If the third of five fails, arrays three to five are released and moved drops
    // from 2 to 0.
    if (!shp_fit_test(m.c->shape, m.x, m.y, m.rotation, 0)) {
      r->refused = m.c->name;
      r->refused_x = m.x;
      r->refused_y = m.y;
      // The arrays still held own their pads; the rollback puts every pad
      // and field back as it was.
      for (mover& k : movers)
        if (k.pads) cmp_pads_release(k.pads);
      net_extents_hold_end();
      scope.rollback();
      r->moved = 0;
      return -1;
    }
    // cmp_pads_make is given no coordinates, so the record must hold the new place before the
    // call.
    m.c->x = m.x;
    m.c->y = m.y;
    m.c->rotation = static_cast<int16_t>(m.rotation);
    cmp_pads_make(m.c, m.pads, 1);
    cmp_pads_release(m.pads);
    m.pads = nullptr;
    ++r->moved;
  }
  net_extents_hold_end();
  design_changed(OBJ_CMP | OBJ_PAD);
  force_vec_update();
  histo_update();
  scope.commit();
  redraw_screen();
  return 0;
}

int ext_data_import_file(const char* path) {
  ext_board board;
  if (ext_data_read(path, &board) != 0) return 0;
  ext_import_result r;
  if (ext_data_apply(board, &r) != 0) {
    // Shown relative to the board reference: x 1500 with a reference of 1000 reads 500.
    const std::string at = "(" + std::to_string(r.refused_x - board_ref.x) + "," +
                           std::to_string(r.refused_y - board_ref.y) + ")";
    show_error(ERR_EXT_DATA_NO_PLACE, r.refused, at);
    return 0;
  }
  // The log of what was left out, or no log when nothing was.
  const std::string log = log_path();
  if (r.log.empty()) {
    std::remove(log.c_str());
  } else {
    std::string text = std::string("External data file ") + (path ? path : "") + "\n";
    for (const std::string& line : r.log) text += line + "\n";
    // A log that cannot be written does not undo the import; the function still returns 1.
    if (!file_replace(log, text) && !show_write_refusal()) show_error(ERR_EXPORT_FILE_WRITE, log);
  }
  stat_print(message_fmt(MSG_EXT_DATA_IMPORTED, r.moved, r.unchanged).c_str());
  if (r.unknown || r.glued || r.unplaced || r.skipped)
    show_error(ERR_EXT_DATA_REPORT, r.unknown, r.glued + r.unplaced, r.skipped, log);
  return 1;
}

int ext_data_import_cmd() {
  std::string path = ext_data_last_path;
  if (path.empty()) {
    // The design file's name with the extension, else the design's name.
    path = export_offered_path(".emn");
  }
  file_dialog_request request;
  request.save = false;
  request.title = message_text(MSG_IMPORT_EXT_DATA_TITLE);
  request.filter = file_filter_build(".emn");
  request.folder = design_folder();
  request.default_ext = "emn";
  if (host_ui().file_dialog(request, path) != ID_OK) return 0;
  // Remembered before the import runs, so a refused file is offered again next time.
  ext_data_last_path = path;
  edit_scope scope;
  const int r = ext_data_import_file(path.c_str());
  scope.commit();
  return r;
}
