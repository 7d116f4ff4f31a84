// Placing a component's name or value text: the one change the text drag
// makes to a component, on the edit record.
#pragma once

#include <cstdint>

struct cmp_rec;

enum : int { CMP_TEXT_NAME = 0, CMP_TEXT_ALIAS = 1 };

// Puts the component's name (which 0) or alias (1) text at the offset from
// the component origin in the component's own frame, with the angle relative
// to the component (1/64 degree, 0..23039), erasing it before and drawing it
// after when it is shown. One edit that marks the design changed (OBJ_CMP).
// 1, or 0 (nothing changes) for a null component or another `which`.
int cmp_text_place(cmp_rec* c, int which, int32_t offset_x, int32_t offset_y, int angle);

// Whether the component's name (alias) text is drawn: component outlines
// and that text kind switched on in the display, and the component's side
// shown.
bool cmp_text_shown(const cmp_rec* c, int which);
