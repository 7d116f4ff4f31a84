// The shape text form: the body of a design file's 'S' record and of every
// shape-library item. The reader fills the shape work area (shape.h) from a
// body of any version a design file may carry (before 4, 4.00/4.01, 4.02,
// 4.03 and later, 4.80 with attributes); the writer writes a stored shape in
// the current form (4.80), so that reading it back gives the same record.
//
// Every number is range-checked (coordinates within SHAPE_COORD_LIMIT, text
// sizes within the working area, pad codes and text lines within 8 bits,
// angles within 16 bits, layer masks within 32 bits); a number out of range
// is a format error like a field that is no number.
#pragma once

#include <cstdio>
#include <string>

struct scan_rec;
struct shape_rec;

// Results besides 0: the end of the file inside the record, a format error.
constexpr int SHAPE_READ_EOF = -1;
constexpr int SHAPE_READ_BAD = -2;

// Reads one body into the work area (allocated when needed). name is copied
// into the work area and used in the limit messages ("UNKNOWN" when null or
// empty). dx, dy: the offset added to outline points and arc centres. Lists
// over their limit show ERR_SHAPE_TOO_MANY_POINTS, _PINS, _ARCS or
// _ATTRIBUTES once and skip the rest of the list.
// Returns 0, SHAPE_READ_EOF or SHAPE_READ_BAD; the work area then holds what
// was read so far.
int shape_read(scan_rec* scan, const char* name, int major, int minor, int dx, int dy);
// shape_read, then shape_store under the name; a shape read from a file
// older than version 4 is added to the ordinal list. A failed read stores
// nothing and is reported in a message box with the file name, the line,
// the record kind and the shape name.
int shape_read_store(scan_rec* scan, const char* name, int major, int minor, int dx, int dy);
// The design file's 'S' record after its letter: the name (at most 20
// characters, normalised), then the body. "BOARD" gets the offset dx, dy;
// other shapes none. Returns 0 or the reading's error, which the design
// loader reports (nothing is shown here).
int ddf_read_shape(scan_rec* scan, int major, int minor, int dx, int dy);

// Whether a record can be written so that it reads back the same: names
// within their fields and free of their delimiters, numbers within the
// reader's ranges.
bool shape_writable(const shape_rec* s);
// The body of a stored shape in the 4.80 form. Returns 0, or -1 (nothing
// written) when the shape is not writable.
int shape_text_form(const shape_rec* s, std::string* out);
// The body written to a stream; 0, or -1 when not writable or on a write error.
int shape_write(FILE* f, const shape_rec* s);
// A whole 'S' record ("*S", the name, the body); 0 or -1.
int ddf_write_shape(FILE* f, const shape_rec* s);
