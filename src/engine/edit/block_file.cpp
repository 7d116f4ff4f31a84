// The block file writer. The design writer writes the stores, so inside one
// edit record the block's elements are taken out, then everything else, the
// block's elements put back alone, the file written, and the record rolled
// back: the stores are then as before, list order included.
#include "engine/edit/block_file.h"

#include "engine/edit/block.h"
#include "engine/edit/block_internal.h"
#include "engine/edit/edit_record.h"
#include "engine/files/ddf_write.h"
#include "libs/graph/geom.h"

namespace {

// Far beyond the working area on every side: everything lies inside.
constexpr int32_t kEverywhere = 1000000;

}  // namespace

gpoly* block_file_everywhere() {
  gpnt* pts = nullptr;
  pnt_append(&pts, -kEverywhere, -kEverywhere);
  pnt_append(&pts, -kEverywhere, kEverywhere);
  pnt_append(&pts, kEverywhere, kEverywhere);
  pnt_append(&pts, kEverywhere, -kEverywhere);
  gpoly* poly = poly_new(pts);
  pnt_free_list(&pts);
  return poly;
}

int block_file_write(const gpoly* outline, int include, const char* path) {
  if (!outline || !path) return BLOCK_FILE_FAILED;
  obj_list in_copper = nullptr, in_cmps = nullptr;
  obj_list rest_copper = nullptr, rest_cmps = nullptr;
  int result = BLOCK_FILE_FAILED;
  edit_scope scope;
  if (!block_collect(outline, &in_copper, &in_cmps, include, BLOCK_MOVE)) {
    // Nothing taken (or memory ran out and the take was undone).
    scope.rollback();
    return block_take_ran_out_of_memory() ? BLOCK_FILE_FAILED : BLOCK_FILE_EMPTY;
  }
  gpoly* all = block_file_everywhere();
  const int all_kinds =
      BLOCK_INCL_CMP | BLOCK_INCL_COPPER | BLOCK_INCL_TEXT | BLOCK_INCL_POLY | BLOCK_INCL_GLUED;
  const int rest_taken = block_collect(all, &rest_copper, &rest_cmps, all_kinds, BLOCK_MOVE);
  poly_free(all);
  // A take that ran out of memory left the rest in the stores: nothing is
  // written then, or the file would hold the whole design.
  const bool rest_ok = rest_taken || !block_take_ran_out_of_memory();
  // The block's elements go back into stores that hold nothing else: the
  // places noted for them refer to elements now out of the stores.
  block_places_forget();
  block_put_back(&in_copper);
  block_put_back(&in_cmps);
  if (rest_ok && ddf_save(path) == DDF_WRITE_OK) result = BLOCK_FILE_OK;
  scope.rollback();
  // The rollback put every record back; only the handles of the rest remain.
  block_take_release(&rest_copper);
  block_take_release(&rest_cmps);
  block_places_forget();
  return result;
}
