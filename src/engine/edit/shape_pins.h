// The pins and texts of the shape editor's work area without input: the
// settings new pads take, finding a pad at or near a point, converting a row
// pitch into design units, the layer mask and stored rotation of a new pad,
// and the boxes of the name and alias texts.
#pragma once

#include <cstdint>

#include "engine/db/shape.h"

// Back to the settings of a freshly opened shape: pad code 1, every layer for
// drilled pads, rotation 0; no reference pin when the work area has no pins
// (a loaded shape keeps its own, the first stored pin).
void shape_pin_defaults();
// Back to the state at program start (tests call it between cases).
void shape_pins_reset();

// Index of the pad standing exactly at (x, y), -1 when none.
int shape_pin_at(int32_t x, int32_t y);
// The pad whose centre is nearest (x, y) (free slots, pad code 255, skipped;
// the first in pin order of equally near ones), its squared distance in *d2
// and in *on whether the point is its centre. Null (*d2 and *on untouched)
// when there is none.
shape_pin* shape_pin_nearest(int32_t x, int32_t y, int64_t* d2, int* on);

// A pitch in design units: 'I' mils (1.2 units each), 'M' hundredths of a
// millimetre (120 / 254 units each), any other unit design units as they
// are; the first two times the design's resolution (units per 1/1200 inch),
// rounded to the nearest unit with halves away from zero. The result is
// clamped to the 32-bit range.
int32_t shape_pitch_units(int64_t pitch, char unit, int32_t resolution);

// A rotation as a pin stores it: a negative one (the other side) brought into
// 0..23039.
int shape_rotation_stored(int rotation);
// The layer mask a pad of that code and current rotation gets: the current
// layer mask for a drilled pad, else 2 (bottom) for a negative rotation and 1
// (top) otherwise.
uint32_t shape_pad_layers_for(int code, int rotation);

// The name and alias texts of the work area.
enum : int { SHAPE_TEXT_NAME = 0, SHAPE_TEXT_ALIAS = 1 };
shape_work_text& shape_text_of(int which);
// The string a text shows: the shape's name as the user sees it, or "ALIAS".
const char* shape_text_string(int which);
// The box of a text with the given values (alignment 4, stroke 0).
void shape_text_box(int which, const shape_work_text& t, int32_t box[4]);
