// Drawing of placed components: the shape outline in the silkscreen colour
// of the component's side (glued components in colour 8), the name and
// alias texts, the pads and the force vector, each switched by the display
// items and drawn solid or in XOR by the draw modes; and the highlighted form
// of one component that the picking commands show.
#pragma once

#include <cstdint>

struct cmp_rec;

// Every component without its pads: all of them when force vectors are
// shown (a vector may cross the window), else those whose extent meets the
// window (a user break stops the walk).
void cmp_draw_all(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// cmp_draw (cmp.h) is cmp_draw_mode(c, 1, 0), cmp_erase is (c, 1, 2).
void cmp_draw_nopads(cmp_rec* c);
void cmp_draw_mode(cmp_rec* c, int with_pads, int rop);
// The name (alias) text in the side colour when that side is shown.
void cmp_name_draw(cmp_rec* c, int rop);
void cmp_alias_draw(cmp_rec* c, int rop);
// The angle at which a component text with the angle text_angle (relative
// to the component) is drawn: the component's rotation added on the top
// side, subtracted (mirrored) on the bottom side; whole quarter turns only
// while the display is not true to scale. Every drawing of a component text
// (and the cursor box of a text being moved) takes it from here.
int32_t cmp_text_angle(const cmp_rec* c, int32_t text_angle);
// Every pad in pin order until there is none: drawn for rop 0, else erased.
void cmp_pads_draw(cmp_rec* c, int rop);
// A line to the midpoint when the Manhattan length is at least 160, and a
// circle there sized by the board; nothing when an end is NO_POINT.
void force_vec_draw(int32_t x, int32_t y, int32_t end_x, int32_t end_y, int32_t rotation, int rop);
void cmp_force_vec_draw(cmp_rec* c, int rop);

// The highlight of one component (outline, and with_texts its texts, in
// "Mark color"). cmp_highlight remembers it, cmp_unhighlight forgets it.
void cmp_highlight(cmp_rec* c, int with_texts);
void cmp_unhighlight(cmp_rec* c, int with_texts);
void cmp_highlight_draw(cmp_rec* c, int with_texts, int on);
// Takes the remembered highlight off. (A redraw keeps it: it draws the
// remembered component highlighted again at its end.)
void cmp_highlight_clear();
// Draws the remembered highlight again.
void cmp_highlight_redo();
// The highlighted component drawn highlighted again, its state kept (a
// redraw of a part of the view, clipped, puts it back there); a component
// deleted meanwhile is forgotten.
void cmp_highlight_repaint();
// The box of what drawing the component covers: its extent, its name and
// value texts and, while force vectors are shown, its force vector.
void cmp_drawn_box(const cmp_rec* c, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
// The remembered component (null when none).
cmp_rec* cmp_highlighted();

// Registers the component and outline drawing with the stores.
void cmp_draw_connect();
void cmp_draw_reset();
