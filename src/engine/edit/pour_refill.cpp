// Refilling copper polygons: the old fill contours go, the voids of the
// polygon's outline are built (engine/edit/pour_void.cpp) and cut from the
// outline (libs/graph/polyarea.h), with the progress texts on the status
// line; all of it in one edit record. Update All refills every polygon.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/disp/redraw.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/pour.h"
#include "engine/edit/pour_void.h"
#include "engine/files/pour_fill.h"
#include "host/errors.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/graph/polyarea.h"
#include "libs/graph/polymerge.h"
#include "libs/pelib/msgcat.h"
#include "libs/pforce/clock.h"

namespace {

int64_t refills = 0;
// The running number of the polygon in Update All (0 outside it).
int all_number = 0;

// ---- Progress ---------------------------------------------------------------------------

// A counter shown at a column of the status line, at most every 500 ms of
// the clock (the first value at once).
struct progress_counter : pour_progress {
  int col = 0;
  int value = 1;
  int64_t shown_at = -1;

  void show() override {
    const int64_t now = clock_hundredths();
    if (shown_at >= 0 && now - shown_at < 50) return;
    shown_at = now;
    stat_printf(0, col, "%d", value);
  }
  void step() override {
    ++value;
    show();
  }
};

progress_counter* subtraction_progress = nullptr;

void subtraction_step() {
  if (subtraction_progress) subtraction_progress->step();
}

// The outline less the voids, in one pass over all of them, so that copper
// a ring of overlapping voids encloses stays. Should that pass give up
// (counted in poly_trace_failures), the voids are merged pairwise into
// outlines that share no area and subtracted one by one, which loses such
// enclosed copper but never the rest of the fill. Takes the voids over.
glist* cut_voids(const gpoly* outline, std::vector<gpoly*> voids) {
  const int64_t failures = poly_trace_failures;
  glist* area = poly_area_cut(outline, voids.data(), voids.size(), subtraction_step);
  if (poly_trace_failures == failures) {
    for (gpoly* v : voids) poly_free(v);
    return area;
  }
  poly_list_free(&area);
  const std::vector<gpoly*> joined = pour_fill_union(std::move(voids), nullptr);
  glist* cutters = nullptr;
  for (auto it = joined.rbegin(); it != joined.rend(); ++it) poly_list_push(&cutters, *it);
  poly_list_drop_inner(&cutters);
  poly_list_push(&area, poly_copy(outline));
  poly_list_subtract(cutters, &area, subtraction_step);
  poly_list_free(&cutters);
  return area;
}

// The fill as one contour per island, its holes joined to it by bridges of
// zero width, as a design tool stores a fill: an island inside a hole of
// another (copper a ring of voids encloses) is then a contour of its own
// beside the other's, not inside it, and the connection lists, which take
// the contours round a point as one piece of copper, keep the two apart.
glist* fill_of(const gpoly* outline, std::vector<gpoly*> voids) {
  glist* area = cut_voids(outline, std::move(voids));
  glist* fill = pour_fill_fracture(area);
  poly_list_free(&area);
  return fill;
}

}  // namespace

void poly_refill(trc_handle* polygon) {
  if (!polygon || polygon->tag != TRC_TAG || !polygon->rec ||
      (polygon->kind & static_cast<uint8_t>(~TRC_UNSTORED)) != TRC_POLY)
    return;
  if (abort_poll()) return;
  auto* p = static_cast<trc_poly*>(polygon->rec);
  edit_scope record;
  ++refills;

  int col = 0;
  if (all_number > 0) {
    stat_clear_row(0);
    const std::string head = message_fmt(MSG_POLYGON_NUMBER, all_number);
    stat_print_at(0, head.c_str());
    int row = 0;
    stat_get_pos(&row, &col);
  }
  const std::string building = message_text(MSG_BUILDING_VOIDS);
  stat_print_at(col, building.c_str());
  progress_counter counter;
  counter.col = col + static_cast<int>(building.size()) + 1;

  trc_poly_fill_set(polygon, nullptr);
  std::vector<gpoly*> voids =
      poly_void_shapes(p->outline, p->net, p->code, p->min_clear, static_cast<int>(polygon->layer),
                       p->thermal, &counter);

  std::string keep = stat_text();
  keep.resize(std::min<size_t>(keep.size(), static_cast<size_t>(col)));
  stat_clear_row(0);
  if (!keep.empty()) stat_print_at(0, keep.c_str());
  const std::string subtracting = message_text(MSG_SUBTRACTING_VOIDS);
  stat_print_at(col, subtracting.c_str());
  progress_counter sub;
  sub.col = col + static_cast<int>(subtracting.size()) + 1;
  sub.show();

  subtraction_progress = &sub;
  glist* area = fill_of(p->outline, std::move(voids));
  subtraction_progress = nullptr;
  trc_poly_fill_set(polygon, area);
  stat_clear_row(0);
  record.commit();
}

void poly_refill_all() {
  std::vector<trc_handle> polys;
  trc_for_each(
      0, TRC_POLY,
      [](trc_handle* h, void* context) {
        static_cast<std::vector<trc_handle>*>(context)->push_back(*h);
        return 0;
      },
      &polys);
  edit_scope record;
  const int64_t before = refills;
  all_number = 0;
  for (trc_handle& h : polys) {
    ++all_number;
    poly_refill(&h);
  }
  all_number = 0;
  record.commit();
  stat_clear_row(0);
  if (refills != before) redraw_screen();
  beep_tune(1);
}

int64_t poly_refill_count() { return refills; }

void poly_refill_reset() {
  refills = 0;
  all_number = 0;
  subtraction_progress = nullptr;
}
