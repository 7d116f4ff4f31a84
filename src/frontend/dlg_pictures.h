// The pictures of the dialogs, drawn in code and keyed by their ids: the
// program icon, the fill patterns of copper polygons, the previews of the
// block-include choices, the renumbering order and the via shift, and the
// states of the direction button.
//
//   id             picture
//   128            program icon (32 x 32)
//   170            direction button, centre; 171, 173, 174, 175 the shifts 1..4
//   185, 188, 189, 190   via-shift preview, shifts 1..4; 187 no shift
//   177, 183, 186, 193, 194, 195, 200   fill patterns (codes 1, 12, 4, 2, 8, 3, 0)
//   201 .. 229     block-include previews (see dlg_block_picture_id)
//   235 .. 242     renumbering previews: 235 + 4 x direction + start corner
//
// Sizes are in logical pixels; a picture is drawn for a device pixel ratio,
// so it stays sharp on a scaled screen.
#pragma once

#include <QPixmap>
#include <QSize>
#include <vector>

// The logical size of a picture; an empty size for an unknown id.
QSize dlg_picture_size(int id);
// The picture drawn for a device pixel ratio; a null pixmap for an unknown id.
QPixmap dlg_picture(int id, qreal device_pixel_ratio = 1.0);
// Every id that has a picture, ascending.
std::vector<int> dlg_picture_ids();

// The fill pattern of a copper polygon (0 solid, else the hatch directions:
// 1 horizontal, 2 vertical, 4 rising, 8 falling) -> its picture id; 0 for a
// code without one.
int dlg_fill_picture_id(int pattern_code);
// The block-include preview for the mask components 1 + traces 2 + texts 4
// + polygons 8.
int dlg_block_picture_id(int mask);
