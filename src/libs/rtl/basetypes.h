// Units, limits and markers shared by every layer of the program.
#pragma once

#include <cstdint>

// Design units: integer coordinates, 1200 per inch.
constexpr int32_t UNITS_PER_INCH = 1200;
// The working area is -WORLD_LIMIT..WORLD_LIMIT in both axes.
constexpr int32_t WORLD_LIMIT = 27000;
// An unset coordinate.
constexpr int32_t NO_POINT = -60000;

// Angles in 1/64 degree: a full turn is 23040. Positive angles turn
// counter-clockwise.
constexpr int32_t ANGLE_DEGREE = 64;
constexpr int32_t ANGLE_45 = 2880;
constexpr int32_t ANGLE_90 = 5760;
constexpr int32_t ANGLE_135 = 8640;
constexpr int32_t ANGLE_180 = 11520;
constexpr int32_t ANGLE_270 = 17280;
constexpr int32_t ANGLE_315 = 20160;
constexpr int32_t ANGLE_FULL = 23040;

// Net numbers.
constexpr uint16_t NO_NET = 65535;
constexpr uint16_t ANY_NET = 65534;

// Stamped into the 16-bit tag of a tagged record when it is freed.
constexpr uint16_t DEAD_TAG = 0xADDE;

// "No distance": the largest squared distance, returned when there is nothing
// to measure against. Squared distances are 64-bit; this keeps its value.
constexpr int64_t NO_DIST = 2147483647;
