// Block Export: the outline input of block mode, a save dialog, and the
// block file writer. Block Import: an open dialog, the block file reader,
// and the drag of a copied block.
#include "engine/ui/block_file_cmd.h"

#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/disp/redraw.h"
#include "engine/edit/block.h"
#include "engine/edit/block_file.h"
#include "engine/edit/block_import.h"
#include "engine/edit/edit_record.h"
#include "engine/ui/block_mode.h"
#include "engine/ui/point_input.h"
#include "host/backend.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/pelib/msgcat.h"

namespace {

constexpr const char* kBlockFileExt = ".ddf";

// The file the user chooses in a save (or open) dialog; empty when
// cancelled.
std::string block_file_choose(bool save = true) {
  std::string path = pcbs_folder.empty() ? std::string("block.ddf") : pcbs_folder + "/block.ddf";
  if (!save) path.clear();
  file_dialog_request request;
  request.save = save;
  request.title = save ? "Export block" : "Import block";
  request.filter = file_filter_build(kBlockFileExt);
  request.folder = pcbs_folder;
  request.default_ext = kBlockFileExt + 1;
  if (host_ui().file_dialog(request, path) != ID_OK) return {};
  return path;
}

// No block may float while a block file is written or read: a pending one
// goes back.
void pending_block_end() {
  if (block_current() && block_state_get() != BLOCK_DELETE)
    block_put_all_back();
  else
    block_free();
  block_reset();
}

}  // namespace

int block_export() {
  pending_block_end();
  gpnt* points = block_define();
  if (!points) return 0;
  block_outline_set(points);
  pnt_free_list(&points);
  block_outline_show();
  const std::string path = block_file_choose();
  int again = 0;
  if (!path.empty()) {
    const int result = block_file_write(block_current()->outline, block_incl_get(), path.c_str());
    if (result == BLOCK_FILE_EMPTY) stat_print(message_text(MSG_BLOCK_EMPTY));
    again = 1;
  }
  block_outline_hide();
  block_free();
  block_reset();
  return again;
}

int block_import() {
  pending_block_end();
  const std::string path = block_file_choose(false);
  if (path.empty()) return 0;
  edit_scope record;
  std::vector<shape_rec*> shapes_added;
  if (block_file_read(path.c_str(), &shapes_added) != BLOCK_FILE_OK) {
    record.rollback();
    return 0;
  }
  // The block comes to the last point given, its reference point (the
  // lower-left corner of its outline, on the grid) on it.
  block_rec* b = block_current();
  int32_t x, y;
  last_point_get(&x, &y);
  const int32_t dx = x - b->ref_x, dy = y - b->ref_y;
  obj_move_list(b->cmps, x, y, dx, dy, 0);
  obj_move_list(b->copper, x, y, dx, dy, 0);
  poly_transform(b->outline, x, y, dx, dy, 0);
  b->ref_x = x;
  b->ref_y = y;
  if (!block_drag(1)) {
    // Esc: the copy is gone (block_drag freed it), and with it everything
    // the import made.
    block_reset();
    record.rollback();
    block_import_shapes_drop(&shapes_added);
    redraw_screen();
    return 0;
  }
  block_outline_hide();
  record.commit();
  return 1;
}
