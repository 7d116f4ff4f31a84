// The typed field reader: every text file of the engine is read field by
// field with scan_field on top of the text scanner. A field is the text up to
// one of a set of delimiter characters; it is converted by a type code and
// the character that ended it is checked against the set.
#pragma once

struct scan_rec;

// Type codes; the destination's type follows from the code.
enum : int {
  FIELD_I32 = 0,      // signed decimal            -> int32_t
  FIELD_U32 = 1,      // unsigned decimal          -> uint32_t
  FIELD_INT = 2,      // signed decimal            -> int32_t
  FIELD_TEXT = 3,     // text, at most max - 1 characters, terminated -> char[max]
  FIELD_I32_ALT = 5,  // signed decimal, as 0     -> int32_t
  FIELD_HEX = 10,     // hexadecimal, optional 0x  -> uint32_t
  FIELD_FLOAT = 11,   // decimal floating point    -> float
  FIELD_I16 = 12,     // signed decimal, narrowed  -> int16_t
};

// Results.
constexpr int FIELD_OK = 0;
constexpr int FIELD_EOF = -1;  // the file ended before the field (or inside its record)
constexpr int FIELD_BAD = -2;  // bad terminator, bad type or not a number

// Reads one field ended by a character of `delimiters` and stores it in
// `dst` converted by `type`. Empty fields (two delimiters in a row) and fields
// that begin with a line feed are skipped. A set holding one of '\r' and '\n'
// accepts the other as well. The end of the file ends a field like a line end:
// accepted when the set holds a line end, otherwise -1. A number is stored
// before it is checked, so "12A" stores 12 and gives -2. Type 11 refuses a
// value beyond the float range with -2 and stores 0. Type 12 keeps the low
// 16 bits of the value. `max` matters only for type 3.
int scan_field(scan_rec* scan, void* dst, const char* delimiters, int type, int max);
