/*
 * Gathers the qualifying pads in one sweep of the design, then compares them pairwise and returns
 * the first two that share a net and lie far enough apart.
 */
#include "frontend/view_pads.h"

#include <cstdlib>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/pad_sweep.h"
#include "frontend/qt_view.h"
#include "libs/rtl/basetypes.h"

view_pad_pair view_pads_of_one_net(CSurfaceView* view, int margin, int dx, int dy) {
  struct walk {
    CSurfaceView* view;
    int margin;
    std::vector<pad_handle> pads;
  } w{view, margin, {}};
  // The lambda captures nothing and reaches the view, margin and list through the context pointer,
  // so w has to live until the sweep ends.
  pad_for_each(
      [](pad_handle* h, void* context) {
        auto* w = static_cast<walk*>(context);
        const QRect inside = w->view->rect().adjusted(w->margin, w->margin, -w->margin, -w->margin);
        if (h->pad->cmp && h->pad->net != NO_NET && pad_on_layer(h->pad, 1, 0) &&
            h->x % grid_size == 0 && h->y % grid_size == 0 &&
            inside.contains(w->view->DesignToPixel(h->x, h->y)))
          w->pads.push_back(*h);
        return 0;
      },
      &w);
  view_pad_pair out;
  for (size_t i = 0; i < w.pads.size() && !out.found; ++i)
    for (size_t j = i + 1; j < w.pads.size() && !out.found; ++j) {
      const pad_handle &a = w.pads[i], &b = w.pads[j];
      const QPoint d = view->DesignToPixel(a.x, a.y) - view->DesignToPixel(b.x, b.y);
      // Both axes must reach their minimum: with dx and dy 40, an offset of 90 by 10 is rejected.
      if (a.pad->net != b.pad->net || std::abs(d.x()) < dx || std::abs(d.y()) < dy) continue;
      out = {a, b, true};
    }
  return out;
}
