// The pad codes that shapes bring into the design.
//
// A shape's pins name pad codes; the sizes behind a code are the design's
// technology. A shape from a library or from another design file may name a
// code the design does not define, and a pad of such a code has no copper:
// nothing draws it and no check sees it. So a code the design lacks is taken
// into its technology from where the shape came: the pad and drill records
// of that file (a design file, or a text library that carries them), else
// the built-in technology, which the shipped libraries are made for. A code
// that neither defines is never stored on a pin: the commands that give
// components a shape refuse such a shape and name the codes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/db/tech.h"

struct shape_rec;

// The pad codes of the shape's pins, ascending, each once.
std::vector<int> shape_pad_codes(const shape_rec* shape);
// Those of them that the design does not define (pad_code_defined).
std::vector<int> shape_pad_codes_undefined(const shape_rec* shape);
// The codes as a list: "53, 54".
std::string pad_codes_text(const std::vector<int>& codes);

// The pad-shape and drill records (T0, T1, T2, TD) of a file in the
// design-file form, read at the version of its header (4.80 without one),
// up to its first record of another kind than a header or a technology
// record. The codes the records define, with their definitions. Empty when
// the file cannot be read; a record with a bad field is passed over.
std::map<int, pad_code_def> file_pad_codes(const char* path);

// Gives the design each code of `codes` that it does not define, from the
// records of the file `source` when they define it (`source` null or empty:
// no file), else from the built-in technology. The status line names the
// codes taken (MSG_PAD_CODES_TAKEN), and the view is drawn again when pads
// of the design used one of them already. Returns the codes left undefined.
std::vector<int> pad_codes_take(const std::vector<int>& codes, const char* source);

// What a command checks before it stores pins of the shape: the codes the
// design lacks and the built-in technology defines are taken into the
// design (pad_codes_take without a file). Returns the codes still undefined
// (nothing taken then): empty when the shape can be placed.
std::vector<int> shape_pad_codes_settle(const shape_rec* shape);
// shape_pad_codes_settle with the refusal shown: 1 when the shape can be
// placed, else 0 after ERR_SHAPE_PAD_CODES_UNDEFINED names the shape and
// its codes in a message box.
int shape_pad_codes_ready(const shape_rec* shape);
