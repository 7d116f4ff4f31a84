// Refilling copper polygons: the old fill contours go, the voids of the
// polygon's outline are built (engine/edit/pour_void.cpp) and subtracted
// from a copy of the outline, with the progress texts on the status line;
// all of it in one edit record. Update All refills every polygon.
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
#include "host/errors.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/graph/geom.h"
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
  glist* voids = poly_void_run(p->outline, p->net, p->code, p->min_clear,
                               static_cast<int>(polygon->layer), p->thermal, &counter);

  std::string keep = stat_text();
  keep.resize(std::min<size_t>(keep.size(), static_cast<size_t>(col)));
  stat_clear_row(0);
  if (!keep.empty()) stat_print_at(0, keep.c_str());
  const std::string subtracting = message_text(MSG_SUBTRACTING_VOIDS);
  stat_print_at(col, subtracting.c_str());
  progress_counter sub;
  sub.col = col + static_cast<int>(subtracting.size()) + 1;
  sub.show();

  glist* area = nullptr;
  poly_list_push(&area, poly_copy(p->outline));
  subtraction_progress = &sub;
  poly_list_subtract(voids, &area, subtraction_step);
  subtraction_progress = nullptr;
  poly_list_free(&voids);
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
