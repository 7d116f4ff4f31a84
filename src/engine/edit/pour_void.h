// The steps of one voiding (poly_void, engine/edit/pour.h), for the refill
// and the tests.
//
// A voiding walks four classes of objects in this order: copper segments
// and arcs, the copper polygons before the poured one on its layer, pads and
// vias, board texts. The primary test of each class (trc_find_free,
// poly_find_free, pad_find_free, txt_find_free) is the callback of the
// class's sweep: it classifies each object as near (within its void distance
// of the outline) or far, once per run, and builds the void of a near one.
// When it voids an object for the first time, the connect passes run until
// they void nothing more: each voided object not yet visited becomes A
// (trc_check_conn_void for copper, pad_check_conn_void for pads and vias,
// txt_check_conn_void for texts) and the neighbour tests (trc_void_conn,
// poly_void_conn, pad_void_conn, txt_void_conn) offer the objects around A
// as B: a near B close enough to A by the merge test is voided with A. The
// passes for copper A run in the first two classes, those for pads in the
// first three, those for texts always.
//
// The voids come out in the order of the primary sweeps, whichever step
// voided them first, and are combined in one pass that counts a place as
// voided when some void covers it (libs/graph/polyarea.h): the result does
// not depend on their order, so the connect passes decide what is voided
// together, never what the result is. Copper that a ring of overlapping
// voids encloses is no void (the refill keeps it when it joins copper of the
// pour's net, engine/edit/pour_refill.cpp).
#pragma once

#include <cstdint>
#include <vector>

struct gpoly;
struct pad_handle;
struct trc_handle;
struct trc_listed;
struct txt_rec;

// The progress of one voiding: shown once at the start, stepped once per
// void in the order the union gets them.
struct pour_progress {
  virtual ~pour_progress() = default;
  virtual void show() = 0;
  virtual void step() = 0;
};

// The voids one by one, in the order of the primary sweeps (they may
// overlap), with the progress (may be null); the caller owns them. The
// refill cuts them from the outline in one pass (libs/graph/polyarea.h);
// poly_void gives their union. Without `passes` the connect passes are
// left out: they decide only which voids are voided together, and the
// voids come out the same without them (the refill, whose cut takes them
// all at once, has no use for the groups; the stats then count every void
// as a group of its own).
std::vector<gpoly*> poly_void_shapes(const gpoly* outline, uint32_t net, int code, int min_clear,
                                     int layer, int thermal, pour_progress* progress,
                                     bool passes = true);

// Primary tests, as the callbacks of their sweeps over the outline's box
// (context: the run). Copper segments and arcs, pads and vias: 0 goes on.
// Copper polygons: 1 at the poured polygon itself, which ends the walk.
int trc_find_free(trc_handle* h, void* run);
int poly_find_free(trc_listed* record, void* run);
int pad_find_free(pad_handle* h, void* run);
void txt_find_free(txt_rec* t, void* run);

// One connect pass over every voided, not yet visited object of its kind
// (copper and copper polygons; pads and vias; texts of the layer), each in
// turn A: the number of objects it voided.
int trc_check_conn_void(void* run);
int pad_check_conn_void(void* run);
int txt_check_conn_void(void* run);

// Neighbour tests: B offered to the current A (callbacks of the sweeps
// around A; 0 goes on, the polygon walk stops with 1 at the poured polygon).
int trc_void_conn(trc_handle* b, void* run);
int poly_void_conn(trc_listed* b, void* run);
int pad_void_conn(pad_handle* b, void* run);
void txt_void_conn(txt_rec* b, void* run);

// What the last voiding did (tests and benchmarks).
struct poly_void_stats {
  int64_t near = 0;        // objects within their void distance
  int64_t far = 0;         // objects classified far
  int64_t voids = 0;       // voids given to the union
  int64_t by_connect = 0;  // objects voided by a connect pass, ahead of their sweep
  int64_t passes = 0;      // connect passes run
  int64_t groups = 0;      // voids made by a primary test (each starts a group)
};
const poly_void_stats& poly_void_last_stats();
