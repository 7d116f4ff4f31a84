#include "engine/edit/edit_cmds.h"

#include "engine/checks/net_compare.h"
#include "engine/db/cmp.h"
#include "engine/edit/edit_record.h"
#include "engine/files/net_import.h"
#include "engine/files/placement.h"
#include "engine/files/shape_pads.h"
#include "engine/files/shplib.h"
#include "engine/files/tech_file.h"

void cmp_text_size_cmd(int height, int width, int line_percent) {
  edit_scope scope;
  cmp_text_size_set(height, width, line_percent);
  scope.commit();
}

int cmp_shape_change_cmd(cmp_rec* c, shape_rec* shape, int32_t dx, int32_t dy) {
  edit_scope scope;
  // No pin is stored with a pad code the design does not define.
  if (!shape_pad_codes_ready(shape)) return -1;            // the scope rolls back
  if (cmp_change_shape(c, shape, dx, dy) != 0) return -1;  // the scope rolls back
  scope.commit();
  return 0;
}

int cmp_shape_change_near_cmd(cmp_rec* c, shape_rec* shape) {
  edit_scope scope;
  if (!shape_pad_codes_ready(shape)) return -1;
  if (cmp_change_shape_near(c, shape) != 0) return -1;
  scope.commit();
  return 0;
}

int tech_load_cmd(int part) {
  edit_scope scope;
  const int r = part < 0 ? tech_load_all() : tech_load_part(part);
  if (tech_read_refused) return r;  // the scope rolls back
  scope.commit();
  return r;
}

int net_import_cmd(int netlist) {
  edit_scope scope;
  const int r = net_import(netlist);
  // An interrupted or refused import rolls back.
  if (net_import_last.interrupted || net_import_last.refused) return r;
  scope.commit();
  return r;
}

namespace {

// The comparison's marks on the pads are no change of the design: only the
// net flags it clears at its end go into a record.
void net_compare_unmark() {
  edit_scope scope;
  net_import_unmark_nets();
  scope.commit();
}

}  // namespace

int net_compare_cmd() { return net_compare(net_compare_unmark); }

int placement_import_cmd() {
  edit_scope scope;
  const int r = placement_import();
  scope.commit();
  return r;
}
