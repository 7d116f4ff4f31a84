// The scan-line hatcher: cuts a polygon list into parallel lines.
//
// The polygons of the list are combined by the even-odd rule, so an outline
// lying inside another one of the same list is a hole. Lines run in up to four
// directions (bits of `directions`): 1 horizontal, 2 vertical, 4 rising at 45
// degrees, 8 falling at 45 degrees. The caller's polygons are not changed; the
// rotated directions are scanned over rotated points.
#pragma once

#include <cstdint>
#include <type_traits>

struct glist;

// Receives one hatch line.
using hatch_line_fn = void (*)(void* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Calls fn for every hatch line over the polygons of the list: directions 0
// count as 1, a spacing below 1 as 1; every line is shortened by half the line
// width at both ends and dropped when nothing is left of it.
//
// Each direction is scanned as horizontal lines over the (rotated) points:
// from the smallest y of the polygons to the largest in steps of the spacing,
// the first line on the smallest y. The crossings of a line with the edges
// are sorted by x and taken in pairs (first with second, third with fourth,
// ...; an odd last one pairs with the first, which leaves nothing to draw).
void poly_list_hatch(const glist* list, int directions, int32_t spacing, int32_t width,
                     hatch_line_fn fn, void* context);

// The lines of a list of many points are kept and given again while its
// points and the arguments are the same (each call compares the points with
// a copy kept with the lines). Frees what is kept.
void poly_list_hatch_forget();

// The serial of the kept lines of these arguments while the list's points
// are the ones they were made from; 0 when none are kept. poly_list_hatch
// gives the same lines every time it runs under one serial, and a serial is
// never given to other lines (also after poly_list_hatch_forget), so a
// caller may keep what it made of the lines under their serial.
uint64_t poly_list_hatch_serial(const glist* list, int directions, int32_t spacing, int32_t width);

// The same with any callable f(x1, y1, x2, y2).
template <class F>
void poly_list_hatch(const glist* list, int directions, int32_t spacing, int32_t width, F&& f) {
  using FT = std::remove_reference_t<F>;
  poly_list_hatch(
      list, directions, spacing, width,
      [](void* c, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        (*static_cast<FT*>(c))(x1, y1, x2, y2);
      },
      const_cast<void*>(static_cast<const void*>(&f)));
}
