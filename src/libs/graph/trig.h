// Integer trigonometry and rotation.
//
// Angles are integers in 1/64 degree (ANGLE_FULL = 23040 is a full turn,
// ANGLE_90 = 5760 a quarter, ANGLE_45 = 2880 is 45 degrees; the constants are
// in libs/rtl/basetypes.h). Sines come from a table of whole degrees scaled by
// 10000, interpolated over the 64 sub-steps of a degree; square roots from an
// integer Newton iteration scaled by 100. No floating point is used anywhere.
//
// Rotation is counter-clockwise for positive angles. A negative angle means
// the same rotation followed by a mirror of x (the other side of the board),
// so one signed angle carries both orientation and side; -23040 is the mirror
// with no turn.
//
// Every product is taken in 64 bits; results equal the 32-bit arithmetic the
// formats were designed with wherever that did not overflow.
#pragma once

#include <cstdint>

// Sine table: entry k = sin(k degrees) x 10000 rounded, k = 0..90.
extern const int32_t trig_sin_tab[91];
// Tangent table: entry k = tan(k degrees) x 10000 rounded, k = 0..89; entry
// 90 is the cap TRIG_TAN_CAP.
extern const int32_t trig_tan_tab[91];
constexpr int32_t TRIG_TAN_CAP = 2000000;

// near(n / d): the quotient rounded to the nearest integer, halves toward
// plus infinity (-1.5 gives -1, 1.5 gives 2). d must not be 0.
int64_t div_near(int64_t n, int64_t d);
// The same for 128-bit numerators and denominators.
__int128 div_near128(__int128 n, __int128 d);

// 100 x the square root of n, integer (1 gives 100, 2 gives 141); 0 for
// n < 1. Up to 2147483647 the scaled 32-bit iteration is reproduced exactly;
// larger n use the unscaled iteration in 64 bits (result a multiple of 100).
int64_t isqrt100(int64_t n);

// Sine and cosine of an angle, x 10000 (any angle; reduced modulo a turn).
int32_t isin(int32_t angle);
int32_t icos(int32_t angle);

// Angle 0..5760 whose tangent x 10000 is t (t >= 0; at or above the cap 5760).
int32_t tan_to_angle(int64_t t);

// Direction of the vector (dx, dy), 0..23040. (0, 0) gives 5760; a vector
// just below the +x axis whose rounded tangent is 0 gives 23040, not 0:
// callers that check ranges accept both 0 and 23040.
int32_t iatan2(int64_t dy, int64_t dx);

// Distance between two points rounded as the integer square root does
// (exact along the axes). Saturates at 2147483647 for vectors longer than that.
int32_t pnt_dist(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The same without the cap: vectors longer than 2147483647 get the floor of
// their length.
int64_t pnt_dist64(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// pnt_dist into *distance and iatan2(y2 - y1, x2 - x1) into *angle, which is
// also returned. Either pointer may be null.
int32_t pnt_dist_angle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* distance,
                       int32_t* angle);

// The point of the circle (cx, cy, r) at the angle; exact at quarter turns.
void pnt_on_circle(int32_t cx, int32_t cy, int32_t r, int32_t angle, int32_t* x, int32_t* y);

// Rotates (x, y) about the origin, in place. Whole 45-degree steps take exact
// paths (k = (|angle| / 2880) mod 8, so a full turn leaves the point); a
// negative angle mirrors x after the rotation.
void rotate_point(int32_t* x, int32_t* y, int32_t angle);
// The same about (cx, cy).
void rotate_point_about(int32_t cx, int32_t cy, int32_t* x, int32_t* y, int32_t angle);
// Undoes rotate_point with the same angle (exact for whole 45-degree steps
// where the forward rotation was; within a unit otherwise).
void rotate_point_inverse(int32_t* x, int32_t* y, int32_t angle);

// Composes a direction with a rotation: the new orientation is stored in
// *orientation and returned. A negative rotation first mirrors the
// orientation (11520 - o) and then turns by rotation + 23040. This composes
// directions only; whether an object is mirrored is the caller's to track.
// Remainders follow C (a negative orientation can stay negative).
int32_t angle_rotate(int32_t* orientation, int32_t rotation);

// Rotates the corners (x1, y1) and (x2, y2) and re-sorts them so that
// x1 <= x2 and y1 <= y2. Exact extent for whole quarter turns.
void rotate_rect(int32_t* x1, int32_t* x2, int32_t* y1, int32_t* y2, int32_t angle);
