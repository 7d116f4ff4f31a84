// Clearing the autorouter's mark (TRC_AUTOROUTED) of copper: the router
// calls it when its clean-up of a connection's copper is over, so that later
// clean-ups leave that copper alone.
#pragma once

// Clears the mark of every stored copper object of the kinds (a mask of
// TRC_HOR ... TRC_POLY) on every layer, each in the open edit record (one of
// its own when none is open). Returns the number of objects changed.
int trc_route_marks_clear(int kinds);
