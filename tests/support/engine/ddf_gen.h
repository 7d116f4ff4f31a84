// Writes the same small design as a design file of any version from 2.21 to
// 4.80, with the fields and numbering of that version, so that the version
// gates of the loader are tested from one body instead of hand-made copies.
//
// The design: two layers, a board of (-3720,-2340)-(3839,2384), trace codes 1
// and 2, pad code 16 and the via code in the three groups with a drill, a
// horizontal chain on net 0 (Variable), from version 4 an any-angle vector,
// an arc and a polygon with one fill contour, one via, three nets (the third
// nameless) and one board text.
#pragma once

#include <string>

namespace zt {

std::string ddf_generate(int major, int minor);

}  // namespace zt
