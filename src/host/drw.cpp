#include "host/drw.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "host/gfx.h"
#include "host/raster.h"
#include "libs/graph/geom.h"
#include "libs/graph/hatch.h"
#include "libs/graph/isect.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"

namespace {

int style_of_mode(int mode) {
  if (mode & 0x80) return -1;
  if (mode >= 1 && mode <= 3) return mode;
  return 0;
}

void set_attr(int color, int mode, int style, int rop) {
  gfx_set_attr(style_of_mode(mode), style, style == 1 ? 2 : 0, -1, color, rop);
}

struct poly_draw_state {
  gbox* clip = nullptr;
  int32_t dx = 0, dy = 0;
  int32_t rot_cx = 0, rot_cy = 0, rot_angle = 0;
  // Attributes of the drawing in progress.
  int32_t width = 0;
  int color = 0, mode = 0, style = 0, rop = 0;
  bool attrs_pending = false;  // not yet set on the device for this drawing
  // The pixel column and row of the last x and y mapped in this drawing and
  // the design values that map to them (host/raster.h, CellX and CellY): the
  // edges of an outline share their ends and are mostly shorter than a pixel
  // when zoomed out, and hatch lines share rows, so most ends are mapped
  // without a division.
  bool mapped = false;
  int64_t col_lo = 1, col_hi = 0, col_px = 0;
  int64_t row_lo = 1, row_hi = 0, row_py = 0;
  int64_t map_width = 0;  // the width in pixels, set with the first end
  // Hatch lines: the thin ones along a pixel row go to the surface's row
  // batch (flushed when the drawing ends).
  bool row_batch = false;
  CRasterSurface* batch_surface = nullptr;
  bool unbatched = false;  // a hatch line of this drawing was drawn on its own
  bool attrs_set = false;  // a line of this drawing set the attributes
};

poly_draw_state pd;

void clear_transform() {
  pd.dx = pd.dy = 0;
  pd.rot_cx = pd.rot_cy = pd.rot_angle = 0;
}

int32_t add_clamped(int32_t a, int32_t b) {
  int64_t v = int64_t(a) + b;
  return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}

void flush_rows() {
  if (pd.batch_surface) {
    pd.batch_surface->RowLineFlush();
    pd.batch_surface = nullptr;
  }
}

void poly_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  x1 = add_clamped(x1, pd.dx);
  y1 = add_clamped(y1, pd.dy);
  x2 = add_clamped(x2, pd.dx);
  y2 = add_clamped(y2, pd.dy);
  if (pd.rot_angle != 0) {
    rotate_point_about(pd.rot_cx, pd.rot_cy, &x1, &y1, pd.rot_angle);
    rotate_point_about(pd.rot_cx, pd.rot_cy, &x2, &y2, pd.rot_angle);
  }
  if (pd.clip) {
    // A line whose box lies apart from the clip box misses it and one whose
    // box lies within it meets it (seg_box_overlap's answers); the others
    // are measured.
    const gbox& c = *pd.clip;
    const int32_t xl = std::min(x1, x2), xh = std::max(x1, x2);
    const int32_t yl = std::min(y1, y2), yh = std::max(y1, y2);
    if (xl > c.x2 || xh < c.x1 || yl > c.y2 || yh < c.y1) return;
    if (xl < c.x1 || xh > c.x2 || yl < c.y1 || yh > c.y2) {
      gseg seg{};
      seg.tag = GSEG_TAG;
      seg_set(&seg, x1, y1, x2, y2);
      if (!seg_box_overlap(&seg, pd.clip)) return;
    }
  }
  // Drawing a line does not change the device's attributes, so one setting
  // serves every line of the drawing.
  if (pd.attrs_pending) {
    set_attr(pd.color, pd.mode, pd.style, pd.rop);
    pd.attrs_pending = false;
    pd.attrs_set = true;
  }
  CRasterSurface* s = gfx_device.surface;
  if (!s) {
    pd.unbatched = true;
    gfx_line(x1, y1, x2, y2, pd.width);
    return;
  }
  // What gfx_line draws on the surface, with the pixel of the last column
  // and row reused where an end lies in them.
  if (!pd.mapped) {
    pd.map_width = s->MapLen(pd.width);
    pd.col_lo = pd.row_lo = 1;
    pd.col_hi = pd.row_hi = 0;
    pd.mapped = true;
  }
  const auto map_x = [s](int64_t x) {
    if (x >= pd.col_lo && x <= pd.col_hi) return pd.col_px;
    pd.col_px = s->MapX(x);
    s->CellX(pd.col_px, &pd.col_lo, &pd.col_hi);
    return pd.col_px;
  };
  const auto map_y = [s](int64_t y) {
    if (y >= pd.row_lo && y <= pd.row_hi) return pd.row_py;
    pd.row_py = s->MapY(y);
    s->CellY(pd.row_py, &pd.row_lo, &pd.row_hi);
    return pd.row_py;
  };
  int64_t px1, px2;
  if (pd.row_batch) {
    // Hatch lines: the ends of one line lie in columns of their own.
    px1 = s->MapX(x1);
    px2 = x2 == x1 ? px1 : s->MapX(x2);
  } else {
    px1 = map_x(x1);
    px2 = map_x(x2);
  }
  const int64_t py1 = map_y(y1);
  const int64_t py2 = map_y(y2);
  const int64_t pw = pd.map_width;
  // A line of at most one pixel's width whose ends fall on one pixel leaves
  // the surface as it is (the rasteriser draws no pixel and marks nothing
  // dirty for it).
  if (pw <= 1 && px1 == px2 && py1 == py2) return;
  if (pd.row_batch && pw <= 1 && py1 == py2) {
    pd.batch_surface = s;
    s->RowLineAdd(px1, px2, py1, pw);
    return;
  }
  flush_rows();
  pd.unbatched = true;
  s->LinePixels(px1, py1, px2, py2, pw, gfx_device.attr1 == 1);
}

// ---- Kept hatch pixels ----
// The pixels of a hatch drawing follow from its lines (named by their
// serial, libs/graph/hatch.h), the surface's mapping and size, the clip box,
// the offset, the width and the raster operation. When every line of the
// drawing went to the row batches, the batches are kept under all of these
// and the next drawing with the same ones draws them again instead of
// mapping every line (a pour's fill gives hundreds of thousands of lines on
// every redraw).
struct pixels_key {
  const CRasterSurface* surface;
  int32_t scale;
  raster_point origin;
  int flip, height, row;
  int32_t clip[4];
  int32_t dx, dy, width;
  int directions;
  int32_t spacing;
  int rop;
  bool operator==(const pixels_key& o) const {
    return surface == o.surface && scale == o.scale && origin.x == o.origin.x &&
           origin.y == o.origin.y && flip == o.flip && height == o.height && row == o.row &&
           std::equal(clip, clip + 4, o.clip) && dx == o.dx && dy == o.dy && width == o.width &&
           directions == o.directions && spacing == o.spacing && rop == o.rop;
  }
};

struct kept_pixels {
  uint64_t serial = 0;
  pixels_key key{};
  bool attrs = false;  // the drawing set the device's attributes
  std::vector<int64_t> record;
};

constexpr size_t PIXELS_MAX_ENTRIES = 4096;
constexpr size_t PIXELS_MAX_VALUES = size_t(4) << 20;  // 32 MB of records

struct pixels_store {
  std::unordered_map<const glist*, kept_pixels> entries;
  size_t values = 0;
};
pixels_store kept;

void forget_pixels() {
  kept.entries = {};
  kept.values = 0;
}

pixels_key key_now(const CRasterSurface* s, int directions, int32_t spacing) {
  pixels_key k{};
  k.surface = s;
  k.scale = s->Scale();
  k.origin = s->Origin();
  k.flip = s->FlipY();
  k.height = s->Height();
  k.row = s->RowLength();
  if (pd.clip) {
    k.clip[0] = pd.clip->x1;
    k.clip[1] = pd.clip->y1;
    k.clip[2] = pd.clip->x2;
    k.clip[3] = pd.clip->y2;
  }
  k.dx = pd.dx;
  k.dy = pd.dy;
  k.width = pd.width;
  k.directions = directions;
  k.spacing = spacing;
  k.rop = pd.rop;
  return k;
}

// Keeps the attributes of a polygon drawing; they are set on the device once,
// before its first line is drawn (a drawing without lines leaves the device
// as it was).
void store_attrs(int32_t width, int color, int mode, int style, int rop) {
  pd.attrs_pending = true;
  pd.width = width;
  pd.color = color;
  pd.mode = mode;
  pd.style = style;
  pd.rop = rop;
  pd.mapped = false;
}

}  // namespace

void drw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int color, int mode,
              int style, int rop) {
  set_attr(color, mode, style, rop);
  gfx_line(x1, y1, x2, y2, width);
}

void drw_box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int color, int mode, int fill,
             int rop) {
  if (fill == 1) {
    set_attr(color, mode, 1, rop);
    gfx_rect(x1, y1, x2, y2);
    return;
  }
  drw_line(x1, y1, x1, y2, 0, color, mode, fill, rop);
  drw_line(x1, y2, x2, y2, 0, color, mode, fill, rop);
  drw_line(x2, y2, x2, y1, 0, color, mode, fill, rop);
  drw_line(x2, y1, x1, y1, 0, color, mode, fill, rop);
}

void drw_pixel(int32_t x, int32_t y, int color, int rop) {
  gfx_set_attr(-1, -1, -1, -1, color, rop);
  gfx_pixel(x, y);
}

void drw_arc(int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep, int32_t width,
             int color, int mode, int style, int rop) {
  set_attr(color, mode, style, rop);
  gfx_arc(cx, cy, r, start, sweep, width);
}

void drw_circle(int32_t cx, int32_t cy, int32_t r, int color, int mode, int fill, int rop) {
  if (fill == 1) {
    set_attr(color, mode, 1, rop);
    gfx_circle(cx, cy, 0, 0, r);
    return;
  }
  drw_arc(cx, cy, r, 0, ANGLE_FULL, 1, color, mode, fill, rop);
}

void drw_ring(int32_t cx, int32_t cy, int32_t r1, int32_t r2, int color, int mode, int style,
              int rop) {
  int64_t mid = (int64_t(r1) + r2) >> 1;
  int64_t width = int64_t(r2) - r1;
  drw_arc(cx, cy, static_cast<int32_t>(mid), 0, ANGLE_FULL, static_cast<int32_t>(width), color,
          mode, style, rop);
}

void drw_round_box(int32_t cx, int32_t cy, int32_t r, int color, int mode, int fill, int rop,
                   int32_t hw, int32_t hh) {
  if (hw != 0 && hh != 0) {
    drw_box(cx - hw - r, cy - hh, cx + hw + r, cy + hh, color, mode, fill, rop);
    drw_box(cx - hw, cy - hh - r, cx + hw, cy - hh, color, mode, fill, rop);
    drw_box(cx - hw, cy + hh, cx + hw, cy + hh + r, color, mode, fill, rop);
    drw_circle(cx - hw, cy - hh, r, color, mode, fill, rop);
    drw_circle(cx + hw, cy + hh, r, color, mode, fill, rop);
    drw_circle(cx + hw, cy - hh, r, color, mode, fill, rop);
    drw_circle(cx - hw, cy + hh, r, color, mode, fill, rop);
  } else if (hh == 0) {
    drw_box(cx - hw, cy - r, cx + hw, cy + r, color, mode, fill, rop);
    drw_circle(cx - hw, cy, r, color, mode, fill, rop);
    drw_circle(cx + hw, cy, r, color, mode, fill, rop);
  } else {
    drw_box(cx - r, cy - hh, cx + r, cy + hh, color, mode, fill, rop);
    drw_circle(cx, cy - hh, r, color, mode, fill, rop);
    drw_circle(cx, cy + hh, r, color, mode, fill, rop);
  }
}

void drw_set_clip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!pd.clip) {
    pd.clip = box_new(x1, y1, x2, y2);
    box_make_edges(pd.clip);
  } else {
    box_set(pd.clip, x1, y1, x2, y2);
  }
}

void drw_set_offset(int32_t dx, int32_t dy) {
  pd.dx = dx;
  pd.dy = dy;
}

void drw_set_rotation(int32_t cx, int32_t cy, int32_t angle) {
  pd.rot_cx = cx;
  pd.rot_cy = cy;
  pd.rot_angle = angle;
}

int drw_poly_list_outline(const glist* list, int32_t width, int color, int mode, int style,
                          int rop) {
  store_attrs(width, color, mode, style, rop);
  poly_list_for_each_edge(list, [](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    poly_line(x1, y1, x2, y2);
    return 0;
  });
  clear_transform();
  return 0;
}

void drw_poly_outline(const gpoly* poly, int32_t dx, int32_t dy, int32_t width, int color, int mode,
                      int style, int rop) {
  glist node{nullptr, const_cast<gpoly*>(poly)};
  drw_set_offset(dx, dy);
  drw_poly_list_outline(&node, width, color, mode, style, rop);
}

void drw_poly_hatch(const glist* list, int directions, int32_t spacing, int32_t width, int color,
                    int mode, int style, int rop) {
  store_attrs(width, color, mode, style, rop);
  if (directions == 0 || spacing <= width) {
    directions = 1;
    spacing = width - 3;
  }
  CRasterSurface* s = gfx_device.surface;
  // Kept pixels need a surface, no turn and a clip box (the key holds it).
  const bool keep = s && pd.rot_angle == 0 && pd.clip;
  pixels_key key{};
  uint64_t serial = 0;
  if (keep) {
    key = key_now(s, directions, spacing);
    serial = poly_list_hatch_serial(list, directions, spacing, 0);
    const auto found = kept.entries.find(list);
    if (serial != 0 && found != kept.entries.end() && found->second.serial == serial &&
        found->second.key == key) {
      if (found->second.attrs) {
        set_attr(pd.color, pd.mode, pd.style, pd.rop);
        pd.attrs_pending = false;
      }
      s->RowLinesReplay(found->second.record);
      clear_transform();
      return;
    }
  }
  // The lines of one colour and raster operation commute, so the thin ones
  // of a pixel row (many hatch lines share a row when zoomed out) are drawn
  // as one batch.
  std::vector<int64_t> record;
  if (keep) s->RowLineRecord(&record);
  pd.row_batch = true;
  pd.unbatched = false;
  pd.attrs_set = false;
  poly_list_hatch(list, directions, spacing, 0, [](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    poly_line(x1, y1, x2, y2);
  });
  flush_rows();
  pd.row_batch = false;
  if (keep) {
    s->RowLineRecord(nullptr);
    if (serial == 0) serial = poly_list_hatch_serial(list, directions, spacing, 0);
    if (serial != 0 && !pd.unbatched && record.size() <= PIXELS_MAX_VALUES) {
      if (kept.entries.size() >= PIXELS_MAX_ENTRIES ||
          kept.values + record.size() > PIXELS_MAX_VALUES)
        forget_pixels();
      kept_pixels& k = kept.entries[list];
      kept.values -= k.record.size();
      k.serial = serial;
      k.key = key;
      k.attrs = pd.attrs_set;
      k.record = std::move(record);
      kept.values += k.record.size();
    }
  }
  clear_transform();
}

void drw_reset() {
  forget_pixels();
  poly_list_hatch_forget();
  if (pd.clip) box_free(pd.clip);
  pd = poly_draw_state();
}
