// Putting the main window at its saved place: the saved normal rectangle
// (the client area) fitted, with the window's frame around it, into the
// free area of a screen, so that the title bar is never off the screen.
//
// The window system tells a window's frame only once the window is shown
// (and some only a moment later). Until then the frame is estimated (a
// title bar of the style's height); when the real frame becomes known, the
// window is fitted once more, should its frame reach beyond the free area.
#pragma once

#include <QRect>
#include <functional>

#include "frontend/zb_cmdline.h"

class QWidget;

// The frame around the window's client area as the window system reports it
// now (all zero while it is not known).
zb_frame_margins zb_window_frame_of(const QWidget* window);

// Where the frame's widths come from (tests give their own).
using zb_frame_source = std::function<zb_frame_margins(const QWidget*)>;

// Sets the window's geometry from the saved placement fitted into the free
// area `available` (an empty area: the placement as saved). While the frame
// is not known, it is estimated, and the window is fitted again with the
// real frame the first time the window moves, resizes or is shown with a
// frame known (a later move by the user is left alone).
void zb_place_window(QWidget* window, const zb_window_placement& placement, const QRect& available,
                     zb_frame_source frame = zb_window_frame_of);
