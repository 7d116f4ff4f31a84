#include "engine/edit/edit_follow.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/host_glue.h"
#include "engine/db/journal.h"
#include "engine/db/nets.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_rel.h"
#include "engine/disp/cmp_draw.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/disp/redraw.h"
#include "engine/edit/component_edit.h"
#include "host/backend.h"
#include "host/gfx.h"
#include "host/pump.h"
#include "host/raster.h"
#include "libs/pforce/clock.h"

namespace {

// A box in design units (64 bits while it is being grown).
struct area {
  bool some = false;
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  void add(int64_t a0, int64_t b0, int64_t a1, int64_t b1) {
    if (a0 > a1) std::swap(a0, a1);
    if (b0 > b1) std::swap(b0, b1);
    if (!some) {
      some = true;
      x0 = a0;
      y0 = b0;
      x1 = a1;
      y1 = b1;
      return;
    }
    x0 = std::min(x0, a0);
    y0 = std::min(y0, b0);
    x1 = std::max(x1, a1);
    y1 = std::max(y1, b1);
  }
  void add(const area& o) {
    if (o.some) add(o.x0, o.y0, o.x1, o.y1);
  }
};

// A record changed in place: its box after the change is taken when the
// level ends (before a rollback undoes the change).
struct changed_rec {
  enum kind_t { copper_k, pad_k, component_k, text_k } kind;
  trc_handle trc{};
  pad_handle pad{};
  const cmp_rec* cmp = nullptr;
  const txt_rec* txt = nullptr;
};

// What the bird's-eye picture shows of the design (the board outline, the
// components with their shapes' outlines, the board texts, the layers).
constexpr uint32_t kBirdseyeShown = OBJ_BOARD | OBJ_CMP | OBJ_TXT | OBJ_SHP | OBJ_LAY;

bool watching = false;
area damage;
std::vector<changed_rec> changed;
int hold = 0;
area held;
bool held_whole = false;
int64_t held_drawn_at = 0;
follow_stats stats;

int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void add_copper(const trc_handle* h) {
  if (!h || !h->rec) return;
  int32_t x1, y1, x2, y2;
  trc_extent(h, &x1, &y1, &x2, &y2);  // the ends of a piece, not always a box
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int64_t m = (std::max(trc_obj_width(h), 0) + 1) / 2 + std::max(trc_obj_clearance(h), 0) + 1;
  damage.add(int64_t{x1} - m, int64_t{y1} - m, int64_t{x2} + m, int64_t{y2} + m);
}

void add_pad(const pad_handle* h) {
  if (!h || !h->pad) return;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, corner = 0, clearance = 0;
  pad_extent(h, &x1, &y1, &x2, &y2, &corner, &clearance);
  const int64_t m = std::max(corner, 0) + std::max(clearance, 0) + 1;
  damage.add(std::min<int64_t>(x1, h->x) - m, std::min<int64_t>(y1, h->y) - m,
             std::max<int64_t>(x2, h->x) + m, std::max<int64_t>(y2, h->y) + m);
}

void add_component(const cmp_rec* c) {
  if (!c) return;
  int32_t x0, y0, x1, y1;
  cmp_drawn_box(c, &x0, &y0, &x1, &y1);
  damage.add(x0, y0, x1, y1);
}

void add_text(const txt_rec* t) {
  if (!t) return;
  int32_t x0, y0, x1, y1;
  txt_drawn_box(t, &x0, &y0, &x1, &y1);
  damage.add(x0, y0, x1, y1);
}

void copper_told(const trc_handle* h, int change) {
  add_copper(h);
  if (change == 2 && h->rec) {
    changed_rec r{changed_rec::copper_k};
    r.trc = *h;
    changed.push_back(r);
  }
}

void pad_told(const pad_handle* h, int change) {
  add_pad(h);
  if (change == 2 && h->pad) {
    changed_rec r{changed_rec::pad_k};
    r.pad = *h;
    changed.push_back(r);
  }
}

void component_told(const cmp_rec* c, int change) {
  add_component(c);
  if (change == 2) {
    changed_rec r{changed_rec::component_k};
    r.cmp = c;
    changed.push_back(r);
  }
}

void text_told(const txt_rec* t, int change) {
  add_text(t);
  if (change == 2) {
    changed_rec r{changed_rec::text_k};
    r.txt = t;
    changed.push_back(r);
  }
}

// The boxes of the records changed in place since `from`, as they are now.
// Components and texts are measured only while they are in their lists (a
// record built outside the store may be gone already).
void measure_changed(size_t from) {
  if (from >= changed.size()) return;
  std::unordered_set<const void*> listed;
  bool lists_read = false;
  auto read_lists = [&] {
    if (lists_read) return;
    lists_read = true;
    for (const cmp_rec* c = cmp_list; c; c = c->next) listed.insert(c);
    for (const txt_rec* t = txt_list; t; t = t->next) listed.insert(t);
  };
  for (size_t i = from; i < changed.size(); ++i) {
    const changed_rec& r = changed[i];
    switch (r.kind) {
      case changed_rec::copper_k:
        add_copper(&r.trc);
        break;
      case changed_rec::pad_k:
        add_pad(&r.pad);
        break;
      case changed_rec::component_k:
        read_lists();
        if (listed.count(r.cmp)) add_component(r.cmp);
        break;
      case changed_rec::text_k:
        read_lists();
        if (listed.count(r.txt)) add_text(r.txt);
        break;
    }
  }
  changed.resize(from);
}

void watches(bool on) {
  if (on) {
    trc_watch_add(copper_told, true);
    pad_watch_add(pad_told);
    cmp_watch_add(component_told);
    txt_watch_add(text_told);
  } else {
    trc_watch_remove(copper_told);
    pad_watch_remove(pad_told);
    cmp_watch_remove(component_told);
    txt_watch_remove(text_told);
  }
}

bool view_to_draw() {
  CRasterSurface* s = host_view().view_surface();
  return s && s->Width() > 0 && s->Height() > 0;
}

// Draws what is due: the whole view, or the area.
void draw(const area& a, bool whole) {
  if (whole) {
    ++stats.full_redraws;
    disp_redraw();
    return;
  }
  if (!a.some) return;
  ++stats.area_redraws;
  stats.last_area[0] = clamp32(a.x0);
  stats.last_area[1] = clamp32(a.y0);
  stats.last_area[2] = clamp32(a.x1);
  stats.last_area[3] = clamp32(a.y1);
  redraw_area(clamp32(a.x0), clamp32(a.y0), clamp32(a.x1), clamp32(a.y1));
}

void draw_held() {
  const area a = held;
  const bool whole = held_whole;
  held = area{};
  held_whole = false;
  held_drawn_at = clock_hundredths();
  draw(a, whole);
}

}  // namespace

void follow_open() {
  damage = area{};
  changed.clear();
  watching = view_to_draw();
  if (watching) watches(true);
}

size_t follow_mark() { return changed.size(); }

void follow_rollback_to(size_t mark) {
  if (watching) measure_changed(mark);
}

void follow_prepare(bool committing) {
  if (watching) measure_changed(0);
  if (committing && (journal_mask() & (OBJ_CMP | OBJ_PAD | OBJ_NET))) {
    // The aids draw their own marks; a break stays for the command.
    abort_poll_hold(1);
    force_vec_update();
    histo_update();
    abort_poll_hold(0);
    if (watching) measure_changed(0);
  }
}

void follow_close(uint32_t mask, bool rolled_back) {
  if (mask & OBJ_TECH) tech_changed();
  // The bird's-eye picture shows the board outline, the components, the
  // shapes' outlines and the board texts: it is drawn again (by the front
  // end, when it next paints) whenever one of them changed.
  if (mask & kBirdseyeShown) birdseye_redraw();
  const bool was_watching = watching;
  if (watching) {
    watches(false);
    watching = false;
  }
  if (!was_watching) {
    // No view surface yet: the front end is asked for a repaint when the
    // whole picture changed or something was undone.
    if ((mask & (OBJ_TECH | OBJ_LAY | OBJ_SHP | OBJ_BOARD)) || (rolled_back && mask)) disp_redraw();
    damage = area{};
    return;
  }
  const bool whole = (mask & (OBJ_TECH | OBJ_LAY | OBJ_SHP | OBJ_BOARD)) != 0 ||
                     ((mask & OBJ_CONN_BITS) && disp_flag(DISP_RATSNEST));
  const area a = damage;
  damage = area{};
  if (hold > 0) {
    held.add(a);
    held_whole = held_whole || whole;
    if (clock_hundredths() - held_drawn_at >= 50) draw_held();
    return;
  }
  draw(a, whole);
}

void follow_redraw_hold(int on) {
  if (on) {
    if (hold++ == 0) held_drawn_at = clock_hundredths();
    return;
  }
  if (hold <= 0) return;
  if (--hold == 0 && (held.some || held_whole)) draw_held();
}

const follow_stats& follow_stats_get() { return stats; }

void follow_reset() {
  if (watching) watches(false);
  watching = false;
  damage = area{};
  changed.clear();
  hold = 0;
  held = area{};
  held_whole = false;
  held_drawn_at = 0;
  stats = follow_stats{};
}
