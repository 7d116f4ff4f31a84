// The front-end hooks the engine calls: the design-changed notification sets
// the document's modified flag, and the views are refreshed, redrawn and
// zoomed to the whole board. Each forwards to the installed host back end.
#pragma once

// Marks the document modified and refreshes the frame title.
void doc_set_modified();
// Asks for a repaint of the active view; the rectangle is not used. While the
// shape editor runs, the front end re-zooms with mode 5 (keep) instead.
void view_refresh(int x0, int y0, int x1, int y1);
// Full redraw of the active view and of the bird's-eye window.
void view_redraw();
// Zooms the active view to the whole board (in the shape editor the whole
// shape) and repaints the bird's-eye window.
void view_zoom_full();
