// Refilling copper polygons: the old fill contours go, the voids of the
// polygon's outline are built (engine/edit/pour_void.cpp) and cut from the
// outline (libs/graph/polyarea.h), with the progress texts on the status
// line; all of it in one edit record. Update All refills every polygon.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/db/nets.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "engine/disp/redraw.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/pour.h"
#include "engine/edit/pour_void.h"
#include "engine/files/pour_fill.h"
#include "host/errors.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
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

// Copper of the pour's net reaching into an island: a pad or via with
// copper on the layer whose box (grown by its corner radius) meets the
// island's outline, or a copper segment or arc of the net within its half
// width of it. The query counts them up to two.
struct anchor_query {
  uint32_t net = NO_NET;
  int layer = 1;
  const gpoly* island = nullptr;
  int found = 0;
};

int pad_anchor(pad_handle* h, void* context) {
  auto* q = static_cast<anchor_query*>(context);
  const pad_rec* rec = h->pad;
  if (rec->net != q->net || !pad_on_layer(rec, q->layer, 1)) return 0;
  int32_t x1, y1, x2, y2, rad = 0, cl = 0;
  pad_rect(h, q->layer, &x1, &y1, &x2, &y2, &rad, &cl);
  gbox* b = box_new(x1, y1, x2, y2);
  if (box_poly_overlap(b, q->island) || box_poly_dist2(b, q->island) <= int64_t{rad} * rad)
    ++q->found;
  box_free(b);
  return q->found >= 2 ? 1 : 0;
}

int copper_anchor(trc_handle* h, void* context) {
  auto* q = static_cast<anchor_query*>(context);
  if (h->rec->net != q->net) return TRC_GO_ON;
  const int64_t w = (std::max(0, trc_obj_width(h)) + 1) / 2;
  int64_t d2 = NO_DIST;
  if ((h->kind & static_cast<uint8_t>(~TRC_UNSTORED)) == TRC_ARC) {
    if (const garc* a = static_cast<const trc_arc*>(h->rec)->arc) d2 = arc_poly_dist2(a, q->island);
  } else {
    int32_t x1, y1, x2, y2;
    if (trc_seg_ends(h, &x1, &y1, &x2, &y2)) {
      gseg* sg = seg_new(x1, y1, x2, y2);
      d2 = seg_poly_dist2(sg, q->island);
      seg_free(sg);
    }
  }
  if (d2 <= w * w) ++q->found;
  return q->found >= 2 ? TRC_STOP : TRC_GO_ON;
}

// Whether an island inside a hole of the fill (copper a ring of voids
// encloses) stays: when it joins copper of the pour's net, two pieces of it
// or more. Another such island joins nothing (the ring keeps it from the
// rest of the pour) and goes, as it went before the voids were cut in one
// pass. Context: the anchor query of the pour.
bool keep_enclosed(const gpoly* island, void* context) {
  auto* q = static_cast<anchor_query*>(context);
  if (q->net == NO_NET || !island || !island->pnts) return false;
  int32_t x1, y1, x2, y2;
  pnt_list_bbox(island->pnts, &x1, &y1, &x2, &y2);
  q->island = island;
  q->found = 0;
  pad_sweep(x1, y1, x2, y2, 1, search_margin, q->layer, pad_anchor, q);
  if (q->found < 2)
    trc_sweep(x1, y1, x2, y2, 1, trc_max_width(), q->layer, TRC_ALL & ~TRC_POLY, copper_anchor, q);
  q->island = nullptr;
  return q->found >= 2;
}

// The fill with every island outside every other island's outline (an
// island a ring of voids encloses is joined to nothing through the copper
// around the ring, and the connection lists take the contours round a point
// as one piece of copper): the holes with such islands in them are joined
// to their islands by bridges of zero width; the other holes stay contours
// of their own.
glist* fill_of(const gpoly* outline, std::vector<gpoly*> voids, uint32_t net, int layer) {
  glist* area = cut_voids(outline, std::move(voids));
  anchor_query q;
  q.net = net;
  q.layer = layer;
  glist* fill = pour_fill_unnest(area, keep_enclosed, &q);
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
  // The cut takes every void at once: the connect passes, which only
  // group them, are left out.
  std::vector<gpoly*> voids =
      poly_void_shapes(p->outline, p->net, p->code, p->min_clear, static_cast<int>(polygon->layer),
                       p->thermal, &counter, false);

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
  glist* area = fill_of(p->outline, std::move(voids), p->net, static_cast<int>(polygon->layer));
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
