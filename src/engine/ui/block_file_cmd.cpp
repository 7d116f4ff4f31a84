// Block Export: the outline input of block mode, a save dialog, and the
// block file writer.
#include "engine/ui/block_file_cmd.h"

#include <string>

#include "engine/db/design.h"
#include "engine/edit/block.h"
#include "engine/edit/block_file.h"
#include "engine/ui/block_mode.h"
#include "host/backend.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/pelib/msgcat.h"

namespace {

constexpr const char* kBlockFileExt = ".ddf";

// The file the user chooses in a save dialog; empty when cancelled.
std::string block_file_choose() {
  std::string path = pcbs_folder.empty() ? std::string("block.ddf") : pcbs_folder + "/block.ddf";
  file_dialog_request request;
  request.save = true;
  request.title = "Export block";
  request.filter = file_filter_build(kBlockFileExt);
  request.folder = pcbs_folder;
  request.default_ext = kBlockFileExt + 1;
  if (host_ui().file_dialog(request, path) != ID_OK) return {};
  return path;
}

}  // namespace

int block_export() {
  // No block may float while the file is written: a pending one goes back.
  if (block_current() && block_state_get() != BLOCK_DELETE)
    block_put_all_back();
  else
    block_free();
  block_reset();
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
