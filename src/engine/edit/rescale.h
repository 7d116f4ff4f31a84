// Rescaling the whole design to a new design factor: every stored length of
// the board, the technology, the shapes, the nets, the components with their
// pads, the vias, the board texts and all copper is converted from the
// current factor (res_ratio_num) to the new one (res_ratio_den), which the
// front end sets before the call and makes current after it.
//
// A length v becomes v x new / old rounded to the nearest integer, halves
// rounded up (toward plus infinity), computed in 64 bits (rescale_value).
// Angles, line widths in per mille of a height, pin counts, D-codes, fill
// patterns and thermal codes stay as they are; so do the markers NO_POINT
// (an unset force-vector end) and the extents and sums of nets without pins.
#pragma once

#include <cstdint>
#include <string>

// v x to / from rounded to the nearest integer, halves toward plus infinity.
// `from` must be at least 1.
int64_t rescale_value(int64_t v, int64_t from, int64_t to);

// The largest change of the factor in either direction (new / old and old /
// new at most this), and the largest factor the design file stores.
constexpr int32_t RESCALE_MAX_RATIO = 100;
constexpr int32_t RESCALE_MAX_FACTOR = 1000;

// Whether the design can be rescaled from res_ratio_num to res_ratio_den,
// checked before anything changes: 0 when it can; else the number of the
// error that says why (ERR_BAD_RESCALE_FACTOR: a factor out of range, a
// change beyond RESCALE_MAX_RATIO, or the board, a component, a text, a pad,
// a via or copper leaving the working area; ERR_RESCALE_TOO_LARGE: a value
// that would not fit its field or the design file, *what naming it;
// ERR_RESCALE_OVERLAP: two vias or two straight pieces of copper falling on
// one place, *what naming them). `what` may be null.
int design_rescale_check(std::string* what = nullptr);

// Shows the error of a refused check in a message box (nothing for 0).
void design_rescale_refusal_show(int error, const std::string& what);

// The conversion, under the wait cursor with the stage letters P, T, S, N,
// C, T, L in the status line: every store is converted on one edit record
// (engine/edit/edit_record.h), which marks the design changed once; then
// the display items "Connectivity error" and "DRC error" are switched off
// and the batch check's error positions dropped. Returns 1 when the design
// was converted; 0 when design_rescale_check refuses, or when a component
// pad would land on another pad or leave the working area, in which case
// nothing has changed (design_rescale_refusal tells why).
int design_rescale();

// The error of the last refusal of design_rescale (0 after a conversion),
// and what it names.
int design_rescale_refusal(std::string* what = nullptr);
