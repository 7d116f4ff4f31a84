// Obstacles of the free extent made ready for the clearance test against
// many straight probe segments, as the extent's binary search asks it: what
// depends on the obstacle alone (a pad's layer test, rotation, box or turned
// outline, corner radius and clearance; a copper object's shape; the
// distance limit) is worked out once, and each probe then costs an overlap
// test and a distance. The answers are those of the relations the clearance
// check uses (engine/db/trc_rel.h) for a probe of the same net, trace code
// and layer.
#pragma once

#include <cstdint>

#include "libs/graph/geom.h"

struct pad_handle;
struct trc_handle;

// A pad or via against probes of one net and trace code on one layer: what
// trc_pad_relation(probe, pad) == REL_VIOLATION answers.
struct pad_probe {
  // 0: no probe of the net violates the pad (no copper on the layer, or the
  // pad is of the probe's own net); 1: measured against the box; 2: against
  // the turned inner rectangle.
  int mode = 0;
  gbox box{GBOX_TAG, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
  gpoly* outline = nullptr;
  int64_t limit = 0;  // corner radius + half width + the larger clearance

  pad_probe() = default;
  pad_probe(const pad_probe&) = delete;
  pad_probe& operator=(const pad_probe&) = delete;
  ~pad_probe();
};

// Makes the pad ready for probes of the net and trace code (as a copper
// record keeps it) on the layer; any earlier pad is let go first.
void pad_probe_set(pad_probe* p, const pad_handle* pad, int layer, uint32_t net, int code);

// A pad made ready, kept for a later measurement of the same expansion.
struct pad_probe_state {
  int mode = 0;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int64_t limit = 0;
};
// Keeps the pad made ready in `state`: false for a turned outline, which
// must be made ready again.
bool pad_probe_save(const pad_probe* p, pad_probe_state* state);
// The pad kept in `state` made ready again (any earlier pad let go).
void pad_probe_restore(pad_probe* p, const pad_probe_state& state);

// 1 when the straight probe (x1, y1)-(x2, y2) (horizontal, vertical or
// diagonal; a point is a piece of zero length) violates the pad.
bool pad_probe_violates(const pad_probe* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// A straight, any-angle or arc copper object against probes of another net
// with the trace code: what trc_overlap(object, probe) == REL_VIOLATION
// answers.
struct copper_probe {
  // 0: no probe violates it (a polygon, or an object without a shape);
  // 1: a line; 2: an arc.
  int mode = 0;
  gseg seg{};
  const garc* arc = nullptr;
  int64_t limit = 0;  // half the sum of the widths + the larger clearance
};

// Makes the object ready for probes of the trace code (as a copper record
// keeps it) whose net differs from the object's.
void copper_probe_set(copper_probe* p, const trc_handle* object, int code);

// 1 when the straight probe (x1, y1)-(x2, y2) violates the object.
bool copper_probe_violates(const copper_probe* p, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The squared distance between the box of the segment (x1, y1)-(x2, y2) and
// the box (bx1, by1)-(bx2, by2) (bx1 <= bx2, by1 <= by2): 0 when they meet.
// For an axis-parallel segment (or a point) it is the segment's squared
// distance to the box, which the distance functions of libs/graph measure
// exactly for axis-parallel shapes.
int64_t axis_gap2(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t bx1, int32_t by1,
                  int32_t bx2, int32_t by2);
