// The copper polygon commands with input: outline entry, picking, deleting
// polygons and islands, and the vertex editing of a picked polygon. The
// store changes go through engine/edit (poly_edit.h).
#include "engine/ui/poly_mode.h"

#include <cstdint>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/db/trc.h"
#include "engine/db/units.h"
#include "engine/disp/draw.h"
#include "engine/edit/poly_edit.h"
#include "engine/edit/pour.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "host/crsh.h"
#include "host/errors.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/pelib/msgcat.h"

namespace {

constexpr int kRopXor = 1;
constexpr int kBeepAfterPour = 1;

gpnt* last_node(gpnt* p) {
  while (p && p->next) p = p->next;
  return p;
}

gpnt* node_before(gpnt* head, const gpnt* node) {
  for (gpnt* p = head; p; p = p->next)
    if (p->next == node) return p;
  return nullptr;
}

int node_index(const gpnt* head, const gpnt* node) {
  int i = 0;
  for (const gpnt* p = head; p; p = p->next, ++i)
    if (p == node) return i;
  return -1;
}

// ---- Outline entry ----

// The middle button takes the last point back while an outline is entered.
int take_back_key(int) {
  poly_edit_state& st = poly_state();
  if (st.edges < 1) return 0;
  gpnt* last = last_node(st.points);
  gpnt* prev = node_before(st.points, last);
  if (!prev) return 0;
  const int was = crsh_hide();
  poly_edge_xor(prev->x, prev->y, last->x, last->y);
  pnt_remove(&st.points, last);
  --st.edges;
  crsh_set_anchor(prev->x, prev->y);
  last_point_set(prev->x, prev->y);
  if (was) crsh_show();
  gfx_flush();
  return 0;
}

// Adds an entered point with collinear merging; refuses (error 114) an edge
// that would touch the outline anywhere but at the joint with the previous
// edge. On a refusal (x, y) goes back to the last point.
void add_point(int32_t* x, int32_t* y) {
  poly_edit_state& st = poly_state();
  gpnt* last = last_node(st.points);
  if (last->x == *x && last->y == *y) return;
  const int was = crsh_hide();
  bool removed = false;
  const int32_t rx = last->x, ry = last->y;
  if (st.edges >= 1) {
    gpnt* prev = node_before(st.points, last);
    if (poly_collinear(prev->x, prev->y, last->x, last->y, *x, *y)) {
      poly_edge_xor(prev->x, prev->y, last->x, last->y);
      pnt_remove(&st.points, last);
      --st.edges;
      removed = true;
      last = prev;
    }
  }
  if (last->x == *x && last->y == *y) {
    // Straight back onto the point before: the merge took the last point away.
    crsh_set_anchor(last->x, last->y);
    if (was) crsh_show();
    gfx_flush();
    return;
  }
  // The open outline entered so far, each edge against the new one: the
  // previous edge may meet it at their common point only.
  bool crosses = false;
  gpnt* prev = node_before(st.points, last);
  for (gpnt* a = st.points; a && a->next && !crosses; a = a->next) {
    const gpnt* b = a->next;
    if (b == last)
      crosses = poly_segs_fold(prev->x, prev->y, last->x, last->y, *x, *y);
    else
      crosses = poly_segs_touch(a->x, a->y, b->x, b->y, last->x, last->y, *x, *y);
  }
  if (crosses) {
    if (removed) {
      pnt_append(&st.points, rx, ry);
      poly_edge_xor(last->x, last->y, rx, ry);
      ++st.edges;
      last = last_node(st.points);
    }
    if (was) crsh_show();
    gfx_flush();
    show_error(ERR_EDGE_CROSSES_OUTLINE);
    *x = last->x;
    *y = last->y;
    last_point_set(*x, *y);
    return;
  }
  pnt_append(&st.points, *x, *y);
  poly_edge_xor(last->x, last->y, *x, *y);
  ++st.edges;
  crsh_set_anchor(*x, *y);
  if (was) crsh_show();
  gfx_flush();
}

// Whether the closing edge from the last point to the first touches an edge
// anywhere but at the first point and along the last point's own edge.
bool closing_crosses() {
  const poly_edit_state& st = poly_state();
  return poly_ring_self_crossing(st.points);
}

// ---- Vertex editing ----

int vertex_count() { return list_count(poly_state().points); }

gpnt* nearest_vertex(int32_t x, int32_t y) {
  gpnt* best = nullptr;
  int64_t best_d = 0;
  for (gpnt* p = poly_state().points; p; p = p->next) {
    const int64_t dx = int64_t{p->x} - x, dy = int64_t{p->y} - y;
    const int64_t d = dx * dx + dy * dy;
    if (!best || d < best_d) {
      best = p;
      best_d = d;
    }
  }
  return best;
}

// Squared distance from (x, y) to the segment, in floating point (the
// ranking of edges only).
double seg_dist2(int32_t x, int32_t y, const gpnt* a, const gpnt* b) {
  const double ax = a->x, ay = a->y, bx = b->x, by = b->y;
  const double vx = bx - ax, vy = by - ay;
  const double len2 = vx * vx + vy * vy;
  double t = 0;
  if (len2 > 0) t = ((x - ax) * vx + (y - ay) * vy) / len2;
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  const double px = ax + t * vx - x, py = ay + t * vy - y;
  return px * px + py * py;
}

// The edge nearest to the point (the closing edge included): its first vertex.
gpnt* nearest_edge(int32_t x, int32_t y) {
  gpnt* head = poly_state().points;
  gpnt* best = nullptr;
  double best_d = 0;
  for (gpnt* p = head; p; p = p->next) {
    const gpnt* q = p->next ? p->next : head;
    const double d = seg_dist2(x, y, p, q);
    if (!best || d < best_d) {
      best = p;
      best_d = d;
    }
  }
  return best;
}

int32_t half_away(int32_t a, int32_t b) {
  const int64_t s = int64_t{a} + b;
  return static_cast<int32_t>(s >= 0 ? (s + 1) / 2 : (s - 1) / 2);
}

// The rubber lines of a moved vertex: from its two neighbours to the cursor.
int32_t rubber_ax, rubber_ay, rubber_bx, rubber_by;

int vertex_rubber(int32_t x, int32_t y, int) {
  const int colour = ghost_color_get();
  draw_line(rubber_ax, rubber_ay, x, y, 0, colour, 0, 0, kRopXor);
  draw_line(rubber_bx, rubber_by, x, y, 0, colour, 0, 0, kRopXor);
  return 0;
}

gpnt* ring_prev(gpnt* node) {
  gpnt* head = poly_state().points;
  return node == head ? last_node(head) : node_before(head, node);
}
gpnt* ring_next(gpnt* node) { return node->next ? node->next : poly_state().points; }

// Whether the two edges at the vertex cross another edge of the ring.
bool vertex_edges_cross(gpnt* v) {
  gpnt* head = poly_state().points;
  gpnt* prev = ring_prev(v);
  gpnt* next = ring_next(v);
  const int iv = node_index(head, v);
  const int ip = node_index(head, prev);
  return poly_ring_edge_crosses(head, prev->x, prev->y, v->x, v->y, ip, -1) ||
         poly_ring_edge_crosses(head, v->x, v->y, next->x, next->y, iv, -1);
}

// New positions for the vertex until cancelled.
void drag_vertex(gpnt* v) {
  poly_edit_state& st = poly_state();
  const gpnt* prev = ring_prev(v);
  const gpnt* next = ring_next(v);
  rubber_ax = prev->x;
  rubber_ay = prev->y;
  rubber_bx = next->x;
  rubber_by = next->y;
  crsh_install(vertex_rubber, v->x, v->y);
  int32_t x = v->x, y = v->y;
  for (;;) {
    if (input_stop) break;
    if (get_next_point(MSG_NEW_POSITION, &x, &y) == POINT_CANCEL) break;
    if (x == v->x && y == v->y) continue;
    bool taken = false;
    for (const gpnt* p = st.points; p && !taken; p = p->next) taken = p->x == x && p->y == y;
    if (taken) {
      show_error_status(ERR_POSITION_TAKEN);
      continue;
    }
    const int was = crsh_hide();
    poly_outline_erase();
    const int32_t ox = v->x, oy = v->y;
    v->x = x;
    v->y = y;
    const bool crosses = vertex_edges_cross(v);
    if (crosses) {
      v->x = ox;
      v->y = oy;
    } else {
      st.changed = true;
    }
    poly_outline_draw();
    if (was) crsh_show();
    if (crosses) show_error(ERR_OUTLINE_CROSSES_ITSELF);
  }
  crsh_remove(vertex_rubber, 0);
  gfx_flush();
}

bool editing() { return poly_picked() && poly_state().points; }

}  // namespace

int poly_enter(int ask) {
  poly_edit_state& st = poly_state();
  // A polygon still picked is let go first (its vertex changes stored).
  if (poly_picked()) poly_vertex_edit_end();
  if (poly_outline_shown()) poly_outline_erase();
  poly_points_clear();
  st.entering = true;
  st.layer = cur_layer;
  int32_t x = 0, y = 0;
  last_point_get(&x, &y);
  layer_keys_enable(1);
  int r = get_point(MSG_POLYGON_FIRST_POINT, &x, &y);
  layer_keys_enable(0);
  if (r == POINT_CANCEL) {
    st.entering = false;
    return 0;
  }
  st.layer = cur_layer;
  pnt_append(&st.points, x, y);
  const int32_t fx = x, fy = y;
  poly_outline_draw();  // the start mark
  rubber_line_start(x, y, 1);
  const keypre_handler saved_middle = key_bind(KEY_MBUTTON, take_back_key);
  bool closed = false;
  for (;;) {
    if (input_stop) break;
    r = get_bend_point(MSG_POLYGON_NEXT_POINT, &x, &y);
    if (r == POINT_CANCEL || (x == fx && y == fy)) {
      // A window command that cancels the wait ends the entry without an
      // outline, so that the next command can run.
      if (input_stop || (r == POINT_CANCEL && input_cancelled()) || st.edges < 2) break;
      if (closing_crosses()) {
        show_error(ERR_OUTLINE_CROSSES_ITSELF);
        continue;
      }
      closed = true;
      break;
    }
    add_point(&x, &y);
  }
  crsh_line_remove();
  key_bind(KEY_MBUTTON, saved_middle);
  poly_outline_erase();  // the open outline and the start mark
  st.entering = false;
  if (!closed) {
    poly_points_clear();
    return 0;
  }
  if (ask) {
    // The closed outline stays on the screen while its keeping is asked.
    st.closed = true;
    poly_outline_draw();
    int answer = 'Y';
    ask_yes_no_msg(MSG_KEEP_OUTLINE, &answer);
    poly_outline_erase();
    st.closed = false;
    if (answer != 'Y') {
      poly_points_clear();
      return 0;
    }
  }
  return 1;
}

int poly_pick() {
  int32_t x = 0, y = 0;
  last_point_get(&x, &y);
  layer_keys_enable(1);
  const int r = get_point(MSG_PICK_COPPER_POLYGON, &x, &y);
  layer_keys_enable(0);
  if (r == POINT_CANCEL) return 0;
  trc_handle* h = poly_at_point(x, y, cur_layer);
  if (!h) {
    show_error(ERR_NO_POLYGON_HERE);
    return 0;
  }
  if (poly_picked() || poly_state().points) poly_vertex_edit_end();
  poly_edit_word_set(h);
  trc_handle_free(h);
  poly_edit_state& st = poly_state();
  poly_points_clear();
  for (const gpnt* p = static_cast<const trc_poly*>(poly_picked()->rec)->outline->pnts; p;
       p = p->next)
    pnt_append(&st.points, p->x, p->y);
  st.closed = true;
  st.layer = static_cast<int>(poly_picked()->layer);
  poly_outline_draw();
  cmd_finish_set(poly_vertex_edit_end);
  return 1;
}

int poly_delete() {
  if (poly_picked() || poly_state().points) poly_vertex_edit_end();
  int deleted = 0;
  int32_t x = 0, y = 0;
  last_point_get(&x, &y);
  layer_keys_enable(1);
  for (;;) {
    if (input_stop) break;
    if (get_point(MSG_DELETE_POLYGON_PICK, &x, &y) == POINT_CANCEL) break;
    trc_handle* h = poly_at_point(x, y, cur_layer);
    if (!h) continue;
    poly_edit_state& st = poly_state();
    for (const gpnt* p = static_cast<const trc_poly*>(h->rec)->outline->pnts; p; p = p->next)
      pnt_append(&st.points, p->x, p->y);
    st.closed = true;
    st.layer = static_cast<int>(h->layer);
    poly_outline_draw();
    int answer = 'N';
    ask_yes_no("Sure to delete polygon?", &answer);
    if (answer == 'Y') {
      // The outline first: the polygon's erasure paints over what lies on it.
      poly_outline_erase();
      trc_erase(h, 0);
      if (poly_remove(h)) ++deleted;
      gfx_flush();
      birdseye_redraw();
    }
    poly_outline_erase();
    poly_points_clear();
    trc_handle_free(h);  // with the record when it was taken out
  }
  layer_keys_enable(0);
  return deleted > 0 ? 1 : 0;
}

int poly_vertex_edit() {
  if (!editing()) return 0;
  poly_edit_state& st = poly_state();
  poly_outline_erase();
  st.marks = true;
  st.changed = false;
  poly_outline_draw();
  cmd_finish_set(poly_vertex_edit_finish);
  return 1;
}

int poly_vertex_edit_finish() {
  stat_clear();
  poly_edit_state& st = poly_state();
  if (st.marks) {
    poly_outline_erase();
    st.marks = false;
    poly_outline_draw();
  }
  if (st.changed && editing()) {
    trc_handle* h = poly_picked();
    poly_outline_erase();
    trc_erase(h, 0);
    if (!poly_outline_replace(h, st.points)) {
      // Not stored: the point list goes back to the stored outline.
      pnt_free_list(&st.points);
      for (const gpnt* p = static_cast<const trc_poly*>(h->rec)->outline->pnts; p; p = p->next)
        pnt_append(&st.points, p->x, p->y);
    }
    trc_draw(h, 0);
    poly_outline_draw();
  }
  st.changed = false;
  return 0;
}

int poly_vertex_edit_end() {
  // Vertex changes not yet stored are stored first, never lost.
  if (poly_state().changed) poly_vertex_edit_finish();
  stat_clear();
  poly_outline_erase();
  poly_points_clear();
  poly_edit_word_set(nullptr);
  ptr_track_reset();
  return 0;
}

int poly_vertex_move() {
  if (!editing()) return 0;
  int32_t x = 0, y = 0;
  last_point_get(&x, &y);
  for (;;) {
    if (input_stop) break;
    if (get_point(MSG_MOVE_VERTEX_PICK, &x, &y) == POINT_CANCEL) break;
    drag_vertex(nearest_vertex(x, y));
  }
  return 1;
}

int poly_vertex_add() {
  if (!editing()) return 0;
  poly_edit_state& st = poly_state();
  int32_t x = 0, y = 0;
  last_point_get(&x, &y);
  for (;;) {
    if (input_stop) break;
    if (get_point(MSG_ADD_VERTEX_PICK, &x, &y) == POINT_CANCEL) break;
    gpnt* a = nearest_edge(x, y);
    const gpnt* b = ring_next(a);
    const int32_t mx = half_away(a->x, b->x), my = half_away(a->y, b->y);
    if ((mx == a->x && my == a->y) || (mx == b->x && my == b->y)) {
      // An edge too short to take a vertex between its ends.
      show_error_status(ERR_POSITION_TAKEN);
      continue;
    }
    const int was = crsh_hide();
    poly_outline_erase();
    gpnt* v = pnt_insert(&st.points, a, mx, my);
    st.changed = true;
    poly_outline_draw();
    if (was) crsh_show();
    drag_vertex(v);
  }
  return 1;
}

int poly_vertex_delete() {
  if (!editing()) return 0;
  poly_edit_state& st = poly_state();
  if (vertex_count() < 4) {
    show_error(ERR_POLYGON_TOO_FEW_VERTICES);
    return 0;
  }
  int32_t x = 0, y = 0;
  last_point_get(&x, &y);
  for (;;) {
    if (input_stop) break;
    if (get_point(MSG_DELETE_VERTEX_PICK, &x, &y) == POINT_CANCEL) break;
    if (vertex_count() < 4) {
      show_error(ERR_POLYGON_TOO_FEW_VERTICES);
      break;
    }
    gpnt* v = nearest_vertex(x, y);
    poly_vertex_mark_xor(v->x, v->y, 1);
    gfx_flush();
    int answer = 'N';
    ask_yes_no_msg(MSG_DELETE_THIS_VERTEX, &answer);
    poly_vertex_mark_xor(v->x, v->y, 1);
    if (answer == 'Y') {
      gpnt* head = st.points;
      gpnt* prev = ring_prev(v);
      gpnt* next = ring_next(v);
      const int ip = node_index(head, prev);
      const int iv = node_index(head, v);
      if (poly_ring_edge_crosses(head, prev->x, prev->y, next->x, next->y, ip, iv)) {
        gfx_flush();
        show_error(ERR_OUTLINE_CROSSES_ITSELF);
        continue;
      }
      poly_outline_erase();
      pnt_remove(&st.points, v);
      st.changed = true;
      poly_outline_draw();
    }
    gfx_flush();
  }
  return 1;
}

int poly_islands_delete() {
  trc_handle* h = poly_picked();
  if (!h) return 0;
  int32_t x = 0, y = 0;
  last_point_get(&x, &y);
  layer_keys_enable(1);
  for (;;) {
    if (input_stop) break;
    if (get_point(MSG_DELETE_ISLAND_PICK, &x, &y) == POINT_CANCEL) break;
    int index = 0;
    const int found = poly_island_find(h, x, y, &index);
    if (found == 0) {
      beep_tune(kBeepAfterPour);
      continue;
    }
    if (found < 0) {
      show_error(ERR_LAST_ISLAND);
      break;
    }
    const int was = crsh_hide();
    const bool outline = poly_outline_shown();
    poly_outline_erase();
    trc_erase(h, 0);
    poly_island_remove(h, index);
    trc_draw(h, 0);
    if (outline) poly_outline_draw();
    if (was) crsh_show();
    gfx_flush();
  }
  layer_keys_enable(0);
  return 1;
}
